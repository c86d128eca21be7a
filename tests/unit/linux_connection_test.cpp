// The mechanism the Linux back ends share around their connections, over a fake display
// server: reconnecting, the time-limited setup, the input state tied to one session.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "native/held_keys.h"
#include "native/linux/shared/display_generation.h"
#include "native/linux/shared/input_link.h"
#include "native/linux/shared/reconnecting_connection.h"
#include "native/linux/shared/timed_connect.h"

namespace zelvan::linux_shared {
namespace {

using namespace std::chrono_literals;

// The display server the fake link connects to, and what became of its sessions.
struct FakeServer {
  bool reachable = true;
  int connects = 0;  // attempts, failed ones included
  int closed = 0;    // sessions destroyed
};

struct FakeSession {
  FakeServer* server = nullptr;
  std::uint64_t generation = 0;
  bool broken = false;
  std::string silence;  // while set, the server does not answer

  ~FakeSession() { ++server->closed; }
};

class FakeLink {
 public:
  using Session = FakeSession;

  explicit FakeLink(FakeServer* server) : server_(server) {}

  std::expected<std::unique_ptr<Session>, std::string> connect() {
    ++server_->connects;
    if (!server_->reachable) return std::unexpected("cannot connect to fake display :7");
    auto session = std::make_unique<Session>();
    session->server = server_;
    return session;
  }
  std::expected<void, std::string> refresh(Session& session) {
    if (!session.silence.empty()) return std::unexpected(session.silence);
    return {};
  }
  bool broken(const Session& session) const { return session.broken; }
  std::expected<void, std::string> fault(const Session& session) const {
    if (session.broken) return std::unexpected("lost the connection to fake display :7");
    if (!session.silence.empty()) return std::unexpected(session.silence);
    return {};
  }

 private:
  FakeServer* server_;
};

using FakeConnection = ReconnectingConnection<FakeLink>;

TEST(ReconnectingConnection, ConnectsOnFirstUseAndKeepsTheSessionWhileItServes) {
  FakeServer server;
  FakeConnection connection(&server);
  EXPECT_EQ(connection.current(), nullptr);
  EXPECT_TRUE(connection.current_fault());
  EXPECT_EQ(server.connects, 0);

  auto first = connection.session();
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ((*first)->generation, 1u);
  auto again = connection.session();
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(*again, *first);
  EXPECT_EQ(connection.current(), *first);
  EXPECT_EQ(server.connects, 1);
  EXPECT_EQ(server.closed, 0);
}

TEST(ReconnectingConnection, ABrokenSessionIsReplacedAndOnlyMadeConnectionsCountAsGenerations) {
  FakeServer server;
  FakeConnection connection(&server);
  ASSERT_TRUE(connection.session());

  connection.current()->broken = true;
  EXPECT_EQ(connection.current_fault().error(), "lost the connection to fake display :7");
  server.reachable = false;
  // The broken session goes even though no other can be made; the failure is the connect's.
  EXPECT_EQ(connection.session().error(), "cannot connect to fake display :7");
  EXPECT_EQ(connection.current(), nullptr);
  EXPECT_EQ(server.closed, 1);
  EXPECT_EQ(connection.session().error(), "cannot connect to fake display :7");
  EXPECT_EQ(server.connects, 3);

  server.reachable = true;
  auto back = connection.session();
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ((*back)->generation, 2u);
  EXPECT_EQ(server.connects, 4);
}

TEST(ReconnectingConnection, ASilentServerFailsEachUseButKeepsItsSession) {
  FakeServer server;
  FakeConnection connection(&server);
  auto session = connection.session();
  ASSERT_TRUE(session);

  (*session)->silence = "fake display :7 did not answer";
  EXPECT_EQ(connection.session().error(), "fake display :7 did not answer");
  EXPECT_EQ(connection.current(), *session);
  EXPECT_EQ(connection.current_fault().error(), "fake display :7 did not answer");
  (*session)->silence.clear();
  EXPECT_EQ(connection.session().value(), *session);
  EXPECT_EQ(server.connects, 1);

  // Silent and broken: the session is gone, and a new one is made at once.
  (*session)->silence = "fake display :7 did not answer";
  (*session)->broken = true;
  auto fresh = connection.session();
  ASSERT_TRUE(fresh) << fresh.error();
  EXPECT_EQ((*fresh)->generation, 2u);
  EXPECT_EQ(server.closed, 1);
}

// The input state over the fake connection, with what a back end's hooks saw.
struct InputFixture {
  FakeServer server;
  std::shared_ptr<FakeConnection> connection = std::make_shared<FakeConnection>(&server);
  InputLink<FakeConnection> link{connection};
  int forgotten = 0;
  std::string refusal;

  std::optional<FakeSession*> post() {
    return link.posting_session(
        [&](const FakeSession&) -> std::expected<void, std::string> {
          if (refusal.empty()) return {};
          return std::unexpected(refusal);
        },
        [&] { ++forgotten; });
  }
};

TEST(InputLink, APostWithoutASessionRemembersWhyUntilOneIsThere) {
  InputFixture input;
  input.server.reachable = false;
  EXPECT_FALSE(input.post());
  EXPECT_EQ(input.link.failed(kKeyDownEventFailed).error(), "cannot connect to fake display :7");
  EXPECT_EQ(input.link.failed(kTextEventFailed).error(), "cannot connect to fake display :7");

  input.server.reachable = true;
  ASSERT_TRUE(input.post());
  EXPECT_EQ(input.link.failed(kKeyDownEventFailed).error(), kKeyDownEventFailed);
  // A session that went wrong during the post says more than what could not be made.
  input.connection->current()->broken = true;
  EXPECT_EQ(input.link.failed(kKeyDownEventFailed).error(), "lost the connection to fake display :7");
}

TEST(InputLink, WhatWasHeldIsForgottenOnlyWhenTheSessionChanges) {
  InputFixture input;
  auto first = input.post();
  ASSERT_TRUE(first);
  EXPECT_EQ(input.forgotten, 1);
  EXPECT_TRUE(input.link.holds_on(**first));
  ASSERT_TRUE(input.post());
  ASSERT_TRUE(input.post());
  EXPECT_EQ(input.forgotten, 1);
  EXPECT_EQ(input.link.generation(), 1u);

  (*first)->broken = true;
  auto second = input.post();
  ASSERT_TRUE(second);
  EXPECT_EQ(input.forgotten, 2);
  EXPECT_EQ(input.link.generation(), 2u);
  EXPECT_TRUE(input.link.holds_on(**second));

  // A session made by someone else (the desktop's own calls) is not the one held on.
  (*second)->broken = true;
  auto third = input.connection->session();
  ASSERT_TRUE(third);
  EXPECT_FALSE(input.link.holds_on(**third));
}

TEST(InputLink, ARefusedSessionTakesNoPostAndKeepsWhatWasHeld) {
  InputFixture input;
  ASSERT_TRUE(input.post());
  input.connection->current()->broken = true;
  input.refusal = "fake display :7 offers no virtual keyboard";
  EXPECT_FALSE(input.post());
  EXPECT_EQ(input.link.failed(kMoveEventFailed).error(), "fake display :7 offers no virtual keyboard");
  EXPECT_EQ(input.forgotten, 1);
  EXPECT_EQ(input.link.generation(), 1u);
}

// An input back end that only proves it was made.
class OpenedInput final : public InputBackend {
 public:
  explicit OpenedInput(std::shared_ptr<FakeConnection>) {}
  PointerLocation pointer_location() override { return {}; }
  unsigned pressed_buttons() override { return 0; }
  double double_click_interval_seconds() override { return 0; }
  PostOutcome post_pointer_move(PointerLocation, std::optional<MouseButton>, const KeyboardState&) override {
    return {};
  }
  PostOutcome post_mouse_button(MouseButton, bool, std::int64_t, PointerLocation, const KeyboardState&) override {
    return {};
  }
  PostOutcome post_scroll(ScrollAxis, std::int32_t, const KeyboardState&) override { return {}; }
  PostOutcome post_key(const InputKey&, bool, const KeyboardState&) override { return {}; }
  PostOutcome post_media_key(NamedKey, bool) override { return {}; }
  TextOutcome post_text(std::u32string_view) override { return {}; }
  KeyboardFocus keyboard_focus() override { return KeyboardFocus::none_known; }
  std::optional<NamedKey> named_key_for(char32_t) override { return std::nullopt; }
};

TEST(OpenInput, NeedsASessionThatTheBackEndAccepts) {
  FakeServer server;
  server.reachable = false;
  auto connection = std::make_shared<FakeConnection>(&server);
  const auto accept = any_session<FakeSession>;
  EXPECT_EQ(open_input<OpenedInput>(connection, accept).error(),
            "simulating input failed: (no connection could be established: cannot connect to fake display :7)");

  server.reachable = true;
  const auto refuse = [](const FakeSession&) -> std::expected<void, std::string> {
    return std::unexpected("fake display :7 has no XTEST extension");
  };
  EXPECT_EQ(open_input<OpenedInput>(connection, refuse).error(),
            "simulating input failed: (fake display :7 has no XTEST extension)");
  EXPECT_TRUE(open_input<OpenedInput>(connection, accept));
  EXPECT_EQ(server.connects, 2);
}

struct PressedKey {
  InputKey key;
  int code = 0;
};

TEST(HeldKeys, AReleaseLetsGoTheLatestPressOfItsKey) {
  HeldKeys<PressedKey> held;
  held.add({U'a', 10});
  held.add({NamedKey::Shift, 50});
  held.add({U'a', 11});
  EXPECT_FALSE(held.take_latest(U'b'));
  EXPECT_EQ(held.take_latest(U'a')->code, 11);
  std::vector<int> order;
  for (const PressedKey& key : held.latest_first()) order.push_back(key.code);
  EXPECT_EQ(order, (std::vector<int>{50, 10}));
  EXPECT_EQ(held.take_latest(U'a')->code, 10);
  EXPECT_FALSE(held.take_latest(U'a'));
  ASSERT_EQ(held.in_press_order().size(), 1u);
  held.clear();
  EXPECT_TRUE(held.empty());
}

// Setups that run until the test lets them finish; each hands out the number of its start,
// and the handles closed because nobody took them are noted.
struct SetupLog {
  std::mutex mutex;
  std::condition_variable changed;
  bool may_finish = false;
  int started = 0;
  std::vector<int> closed;

  void let_finish() {
    std::lock_guard lock(mutex);
    may_finish = true;
    changed.notify_all();
  }
  int open() {
    std::unique_lock lock(mutex);
    const int number = ++started;
    changed.notify_all();
    changed.wait(lock, [&] { return may_finish; });
    return number;
  }
  void close(int handle) {
    std::lock_guard lock(mutex);
    closed.push_back(handle);
    changed.notify_all();
  }
  // The setups started, once the first has: a thread may start late on a loaded machine.
  int starts() {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, 60s, [&] { return started > 0; });
    return started;
  }
  // A guard against a hang, not a measure: the close comes as soon as the thread runs.
  bool wait_closed(std::size_t count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 60s, [&] { return closed.size() >= count; });
  }
};

struct TimedFixture {
  std::shared_ptr<SetupLog> log = std::make_shared<SetupLog>();
  std::function<int()> open = [log = log] { return log->open(); };
  std::function<void(int)> close = [log = log](int handle) { log->close(handle); };
};

TEST(DisplayGeneration, MovesWithEachChangeCountedAndEachNewSessionOnly) {
  DisplayGeneration generation;
  EXPECT_EQ(generation.value(), 0u);
  EXPECT_EQ(generation.observe(1, 0), 1u);  // the first session
  EXPECT_EQ(generation.observe(1, 0), 1u);
  EXPECT_EQ(generation.observe(1, 2), 2u);  // changes read from its events
  EXPECT_EQ(generation.observe(1, 2), 2u);
  // A new session whose own count happens to be the same is another layout all the same.
  EXPECT_EQ(generation.observe(2, 2), 3u);
  EXPECT_EQ(generation.observe(2, 0), 4u);
  EXPECT_EQ(generation.value(), 4u);
}

TEST(TimedConnect, ASetupDoneInTimeIsTakenAndTheNextCallStartsAnother) {
  TimedFixture f;
  f.log->let_finish();
  TimedConnect<int> setup({10min, 10min}, f.close);
  EXPECT_EQ(setup.take(f.open).value(), 1);
  EXPECT_EQ(setup.take(f.open).value(), 2);
  EXPECT_TRUE(f.log->closed.empty());
}

TEST(TimedConnect, ALateSetupStaysPendingAndTheNextCallTakesItOnceDone) {
  TimedFixture f;
  TimedConnect<int> setup({1ms, 10min}, f.close);
  EXPECT_EQ(setup.take(f.open).error(), SetupWait::late);
  f.log->let_finish();
  // The later wait is the longer one here, so it lasts until the pending setup is done.
  EXPECT_EQ(setup.take(f.open).value(), 1);
  EXPECT_EQ(f.log->started, 1);
  EXPECT_TRUE(f.log->closed.empty());
}

TEST(TimedConnect, ASetupThatNeverFinishesStartsNoOtherAndIsClosedWhenNobodyTakesIt) {
  TimedFixture f;
  {
    TimedConnect<int> setup({1ms, 1ms}, f.close);
    for (int call = 0; call < 3; ++call) EXPECT_EQ(setup.take(f.open).error(), SetupWait::late);
    EXPECT_EQ(f.log->starts(), 1);
    f.log->let_finish();
  }
  // Done before the TimedConnect went or after: either way its handle is closed, once.
  ASSERT_TRUE(f.log->wait_closed(1));
  EXPECT_EQ(f.log->closed, std::vector<int>{1});
}

}  // namespace
}  // namespace zelvan::linux_shared
