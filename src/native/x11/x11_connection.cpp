#include "native/x11/x11_connection.h"

#include <pthread.h>
#include <xcb/bigreq.h>
#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xinerama.h>
#include <xcb/xtest.h>

#include <array>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

namespace zelvan::x11 {

// One xcb_connect running on a thread of its own: it waits for the server's setup without a
// limit, and a server under a grab answers no new client.
struct ConnectAttempt {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  bool abandoned = false;  // nobody will take the connection: the thread closes it
  // An operation already waited the whole limit for this setup; later ones wait only the
  // grace, as for a server that fell silent, so one call is not answered twice as late.
  bool waited_out = false;
  xcb_connection_t* conn = nullptr;
  int screen = 0;
};

namespace {

// How long a server that fell silent gets to answer again before an operation gives up at
// once; it answers what was queued as soon as a grab ends.
constexpr std::chrono::milliseconds kSilenceGrace{100};

void run_attempt(const std::shared_ptr<ConnectAttempt>& attempt) {
  int screen = 0;
  xcb_connection_t* conn = xcb_connect(nullptr, &screen);
  std::lock_guard lock(attempt->mutex);
  if (attempt->abandoned) {
    xcb_disconnect(conn);
    return;
  }
  attempt->conn = conn;
  attempt->screen = screen;
  attempt->done = true;
  attempt->finished.notify_all();
}

// Null when no thread could be started.
std::shared_ptr<ConnectAttempt> start_attempt() {
  auto attempt = std::make_shared<ConnectAttempt>();
  // The connecting thread takes no signals, so they reach the threads that handle them.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  try {
    std::thread(run_attempt, attempt).detach();
  } catch (const std::system_error&) {
    attempt.reset();
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return attempt;
}

struct AtomSlot {
  std::string_view name;
  xcb_atom_t Atoms::*slot;
};

constexpr std::array kAtomSlots{
    AtomSlot{"UTF8_STRING", &Atoms::utf8_string},
    AtomSlot{"WM_STATE", &Atoms::wm_state},
    AtomSlot{"_NET_SUPPORTED", &Atoms::net_supported},
    AtomSlot{"_NET_SUPPORTING_WM_CHECK", &Atoms::net_supporting_wm_check},
    AtomSlot{"_NET_CLIENT_LIST", &Atoms::net_client_list},
    AtomSlot{"_NET_CLIENT_LIST_STACKING", &Atoms::net_client_list_stacking},
    AtomSlot{"_NET_ACTIVE_WINDOW", &Atoms::net_active_window},
    AtomSlot{"_NET_WM_NAME", &Atoms::net_wm_name},
    AtomSlot{"_NET_WM_PID", &Atoms::net_wm_pid},
    AtomSlot{"_NET_FRAME_EXTENTS", &Atoms::net_frame_extents},
    AtomSlot{"_NET_WM_WINDOW_TYPE", &Atoms::net_wm_window_type},
    AtomSlot{"_NET_WM_WINDOW_TYPE_DOCK", &Atoms::net_wm_window_type_dock},
    AtomSlot{"_NET_WM_WINDOW_TYPE_DESKTOP", &Atoms::net_wm_window_type_desktop},
    AtomSlot{"_NET_WM_STATE", &Atoms::net_wm_state},
    AtomSlot{"_NET_WM_STATE_HIDDEN", &Atoms::net_wm_state_hidden},
};

std::expected<Atoms, std::string> intern_atoms(const Session& session) {
  std::array<xcb_intern_atom_cookie_t, kAtomSlots.size()> cookies;
  for (std::size_t i = 0; i < kAtomSlots.size(); ++i) {
    const auto name = kAtomSlots[i].name;
    cookies[i] = xcb_intern_atom(session.conn, 0, static_cast<std::uint16_t>(name.size()), name.data());
  }
  Atoms atoms;
  std::string failure;
  for (std::size_t i = 0; i < kAtomSlots.size(); ++i) {
    auto reply = wait_reply(session, xcb_intern_atom_reply, cookies[i]);
    if (reply) {
      atoms.*kAtomSlots[i].slot = (*reply)->atom;
    } else if (failure.empty()) {
      failure = reply.error();
    }
  }
  if (!failure.empty()) return std::unexpected(failure);
  return atoms;
}

// XCB fetches each extension's data, and the request length BIG-REQUESTS allows, once per
// connection on first use, waiting without a limit; sent now, they are answered within it.
void prefetch_extensions(const Session& session) {
  for (xcb_extension_t* extension :
       {&xcb_big_requests_id, &xcb_shm_id, &xcb_randr_id, &xcb_xinerama_id, &xcb_test_id}) {
    xcb_prefetch_extension_data(session.conn, extension);
  }
}

// Once the extensions' replies are in: asks for the request length and waits for it.
std::expected<void, std::string> fetch_request_length(const Session& session) {
  xcb_prefetch_maximum_request_length(session.conn);
  auto answered = wait_reply(session, xcb_get_input_focus_reply, xcb_get_input_focus(session.conn));
  if (!answered) return std::unexpected(std::move(answered.error()));
  return {};
}

xcb_screen_t* screen_number(const xcb_setup_t* setup, int number) {
  auto it = xcb_setup_roots_iterator(setup);
  for (int i = 0; it.rem > 0; ++i, xcb_screen_next(&it)) {
    if (i == number) return it.data;
  }
  return nullptr;
}

std::string cannot_connect(const std::string& display_name) {
  if (display_name.empty()) return "cannot connect to an X display: DISPLAY is not set or not valid";
  return "cannot connect to X display " + display_name;
}

}  // namespace

std::string target_display_name() {
  char* host = nullptr;
  int display = 0;
  int screen = 0;
  // Passing no name lets the X library read DISPLAY itself, exactly as xcb_connect does.
  if (xcb_parse_display(nullptr, &host, &display, &screen) == 0) return {};
  std::string name = host != nullptr ? host : "";
  std::free(host);
  name += ':' + std::to_string(display);
  if (screen != 0) name += '.' + std::to_string(screen);
  return name;
}

Connection::~Connection() {
  if (!attempt_) return;
  std::lock_guard lock(attempt_->mutex);
  if (attempt_->done) {
    xcb_disconnect(attempt_->conn);
  } else {
    attempt_->abandoned = true;
  }
}

std::expected<std::unique_ptr<Session>, std::string> Connection::connect() {
  auto fresh = std::make_unique<Session>();
  fresh->display_name = target_display_name();
  fresh->answer_limit = answer_limit_;
  if (!attempt_) attempt_ = start_attempt();
  if (!attempt_) return std::unexpected(cannot_connect(fresh->display_name));
  int screen_index = 0;
  {
    std::unique_lock lock(attempt_->mutex);
    const auto limit = attempt_->waited_out ? std::chrono::milliseconds(kSilenceGrace) : answer_limit_;
    if (!attempt_->finished.wait_for(lock, limit, [&] { return attempt_->done; })) {
      attempt_->waited_out = true;
      return std::unexpected(no_answer_text(*fresh));
    }
    fresh->conn = attempt_->conn;
    screen_index = attempt_->screen;
  }
  attempt_.reset();
  if (xcb_connection_has_error(fresh->conn) != 0) return std::unexpected(cannot_connect(fresh->display_name));
  fresh->screen = screen_number(xcb_get_setup(fresh->conn), screen_index);
  if (fresh->screen == nullptr) return std::unexpected(cannot_connect(fresh->display_name));
  fresh->root = fresh->screen->root;
  prefetch_extensions(*fresh);
  // The atoms' replies come after the extensions', so once they are in, so are those.
  auto atoms = intern_atoms(*fresh);
  auto ready = atoms ? fetch_request_length(*fresh) : std::unexpected(atoms.error());
  if (!ready) {
    // A server that stopped answering is named as such; any other failure is a failed connect.
    if (fresh->silence_marker) return std::unexpected(std::move(ready.error()));
    return std::unexpected(cannot_connect(fresh->display_name));
  }
  fresh->atoms = *atoms;
  fresh->generation = ++connections_made_;
  return fresh;
}

std::expected<Session*, std::string> Connection::session() {
  if (session_) {
    // Nothing here selects events, but the server still sends MappingNotify to every client
    // and errors of unchecked requests arrive as events: drop them so they cannot pile up.
    // Reading also finds a server that has gone away since the last request.
    while (xcb_generic_event_t* event = xcb_poll_for_event(session_->conn)) std::free(event);
    // A server that fell silent fails the operation at once while it stays silent.
    auto answering = await_server(*session_, kSilenceGrace);
    if (xcb_connection_has_error(session_->conn) != 0) {
      session_.reset();
    } else if (!answering) {
      return std::unexpected(std::move(answering.error()));
    }
  }
  if (!session_) {
    auto fresh = connect();
    if (!fresh) return std::unexpected(std::move(fresh.error()));
    session_ = std::move(*fresh);
  }
  return session_.get();
}

}  // namespace zelvan::x11
