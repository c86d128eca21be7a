#include "native/gnome/engine_location.h"

#include <gtest/gtest.h>

namespace zelvan::gnome {
namespace {

TEST(EngineLocation, BesideTheServerThenInItsPrefixLibexec) {
  struct Case {
    const char* server;
    const char* beside;
    const char* libexec;
  };
  for (const Case& c : {Case{"/usr/bin/zelvan-desktop", "/usr/bin/zelvan-desktop-ibus-engine",
                             "/usr/libexec/zelvan-desktop/zelvan-desktop-ibus-engine"},
                        Case{"/opt/z/zelvan-desktop-0.1.0-linux-x64/bin/zelvan-desktop",
                             "/opt/z/zelvan-desktop-0.1.0-linux-x64/bin/zelvan-desktop-ibus-engine",
                             "/opt/z/zelvan-desktop-0.1.0-linux-x64/libexec/zelvan-desktop/zelvan-desktop-ibus-engine"},
                        Case{"/home/u/src/build/zelvan-desktop", "/home/u/src/build/zelvan-desktop-ibus-engine",
                             "/home/u/src/libexec/zelvan-desktop/zelvan-desktop-ibus-engine"}}) {
    const auto candidates = engine_program_candidates(c.server);
    ASSERT_EQ(candidates.size(), 2u) << c.server;
    EXPECT_EQ(candidates[0], c.beside);
    EXPECT_EQ(candidates[1], c.libexec);
  }
}

}  // namespace
}  // namespace zelvan::gnome
