#include <gtest/gtest.h>

#include "native/x11/x11_properties.h"
#include "native/x11/x11_windows.h"

namespace zelvan::x11 {
namespace {

PropertyValue text_property(xcb_atom_t type, std::string_view bytes) {
  return {type, 8, std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
}

constexpr xcb_atom_t kUtf8String = 300;  // any atom other than STRING

TEST(PropertyText, ConvertsLatin1AndRepairsBrokenUtf8) {
  EXPECT_EQ(property_text(text_property(XCB_ATOM_STRING, "caf\xe9")), "café");
  EXPECT_EQ(property_text(text_property(kUtf8String, "안녕")), "안녕");
  EXPECT_EQ(property_text(text_property(kUtf8String, "a\xffz")), "a\uFFFDz");
  EXPECT_EQ(property_text(text_property(kUtf8String, "\xe3\x81")), "\uFFFD\uFFFD");
  EXPECT_EQ(property_text(text_property(kUtf8String, std::string_view("title\0\0", 7))), "title");
}

TEST(WmClassName, IsTheSecondString) {
  EXPECT_EQ(wm_class_name(text_property(XCB_ATOM_STRING, std::string_view("xterm\0XTerm\0", 12))), "XTerm");
  EXPECT_EQ(wm_class_name(text_property(XCB_ATOM_STRING, std::string_view("only", 4))), "");
}

TEST(FrameRect, UsesFrameExtentsElseTheBorder) {
  const RectD framed = frame_rect(105, 130, 400, 300, 0, {5, 5, 30, 5});
  EXPECT_EQ(framed.x, 100);
  EXPECT_EQ(framed.y, 100);
  EXPECT_EQ(framed.width, 410);
  EXPECT_EQ(framed.height, 335);
  const RectD bordered = frame_rect(11, 21, 100, 50, 1, {});
  EXPECT_EQ(bordered.x, 10);
  EXPECT_EQ(bordered.y, 20);
  EXPECT_EQ(bordered.width, 102);
  EXPECT_EQ(bordered.height, 52);
}

}  // namespace
}  // namespace zelvan::x11
