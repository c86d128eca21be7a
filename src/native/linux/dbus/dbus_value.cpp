#include "native/linux/dbus/dbus_value.h"

#include <bit>
#include <cstring>

namespace zelvan::dbus {

Value Value::number(char code, std::uint64_t bits) {
  Value v;
  v.code_ = code;
  v.bits_ = bits;
  return v;
}

Value Value::text(char code, std::string_view text) {
  Value v;
  v.code_ = code;
  v.text_ = text;
  return v;
}

Value Value::real(double v) { return number('d', std::bit_cast<std::uint64_t>(v)); }

Value Value::array(std::string_view element_signature, std::vector<Value> items) {
  Value v;
  v.code_ = 'a';
  v.text_ = element_signature;
  v.items_ = std::move(items);
  return v;
}

Value Value::structure(std::vector<Value> fields) {
  Value v;
  v.code_ = '(';
  v.items_ = std::move(fields);
  return v;
}

Value Value::dict_entry(Value key, Value value) {
  Value v;
  v.code_ = '{';
  v.items_ = {std::move(key), std::move(value)};
  return v;
}

Value Value::variant(Value inner) {
  Value v;
  v.code_ = 'v';
  v.items_ = {std::move(inner)};
  return v;
}

Value Value::options(std::vector<std::pair<std::string, Value>> entries) {
  std::vector<Value> items;
  for (auto& [key, value] : entries) items.push_back(dict_entry(string(key), variant(std::move(value))));
  return array("{sv}", std::move(items));
}

std::string Value::type_signature() const {
  switch (code_) {
    case 'a': return "a" + text_;
    case '(': {
      std::string s = "(";
      for (const Value& f : items_) s += f.type_signature();
      return s + ")";
    }
    case '{': return "{" + items_[0].type_signature() + items_[1].type_signature() + "}";
    default: return std::string(1, code_);
  }
}

std::int64_t Value::as_int() const {
  switch (code_) {
    case 'n': return static_cast<std::int16_t>(bits_);
    case 'i': return static_cast<std::int32_t>(bits_);
    default: return static_cast<std::int64_t>(bits_);
  }
}

double Value::as_double() const {
  if (code_ == 'd') return std::bit_cast<double>(bits_);
  if (code_ == 'n' || code_ == 'i' || code_ == 'x') return static_cast<double>(as_int());
  return static_cast<double>(bits_);
}

const Value* Value::lookup(std::string_view key) const {
  if (code_ != 'a') return nullptr;
  for (const Value& entry : items_) {
    if (entry.code_ != '{' || entry.items_[0].text_ != key) continue;
    const Value& value = entry.items_[1];
    return value.code_ == 'v' ? &value.inner() : &value;
  }
  return nullptr;
}

namespace {

bool is_basic(char c) { return std::strchr("ybnqiuxtdsogh", c) != nullptr && c != '\0'; }

// Complete types nest at most 32 arrays and 32 structs deep.
std::size_t type_length(std::string_view s, int depth) {
  if (s.empty() || depth > 64) return 0;
  const char c = s[0];
  if (is_basic(c) || c == 'v') return 1;
  if (c == 'a') {
    if (s.size() > 1 && s[1] == '{') {
      if (s.size() < 3 || !is_basic(s[2])) return 0;
      const std::size_t value = type_length(s.substr(3), depth + 1);
      if (value == 0 || s.size() < 4 + value || s[3 + value] != '}') return 0;
      return 4 + value;
    }
    const std::size_t element = type_length(s.substr(1), depth + 1);
    return element == 0 ? 0 : 1 + element;
  }
  if (c == '(') {
    std::size_t at = 1;
    while (at < s.size() && s[at] != ')') {
      const std::size_t field = type_length(s.substr(at), depth + 1);
      if (field == 0) return 0;
      at += field;
    }
    if (at >= s.size() || at == 1) return 0;
    return at + 1;
  }
  return 0;
}

}  // namespace

std::size_t complete_type_length(std::string_view signature) { return type_length(signature, 0); }

std::optional<std::vector<std::string>> split_signature(std::string_view signature) {
  if (signature.size() > 255) return std::nullopt;
  std::vector<std::string> types;
  while (!signature.empty()) {
    const std::size_t n = complete_type_length(signature);
    if (n == 0) return std::nullopt;
    types.emplace_back(signature.substr(0, n));
    signature.remove_prefix(n);
  }
  return types;
}

}  // namespace zelvan::dbus
