// The server's name and version, as the version line and the initialize reply give them.
#pragma once

namespace zelvan {

inline constexpr char kServerName[] = "zelvan-desktop";
inline constexpr char kServerVersion[] = "0.1.0";

}  // namespace zelvan
