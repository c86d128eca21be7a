#include "image/cpu_features.h"

#include <array>

#if defined(__APPLE__)
#include <sys/sysctl.h>

#include <cstring>
#endif

namespace zelvan {

bool avx2_reported(const ProcessorFlagReader& read) {
  const std::optional<std::int64_t> flag = read("hw.optional.avx2_0");
  return flag && *flag == 1;
}

namespace {

#if defined(__APPLE__)
// A processor flag of the system's: an int in practice, read as whatever width the system gives.
std::optional<std::int64_t> read_sysctl(const char* name) {
  std::int64_t wide = 0;
  std::size_t size = sizeof wide;
  if (sysctlbyname(name, &wide, &size, nullptr, 0) != 0) return std::nullopt;
  if (size == sizeof(std::int32_t)) {
    std::int32_t narrow = 0;
    std::memcpy(&narrow, &wide, sizeof narrow);
    return narrow;
  }
  if (size != sizeof wide) return std::nullopt;
  return wide;
}
#endif

bool has_avx2() {
#if defined(__x86_64__) && defined(__APPLE__)
  // Apple's toolchain turns __builtin_cpu_supports into a reference to a runtime symbol that it
  // does not ship, so an Intel Mac build would not link; the system reports the flag itself.
  return avx2_reported(read_sysctl);
#elif defined(__x86_64__)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

}  // namespace

std::span<const Kernel> available_kernels() {
  static constexpr std::array<Kernel, 2> kAll = {Kernel::portable, Kernel::avx2};
  static const std::size_t count = has_avx2() ? 2 : 1;
  return std::span(kAll).first(count);
}

Kernel fastest_kernel() { return available_kernels().back(); }

}  // namespace zelvan
