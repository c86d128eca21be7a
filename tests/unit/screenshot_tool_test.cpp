#include "tools/screenshot_tool.h"

#include <gtest/gtest.h>

#include <limits>

#include "json/json_reader.h"
#include "tools/display_mapping.h"
#include "support/image_decoding.h"
#include "support/pixel_rows.h"
#include "support/reference_resample.h"
#include "support/session.h"

namespace zelvan {
namespace {

using testing::FakeDesktop;

constexpr std::string_view kRefusal =
    "화면 기록 권한이 없습니다. permissions 도구를 request=true 로 불러 사용자에게 "
    "시스템 설정 > 개인정보 보호 및 보안 > 화면 및 시스템 오디오 기록에서 Zelvan 를 "
    "켜도록 안내하세요. 켠 뒤 앱을 다시 시작해야 할 수 있습니다.";

// A picture in which every pixel differs and every channel differs, alpha included.
RgbaImage pattern(std::uint32_t width, std::uint32_t height) {
  RgbaImage image{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    image.pixels[i] = static_cast<std::uint8_t>((i * 7 + i / 4093) ^ (i >> 9));
  }
  return image;
}

// What a successful screenshot answered: the PNG from the image item and the text item.
struct Reply {
  std::string written;
  std::string base64;
  std::vector<std::uint8_t> png;
  std::string text;
};

Reply successful_screenshot(testing::Session& session, std::string_view arguments = "{}") {
  Reply reply{session.call("screenshot", arguments), {}, {}, {}};
  auto result = read_json(reply.written);
  if (!result) {
    ADD_FAILURE() << result.error();
    return reply;
  }
  EXPECT_EQ(result->find("isError"), nullptr) << reply.written.substr(0, 400);
  const auto& content = result->find("content")->as_array();
  EXPECT_EQ(content.size(), 2u);
  if (content.size() != 2) return reply;
  EXPECT_EQ(content[0].find("type")->as_string(), "image");
  EXPECT_EQ(content[0].find("mimeType")->as_string(), "image/png");
  EXPECT_EQ(content[1].find("type")->as_string(), "text");
  reply.base64 = content[0].find("data")->as_string();
  reply.text = content[1].find("text")->as_string();
  auto png = testing::decode_base64(reply.base64);
  EXPECT_TRUE(png) << png.error();
  if (png) reply.png = std::move(*png);
  return reply;
}

class ScreenshotTest : public ::testing::Test {
 protected:
  testing::Session session;
  FakeDesktop& desktop = session.desktop;
  ServerState& state = session.state;
};

TEST_F(ScreenshotTest, HighDensityDisplayIsScaledTo1400AndDescribed) {
  desktop.add_display(FakeDesktop::make_display("Display", 0, 0, 1512, 982, 2.0f, true, 1));
  const Reply reply = successful_screenshot(session);
  EXPECT_EQ(reply.text,
            R"({"device_scale_factor":2.0,"display":0,"displays":1,"height":909,"name":"Display",)"
            R"("note":"Coordinates for click/move/drag/scroll are in this screenshot's pixels.",)"
            R"("physical_height":1964,"physical_width":3024,"scale":1.08,"screen_origin":[0,0],)"
            R"("screen_size":[1512,982],"width":1400})");
  // The written result: one member, the image item first, members in key order.
  EXPECT_EQ(reply.written.rfind(R"({"content":[{"data":")", 0), 0u);
  EXPECT_NE(reply.written.find(R"(","mimeType":"image/png","type":"image"},{"text":")"),
            std::string::npos);
  EXPECT_TRUE(reply.written.ends_with(R"(","type":"text"}]})"));

  EXPECT_EQ(reply.base64.size() % 4, 0u);
  const auto chunks = testing::png_chunks(reply.png);
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(chunks[0].type, "IHDR");
  EXPECT_EQ(chunks[1].type, "IDAT");
  EXPECT_EQ(chunks[2].type, "IEND");
  EXPECT_EQ(chunks[0].data,
            (std::vector<std::uint8_t>{0, 0, 0x05, 0x78, 0, 0, 0x03, 0x8D, 8, 2, 0, 0, 0}));

  EXPECT_EQ(state.screen_mapping, (ScreenMapping{0, {0, 0, 1512, 982}, {1400, 909}}));
  EXPECT_EQ(state.last_display, 0u);
}

TEST_F(ScreenshotTest, ThePngHoldsTheResampledColoursWithoutAlpha) {
  const RgbaImage source = pattern(3024, 1964);
  const auto expected = testing::without_alpha(testing::reference_resample(source, 1400, 909));
  // The same pixels as R,G,B,X rows and as padded B,G,R,X rows, as X11 and macOS deliver them.
  struct Layout {
    PixelOrder order;
    PixelOrder rows;
    std::size_t padding;
  };
  for (const Layout& layout : {Layout{PixelOrder::rgbx, PixelOrder::rgbx, 0},
                               Layout{PixelOrder::bgrx, PixelOrder::bgrx, 64}}) {
    testing::Session fresh;
    auto display = FakeDesktop::make_display("Display", 0, 0, 1512, 982, 2.0f, true, 1);
    display.image = testing::packed_capture(
        3024, 1964, testing::rows_in_order(source, layout.rows, layout.padding), layout.order);
    display.image->row_bytes += layout.padding;
    fresh.desktop.add_display(std::move(display));

    const Reply reply = successful_screenshot(fresh);
    auto decoded = testing::decode_png_rgb(reply.png);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->width, 1400u);
    EXPECT_EQ(decoded->height, 909u);
    EXPECT_TRUE(decoded->rgb == expected) << "padding " << layout.padding;
  }
}

// A display on its side whose capture lies in its hardware's orientation: the screenshot, its
// description and the mapping are of the picture the display shows.
TEST_F(ScreenshotTest, ATurnedCaptureIsSentAndDescribedAsTheDisplayShowsIt) {
  const RgbaImage source = pattern(2560, 1600);
  const RgbaImage picture = testing::turned(source, Orientation::turned_270);
  auto display = FakeDesktop::make_display("Portrait", 0, 0, 800, 1280, 2.0f, true, 1);
  display.image = testing::packed_capture(2560, 1600, source.pixels);
  display.image->orientation = Orientation::turned_270;
  desktop.add_display(std::move(display));

  const Reply reply = successful_screenshot(session);
  // The members the turn decides: every size is the portrait picture's.
  EXPECT_NE(reply.text.find(R"("displays":1,"height":1400,"name":"Portrait",)"), std::string::npos)
      << reply.text;
  EXPECT_TRUE(
      reply.text.ends_with(R"("physical_height":2560,"physical_width":1600,"scale":0.914,)"
                           R"("screen_origin":[0,0],"screen_size":[800,1280],"width":875})"))
      << reply.text;
  auto decoded = testing::decode_png_rgb(reply.png);
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ((std::pair{decoded->width, decoded->height}), (std::pair{875u, 1400u}));
  EXPECT_TRUE(decoded->rgb ==
              testing::without_alpha(testing::reference_resample(picture, 875, 1400)));
  EXPECT_EQ(state.screen_mapping, (ScreenMapping{0, {0, 0, 800, 1280}, {875, 1400}}));
}

TEST_F(ScreenshotTest, IdleReleaseGivesBackTheCaptureMemoryAndTheNextScreenshotWorks) {
  auto display = FakeDesktop::make_display("Display", 0, 0, 1512, 982, 2.0f, true, 1);
  display.image = testing::packed_capture(3024, 1964, pattern(3024, 1964).pixels);
  desktop.add_display(std::move(display));
  const Reply before = successful_screenshot(session);
  release_screenshot_memory(state);
  EXPECT_EQ(desktop.capture_memory_releases, 1);
  EXPECT_EQ(successful_screenshot(session).png, before.png);
}

TEST_F(ScreenshotTest, AnImageThatFitsIsSentUnchangedAndTransparentPixelsKeepTheirColour) {
  auto display = FakeDesktop::make_display("Built-in", 0, 0, 1280, 800, 1.0f, true, 1);
  RgbaImage captured = pattern(1280, 800);
  // Two pixels with alpha 0: their colour must come through, not black or white.
  for (std::size_t pixel : {std::size_t{0}, std::size_t{1280 * 400 + 17}}) {
    captured.pixels[pixel * 4 + 3] = 0;
  }
  display.image = testing::packed_capture(1280, 800, captured.pixels);
  desktop.add_display(std::move(display));

  const Reply reply = successful_screenshot(session);
  EXPECT_NE(reply.text.find(R"("height":800,)"), std::string::npos) << reply.text;
  EXPECT_NE(reply.text.find(R"("scale":1.0,)"), std::string::npos) << reply.text;
  EXPECT_NE(reply.text.find(R"("device_scale_factor":1.0,)"), std::string::npos);
  auto decoded = testing::decode_png_rgb(reply.png);
  ASSERT_TRUE(decoded) << decoded.error();
  ASSERT_EQ(decoded->rgb.size(), std::size_t{1280} * 800 * 3);
  for (std::size_t i = 0; i < std::size_t{1280} * 800; ++i) {
    for (std::size_t c = 0; c < 3; ++c) {
      ASSERT_EQ(decoded->rgb[i * 3 + c], captured.pixels[i * 4 + c]) << "pixel " << i;
    }
  }
}

TEST_F(ScreenshotTest, DescribesDisplaysLeftOfTheMainOneAndOddScaleFactors) {
  auto side = FakeDesktop::make_display("Side \"Ü\"", -1512, -200, 1512, 982, 2.0f, false, 5);
  side.info.scale_factor = 1.7f;
  desktop.add_display(FakeDesktop::make_display("Main", 0, 0, 1280, 800, 1.0f, true, 9));
  desktop.add_display(std::move(side));

  const Reply reply = successful_screenshot(session, R"({"display":1})");
  EXPECT_EQ(reply.text,
            R"({"device_scale_factor":1.7000000476837158,"display":1,"displays":2,"height":909,)"
            R"("name":"Side \"Ü\"","note":"Coordinates for click/move/drag/scroll are in this )"
            R"(screenshot's pixels.","physical_height":1964,"physical_width":3024,"scale":1.08,)"
            R"("screen_origin":[-1512,-200],"screen_size":[1512,982],"width":1400})");

  desktop.displays[1].info.scale_factor = std::numeric_limits<float>::quiet_NaN();
  EXPECT_NE(successful_screenshot(session).text.find(R"({"device_scale_factor":null,)"),
            std::string::npos);
}

TEST_F(ScreenshotTest, PointerPositionsStayOnTheCapturedDisplay) {
  desktop.add_display(FakeDesktop::make_display("Main", 0, 0, 1512, 982, 2.0f, true, 9));
  desktop.add_display(FakeDesktop::make_display("Left", -1512, 0, 1512, 982, 2.0f, false, 5));
  successful_screenshot(session, R"({"display":1})");
  const auto map = [&](double x, double y) {
    return map_point(state, JsonValue::object({{"x", JsonValue(x)}, {"y", JsonValue(y)}}), "x",
                     "y");
  };
  EXPECT_EQ(map(700, 454.5), (Point{-756, 491}));
  EXPECT_EQ(map(5000, -20), (Point{-1, 0}));  // pulled to the edge, never onto Main
}

TEST_F(ScreenshotTest, ReadsTheDisplayArgumentAndRemembersTheLastDisplay) {
  desktop.add_display(FakeDesktop::make_display("A", 0, 0, 1280, 800, 1.0f, true, 9));
  desktop.add_display(FakeDesktop::make_display("B", 1280, 0, 640, 480, 1.0f, false, 5));
  struct Case {
    std::string_view arguments;
    std::uint64_t display;
  };
  for (const Case& c :
       {Case{R"({"display":"1"})", 1}, Case{R"({"display":-1})", 0}, Case{R"({"display":0.9})", 0},
        Case{R"({"display":1})", 1}, Case{R"({"display":true})", 1}, Case{R"({})", 1},
        Case{R"({"display":null})", 1}, Case{R"({"display":" 0 "})", 0},
        Case{R"({"display":"first"})", 0}, Case{R"([])", 0}}) {
    const Reply reply = successful_screenshot(session, c.arguments);
    EXPECT_NE(reply.text.find(R"("display":)" + std::to_string(c.display) + ","), std::string::npos)
        << c.arguments << " -> " << reply.text;
    EXPECT_EQ(state.last_display, c.display);
    EXPECT_EQ(state.screen_mapping->display, c.display);
  }
}

TEST_F(ScreenshotTest, RefusesWithoutScreenRecordingButNamesAMissingDisplayFirst) {
  desktop.add_display(FakeDesktop::make_display("A", 0, 0, 1280, 800, 1.0f, true, 9));
  desktop.add_display(FakeDesktop::make_display("B", 1280, 0, 640, 480, 1.0f, false, 5));
  successful_screenshot(session, R"({"display":1})");
  const auto mapping = state.screen_mapping;
  desktop.screen_recording = false;

  auto refused = session.call_tool_text("screenshot", R"({"display":0})");
  EXPECT_TRUE(refused.is_error);
  EXPECT_EQ(refused.text, kRefusal);
  EXPECT_EQ(refused.text.size(), 290u);
  auto missing = session.call_tool_text("screenshot", R"({"display":7})");
  EXPECT_TRUE(missing.is_error);
  EXPECT_EQ(missing.text, "display 7 does not exist (2 displays)");
  EXPECT_EQ(state.screen_mapping, mapping);
  EXPECT_EQ(state.last_display, 1u);
  EXPECT_TRUE(desktop.requests.empty());  // the system is not asked to prompt
}

TEST_F(ScreenshotTest, EveryFailureLeavesTheMappingAsItWas) {
  desktop.add_display(FakeDesktop::make_display("A", 0, 0, 1280, 800, 1.0f, true, 9));
  desktop.add_display(FakeDesktop::make_display("B", 1280, 0, 640, 480, 1.0f, false, 5));
  successful_screenshot(session, R"({"display":1})");
  const auto mapping = state.screen_mapping;

  struct Case {
    std::string_view name;
    std::function<void(FakeDesktop&)> arrange;
    std::string_view arguments;
    std::string_view error;
  };
  const std::vector<Case> cases = {
      {"list fails",
       [](FakeDesktop& d) {
         d.display_list_error = "CGGetActiveDisplayList failed: CGError(1001)";
       },
       "{}", "cannot list displays: CGGetActiveDisplayList failed: CGError(1001)"},
      {"no displays", [](FakeDesktop& d) { d.displays.clear(); }, "{}", "no displays found"},
      {"too high", [](FakeDesktop&) {}, R"({"display":2})",
       "display 2 does not exist (2 displays)"},
      {"ids fail",
       [](FakeDesktop& d) { d.display_ids_error = "CGGetActiveDisplayList failed: CGError(1000)"; },
       "{}", "cannot list displays: CGGetActiveDisplayList failed: CGError(1000)"},
      {"display vanishes",
       [](FakeDesktop& d) { d.after_list_displays = [&d] { d.displays.pop_back(); }; },
       R"({"display":1})", "display 1 does not exist"},
      {"capture fails", [](FakeDesktop& d) { d.displays[1].image.reset(); }, "{}",
       "screen capture failed: Failed to copy data"},
      {"empty capture", [](FakeDesktop& d) { d.displays[1].image = CapturedImage{}; }, "{}",
       "screen capture failed: the captured image is empty"},
      {"rows narrower than the image",
       [](FakeDesktop& d) {
         d.displays[1].image =
             testing::packed_capture(640, 480, std::vector<std::uint8_t>(640 * 480 * 4));
         d.displays[1].image->row_bytes = 640 * 4 - 1;
       },
       "{}", "screen capture failed: the captured image holds fewer pixels than its size"},
      {"rows that do not arrive",
       [](FakeDesktop& d) {
         d.displays[1].image->more_rows = []() -> std::expected<std::uint32_t, std::string> {
           return std::unexpected("the X server refused a band");
         };
       },
       "{}", "screen capture failed: the X server refused a band"},
      {"short capture",
       [](FakeDesktop& d) {
         d.displays[1].image =
             testing::packed_capture(640, 480, std::vector<std::uint8_t>(640 * 479 * 4));
       },
       "{}", "screen capture failed: the captured image holds fewer pixels than its size"},
  };
  for (const Case& c : cases) {
    testing::Session fresh;
    fresh.desktop.add_display(FakeDesktop::make_display("A", 0, 0, 1280, 800, 1.0f, true, 9));
    fresh.desktop.add_display(FakeDesktop::make_display("B", 1280, 0, 640, 480, 1.0f, false, 5));
    fresh.state.screen_mapping = mapping;
    fresh.state.last_display = 1;
    c.arrange(fresh.desktop);
    const auto outcome = fresh.call_tool_text("screenshot", c.arguments);
    EXPECT_TRUE(outcome.is_error) << c.name;
    EXPECT_EQ(outcome.text, c.error) << c.name;
    EXPECT_EQ(fresh.state.screen_mapping, mapping) << c.name;
    EXPECT_EQ(fresh.state.last_display, 1u) << c.name;
  }
}

}  // namespace
}  // namespace zelvan
