// One D-Bus value with its type, for building method arguments and reading replies and
// signals without generated code: the basic types, arrays, structs, dict entries, variants and
// unix file descriptors (as indices into the message's descriptors). A pure type, unit-tested.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvan::dbus {

class Value {
 public:
  // The type code of the value: 'y' 'b' 'n' 'q' 'i' 'u' 'x' 't' 'd' 's' 'o' 'g' 'h' 'a' '(' '{' 'v'.
  char code() const { return code_; }

  static Value byte(std::uint8_t v) { return number('y', v); }
  static Value boolean(bool v) { return number('b', v ? 1 : 0); }
  static Value int16(std::int16_t v) { return number('n', static_cast<std::uint64_t>(v)); }
  static Value uint16(std::uint16_t v) { return number('q', v); }
  static Value int32(std::int32_t v) { return number('i', static_cast<std::uint64_t>(static_cast<std::int64_t>(v))); }
  static Value uint32(std::uint32_t v) { return number('u', v); }
  static Value int64(std::int64_t v) { return number('x', static_cast<std::uint64_t>(v)); }
  static Value uint64(std::uint64_t v) { return number('t', v); }
  static Value real(double v);
  static Value string(std::string_view v) { return text('s', v); }
  static Value object_path(std::string_view v) { return text('o', v); }
  static Value signature(std::string_view v) { return text('g', v); }
  // The index of a descriptor among the message's.
  static Value unix_fd(std::uint32_t index) { return number('h', index); }
  // An array of values of `element_signature` (one complete type).
  static Value array(std::string_view element_signature, std::vector<Value> items);
  static Value structure(std::vector<Value> fields);
  static Value dict_entry(Value key, Value value);
  static Value variant(Value inner);
  // An a{sv} from its entries, the form of option dictionaries.
  static Value options(std::vector<std::pair<std::string, Value>> entries);

  // The value's complete type signature.
  std::string type_signature() const;

  // Readers; each is meaningful for its own kinds only (numbers for the integer codes, 'b'
  // and 'h'; text for 's' 'o' 'g'; items for arrays, structs, dict entries and the variant's
  // single inner value).
  std::uint64_t bits() const { return bits_; }
  std::int64_t as_int() const;
  std::uint64_t as_uint() const { return bits_; }
  double as_double() const;
  bool as_bool() const { return bits_ != 0; }
  const std::string& as_string() const { return text_; }
  const std::vector<Value>& items() const { return items_; }
  const std::string& element_signature() const { return text_; }
  // The inner value of a variant.
  const Value& inner() const { return items_.front(); }

  // In an a{sv} (or any a{s?}), the value of `key`, a variant unwrapped; absent without it.
  const Value* lookup(std::string_view key) const;

  friend bool operator==(const Value&, const Value&) = default;

 private:
  static Value number(char code, std::uint64_t bits);
  static Value text(char code, std::string_view text);

  char code_ = 'u';
  std::uint64_t bits_ = 0;
  std::string text_;  // the string, or an array's element signature
  std::vector<Value> items_;
};

// The length of the first complete type in `signature`, 0 when it starts with none.
std::size_t complete_type_length(std::string_view signature);

// Splits a signature into its complete types; absent when it is not a valid one.
std::optional<std::vector<std::string>> split_signature(std::string_view signature);

}  // namespace zelvan::dbus
