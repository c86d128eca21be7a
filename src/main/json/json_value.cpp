#include "main/json/json_value.h"

namespace zelvan {

double JsonNumber::as_double() const {
  return std::visit([](auto v) { return static_cast<double>(v); }, value);
}

JsonValue::JsonValue(std::int64_t i) {
  if (i >= 0) {
    data_ = JsonNumber{static_cast<std::uint64_t>(i)};
  } else {
    data_ = JsonNumber{i};
  }
}

const JsonValue* JsonValue::find(std::string_view key) const {
  const auto* object = std::get_if<Object>(&data_);
  if (object == nullptr) return nullptr;
  auto it = object->find(key);
  return it == object->end() ? nullptr : &it->second;
}

}  // namespace zelvan
