#include "native/windows/integrity.h"

namespace zelvan::windows {
namespace {

constexpr IntegrityLevel kLow = 0x1000;
constexpr IntegrityLevel kMedium = 0x2000;
constexpr IntegrityLevel kHigh = 0x3000;
constexpr IntegrityLevel kSystem = 0x4000;
constexpr IntegrityLevel kProtected = 0x5000;

}  // namespace

std::string integrity_name(IntegrityLevel level) {
  if (level < kLow) return "Untrusted";
  if (level < kMedium) return "Low";
  if (level < kHigh) return "Medium";
  if (level < kSystem) return "High";
  if (level < kProtected) return "System";
  return "Protected";
}

std::optional<std::string> input_blocked(IntegrityLevel own, const InputTarget& target) {
  if (!target.level || *target.level <= own) return std::nullopt;
  const std::string app = target.app.empty() ? "a program" : target.app;
  return "Windows blocks input from this server to " + app + ", which runs at " + integrity_name(*target.level) +
         " integrity, above the server's " + integrity_name(own) +
         " (an elevated program or a system prompt): start the assistant application as administrator "
         "to control it, or close it";
}

}  // namespace zelvan::windows
