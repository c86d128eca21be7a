// zelvan-desktop-kde-input-method: the input method KWin starts (kwinrc [Wayland]
// InputMethod=), which commits the text the server sends it (input_method_link.h) to the text
// field KWin has activated it for. It types nothing else and shows no panel.
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-client.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "native/kde/input_method_link.h"
#include "native/wayland/protocols/input-method-unstable-v1-client.h"

namespace {

using zelvan::kde::kMaxCommitBytes;

struct State {
  zwp_input_method_v1* input_method = nullptr;
  zwp_input_method_context_v1* context = nullptr;  // while a text field is active
  std::uint32_t serial = 0;
};

void commit_state(void* data, zwp_input_method_context_v1*, std::uint32_t serial) {
  static_cast<State*>(data)->serial = serial;
}
void surrounding_text(void*, zwp_input_method_context_v1*, const char*, std::uint32_t, std::uint32_t) {}
void reset(void*, zwp_input_method_context_v1*) {}
void content_type(void*, zwp_input_method_context_v1*, std::uint32_t, std::uint32_t) {}
void invoke_action(void*, zwp_input_method_context_v1*, std::uint32_t, std::uint32_t) {}
void preferred_language(void*, zwp_input_method_context_v1*, const char*) {}

const zwp_input_method_context_v1_listener kContextListener = {
    .surrounding_text = surrounding_text,
    .reset = reset,
    .content_type = content_type,
    .invoke_action = invoke_action,
    .commit_state = commit_state,
    .preferred_language = preferred_language,
};

void activate(void* data, zwp_input_method_v1*, zwp_input_method_context_v1* context) {
  auto* state = static_cast<State*>(data);
  if (state->context != nullptr) zwp_input_method_context_v1_destroy(state->context);
  state->context = context;
  state->serial = 0;
  zwp_input_method_context_v1_add_listener(context, &kContextListener, state);
}

void deactivate(void* data, zwp_input_method_v1*, zwp_input_method_context_v1* context) {
  auto* state = static_cast<State*>(data);
  if (state->context == context) state->context = nullptr;
  zwp_input_method_context_v1_destroy(context);
}

const zwp_input_method_v1_listener kInputMethodListener = {.activate = activate, .deactivate = deactivate};

void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
  if (std::strcmp(interface, zwp_input_method_v1_interface.name) == 0) {
    auto* state = static_cast<State*>(data);
    state->input_method =
        static_cast<zwp_input_method_v1*>(wl_registry_bind(registry, name, &zwp_input_method_v1_interface, 1));
    zwp_input_method_v1_add_listener(state->input_method, &kInputMethodListener, state);
  }
}
void global_remove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener = {.global = global, .global_remove = global_remove};

bool read_all(int fd, void* into, std::size_t size) {
  auto* bytes = static_cast<char*>(into);
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = read(fd, bytes + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

// One request of the server: its text, committed, and the answer.
void serve(int client, wl_display* display, State& state) {
  std::array<unsigned char, 4> head{};
  if (!read_all(client, head.data(), head.size())) return;
  const std::uint32_t size = head[0] | (head[1] << 8) | (head[2] << 16) | (std::uint32_t{head[3]} << 24);
  if (size > kMaxCommitBytes) return;
  std::string text(size, '\0');
  if (!read_all(client, text.data(), size)) return;
  // Events that arrived meanwhile may have activated or deactivated a text field.
  wl_display_roundtrip(display);
  char answer = zelvan::kde::kNoTextField;
  if (state.context != nullptr) {
    zwp_input_method_context_v1_commit_string(state.context, state.serial, text.c_str());
    // Answered once KWin has handled the commit and passed it on to the text field.
    if (wl_display_roundtrip(display) >= 0) answer = zelvan::kde::kCommitted;
  }
  (void)send(client, &answer, 1, MSG_NOSIGNAL);
}

}  // namespace

int main() {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "%s: cannot connect to the compositor\n", zelvan::kde::kInputMethodProgram);
    return 1;
  }
  State state;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, &state);
  wl_display_roundtrip(display);
  if (state.input_method == nullptr) {
    std::fprintf(stderr, "%s: the compositor offers no zwp_input_method_v1\n", zelvan::kde::kInputMethodProgram);
    return 1;
  }
  auto path = zelvan::kde::input_method_socket_path();
  if (!path) {
    std::fprintf(stderr, "%s: %s\n", zelvan::kde::kInputMethodProgram, path.error().c_str());
    return 1;
  }
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path->c_str());
  // A previous instance that was killed leaves its socket.
  unlink(path->c_str());
  // Only the user may connect, whatever the runtime folder's mode.
  const mode_t old_mask = umask(0077);
  const bool bound = bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  umask(old_mask);
  struct stat own{};
  if (!bound || listen(listener, 4) != 0 || fstat(listener, &own) != 0 || stat(path->c_str(), &own) != 0) {
    std::fprintf(stderr, "%s: cannot listen on %s\n", zelvan::kde::kInputMethodProgram, path->c_str());
    return 1;
  }
  while (true) {
    wl_display_flush(display);
    std::array<pollfd, 2> fds{pollfd{wl_display_get_fd(display), POLLIN, 0}, pollfd{listener, POLLIN, 0}};
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if ((fds[0].revents & (POLLERR | POLLHUP)) != 0) break;
    if ((fds[0].revents & POLLIN) != 0 && wl_display_dispatch(display) < 0) break;
    if ((fds[1].revents & POLLIN) != 0) {
      const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (client >= 0) {
        serve(client, display, state);
        close(client);
      }
    }
  }
  // KWin starts a new instance when it restarts: that one's socket stays.
  struct stat now{};
  if (stat(path->c_str(), &now) == 0 && now.st_ino == own.st_ino) unlink(path->c_str());
  return 0;
}
