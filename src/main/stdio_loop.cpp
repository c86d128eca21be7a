#include "main/stdio_loop.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/unicode.h"
#include "json/json_reader.h"
#include "json/json_writer.h"
#include "main/input_channel.h"
#include "server/responses.h"

namespace zelvan {
namespace {

// Reads lines from a descriptor with its own buffer, so that a line of any length is
// gathered with few system calls and no per-byte work. A line longer than kMaxLineBytes is
// not kept: the reader reports it once and skips the rest of it.
class LineReader {
 public:
  LineReader(int fd, int stop_fd, std::chrono::milliseconds idle)
      : channel_(fd, stop_fd), idle_(idle), chunk_(1 << 16) {}

  // The next wait for input that lasts the idle period calls `on_idle` once, then waits on.
  void arm_idle(std::function<void()> on_idle) { on_idle_ = std::move(on_idle); }

  enum class Status { line, too_long, end, failed, stopped };

  // Fills `line` with the bytes up to and including the next line feed (or up to the end).
  Status next(std::string& line) {
    line.clear();
    for (;;) {
      if (begin_ < end_) {
        const char* start = chunk_.data() + begin_;
        const void* newline = std::memchr(start, '\n', end_ - begin_);
        const std::size_t take = newline ? static_cast<const char*>(newline) - start + 1 : end_ - begin_;
        begin_ += take;
        if (skipping_) {
          skipping_ = newline == nullptr;
          continue;
        }
        if (line.size() + take > kMaxLineBytes + (newline ? 1 : 0)) {
          line.clear();
          skipping_ = newline == nullptr;
          return Status::too_long;
        }
        line.append(start, take);
        if (newline) return Status::line;
      }
      if (!wait_for_input()) return Status::stopped;
      const auto n = channel_.read(chunk_);
      if (n && *n > 0) {
        begin_ = 0;
        end_ = *n;
        continue;
      }
      if (n) return line.empty() ? Status::end : Status::line;
      if (n.error() == EINTR) continue;
      // A standard input that is not an open descriptor counts as no input at all.
      if (n.error() == EBADF) return line.empty() ? Status::end : Status::line;
      error_ = n.error();
      return Status::failed;
    }
  }

  int error() const { return error_; }

 private:
  // Until input can be read or a stop is requested (false then).
  bool wait_for_input() {
    for (;;) {
      const auto timeout = on_idle_ ? std::optional(idle_) : std::nullopt;
      switch (channel_.wait(timeout)) {
        case InputChannel::Wait::readable: return true;
        case InputChannel::Wait::stopped: return false;
        case InputChannel::Wait::timed_out: std::exchange(on_idle_, nullptr)(); break;
      }
    }
  }

  std::function<void()> on_idle_;
  InputChannel channel_;
  std::chrono::milliseconds idle_;
  std::vector<char> chunk_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool skipping_ = false;
  int error_ = 0;
};

void report_stdin_error(const std::string& description) {
  std::fprintf(stderr, "zelvan-desktop: stdin error: %s\n", description.c_str());
  std::fflush(stderr);
}

// After a request or reply larger than a screenshot's, give the memory back at once: the
// buffers would keep their capacity, and glibc keeps freed heap pages, so one huge line would
// hold hundreds of megabytes for the rest of a long session. A screenshot's reply buffer is
// kept for the next one and goes after an idle period (release_idle_memory).
void release_large_buffers(std::string& line, std::string& reply_text) {
  constexpr std::size_t kLarge = 16u << 20;
  if (line.capacity() <= kLarge && reply_text.capacity() <= kLarge) return;
  std::string().swap(line);
  std::string().swap(reply_text);
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

// Between sessions of use the process shrinks back: what the handler keeps, the line buffers
// and the heap pages glibc still holds. A line being gathered stays.
void release_idle_memory(MessageHandler& handler, std::string& line, std::string& reply_text) {
  handler.on_idle();
  if (line.empty()) std::string().swap(line);
  std::string().swap(reply_text);
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

JsonValue parse_error_reply(const std::string& reader_error) {
  return error_response(nullptr, -32700, "parse error: " + reader_error);
}

// Appends the text of `reply` to `out`. A reply whose text cannot be had (no memory for it)
// becomes the internal-error reply of its request, or nothing when that has no id.
bool append_reply_text(const JsonValue& reply, const JsonValue& request, std::string& out) {
  const std::size_t start = out.size();
  try {
    write_json(reply, out);
    return true;
  } catch (const std::bad_alloc&) {
    out.resize(start);
    out.shrink_to_fit();
    std::fprintf(stderr, "zelvan-desktop: internal error: a reply too large to write\n");
  }
  const auto fallback = internal_error_reply(request);
  if (!fallback) return false;
  write_json(*fallback, out);
  return true;
}

// Writes `reply` as one line; a reply whose text cannot be had writes what
// append_reply_text gives instead, or nothing.
bool write_reply_line(const JsonValue& reply, const JsonValue& request, int output_fd, std::string& text) {
  text.clear();
  if (!append_reply_text(reply, request, text)) return true;
  text.push_back('\n');
  return write_all(output_fd, text);
}

// Writes the replies to `document`: one line for a single message, and the replies of a batch
// as one line too, each element as soon as it is made.
bool serve_document(MessageHandler& handler, const JsonValue& document, int output_fd, std::string& text) {
  if (!document.is_array()) {
    bool written = true;
    handler.on_message(document, [&](const JsonValue& request, JsonValue&& reply) {
      written = write_reply_line(reply, request, output_fd, text);
      return written;
    });
    return written;
  }
  bool opened = false;
  bool written = true;
  handler.on_message(document, [&](const JsonValue& element, JsonValue&& reply) {
    text.assign(opened ? "," : "[");
    if (!append_reply_text(reply, element, text)) return true;
    opened = true;
    written = write_all(output_fd, text);
    return written;
  });
  if (!opened || !written) return written;
  return write_all(output_fd, "]\n");
}

}  // namespace

void serve_stdio(MessageHandler& handler, int input_fd, int output_fd, int stop_fd,
                 std::chrono::milliseconds idle) {
  LineReader reader(input_fd, stop_fd, idle);
  std::string line;
  std::string reply_text;
  while (!handler.stop_requested()) {
    const LineReader::Status status = reader.next(line);
    if (status == LineReader::Status::stopped) break;
    if (status == LineReader::Status::failed) {
      const int error = reader.error();
      report_stdin_error(std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")");
      break;
    }
    if (status == LineReader::Status::too_long) {
      reply_text.clear();
      write_json(parse_error_reply("message too long: more than " + std::to_string(kMaxLineBytes) +
                                   " bytes in one line"),
                 reply_text);
      reply_text.push_back('\n');
      if (!write_all(output_fd, reply_text)) break;
      continue;
    }
    if (!is_valid_utf8(line)) {
      report_stdin_error("stream did not contain valid UTF-8");
      break;
    }
    if (status == LineReader::Status::end) break;
    const std::string_view text = trim_unicode_white_space(line);
    if (text.empty()) continue;

    bool written = true;
    {
      const auto document = read_json(text);
      written = document ? serve_document(handler, *document, output_fd, reply_text)
                         : write_reply_line(parse_error_reply(document.error()), JsonValue(), output_fd, reply_text);
    }
    if (!written) break;
    release_large_buffers(line, reply_text);
    reader.arm_idle([&] { release_idle_memory(handler, line, reply_text); });
  }
  handler.on_input_end();
}

}  // namespace zelvan
