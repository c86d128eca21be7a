#include "native/gnome/engine_location.h"

#include <system_error>

namespace zelvan::gnome {

std::vector<std::filesystem::path> engine_program_candidates(const std::filesystem::path& server_executable) {
  const std::filesystem::path folder = server_executable.parent_path();
  return {folder / kEngineProgramName,
          (folder / ".." / "libexec" / "zelvan-desktop" / kEngineProgramName).lexically_normal()};
}

std::expected<std::filesystem::path, std::string> find_engine_program() {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::unexpected("cannot find the server's own executable: " + error.message());
  const auto candidates = engine_program_candidates(self);
  for (const auto& candidate : candidates) {
    if (std::filesystem::is_regular_file(candidate, error)) return candidate;
  }
  return std::unexpected("the input-method engine " + std::string(kEngineProgramName) + " is not installed (looked for " +
                         candidates[0].string() + " and " + candidates[1].string() + ")");
}

}  // namespace zelvan::gnome
