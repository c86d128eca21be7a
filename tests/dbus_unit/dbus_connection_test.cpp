// The client against a private dbus-daemon: authentication, calls and their errors, signals,
// calls made to the client, and descriptors in both directions.
#include "native/linux/dbus/dbus_connection.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

extern char** environ;

namespace zelvan::dbus {
namespace {

using namespace std::chrono_literals;

constexpr auto kLimit = 10s;

// A dbus-daemon of the test's own, its address read from the pipe it prints it on.
class PrivateBus : public ::testing::Test {
 protected:
  void SetUp() override {
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string dir = (std::filesystem::temp_directory_path() / "zelvan-dbus-XXXXXX").string();
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    dir_ = dir;
    std::string listen = "--address=unix:path=" + dir + "/bus";
    const char* argv[] = {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1",
                          listen.c_str(), nullptr};
    ASSERT_EQ(::posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, const_cast<char**>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') address_ += c;
    ::close(out[0]);
    ASSERT_FALSE(address_.empty());
  }

  void TearDown() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    std::filesystem::remove_all(dir_);
  }

  std::unique_ptr<Connection> connect() {
    auto c = Connection::open(address_, kLimit);
    EXPECT_TRUE(c.has_value()) << (c ? "" : c.error());
    return c ? std::move(*c) : nullptr;
  }

  std::string address_;
  std::filesystem::path dir_;
  pid_t pid_ = -1;
};

TEST(DbusAddress, SocketPathsOfAddresses) {
  EXPECT_EQ(socket_path_of_address("unix:path=/run/user/1000/bus"), "/run/user/1000/bus");
  EXPECT_EQ(socket_path_of_address("unix:abstract=/tmp/dbus-x,guid=ab"), std::string("\0/tmp/dbus-x", 12));
  EXPECT_EQ(socket_path_of_address("tcp:host=a,port=1;unix:guid=1,path=/a%2db"), "/a-b");
  EXPECT_FALSE(socket_path_of_address("tcp:host=a,port=1").has_value());
  EXPECT_FALSE(socket_path_of_address("").has_value());
}

TEST_F(PrivateBus, CallsReturnValuesAndErrorsAsTexts) {
  auto c = connect();
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->unique_name().starts_with(":"));
  auto names = c->call({"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames", {}}, kLimit);
  ASSERT_TRUE(names.has_value()) << names.error();
  ASSERT_EQ(names->message.body.size(), 1u);
  bool found = false;
  for (const Value& name : names->message.body[0].items()) found |= name.as_string() == c->unique_name();
  EXPECT_TRUE(found);

  auto missing = c->call({"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NoSuchMethod", {}},
                         kLimit);
  ASSERT_FALSE(missing.has_value());
  EXPECT_TRUE(missing.error().starts_with("org.freedesktop.DBus.Error.UnknownMethod: ")) << missing.error();
  auto nobody = c->call({"org.example.Nobody", "/", "org.example.Nobody", "Hi", {}}, kLimit);
  ASSERT_FALSE(nobody.has_value());
  EXPECT_TRUE(nobody.error().starts_with("org.freedesktop.DBus.Error.ServiceUnknown: ")) << nobody.error();
  EXPECT_FALSE(c->broken());
}

TEST_F(PrivateBus, SignalsArriveForMatchesAndWaitInTheirQueue) {
  auto listener = connect();
  auto sender = connect();
  ASSERT_TRUE(listener && sender);
  ASSERT_TRUE(listener->add_match("type='signal',interface='org.example.Test'", kLimit).has_value());
  ASSERT_TRUE(sender->emit("/org/example", "org.example.Test", "First", {Value::uint32(1)}).has_value());
  ASSERT_TRUE(sender->emit("/org/example", "org.example.Test", "Second", {Value::string("two")}).has_value());
  auto second = listener->wait_for_signal([](const Message& m) { return m.member == "Second"; }, kLimit);
  ASSERT_TRUE(second.has_value()) << second.error();
  EXPECT_EQ(second->message.body, std::vector{Value::string("two")});
  EXPECT_EQ(second->message.sender, sender->unique_name());
  // The first one stays queued for whoever wants it.
  auto first = listener->wait_for_signal([](const Message& m) { return m.member == "First"; }, 0ms);
  ASSERT_TRUE(first.has_value()) << first.error();
  EXPECT_FALSE(listener->wait_for_signal([](const Message& m) { return m.member == "First"; }, 0ms).has_value());
}

// A memory file holding `text`.
int memory_file(const std::string& text) {
  const int fd = ::memfd_create("dbus-test", MFD_CLOEXEC);
  EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  return fd;
}

std::string contents(int fd) {
  char buffer[64];
  const ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : "";
}

TEST_F(PrivateBus, DescriptorsTravelBothWays) {
  auto caller = connect();
  auto server = connect();
  ASSERT_TRUE(caller && server);
  // The server answers on a thread of its own while the caller waits for the reply: it
  // reads the descriptor it was given and answers with two of its own, in swapped order.
  std::string server_read;
  std::thread serving([&] {
    auto incoming = server->wait_for_call([](const Message& m) { return m.member == "Swap"; }, kLimit);
    if (!incoming || incoming->fds.size() != 1 || incoming->message.body != std::vector{Value::unix_fd(0)}) return;
    server_read = contents(incoming->fds[0].get());
    const int fds[] = {memory_file("first"), memory_file("second")};
    (void)server->reply(incoming->message, {Value::unix_fd(1), Value::unix_fd(0)}, fds);
    for (int fd : fds) ::close(fd);
  });
  const int sent = memory_file("to the server");
  const int sent_fds[] = {sent};
  auto reply = caller->call({server->unique_name(), "/org/example", "org.example.Files", "Swap", {Value::unix_fd(0)}},
                            kLimit, sent_fds);
  serving.join();
  ::close(sent);
  EXPECT_EQ(server_read, "to the server");
  ASSERT_TRUE(reply.has_value()) << reply.error();
  ASSERT_EQ(reply->fds.size(), 2u);
  EXPECT_EQ(reply->message.body, (std::vector{Value::unix_fd(1), Value::unix_fd(0)}));
  EXPECT_EQ(contents(reply->fds[0].get()), "first");
  EXPECT_EQ(contents(reply->fds[1].get()), "second");
}

TEST_F(PrivateBus, ALostBusBreaksTheConnectionWithAText) {
  auto c = connect();
  ASSERT_TRUE(c);
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
  auto after = c->call({"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames", {}}, kLimit);
  ASSERT_FALSE(after.has_value());
  EXPECT_TRUE(c->broken());
  EXPECT_FALSE(c->poll().has_value());
  EXPECT_FALSE(Connection::open(address_, kLimit).has_value());
}

}  // namespace
}  // namespace zelvan::dbus
