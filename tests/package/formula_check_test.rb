# formula_check.rb against broken copies of the formula: each fault must fail the check with its
# own message, and the formula as it is must pass.
# Usage: ruby formula_check_test.rb FORMULA README BINARY VERSION
require_relative "../support/broken_copies"

formula_path, readme_path, binary, version = ARGV
abort "usage: formula_check_test.rb FORMULA README BINARY VERSION" unless version
check = File.join(__dir__, "formula_check.rb")
formula = File.read(formula_path)

cases = [
  ["another license", 'license "MIT"', 'license "GPL-3.0-only"', "LICENSE is no MIT license"],
  ["the pkg-config alias", '"pkgconf" => :build', '"pkg-config" => :build', "depends on"],
  ["ICU", 'depends_on "libdeflate"', "depends_on \"libdeflate\"\n  depends_on \"icu4c\"", "depends on"],
  ["any macOS", "depends_on macos: :sonoma", "depends_on :macos", "the build targets macOS 14"],
  ["macOS 13", "depends_on macos: :sonoma", "depends_on macos: :ventura", "the build targets macOS 14"],
  ["zlib not from macOS", "\n  uses_from_macos \"zlib\"\n", "\n", "does not take it from macOS"],
  ["a long description", 'desc "Desktop-control MCP server: ',
   'desc "Desktop-control MCP server for assistants that need to see and drive the desktop: ', "more than 80"],
  ["a description with an article", 'desc "Desktop-control', 'desc "A desktop-control', "starts with an article"],
  ["a description with the name", 'desc "Desktop-control MCP server: ', 'desc "zelvan-desktop, an MCP server: ',
   "starts with the formula's name"],
  ["a description with a full stop", 'keyboard and windows"', 'keyboard and windows."', "ends with a full stop"],
  ["another version", "zelvan-desktop-#{version}.tar.gz", "zelvan-desktop-9.9.9.tar.gz", "the url names version"],
  ["a test that fails", '--version")', '--versions")', "expected"],
]

check_broken_copies("formula check test", formula, "zelvan-desktop.rb", cases) { |path| ["ruby", check, path, readme_path, binary, version] }
