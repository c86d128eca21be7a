#include "support/serve.h"

#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "main/stdio_loop.h"
#include "server/session.h"

namespace zelvan::testing {

std::vector<std::string> serve_lines(MessageHandler& handler, const std::string& input) {
  std::FILE* in = std::tmpfile();
  std::FILE* out = std::tmpfile();
  if (in == nullptr || out == nullptr) throw std::runtime_error("no temporary file");
  std::fwrite(input.data(), 1, input.size(), in);
  std::fflush(in);
  std::rewind(in);
  serve_stdio(handler, fileno(in), fileno(out));
  std::rewind(out);
  std::vector<std::string> lines;
  std::string current;
  for (int c; (c = std::fgetc(out)) != EOF;) {
    if (c == '\n') {
      lines.push_back(current);
      current.clear();
    } else {
      current.push_back(static_cast<char>(c));
    }
  }
  std::fclose(in);
  std::fclose(out);
  if (!current.empty()) throw std::runtime_error("output does not end with a line feed");
  return lines;
}

std::vector<std::string> serve_lines(ServerState& state, const std::string& input) {
  ServerSession session(state);
  return serve_lines(session, input);
}

}  // namespace zelvan::testing
