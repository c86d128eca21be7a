# ci_rules.rb against broken copies of the workflow: each way of breaking a macOS rule must fail
# the check with that rule's message, and the workflow as it is must pass.
# Usage: ruby ci_rules_test.rb WORKFLOW SOURCE_ROOT
require_relative "../support/broken_copies"

workflow_path, root = ARGV
abort "usage: ci_rules_test.rb WORKFLOW SOURCE_ROOT" unless root
rules = File.join(__dir__, "ci_rules.rb")
workflow = File.read(workflow_path)

guarded = "command -v pkg-config >/dev/null || brew install pkgconf"
main_install = "brew install cmake ninja libdeflate googletest libpng"
cases = [
  ["pkgconf unguarded", guarded, "brew install pkgconf", "installs pkgconf where a pkg-config may be installed"],
  ["the pkg-config alias", main_install, "#{main_install} pkg-config", "installs pkg-config"],
  ["ICU", main_install, "#{main_install} icu4c", "installs ICU"],
  ["a README package left out", main_install, "brew install cmake ninja googletest libpng",
   "does not install the README's libdeflate"],
  ["no macOS 14 runner", "runner: [macos-14, macos-15]", "runner: [macos-15]", "runs on no macOS 14 runner"],
  ["the live step gates", "continue-on-error: true\n        env:\n          ZELVAN_LIVE_DESKTOP",
   "env:\n          ZELVAN_LIVE_DESKTOP", "calls the live tools and gates"],
  ["no live step", "ZELVAN_LIVE_DESKTOP: \"1\"", "ZELVAN_OTHER: \"1\"", "never calls the live tools"],
  ["live tools for the whole job", "    env:\n      HOMEBREW_NO_INSTALL_CLEANUP: \"1\"\n    steps:\n      - uses: actions/checkout@v4\n\n      # The README's",
   "    env:\n      HOMEBREW_NO_INSTALL_CLEANUP: \"1\"\n      ZELVAN_LIVE_DESKTOP: \"1\"\n    steps:\n      - uses: actions/checkout@v4\n\n      # The README's",
   "sets ZELVAN_LIVE_DESKTOP for the whole job"],
  ["Homebrew's libdeflate in the universal build", "brew install cmake ninja\n", "brew install cmake ninja libdeflate\n",
   "links Homebrew's single-architecture libdeflate"],
  ["libdeflate for one architecture", "-DCMAKE_BUILD_TYPE=Release -DCMAKE_OSX_ARCHITECTURES=\"arm64;x86_64\"",
   "-DCMAKE_BUILD_TYPE=Release", "builds no libdeflate for both architectures"],
  ["the slices unchecked", "lipo -archs \"$binary\"", "file \"$binary\"", "does not check the binary's slices"],
  ["no universal build", "-DCMAKE_OSX_ARCHITECTURES=\"arm64;x86_64\" \\\n            -DZELVAN_WERROR=ON",
   "-DZELVAN_WERROR=ON", "no macOS job builds the server for arm64 and x86_64"],
]

check_broken_copies("workflow rules test", workflow, "ci.yml", cases) { |path| ["ruby", rules, path, root] }
