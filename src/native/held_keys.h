// The keys an input back end holds down, in the order they were pressed. Each entry says how
// its key was pressed (`Held` has the `InputKey key` and the back end's own codes), so that
// the release matches the press.
#pragma once

#include <algorithm>
#include <iterator>
#include <optional>
#include <ranges>
#include <utility>
#include <vector>

#include "native/desktop.h"

namespace zelvan {

template <typename Held>
class HeldKeys {
 public:
  const Held& add(Held held) { return held_.emplace_back(std::move(held)); }

  // The latest press of `key`, taken out: the one its release lets go. None for a key that
  // is not held.
  std::optional<Held> take_latest(const InputKey& key) {
    auto it = std::find_if(held_.rbegin(), held_.rend(), [&](const Held& held) { return held.key == key; });
    if (it == held_.rend()) return std::nullopt;
    Held held = std::move(*it);
    held_.erase(std::next(it).base());
    return held;
  }

  // Every held key, the latest press first, the order to let them all go in.
  auto latest_first() const { return held_ | std::views::reverse; }
  const std::vector<Held>& in_press_order() const { return held_; }
  bool empty() const { return held_.empty(); }
  void clear() { held_.clear(); }

 private:
  std::vector<Held> held_;
};

}  // namespace zelvan
