# A check against broken copies of the file it checks: the file as it is must pass, and each
# case, one replacement in a copy, must fail with its own message. Prints the faults found and
# exits 1 when there are any.
require "open3"
require "tmpdir"

# `cases` are [what, from, to, message]; `command` gives the argument vector that checks the
# copy at the path it is given.
def check_broken_copies(label, text, file_name, cases, &command)
  failures = []
  Dir.mktmpdir do |folder|
    path = File.join(folder, file_name)
    run = lambda do |copy|
      File.write(path, copy)
      Open3.capture2e(*command.call(path))
    end
    output, status = run.call(text)
    failures << "#{file_name} as it is fails:\n#{output}" unless status.success?
    cases.each do |what, from, to, message|
      unless text.include?(from)
        failures << "#{what}: #{file_name} no longer has #{from.inspect}"
        next
      end
      output, status = run.call(text.sub(from, to))
      failures << "#{what}: passed" if status.success?
      failures << "#{what}: no \"#{message}\" in\n#{output}" unless output.include?(message)
    end
  end
  failures.each { |failure| puts "#{label}: #{failure}" }
  exit 1 unless failures.empty?
  puts "#{label}: #{cases.size} broken copies of #{file_name} fail with their messages"
end
