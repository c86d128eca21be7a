// KWin's fake input on a Wayland session: bound once per connection (KWin offers it only to a
// granted executable), authenticated, and with the seat's keymap known, which KWin's virtual
// seat announces only once a fake-input device exists.
#pragma once

#include <expected>
#include <string>

#include "native/wayland/wayland_session.h"

struct org_kde_kwin_fake_input;

namespace zelvan::kde {

inline constexpr char kFakeInputInterface[] = "org_kde_kwin_fake_input";

// Whether the session's compositor offers fake input to this process.
bool offers_fake_input(const wayland::Session& session);

// Why fake input is not offered, with the fix.
std::string fake_input_grant_text(const std::string& display_name);

// The session's fake input, bound on first use and dropped with the session.
std::expected<org_kde_kwin_fake_input*, std::string> fake_input_of(wayland::Session& session);

}  // namespace zelvan::kde
