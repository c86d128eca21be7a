#include "native/linux/dbus/dbus_message.h"

#include <gtest/gtest.h>

namespace zelvan::dbus {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(DbusValue, SignaturesOfNestedValues) {
  EXPECT_EQ(Value::options({{"a", Value::uint32(1)}}).type_signature(), "a{sv}");
  EXPECT_EQ(Value::structure({Value::byte(1), Value::array("(ii)", {})}).type_signature(), "(ya(ii))");
  EXPECT_EQ(Value::variant(Value::string("x")).type_signature(), "v");
  EXPECT_EQ(split_signature("a{sv}(ua(ii))sv"), (std::vector<std::string>{"a{sv}", "(ua(ii))", "s", "v"}));
  for (const char* bad : {"a", "(", "()", "a{vs}", "{sv}x", "a{s}", "(i", "z"}) {
    EXPECT_FALSE(split_signature(bad).has_value()) << bad;
  }
}

TEST(DbusMessage, BodiesEncodeWithTheirAlignment) {
  // A byte, then a uint64 aligned to 8, then a string: length, text, NUL; a struct aligns to 8
  // even after a byte, and an empty array still pads to its element's alignment.
  const std::vector<Value> values{Value::byte(7), Value::uint64(0x0102030405060708), Value::string("hi"),
                                  Value::array("(t)", {}), Value::boolean(true)};
  const Bytes expected{7, 0, 0, 0, 0, 0, 0, 0, 8, 7, 6, 5, 4, 3, 2, 1, 2, 0, 0, 0, 'h', 'i', 0, 0,
                       0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
  EXPECT_EQ(encode_body(values), expected);
}

TEST(DbusMessage, EveryTypeRoundTrips) {
  const std::vector<Value> values{
      Value::byte(255), Value::boolean(false), Value::int16(-2), Value::uint16(65535), Value::int32(-70000),
      Value::uint32(4000000000u), Value::int64(-5'000'000'000), Value::uint64(~0ull), Value::real(-1.5),
      Value::string("Ünïcödé ✓"), Value::object_path("/org/x/Y"), Value::signature("a{sv}"), Value::unix_fd(3),
      Value::options({{"cursor-mode", Value::uint32(1)}, {"name", Value::string("n")},
                      {"nested", Value::variant(Value::array("i", {Value::int32(1), Value::int32(-1)}))}}),
      Value::structure({Value::byte(1), Value::structure({Value::real(2.25), Value::string("")})}),
      Value::array("a{si}", {Value::array("{si}", {Value::dict_entry(Value::string("k"), Value::int32(9))})}),
  };
  std::string signature;
  for (const Value& v : values) signature += v.type_signature();
  auto bytes = encode_body(values);
  ASSERT_TRUE(bytes.has_value()) << bytes.error();
  auto decoded = decode_body(signature, *bytes);
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  EXPECT_EQ(*decoded, values);
  EXPECT_EQ((*decoded)[2].as_int(), -2);
  EXPECT_EQ((*decoded)[4].as_int(), -70000);
  EXPECT_EQ((*decoded)[8].as_double(), -1.5);
  ASSERT_NE((*decoded)[13].lookup("cursor-mode"), nullptr);
  EXPECT_EQ((*decoded)[13].lookup("cursor-mode")->as_uint(), 1u);
  EXPECT_EQ((*decoded)[13].lookup("absent"), nullptr);
}

TEST(DbusMessage, BigEndianBodiesDecode) {
  const Bytes bytes{0, 0, 0, 42, 0, 0, 0, 2, 'o', 'k', 0};
  auto decoded = decode_body("us", bytes, true);
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  EXPECT_EQ((*decoded)[0].as_uint(), 42u);
  EXPECT_EQ((*decoded)[1].as_string(), "ok");
}

TEST(DbusMessage, MalformedBodiesAreRefused) {
  struct Case {
    const char* signature;
    Bytes bytes;
  };
  const Case cases[] = {
      {"u", {1, 0}},                            // ends inside a number
      {"b", {2, 0, 0, 0}},                      // a boolean of 2
      {"yu", {1, 9, 0, 0, 5, 0, 0, 0}},         // padding that is not zero
      {"s", {3, 0, 0, 0, 'a', 'b', 'c', 1}},    // no terminating NUL
      {"s", {3, 0, 0, 0, 'a', 0, 'c', 0}},      // a NUL inside
      {"ay", {5, 0, 0, 0, 1, 2}},               // an array past the end
      {"ai", {2, 0, 0, 0, 1, 0, 0, 0}},         // items overrunning the array's length
      {"v", {2, 'u', 'u', 0, 0, 0, 0, 0, 0, 0}},  // a variant of two types
      {"u", {1, 0, 0, 0, 0}},                   // bytes left over
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(decode_body(c.signature, c.bytes).has_value()) << c.signature;
  }
}

TEST(DbusMessage, AnArrayRefusesItemsOfAnotherType) {
  EXPECT_FALSE(encode_body(std::vector{Value::array("u", {Value::string("x")})}).has_value());
}

TEST(DbusMessage, WholeMessagesRoundTripAndMeasureThemselves) {
  Message m;
  m.type = MessageType::signal;
  m.serial = 9;
  m.path = "/org/gnome/Mutter/ScreenCast/Stream/u1";
  m.interface = "org.gnome.Mutter.ScreenCast.Stream";
  m.member = "PipeWireStreamAdded";
  m.sender = ":1.5";
  m.body = {Value::uint32(44)};
  m.unix_fds = 1;
  auto bytes = encode_message(m);
  ASSERT_TRUE(bytes.has_value()) << bytes.error();
  EXPECT_EQ(bytes->size() % 8, 4u);  // the header pads to 8, the body is one uint32
  EXPECT_EQ(message_length(std::span(*bytes).first(15)).value(), std::nullopt);
  EXPECT_EQ(message_length(*bytes).value(), bytes->size());
  auto decoded = decode_message(*bytes);
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  EXPECT_EQ(decoded->type, MessageType::signal);
  EXPECT_EQ(decoded->serial, 9u);
  EXPECT_EQ(decoded->path, m.path);
  EXPECT_EQ(decoded->interface, m.interface);
  EXPECT_EQ(decoded->member, m.member);
  EXPECT_EQ(decoded->sender, ":1.5");
  EXPECT_EQ(decoded->body, m.body);
  EXPECT_EQ(decoded->unix_fds, 1u);
  EXPECT_FALSE(decoded->reply_serial.has_value());

  Bytes wrong_order = *bytes;
  wrong_order[0] = 'x';
  EXPECT_FALSE(message_length(wrong_order).has_value());
  Bytes huge = *bytes;
  huge[4] = huge[5] = huge[6] = huge[7] = 0xff;
  EXPECT_FALSE(message_length(huge).has_value());
}

}  // namespace
}  // namespace zelvan::dbus
