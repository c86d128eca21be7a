#include "native/gnome/ime_engine_client.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

extern char** environ;

namespace zelvan::gnome {
namespace {

// Failure deadlines only. A start connects to IBus; a switch may wait for another server's
// commit and for IBus to focus the engine (the helper's own limits are shorter).
constexpr std::chrono::milliseconds kStartLimit{20'000};
constexpr std::chrono::milliseconds kReplyLimit{20'000};
constexpr std::chrono::milliseconds kStopLimit{5'000};

std::string errno_text(std::string_view what) { return std::string(what) + ": " + std::strerror(errno); }

void close_fd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

std::expected<ImeEngineClient::Helper, std::string> ImeEngineClient::spawn(const std::filesystem::path& program) {
  int to_child[2];
  int from_child[2];
  if (pipe2(to_child, O_CLOEXEC) != 0) return std::unexpected(errno_text("cannot create a pipe"));
  if (pipe2(from_child, O_CLOEXEC) != 0) {
    const std::string reason = errno_text("cannot create a pipe");
    close(to_child[0]);
    close(to_child[1]);
    return std::unexpected(reason);
  }
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_adddup2(&actions, to_child[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, from_child[1], STDOUT_FILENO);
  // The server ignores SIGPIPE, and an ignored signal would stay ignored across exec.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  const std::string path = program.string();
  std::vector<char*> argv{const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(to_child[0]);
  close(from_child[1]);
  if (spawned != 0) {
    close(to_child[1]);
    close(from_child[0]);
    return std::unexpected("the input-method engine program " + path + " cannot be started: " +
                           std::strerror(spawned));
  }
  return Helper{pid, to_child[1], from_child[0], {}};
}

// A helper that has connected to IBus and given back what a killed one left switched.
std::expected<ImeEngineClient::Helper, std::string> ImeEngineClient::launch(const std::filesystem::path& program) {
  auto helper = spawn(program);
  if (!helper) return std::unexpected(helper.error());
  auto first = read_reply(*helper, kStartLimit);
  if (first && first->kind == EngineReplyKind::ready) return helper;
  std::string reason = !first ? first.error()
                       : first->kind == EngineReplyKind::error
                           ? first->message
                           : "the input-method engine began with another reply than ready";
  stop(*helper, kStopLimit);
  return std::unexpected(std::move(reason));
}

std::expected<std::unique_ptr<ImeEngineClient>, std::string> ImeEngineClient::start(
    const std::filesystem::path& engine_program) {
  auto helper = launch(engine_program);
  if (!helper) return std::unexpected(helper.error());
  return std::unique_ptr<ImeEngineClient>(new ImeEngineClient(engine_program, std::move(*helper)));
}

ImeEngineClient::~ImeEngineClient() { stop(helper_, kStopLimit); }

// The next line of the helper's output, within `limit`; a helper that ends or says nothing
// in time gives a failure.
std::expected<EngineReply, std::string> ImeEngineClient::read_reply(Helper& helper,
                                                                     std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (const auto end = helper.unread.find('\n'); end != std::string::npos) {
      const std::string line = helper.unread.substr(0, end);
      helper.unread.erase(0, end + 1);
      auto reply = decode_reply(line);
      if (!reply) return std::unexpected("the input-method engine answered oddly: " + reply.error());
      return reply;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      return std::unexpected("the input-method engine did not answer within " + std::to_string(limit.count()) + " ms");
    }
    pollfd watch{helper.from_helper, POLLIN, 0};
    const int ready = poll(&watch, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return std::unexpected(errno_text("cannot wait for the input-method engine"));
    if (ready == 0) continue;
    char buffer[4096];
    const ssize_t n = read(helper.from_helper, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::unexpected("the input-method engine ended");
    helper.unread.append(buffer, static_cast<std::size_t>(n));
  }
}

// Closes the helper's input, which makes it give the user's engine back and exit; one that
// does not end within `limit` is killed (its state file lets the next helper finish the job).
void ImeEngineClient::stop(Helper& helper, std::chrono::milliseconds limit) {
  if (helper.pid < 0) return;
  close_fd(helper.to_helper);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd watch{helper.from_helper, POLLIN, 0};
    const int ready = poll(&watch, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[256];
    const ssize_t n = read(helper.from_helper, buffer, sizeof buffer);
    if (n == 0 || (n < 0 && errno != EINTR)) break;  // its output closed: it has ended
  }
  int status = 0;
  if (waitpid(helper.pid, &status, WNOHANG) == 0) {
    kill(helper.pid, SIGKILL);
    while (waitpid(helper.pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  close_fd(helper.from_helper);
  helper = Helper{};
}

std::expected<void, std::string> ImeEngineClient::exchange(const EngineRequest& request) {
  const std::string line = encode_request(request);
  for (std::size_t sent = 0; sent < line.size();) {
    const ssize_t n = write(helper_.to_helper, line.data() + sent, line.size() - sent);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      helper_.broken = true;
      return std::unexpected("the input-method engine ended");
    }
    sent += static_cast<std::size_t>(n);
  }
  const auto reply = read_reply(helper_, kReplyLimit);
  if (!reply) {
    helper_.broken = true;
    return std::unexpected(reply.error());
  }
  if (reply->kind == EngineReplyKind::error) return std::unexpected(reply->message);
  if (reply->kind != EngineReplyKind::ok) return std::unexpected("the input-method engine answered ready again");
  return {};
}

std::expected<void, std::string> ImeEngineClient::commit(std::string_view utf8) {
  if (helper_.pid < 0) {
    auto helper = launch(program_);
    if (!helper) return std::unexpected(helper.error());
    helper_ = std::move(*helper);
  }
  auto result = exchange({EngineRequestKind::switch_engine, {}});
  if (result) {
    // The switch is undone whatever became of the text.
    const auto committed = exchange({EngineRequestKind::commit, std::string(utf8)});
    const auto restored = helper_.broken ? committed : exchange({EngineRequestKind::restore, {}});
    result = !committed ? committed : restored;
  }
  if (helper_.broken) {
    // A helper that ended or hung is replaced now: the new one gives back the engine the old
    // one may have left switched. If that fails too, the next commit tries again.
    stop(helper_, kStopLimit);
    if (auto helper = launch(program_)) helper_ = std::move(*helper);
  }
  return result;
}

}  // namespace zelvan::gnome
