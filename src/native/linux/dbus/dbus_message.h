// D-Bus messages in their wire form: the header with its fields and the body's values,
// encoded little-endian and decoded in either byte order. Pure functions, unit-tested.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "native/linux/dbus/dbus_value.h"

namespace zelvan::dbus {

enum class MessageType : std::uint8_t { method_call = 1, method_return = 2, error = 3, signal = 4 };

// The header flag of a call that wants no reply.
inline constexpr std::uint8_t kNoReplyExpected = 0x1;

struct Message {
  MessageType type = MessageType::method_call;
  std::uint8_t flags = 0;
  std::uint32_t serial = 0;
  std::optional<std::uint32_t> reply_serial;
  std::string path;
  std::string interface;
  std::string member;
  std::string error_name;
  std::string destination;
  std::string sender;
  std::vector<Value> body;
  // How many descriptors travel with the message (the header's count).
  std::uint32_t unix_fds = 0;

  std::string body_signature() const;
};

// The values' wire form, aligned as from the start of a message body.
std::expected<std::vector<std::uint8_t>, std::string> encode_body(std::span<const Value> values);
// The values of `signature` in `bytes`; fails unless they fill `bytes` exactly.
std::expected<std::vector<Value>, std::string> decode_body(std::string_view signature,
                                                           std::span<const std::uint8_t> bytes,
                                                           bool big_endian = false);

std::expected<std::vector<std::uint8_t>, std::string> encode_message(const Message& message);

// The length of the message `bytes` begin with, once its first 16 bytes are there; absent
// before. Fails on a header no message has.
std::expected<std::optional<std::size_t>, std::string> message_length(std::span<const std::uint8_t> bytes);

// One whole message, as message_length measured it.
std::expected<Message, std::string> decode_message(std::span<const std::uint8_t> bytes);

}  // namespace zelvan::dbus
