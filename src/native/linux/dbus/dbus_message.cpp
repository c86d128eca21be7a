#include "native/linux/dbus/dbus_message.h"

#include <bit>

namespace zelvan::dbus {
namespace {

constexpr std::size_t kMaxArrayBytes = 64u << 20;
constexpr std::size_t kMaxMessageBytes = 128u << 20;

std::size_t alignment_of(char code) {
  switch (code) {
    case 'y': case 'g': case 'v': return 1;
    case 'n': case 'q': return 2;
    case 'x': case 't': case 'd': case '(': case '{': return 8;
    default: return 4;
  }
}

std::size_t width_of(char code) {
  switch (code) {
    case 'y': return 1;
    case 'n': case 'q': return 2;
    case 'x': case 't': case 'd': return 8;
    default: return 4;
  }
}

class Writer {
 public:
  std::vector<std::uint8_t> bytes;

  void align(std::size_t n) { bytes.resize((bytes.size() + n - 1) / n * n, 0); }

  void put(std::uint64_t v, std::size_t width) {
    align(width);
    for (std::size_t i = 0; i < width; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }

  void put_at(std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }

  std::expected<void, std::string> put_text(char code, const std::string& s) {
    if (s.find('\0') != std::string::npos) return std::unexpected("a D-Bus string holds no NUL character");
    if (code == 'g') {
      if (s.size() > 255) return std::unexpected("a D-Bus signature is at most 255 bytes");
      put(s.size(), 1);
    } else {
      put(s.size(), 4);
    }
    bytes.insert(bytes.end(), s.begin(), s.end());
    bytes.push_back(0);
    return {};
  }

  std::expected<void, std::string> put_value(const Value& v) {
    switch (v.code()) {
      case 's': case 'o': case 'g': return put_text(v.code(), v.as_string());
      case 'b': put(v.as_bool() ? 1 : 0, 4); return {};
      case 'a': {
        put(0, 4);
        const std::size_t length_at = bytes.size() - 4;
        align(alignment_of(v.element_signature().front()));
        const std::size_t start = bytes.size();
        for (const Value& item : v.items()) {
          if (item.type_signature() != v.element_signature()) {
            return std::unexpected("a " + item.type_signature() + " value in an array of " + v.element_signature());
          }
          if (auto put = put_value(item); !put) return put;
        }
        if (bytes.size() - start > kMaxArrayBytes) return std::unexpected("a D-Bus array is at most 64 MiB");
        put_at(length_at, static_cast<std::uint32_t>(bytes.size() - start));
        return {};
      }
      case '(': case '{':
        align(8);
        for (const Value& field : v.items()) {
          if (auto put = put_value(field); !put) return put;
        }
        return {};
      case 'v': {
        if (auto put = put_text('g', v.inner().type_signature()); !put) return put;
        return put_value(v.inner());
      }
      default: put(v.bits(), width_of(v.code())); return {};
    }
  }
};

class Reader {
 public:
  Reader(std::span<const std::uint8_t> bytes, bool big_endian) : bytes_(bytes), big_(big_endian) {}

  std::size_t at() const { return at_; }

  std::expected<void, std::string> align(std::size_t n) {
    const std::size_t to = (at_ + n - 1) / n * n;
    if (to > bytes_.size()) return std::unexpected(kTruncated);
    for (; at_ < to; ++at_) {
      if (bytes_[at_] != 0) return std::unexpected("a D-Bus message with non-zero padding");
    }
    return {};
  }

  std::expected<std::uint64_t, std::string> get(std::size_t width) {
    if (auto aligned = align(width); !aligned) return std::unexpected(aligned.error());
    if (bytes_.size() - at_ < width) return std::unexpected(kTruncated);
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < width; ++i) {
      const std::size_t shift = big_ ? 8 * (width - 1 - i) : 8 * i;
      v |= static_cast<std::uint64_t>(bytes_[at_ + i]) << shift;
    }
    at_ += width;
    return v;
  }

  std::expected<std::string, std::string> get_text(char code) {
    auto length = get(code == 'g' ? 1 : 4);
    if (!length) return std::unexpected(length.error());
    if (bytes_.size() - at_ < *length + 1) return std::unexpected(kTruncated);
    std::string s(reinterpret_cast<const char*>(bytes_.data() + at_), *length);
    if (bytes_[at_ + *length] != 0 || s.find('\0') != std::string::npos) {
      return std::unexpected("a D-Bus string that is not terminated as it should be");
    }
    at_ += *length + 1;
    return s;
  }

  std::expected<Value, std::string> get_value(std::string_view type, int variant_depth = 0) {
    const char code = type.front();
    switch (code) {
      case 's': case 'o': case 'g': {
        auto s = get_text(code);
        if (!s) return std::unexpected(s.error());
        return code == 's' ? Value::string(*s) : code == 'o' ? Value::object_path(*s) : Value::signature(*s);
      }
      case 'a': {
        auto length = get(4);
        if (!length) return std::unexpected(length.error());
        if (*length > kMaxArrayBytes) return std::unexpected("a D-Bus array longer than 64 MiB");
        const std::string element(type.substr(1));  // `type` is one complete array type
        if (auto aligned = align(alignment_of(element.front())); !aligned) return std::unexpected(aligned.error());
        const std::size_t end = at_ + *length;
        if (end > bytes_.size()) return std::unexpected(kTruncated);
        std::vector<Value> items;
        while (at_ < end) {
          auto item = get_value(element, variant_depth);
          if (!item) return item;
          items.push_back(std::move(*item));
        }
        if (at_ != end) return std::unexpected("a D-Bus array whose items overrun its length");
        return Value::array(element, std::move(items));
      }
      case '(': case '{': {
        if (auto aligned = align(8); !aligned) return std::unexpected(aligned.error());
        std::vector<Value> fields;
        std::string_view rest = type.substr(1, type.size() - 2);
        while (!rest.empty()) {
          const std::size_t n = complete_type_length(rest);
          auto field = get_value(rest.substr(0, n), variant_depth);
          if (!field) return field;
          fields.push_back(std::move(*field));
          rest.remove_prefix(n);
        }
        if (code == '{') return Value::dict_entry(std::move(fields[0]), std::move(fields[1]));
        return Value::structure(std::move(fields));
      }
      case 'v': {
        if (variant_depth >= 64) return std::unexpected("D-Bus variants nested too deep");
        auto signature = get_text('g');
        if (!signature) return std::unexpected(signature.error());
        if (signature->empty() || complete_type_length(*signature) != signature->size()) {
          return std::unexpected("a D-Bus variant whose signature is not one complete type");
        }
        auto inner = get_value(*signature, variant_depth + 1);
        if (!inner) return inner;
        return Value::variant(std::move(*inner));
      }
      default: {
        auto bits = get(width_of(code));
        if (!bits) return std::unexpected(bits.error());
        switch (code) {
          case 'y': return Value::byte(static_cast<std::uint8_t>(*bits));
          case 'b':
            if (*bits > 1) return std::unexpected("a D-Bus boolean that is neither 0 nor 1");
            return Value::boolean(*bits != 0);
          case 'n': return Value::int16(static_cast<std::int16_t>(*bits));
          case 'q': return Value::uint16(static_cast<std::uint16_t>(*bits));
          case 'i': return Value::int32(static_cast<std::int32_t>(*bits));
          case 'u': return Value::uint32(static_cast<std::uint32_t>(*bits));
          case 'x': return Value::int64(static_cast<std::int64_t>(*bits));
          case 'd': {
            return Value::real(std::bit_cast<double>(*bits));
          }
          case 'h': return Value::unix_fd(static_cast<std::uint32_t>(*bits));
          default: return Value::uint64(*bits);
        }
      }
    }
  }

 private:
  static constexpr const char* kTruncated = "a D-Bus message that ends too early";
  std::span<const std::uint8_t> bytes_;
  bool big_;
  std::size_t at_ = 0;
};

enum Field : std::uint8_t {
  kPath = 1, kInterface = 2, kMember = 3, kErrorName = 4, kReplySerial = 5,
  kDestination = 6, kSender = 7, kSignature = 8, kUnixFds = 9,
};

Value header_field(Field code, Value value) {
  return Value::structure({Value::byte(code), Value::variant(std::move(value))});
}

}  // namespace

std::string Message::body_signature() const {
  std::string s;
  for (const Value& v : body) s += v.type_signature();
  return s;
}

std::expected<std::vector<std::uint8_t>, std::string> encode_body(std::span<const Value> values) {
  Writer w;
  for (const Value& v : values) {
    if (auto put = w.put_value(v); !put) return std::unexpected(put.error());
  }
  return std::move(w.bytes);
}

std::expected<std::vector<Value>, std::string> decode_body(std::string_view signature,
                                                           std::span<const std::uint8_t> bytes,
                                                           bool big_endian) {
  auto types = split_signature(signature);
  if (!types) return std::unexpected("an invalid D-Bus signature \"" + std::string(signature) + "\"");
  Reader r(bytes, big_endian);
  std::vector<Value> values;
  for (const std::string& type : *types) {
    auto v = r.get_value(type);
    if (!v) return std::unexpected(v.error());
    values.push_back(std::move(*v));
  }
  if (r.at() != bytes.size()) return std::unexpected("a D-Bus message body longer than its signature");
  return values;
}

std::expected<std::vector<std::uint8_t>, std::string> encode_message(const Message& m) {
  auto body = encode_body(m.body);
  if (!body) return body;
  std::vector<Value> fields;
  if (!m.path.empty()) fields.push_back(header_field(kPath, Value::object_path(m.path)));
  if (!m.interface.empty()) fields.push_back(header_field(kInterface, Value::string(m.interface)));
  if (!m.member.empty()) fields.push_back(header_field(kMember, Value::string(m.member)));
  if (!m.error_name.empty()) fields.push_back(header_field(kErrorName, Value::string(m.error_name)));
  if (m.reply_serial) fields.push_back(header_field(kReplySerial, Value::uint32(*m.reply_serial)));
  if (!m.destination.empty()) fields.push_back(header_field(kDestination, Value::string(m.destination)));
  if (!m.sender.empty()) fields.push_back(header_field(kSender, Value::string(m.sender)));
  if (const std::string sig = m.body_signature(); !sig.empty()) {
    fields.push_back(header_field(kSignature, Value::signature(sig)));
  }
  if (m.unix_fds != 0) fields.push_back(header_field(kUnixFds, Value::uint32(m.unix_fds)));
  Writer w;
  w.put('l', 1);
  w.put(static_cast<std::uint8_t>(m.type), 1);
  w.put(m.flags, 1);
  w.put(1, 1);
  w.put(body->size(), 4);
  w.put(m.serial, 4);
  if (auto put = w.put_value(Value::array("(yv)", std::move(fields))); !put) return std::unexpected(put.error());
  w.align(8);
  if (w.bytes.size() + body->size() > kMaxMessageBytes) return std::unexpected("a D-Bus message over 128 MiB");
  w.bytes.insert(w.bytes.end(), body->begin(), body->end());
  return std::move(w.bytes);
}

std::expected<std::optional<std::size_t>, std::string> message_length(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 16) return std::optional<std::size_t>();
  if (bytes[0] != 'l' && bytes[0] != 'B') return std::unexpected("a D-Bus message in no known byte order");
  if (bytes[3] != 1) return std::unexpected("a D-Bus message of an unknown protocol version");
  Reader r(bytes.subspan(4, 12), bytes[0] == 'B');
  const std::uint64_t body = *r.get(4);
  (void)r.get(4);
  const std::uint64_t fields = *r.get(4);
  const std::uint64_t header = (16 + fields + 7) / 8 * 8;
  if (body > kMaxMessageBytes || fields > kMaxArrayBytes || header + body > kMaxMessageBytes) {
    return std::unexpected("a D-Bus message over 128 MiB");
  }
  return std::optional<std::size_t>(header + body);
}

std::expected<Message, std::string> decode_message(std::span<const std::uint8_t> bytes) {
  auto length = message_length(bytes);
  if (!length) return std::unexpected(length.error());
  if (!*length || **length != bytes.size()) return std::unexpected("a D-Bus message of the wrong length");
  const bool big = bytes[0] == 'B';
  Reader r(bytes, big);
  auto head = r.get_value("(yyyyuua(yv))");
  if (!head) return std::unexpected(head.error());
  if (auto aligned = r.align(8); !aligned) return std::unexpected(aligned.error());
  const auto& h = head->items();
  Message m;
  const std::uint64_t type = h[1].as_uint();
  if (type < 1 || type > 4) return std::unexpected("a D-Bus message of an unknown type");
  m.type = static_cast<MessageType>(type);
  m.flags = static_cast<std::uint8_t>(h[2].as_uint());
  m.serial = static_cast<std::uint32_t>(h[5].as_uint());
  std::string signature;
  for (const Value& field : h[6].items()) {
    const Value& v = field.items()[1].inner();
    switch (field.items()[0].as_uint()) {
      case kPath: m.path = v.as_string(); break;
      case kInterface: m.interface = v.as_string(); break;
      case kMember: m.member = v.as_string(); break;
      case kErrorName: m.error_name = v.as_string(); break;
      case kReplySerial: m.reply_serial = static_cast<std::uint32_t>(v.as_uint()); break;
      case kDestination: m.destination = v.as_string(); break;
      case kSender: m.sender = v.as_string(); break;
      case kSignature: signature = v.as_string(); break;
      case kUnixFds: m.unix_fds = static_cast<std::uint32_t>(v.as_uint()); break;
      default: break;  // fields of later protocol versions are ignored, as the protocol asks
    }
  }
  auto body = decode_body(signature, bytes.subspan(r.at()), big);
  if (!body) return std::unexpected(body.error());
  m.body = std::move(*body);
  return m;
}

}  // namespace zelvan::dbus
