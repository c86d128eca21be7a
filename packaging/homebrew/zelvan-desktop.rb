# Homebrew formula for zelvan-desktop, built from a release tarball.
#
# No release is published yet: the url below is the pattern a release will follow, and the
# sha256 is a placeholder that is filled in at release time from the published tarball
# (`shasum -a 256 zelvan-desktop-VERSION.tar.gz`). Such a tarball is what
# `git archive --prefix=zelvan-desktop-VERSION/ -o zelvan-desktop-VERSION.tar.gz vVERSION` makes.
class ZelvanDesktop < Formula
  desc "Desktop-control MCP server: screenshots, mouse, keyboard and windows"
  homepage "https://zelvan-desktop.invalid/"
  url "https://zelvan-desktop.invalid/releases/zelvan-desktop-0.1.0.tar.gz"
  sha256 "0000000000000000000000000000000000000000000000000000000000000000"
  license "MIT"

  # The same as the README's macOS build section.
  depends_on "cmake" => :build
  depends_on "ninja" => :build
  depends_on "pkgconf" => :build
  depends_on "libdeflate"
  # The build targets macOS 14 (CMAKE_OSX_DEPLOYMENT_TARGET); on 13 the binary dies at launch.
  depends_on macos: :sonoma

  uses_from_macos "zlib"

  def install
    system "cmake", "-S", ".", "-B", "build", "-G", "Ninja",
           "-DZELVAN_BUILD_TESTS=OFF", "-DZELVAN_BUILD_BENCH=OFF", *std_cmake_args
    system "cmake", "--build", "build"
    # Installs bin/zelvan-desktop, share/man/man1/zelvan-desktop.1.gz and share/doc/zelvan-desktop.
    system "cmake", "--install", "build"
  end

  def caveats
    <<~EOS
      Register #{opt_bin}/zelvan-desktop as a stdio MCP server in your assistant application.
      Grant Screen Recording and Accessibility (System Settings > Privacy & Security) to that
      application: macOS records them for the application that starts the server.
    EOS
  end

  test do
    # Neither needs a permission.
    assert_equal "zelvan-desktop #{version}\n", shell_output("#{bin}/zelvan-desktop --version")

    request = '{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18",' \
              '"capabilities":{},"clientInfo":{"name":"brew-test","version":"1"}}}'
    output = pipe_output("#{bin}/zelvan-desktop", "#{request}\n", 0)
    reply = JSON.parse(output.lines.first)
    assert_equal 1, reply["id"]
    assert_equal({ "name" => "zelvan-desktop", "version" => version.to_s }, reply["result"]["serverInfo"])
  end
end
