# Checks the Homebrew formula where Homebrew cannot run: loads it against a small stand-in for
# the parts of Homebrew's formula language it uses, compares what it declares with the project
# (release version, license, dependencies, oldest macOS), checks its description as Homebrew's
# audit would, and runs its `test do` block against a built binary.
# Usage: ruby formula_check.rb FORMULA README BINARY VERSION   (LICENSE and CMakeLists.txt are
# read beside README)
require "English"
require "json"
require "pathname"

formula_path, readme_path, binary, project_version = ARGV
abort "usage: formula_check.rb FORMULA README BINARY VERSION" unless project_version
source_root = Pathname(readme_path).dirname

class Formula
  class << self
    attr_reader :desc_text, :url_value, :license_value, :dependencies, :macos_requirement,
                :macos_uses, :test_block

    def desc(text) = @desc_text = text
    def homepage(_text) = nil
    def sha256(_text) = nil
    def url(text) = @url_value = text
    def license(text) = @license_value = text
    def test(&block) = @test_block = block
    def uses_from_macos(name) = (@macos_uses ||= []) << name

    def depends_on(requirement)
      if requirement.is_a?(Hash) && requirement.key?(:macos)
        @macos_requirement = requirement[:macos]
        return
      end
      name = requirement.is_a?(Hash) ? requirement.keys.first : requirement
      (@dependencies ||= []) << name if name.is_a?(String)
    end
  end

  def initialize(bin, version)
    @bin = bin
    @version = version
  end

  attr_reader :bin, :version

  def assert_equal(expected, actual)
    raise "expected #{expected.inspect}, got #{actual.inspect}" unless expected == actual
  end

  # Homebrew's test helpers, as Homebrew defines them: the output of a command, whose exit
  # status must be `result`; `pipe_output` first writes `input` to it.
  def shell_output(cmd, result = 0)
    output = `#{cmd}`
    assert_equal result, $CHILD_STATUS.exitstatus
    output
  end

  def pipe_output(cmd, input = nil, result = nil)
    output = IO.popen(cmd, "w+") do |pipe|
      pipe.write(input) unless input.nil?
      pipe.close_write
      pipe.read
    end
    assert_equal result, $CHILD_STATUS.exitstatus unless result.nil?
    output
  end
end

load formula_path
formula = ZelvanDesktop

def fail_check(message) = abort("formula: #{message}")

url_version = formula.url_value[/zelvan-desktop-(\d+(?:\.\d+)*)\.tar\.gz\z/, 1]
fail_check "the url names version #{url_version.inspect}, the project is #{project_version}" unless url_version == project_version

# Homebrew's audit of descriptions.
desc = formula.desc_text.to_s
fail_check "desc is #{desc.length} characters, more than 80" if desc.length > 80
fail_check "desc starts with the formula's name" if desc.downcase.start_with?("zelvan")
fail_check "desc starts with an article" if desc.match?(/\A(a|an|the)\s/i)
fail_check "desc ends with a full stop" if desc.end_with?(".")

license_text = File.read(source_root / "LICENSE")
fail_check "license is #{formula.license_value.inspect}, LICENSE is no MIT license" \
  unless formula.license_value == "MIT" && license_text.start_with?("MIT License\n")

readme_dependencies = File.read(readme_path)[/Homebrew's\s+`([^`]+)`/, 1]
fail_check "the README names no Homebrew dependencies" unless readme_dependencies
unless formula.dependencies.sort == readme_dependencies.split.sort
  fail_check "depends on #{formula.dependencies.sort.join(" ")}, " \
             "the README's macOS build on #{readme_dependencies.split.sort.join(" ")}"
end
# pkg-config is Homebrew's alias of pkgconf; ICU no longer serves the build.
%w[pkg-config icu4c].each do |name|
  fail_check "depends on #{name}" if formula.dependencies.include?(name)
end

# The oldest macOS the formula allows is the build's deployment target.
macos_names = { 12 => :monterey, 13 => :ventura, 14 => :sonoma, 15 => :sequoia, 26 => :tahoe }
cmake = File.read(source_root / "CMakeLists.txt")
target = cmake[/set\(CMAKE_OSX_DEPLOYMENT_TARGET (\d+)\.\d+/, 1]
fail_check "CMakeLists.txt sets no CMAKE_OSX_DEPLOYMENT_TARGET" unless target
unless formula.macos_requirement == macos_names.fetch(target.to_i)
  fail_check "depends on macos: #{formula.macos_requirement.inspect}, the build targets macOS #{target}"
end
# zlib comes from the system, as the build finds it through pkg-config.
if cmake.include?("pkg_check_modules(ZLIB") && !Array(formula.macos_uses).include?("zlib")
  fail_check "the build needs zlib and the formula does not take it from macOS"
end

formula.new(Pathname(binary).dirname, project_version).instance_eval(&formula.test_block)
puts "formula: version #{url_version}, MIT, macOS #{target} (#{formula.macos_requirement}), " \
     "dependencies as in the README, its test block passes"
