#include "native/linux/shared/xwayland_guard.h"

#include <gtest/gtest.h>

#include "support/fake_desktop.h"

namespace zelvan {
namespace {

constexpr const char* kNotYet =
    "GNOME and KDE Wayland sessions are not supported yet; an X11 session works, and so do Wayland "
    "compositors with the wlroots protocols (sway, Hyprland, river, Wayfire, labwc)";

TEST(XwaylandGuard, RefusesOnlyWhereTheToolsWouldSeeXwaylandAlone) {
  using Names = std::optional<std::vector<std::string>>;
  const Names xwayland = std::vector<std::string>{"XWAYLAND0", "XWAYLAND1"};
  const Names x_session = std::vector<std::string>{"HDMI-1", "eDP-1"};
  const struct {
    const char* what;
    WaylandSituation situation;
    Names outputs;
    std::optional<std::string> refusal;
  } cases[] = {
      {"an X session", {":0", "", false, ""}, x_session, std::nullopt},
      {"an X session beside a compositor without the protocols", {":0", "wayland-0", true, ""}, x_session,
       std::nullopt},
      {"no X display and no Wayland session", {":0", "", false, ""}, std::nullopt, std::nullopt},
      {"Xwayland beside a compositor without the protocols", {":0", "wayland-0", true, ""}, xwayland,
       std::string("X display :0 is Xwayland inside a Wayland session (Wayland display wayland-0) whose "
                   "compositor offers none of the wlroots protocols, and through Xwayland this server would "
                   "see and drive only X windows. ") + kNotYet},
      {"Xwayland, the session's compositor not named", {":1", "", false, ""}, xwayland,
       std::string("X display :1 is Xwayland inside a Wayland session, and through it this server would see "
                   "and drive only X windows. Give the server the session's WAYLAND_DISPLAY (and SWAYSOCK "
                   "under sway) in its environment. ") + kNotYet},
      {"Xwayland, the session's compositor out of reach",
       {":0", "wayland-1", false, "cannot connect to Wayland display wayland-1 (XDG_RUNTIME_DIR is not set)"},
       xwayland,
       std::string("X display :0 is Xwayland inside a Wayland session, and through it this server would see "
                   "and drive only X windows; the session's compositor could not be reached (cannot connect "
                   "to Wayland display wayland-1 (XDG_RUNTIME_DIR is not set)). ") + kNotYet},
      {"Xwayland, in a build without the Wayland back end", {":0", "wayland-1", false, "", true}, xwayland,
       std::string("X display :0 is Xwayland inside a Wayland session, and through it this server would see "
                   "and drive only X windows; this build of the server has no Wayland back end "
                   "(ZELVAN_WAYLAND=OFF). An X11 session works.")},
      {"an X session, in a build without the Wayland back end", {":0", "wayland-1", false, "", true}, x_session,
       std::nullopt},
      {"no X display beside a compositor without the protocols", {"", "wayland-0", true, ""}, std::nullopt,
       std::string("the compositor of Wayland display wayland-0 offers none of the wlroots protocols this "
                   "server needs. ") + kNotYet},
  };
  for (const auto& c : cases) EXPECT_EQ(xwayland_refusal(c.situation, c.outputs), c.refusal) << c.what;

  // With GNOME's and KDE's back ends built, the texts say those desktops work instead.
  WaylandSituation other_compositor{"", "wayland-0", true, ""};
  other_compositor.with_gnome_back_end = true;
  other_compositor.with_kde_back_end = true;
  EXPECT_EQ(xwayland_refusal(other_compositor, std::nullopt),
            "the compositor of Wayland display wayland-0 offers none of the wlroots protocols this server needs. "
            "An X11 session works, and so do GNOME on Wayland (mutter's remote-desktop and screen-cast services), "
            "KDE Plasma on Wayland (KWin on the session bus), and Wayland compositors with the wlroots protocols "
            "(sway, Hyprland, river, Wayfire, labwc)");
  other_compositor.with_kde_back_end = false;
  EXPECT_EQ(xwayland_refusal(other_compositor, std::nullopt),
            "the compositor of Wayland display wayland-0 offers none of the wlroots protocols this server needs. "
            "An X11 session works, and so do GNOME on Wayland (mutter's remote-desktop and screen-cast services), "
            "and Wayland compositors with the wlroots protocols (sway, Hyprland, river, Wayfire, labwc)");
  EXPECT_TRUE(is_xwayland_output_name("XWAYLAND12"));
  EXPECT_FALSE(is_xwayland_output_name("xwayland0"));
}

// The guard over the in-memory desktop: its display names decide, judged again by each display list.
TEST(XwaylandGuard, EveryOperationRefusesOverXwaylandAndAnXSessionPassesThrough) {
  testing::FakeClock clock;
  auto owned = std::make_unique<testing::FakeDesktop>(clock);
  testing::FakeDesktop& fake = *owned;
  fake.add_display(testing::FakeDesktop::make_display("XWAYLAND0", 0, 0, 800, 600, 1.0f, true, 0));
  fake.windows = {WindowRecord{"App", "title", 7, 1, {0, 0, 100, 100}, false, true}};
  auto guarded = guard_against_xwayland(std::move(owned), {":0", "", false, ""});
  const std::string why = *xwayland_refusal({":0", "", false, ""}, std::vector<std::string>{"XWAYLAND0"});

  EXPECT_EQ(guarded->list_displays().error(), "cannot list displays: " + why);
  EXPECT_EQ(guarded->active_display_ids().error(), why);
  EXPECT_EQ(guarded->capture_display(0).error(), why);
  EXPECT_EQ(guarded->enumerate_windows().error(), "cannot list windows: " + why);
  EXPECT_EQ(guarded->bring_app_to_front(fake.windows[0]).error(), why);
  EXPECT_EQ(guarded->open_input().error(), "simulating input failed: (" + why + ")");
  EXPECT_FALSE(guarded->screen_recording_granted());
  EXPECT_FALSE(guarded->accessibility_granted());
  EXPECT_FALSE(guarded->request_screen_recording());
  EXPECT_FALSE(guarded->request_accessibility());
  EXPECT_EQ(guarded->permission_shortfall(Permission::accessibility), why);
  EXPECT_EQ(fake.open_input_calls, 0u);
  EXPECT_TRUE(fake.requests.empty());
  // What captures keep is given back all the same, and the display generation is X11's.
  guarded->release_capture_memory();
  EXPECT_EQ(fake.capture_memory_releases, 1);
  EXPECT_EQ(guarded->display_generation(), fake.display_generation());

  // The same display, renamed as an X session's monitor would be: everything passes through.
  fake.displays.clear();
  fake.add_display(testing::FakeDesktop::make_display("HDMI-1", 0, 0, 800, 600, 1.0f, true, 0));
  ASSERT_TRUE(guarded->list_displays().has_value());
  EXPECT_EQ(guarded->list_displays()->at(0).name, "HDMI-1");
  EXPECT_TRUE(guarded->capture_display(0).has_value());
  EXPECT_EQ(guarded->enumerate_windows().value(), fake.windows);
  EXPECT_TRUE(guarded->accessibility_granted());
  EXPECT_EQ(guarded->permission_shortfall(Permission::accessibility), "");
  EXPECT_TRUE(guarded->open_input().has_value());
  EXPECT_EQ(guarded->os_name(), "macos");
}

// The screenshot tool's four calls ask the X server for its displays once; a verdict older
// than a second is judged again, and every display list judges at once.
TEST(XwaylandGuard, AVerdictServesForASecondAndEveryDisplayListRenewsIt) {
  using namespace std::chrono_literals;
  testing::FakeClock clock;
  auto owned = std::make_unique<testing::FakeDesktop>(clock);
  testing::FakeDesktop& fake = *owned;
  const auto name_display = [&](const char* name) {
    fake.displays.clear();
    fake.add_display(testing::FakeDesktop::make_display(name, 0, 0, 800, 600, 1.0f, true, 0));
  };
  name_display("HDMI-1");
  std::size_t lists = 0;
  fake.after_list_displays = [&] { ++lists; };
  auto guarded = guard_against_xwayland(std::move(owned), {":0", "", false, ""}, [&] { return clock.now(); });
  const std::string why = *xwayland_refusal({":0", "", false, ""}, std::vector<std::string>{"XWAYLAND0"});

  ASSERT_TRUE(guarded->list_displays().has_value());
  EXPECT_TRUE(guarded->screen_recording_granted());
  EXPECT_TRUE(guarded->active_display_ids().has_value());
  EXPECT_TRUE(guarded->capture_display(0).has_value());
  EXPECT_EQ(lists, 1u);

  // The X display replaced by Xwayland: the verdict holds for the rest of its second.
  name_display("XWAYLAND0");
  clock.advance(999ms);
  EXPECT_TRUE(guarded->capture_display(0).has_value());
  EXPECT_EQ(lists, 1u);
  clock.advance(1ms);
  EXPECT_EQ(guarded->capture_display(0).error(), why);
  EXPECT_EQ(guarded->enumerate_windows().error(), "cannot list windows: " + why);
  EXPECT_EQ(lists, 2u);

  name_display("HDMI-1");
  ASSERT_TRUE(guarded->list_displays().has_value());
  EXPECT_TRUE(guarded->capture_display(0).has_value());
  EXPECT_EQ(lists, 3u);
}

}  // namespace
}  // namespace zelvan
