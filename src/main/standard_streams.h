// What main does to its standard streams, on each system in its own way.
#pragma once

namespace zelvan {

// Before anything is written: a reader that closes its end must make a write fail, not end
// the process (POSIX); the streams carry bytes unchanged, a line feed never becoming a carriage
// return and line feed (Windows).
void set_up_standard_streams();

// Before the desktop connects: no standard descriptor is left closed for the next one opened
// to take (POSIX; Windows gives its handles no such numbers).
void fill_standard_descriptors();

}  // namespace zelvan
