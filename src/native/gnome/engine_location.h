// Where the server finds its input-method engine helper: beside its own executable (a build
// folder, an unpacked tarball's bin/ with the helper put there), else in the libexec folder of
// the prefix it is installed in.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace zelvan::gnome {

inline constexpr const char* kEngineProgramName = "zelvan-desktop-ibus-engine";

// The places to look, first match wins.
std::vector<std::filesystem::path> engine_program_candidates(const std::filesystem::path& server_executable);

// The first candidate that exists for this process, or the text naming where it looked.
std::expected<std::filesystem::path, std::string> find_engine_program();

}  // namespace zelvan::gnome
