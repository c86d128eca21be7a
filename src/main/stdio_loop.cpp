#include "main/stdio_loop.h"

#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/unicode.h"
#include "main/json/json_reader.h"
#include "main/json/json_writer.h"
#include "server/input_session.h"
#include "server/protocol.h"

namespace zelvan {
namespace {

// Reads lines from a descriptor with its own buffer, so that a line of any length is
// gathered with few system calls and no per-byte work.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd), chunk_(1 << 16) {}

  enum class Status { line, end, failed };

  // Fills `line` with the bytes up to and including the next line feed (or up to the end).
  Status next(std::string& line) {
    line.clear();
    for (;;) {
      if (begin_ < end_) {
        const char* start = chunk_.data() + begin_;
        const void* newline = std::memchr(start, '\n', end_ - begin_);
        const std::size_t take = newline ? static_cast<const char*>(newline) - start + 1 : end_ - begin_;
        line.append(start, take);
        begin_ += take;
        if (newline) return Status::line;
      }
      const ssize_t n = ::read(fd_, chunk_.data(), chunk_.size());
      if (n > 0) {
        begin_ = 0;
        end_ = static_cast<std::size_t>(n);
        continue;
      }
      if (n == 0) return line.empty() ? Status::end : Status::line;
      if (errno == EINTR) continue;
      // A standard input that is not an open descriptor counts as no input at all.
      if (errno == EBADF) return line.empty() ? Status::end : Status::line;
      error_ = errno;
      return Status::failed;
    }
  }

  int error() const { return error_; }

 private:
  int fd_;
  std::vector<char> chunk_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  int error_ = 0;
};

void report_stdin_error(const std::string& description) {
  std::fprintf(stderr, "zelvan-desktop: stdin error: %s\n", description.c_str());
  std::fflush(stderr);
}

bool write_all(int fd, const std::string& bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

// After a request or reply of megabytes, give the memory back: the buffers would keep their
// capacity, and glibc keeps freed heap pages, so one huge line would hold hundreds of
// megabytes for the rest of a long session.
void release_large_buffers(std::string& line, std::string& reply_text) {
  constexpr std::size_t kLarge = 1u << 20;
  if (line.capacity() <= kLarge && reply_text.capacity() <= kLarge) return;
  std::string().swap(line);
  std::string().swap(reply_text);
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

JsonValue parse_error_reply(const std::string& reader_error) {
  return error_response(nullptr, -32700, "parse error: " + reader_error);
}

}  // namespace

void serve_stdio(ServerState& state, int input_fd, int output_fd) {
  LineReader reader(input_fd);
  std::string line;
  std::string reply_text;
  for (;;) {
    const LineReader::Status status = reader.next(line);
    if (status == LineReader::Status::failed) {
      const int error = reader.error();
      report_stdin_error(std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")");
      break;
    }
    if (!is_valid_utf8(line)) {
      report_stdin_error("stream did not contain valid UTF-8");
      break;
    }
    if (status == LineReader::Status::end) break;
    const std::string_view text = trim_unicode_white_space(line);
    if (text.empty()) continue;

    std::optional<JsonValue> reply;
    {
      auto document = read_json(text);
      reply = document ? handle_behind_barrier(state, *document) : parse_error_reply(document.error());
    }
    if (!reply) {
      release_large_buffers(line, reply_text);
      continue;
    }

    reply_text.clear();
    reply_text.reserve(128);
    write_json(*reply, reply_text);
    reply.reset();
    reply_text.push_back('\n');
    if (!write_all(output_fd, reply_text)) break;
    release_large_buffers(line, reply_text);
  }
  close_input_controller(state);
}

}  // namespace zelvan
