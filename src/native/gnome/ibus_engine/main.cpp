// zelvan-desktop-ibus-engine: the input-method engine the server types text through on GNOME.
// It reads requests from standard input and answers each on standard output (the line
// protocol of native/gnome/engine_protocol.h). When its input ends (the server quit or was
// killed) or a signal asks it to end, it gives the user's engine back first.
#include <glib-unix.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <deque>
#include <string>

#include "native/gnome/engine_protocol.h"
#include "native/gnome/ibus_engine/ibus_typist.h"

namespace zelvan::gnome {
namespace {

void send(const EngineReply& reply) {
  const std::string line = encode_reply(reply);
  std::size_t sent = 0;
  while (sent < line.size()) {
    const ssize_t n = write(STDOUT_FILENO, line.data() + sent, line.size() - sent);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the server is gone; its end of input follows
    sent += static_cast<std::size_t>(n);
  }
}

void send_result(const std::expected<void, std::string>& result) {
  send(result ? EngineReply{EngineReplyKind::ok, {}} : EngineReply{EngineReplyKind::error, result.error()});
}

// Requests run one at a time: a switch waits on IBus, and what arrives meanwhile waits on it.
class RequestLoop {
 public:
  RequestLoop(IbusTypist& typist, GMainLoop* loop) : typist_(typist), loop_(loop) {}

  void take_input(std::string_view bytes) {
    pending_input_.append(bytes);
    for (std::size_t end; (end = pending_input_.find('\n')) != std::string::npos;) {
      lines_.push_back(pending_input_.substr(0, end));
      pending_input_.erase(0, end + 1);
    }
    run_next();
  }

  // The end of input, or a signal: no more requests; the user's engine is given back.
  void finish() {
    finishing_ = true;
    lines_.clear();
    run_next();
  }

 private:
  void run_next() {
    if (busy_) return;
    if (lines_.empty()) {
      if (finishing_) {
        busy_ = true;
        typist_.restore([this](std::expected<void, std::string>) { g_main_loop_quit(loop_); });
      }
      return;
    }
    const std::string line = std::move(lines_.front());
    lines_.pop_front();
    const auto request = decode_request(line);
    if (!request) {
      send({EngineReplyKind::error, request.error()});
      run_next();
      return;
    }
    auto answer = [this](std::expected<void, std::string> result) {
      send_result(result);
      busy_ = false;
      run_next();
    };
    busy_ = true;
    switch (request->kind) {
      case EngineRequestKind::switch_engine: typist_.switch_engine(answer); break;
      case EngineRequestKind::commit: answer(typist_.commit(request->text)); break;
      case EngineRequestKind::restore: typist_.restore(answer); break;
    }
  }

  IbusTypist& typist_;
  GMainLoop* loop_;
  std::string pending_input_;
  std::deque<std::string> lines_;
  bool busy_ = false;
  bool finishing_ = false;
};

gboolean on_input(gint fd, GIOCondition, gpointer data) {
  auto* requests = static_cast<RequestLoop*>(data);
  char buffer[4096];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return G_SOURCE_CONTINUE;
  if (n <= 0) {
    requests->finish();
    return G_SOURCE_REMOVE;
  }
  requests->take_input(std::string_view(buffer, static_cast<std::size_t>(n)));
  return G_SOURCE_CONTINUE;
}

gboolean on_signal(gpointer data) {
  static_cast<RequestLoop*>(data)->finish();
  return G_SOURCE_REMOVE;
}

int run() {
  // A server that died leaves a closed pipe: the write fails instead of killing the engine
  // before it gives the user's engine back.
  signal(SIGPIPE, SIG_IGN);
  const auto paths = engine_state_paths(std::getenv("XDG_RUNTIME_DIR"));
  if (!paths) {
    send({EngineReplyKind::error, paths.error()});
    return 1;
  }
  auto typist = IbusTypist::connect(*paths);
  if (!typist) {
    send({EngineReplyKind::error, typist.error()});
    return 1;
  }
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  int status = 0;
  (*typist)->recover([&](std::expected<void, std::string> recovered) {
    if (!recovered) {
      send({EngineReplyKind::error, recovered.error()});
      status = 1;
      g_main_loop_quit(loop);
      return;
    }
    send({EngineReplyKind::ready, {}});
  });
  RequestLoop requests(**typist, loop);
  if (status == 0) {
    g_unix_fd_add(STDIN_FILENO, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_input, &requests);
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(number, on_signal, &requests);
    g_main_loop_run(loop);
  }
  g_main_loop_unref(loop);
  return status;
}

}  // namespace
}  // namespace zelvan::gnome

int main() { return zelvan::gnome::run(); }
