// The link between the server and the project's input method for KWin: a unix socket in the
// user's runtime folder (0700, so private to the user), on which the server sends one text at a
// time as a 4-byte little-endian length and its UTF-8, and the input method answers one byte:
// 'y' once it committed the text to the focused text field, 'n' when no text field is active.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace zelvan::kde {

inline constexpr char kInputMethodProgram[] = "zelvan-desktop-kde-input-method";
inline constexpr char kCommitted = 'y';
inline constexpr char kNoTextField = 'n';
// Far above any text the type tool sends in one go.
inline constexpr std::uint32_t kMaxCommitBytes = 1u << 20;

// $XDG_RUNTIME_DIR/zelvan-desktop-input-method; fails without XDG_RUNTIME_DIR.
std::expected<std::string, std::string> input_method_socket_path();

// A frame of `utf8`.
std::vector<std::uint8_t> commit_frame(std::string_view utf8);

// Sends `utf8` to the input method and waits for its answer.
std::expected<void, std::string> commit_through_input_method(std::string_view utf8);

}  // namespace zelvan::kde
