// Ownership of CoreFoundation references for the macOS back end: every reference that a
// Create or Copy call returns is held by a CFOwned and released when it goes out of scope.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <string>

namespace zelvan::macos {

template <typename Ref>
class CFOwned {
 public:
  CFOwned() = default;
  explicit CFOwned(Ref ref) : ref_(ref) {}
  CFOwned(const CFOwned&) = delete;
  CFOwned& operator=(const CFOwned&) = delete;
  CFOwned(CFOwned&& other) noexcept : ref_(other.ref_) { other.ref_ = nullptr; }
  CFOwned& operator=(CFOwned&& other) noexcept {
    if (this != &other) {
      reset();
      ref_ = other.ref_;
      other.ref_ = nullptr;
    }
    return *this;
  }
  ~CFOwned() { reset(); }

  Ref get() const { return ref_; }
  explicit operator bool() const { return ref_ != nullptr; }
  void reset(Ref ref = nullptr) {
    if (ref_ != nullptr) CFRelease(ref_);
    ref_ = ref;
  }

 private:
  Ref ref_ = nullptr;
};

// UTF-8 of a CoreFoundation string; units that do not convert become U+FFFD.
std::string utf8_of(CFStringRef text);

}  // namespace zelvan::macos
