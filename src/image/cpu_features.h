// Which vector kernels this processor runs. Every image stage has a portable kernel and, on
// x86-64, an AVX2 one that gives the same bytes; the choice is made at run time.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace zelvan {

enum class Kernel { portable, avx2 };

// A named integer the system reports about the processor (sysctlbyname on Apple systems), or
// nothing when it has no such name.
using ProcessorFlagReader = std::function<std::optional<std::int64_t>(const char* name)>;

// Whether macOS reports AVX2 as usable: "hw.optional.avx2_0" is 1 when the processor has it
// and the system keeps its registers. Intel Macs ask this; other x86-64 systems ask the
// compiler's CPU check.
bool avx2_reported(const ProcessorFlagReader& read);

// The kernels this processor can run, portable first.
std::span<const Kernel> available_kernels();

// The fastest of them.
Kernel fastest_kernel();

}  // namespace zelvan

// The function of a stage for `kernel`: only x86-64 builds have the AVX2 ones.
#if defined(__x86_64__)
#define ZELVAN_PICK_KERNEL(kernel, portable_fn, avx2_fn) \
  ((kernel) == ::zelvan::Kernel::avx2 ? (avx2_fn) : (portable_fn))
#else
#define ZELVAN_PICK_KERNEL(kernel, portable_fn, avx2_fn) (portable_fn)
#endif
