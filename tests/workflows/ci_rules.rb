# The hosted CI workflow's macOS rules, which the schema validator cannot see: what the macOS
# jobs install (pkgconf only where pkg-config is missing, the README's Homebrew list), which
# runner stands for the oldest macOS the build targets, that live capture and window listing
# stay out of the gating steps, and that a universal build proves the x86-64 link.
# Usage: ruby ci_rules.rb WORKFLOW SOURCE_ROOT
require "psych"

workflow_path, root = ARGV
abort "usage: ci_rules.rb WORKFLOW SOURCE_ROOT" unless root

$faults = []
def fault(message) = $faults << message

workflow = Psych.safe_load(File.read(workflow_path), aliases: false)
jobs = workflow.fetch("jobs")
macos_jobs = jobs.select do |_, job|
  runners = [job["runs-on"], *Array(job.dig("strategy", "matrix", "runner"))]
  runners.any? { |runner| runner.to_s.start_with?("macos") }
end
fault "no macOS job" if macos_jobs.empty?

# The shell lines of a job's steps, a line continued with a backslash joined to the next.
def run_lines(job)
  job.fetch("steps").flat_map { |step| step["run"].to_s.gsub(/\\\n\s*/, " ").lines.map(&:strip) }
end

def brew_installs(job)
  run_lines(job).grep(/\bbrew install\b/).map { |line| line[/brew install (.*)/, 1].split }.flatten
end

readme = File.read(File.join(root, "README.md"))
readme_dependencies = readme[/Homebrew's\s+`([^`]+)`/, 1].to_s.split
fault "the README names no Homebrew dependencies" if readme_dependencies.empty?

macos_jobs.each do |name, job|
  lines = run_lines(job)
  installs = brew_installs(job)
  fault "#{name} installs pkg-config, Homebrew's alias of pkgconf" if installs.include?("pkg-config")
  lines.grep(/\bbrew install\b.*\bpkgconf\b/).each do |line|
    next if line == "command -v pkg-config >/dev/null || brew install pkgconf"

    fault "#{name} installs pkgconf where a pkg-config may be installed already: #{line}"
  end
  fault "#{name} installs ICU, which the build no longer uses" if installs.include?("icu4c")

  # Live capture and window listing only in steps that do not gate.
  fault "#{name} sets ZELVAN_LIVE_DESKTOP for the whole job" if job.fetch("env", {}).key?("ZELVAN_LIVE_DESKTOP")
  job.fetch("steps").each do |step|
    live = step.fetch("env", {})["ZELVAN_LIVE_DESKTOP"]
    next if live.nil?

    fault "#{name}: \"#{step["name"]}\" calls the live tools and gates" unless step["continue-on-error"] == true
  end
end

# The main macOS job: the README's list (pkgconf aside, installed where missing), each runner
# of its matrix, the oldest being the deployment target's macOS.
tested = macos_jobs.select { |_, job| run_lines(job).any? { |line| line.start_with?("ctest ") } }
fault "no macOS job runs the tests" if tested.empty?
target = File.read(File.join(root, "CMakeLists.txt"))[/set\(CMAKE_OSX_DEPLOYMENT_TARGET (\d+)\.\d+/, 1]
tested.each do |name, job|
  missing = readme_dependencies - ["pkgconf"] - brew_installs(job)
  fault "#{name} does not install the README's #{missing.join(" ")}" unless missing.empty?
  runners = Array(job.dig("strategy", "matrix", "runner"))
  oldest = runners.map { |runner| runner[/\Amacos-(\d+)\z/, 1].to_i }.min
  fault "#{name} runs on no macOS #{target} runner (#{runners.join(", ")})" unless oldest == target.to_i
  gating_live = job.fetch("steps").any? do |step|
    step["continue-on-error"] != true && step["run"].to_s.include?("screenshot_smoke")
  end
  fault "#{name} gates on the screenshot smoke test" if gating_live
  live_steps = job.fetch("steps").select { |step| step.fetch("env", {})["ZELVAN_LIVE_DESKTOP"] == "1" }
  fault "#{name} never calls the live tools (ZELVAN_LIVE_DESKTOP=1)" if live_steps.empty?
end

# The universal build: both slices, libraries of both (not Homebrew's libdeflate, which has the
# runner's architecture only), and a check of the binary's slices.
universal = macos_jobs.select do |_, job|
  run_lines(job).any? { |line| line.include?('-DCMAKE_OSX_ARCHITECTURES="arm64;x86_64"') && line.include?("-B build") }
end
fault "no macOS job builds the server for arm64 and x86_64" if universal.empty?
universal.each do |name, job|
  lines = run_lines(job)
  fault "#{name} links Homebrew's single-architecture libdeflate" if brew_installs(job).include?("libdeflate")
  both = lines.any? { |line| line.include?("libdeflate") && line.include?('-DCMAKE_OSX_ARCHITECTURES="arm64;x86_64"') }
  fault "#{name} builds no libdeflate for both architectures" unless both
  fault "#{name} does not check the binary's slices with lipo" unless lines.any? { |line| line.include?('lipo -archs "$binary"') }
end

$faults.each { |message| puts "workflow rules: #{message}" }
exit 1 unless $faults.empty?
puts "workflow rules: #{File.basename(workflow_path)}: #{macos_jobs.size} macOS jobs keep the macOS rules"
