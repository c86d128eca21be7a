#include "native/kde/kwin_bus.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "native/kde/kwin_scripts.h"

namespace zelvan::kde {
namespace {

using namespace std::chrono_literals;

constexpr auto kBusLimit = 2000ms;
// A capture of a large output in software takes a few tenths of a second.
constexpr auto kCaptureLimit = 5000ms;
constexpr auto kScriptLimit = 3000ms;
constexpr int kPipeBytes = 1 << 20;

// QImage's formats that the captures come in; each is 4 bytes a pixel.
constexpr std::uint64_t kQImageRgb32 = 4;
constexpr std::uint64_t kQImageArgb32 = 5;
constexpr std::uint64_t kQImageArgb32Premultiplied = 6;
constexpr std::uint64_t kQImageRgbx8888 = 16;
constexpr std::uint64_t kQImageRgba8888 = 17;
constexpr std::uint64_t kQImageRgba8888Premultiplied = 18;

std::expected<PixelOrder, std::string> pixel_order_of(std::uint64_t format) {
  switch (format) {
    // 0xAARRGGBB words, little-endian in memory: B G R A.
    case kQImageRgb32: case kQImageArgb32: case kQImageArgb32Premultiplied: return PixelOrder::bgrx;
    case kQImageRgbx8888: case kQImageRgba8888: case kQImageRgba8888Premultiplied: return PixelOrder::rgbx;
    default: return std::unexpected("KWin sent a screenshot in image format " + std::to_string(format));
  }
}

// Reads `size` bytes from `fd` within `limit`.
std::expected<std::vector<std::uint8_t>, std::string> read_exactly(int fd, std::size_t size,
                                                                   std::chrono::milliseconds limit) {
  std::vector<std::uint8_t> bytes(size);
  std::size_t got = 0;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (got < size) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    const int ready = left.count() > 0 ? poll(&p, 1, static_cast<int>(left.count())) : 0;
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::unexpected("KWin's screenshot did not arrive within " + std::to_string(limit.count()) + " ms");
    const ssize_t n = read(fd, bytes.data() + got, size - got);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return std::unexpected("KWin's screenshot ended early");
    got += static_cast<std::size_t>(n);
  }
  return bytes;
}

std::uint64_t number_in(const dbus::Value& results, std::string_view key) {
  const dbus::Value* value = results.lookup(key);
  return value != nullptr ? value->as_uint() : 0;
}

}  // namespace

std::string screenshot_grant_text(std::string_view why) {
  return "KWin refused the screenshot (" + std::string(why) +
         "): KWin grants org.kde.KWin.ScreenShot2 to the executable a .desktop file names; run "
         "scripts/kde-session-setup.sh session " + std::filesystem::read_symlink("/proc/self/exe").string() +
         " once, then restart this server";
}

std::expected<dbus::Connection*, std::string> KWinBus::bus() {
  if (bus_ && !bus_->broken()) return bus_.get();
  auto opened = dbus::Connection::open_session(kBusLimit);
  if (!opened) return std::unexpected(opened.error());
  bus_ = std::move(*opened);
  return bus_.get();
}

bool KWinBus::kwin_running() {
  auto connection = bus();
  if (!connection) return false;
  auto reply = (*connection)->call({"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                    "NameHasOwner", {dbus::Value::string(kKWinService)}},
                                   kBusLimit);
  return reply && !reply->message.body.empty() && reply->message.body[0].as_bool();
}

std::expected<CapturedImage, std::string> KWinBus::capture_screen(const std::string& name) {
  auto connection = bus();
  if (!connection) return std::unexpected("cannot reach the session bus: " + connection.error());
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return std::unexpected("cannot make a pipe for the screenshot");
  // A larger pipe takes KWin's image in fewer writes (the default holds 64 KiB); the size is a
  // wish, refused above the system's limit.
  (void)fcntl(ends[1], F_SETPIPE_SZ, kPipeBytes);
  dbus::OwnedFd read_end(ends[0]);
  dbus::OwnedFd write_end(ends[1]);
  const int fds[] = {write_end.get()};
  auto reply = (*connection)->call(
      {kKWinService, "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2", "CaptureScreen",
       {dbus::Value::string(name),
        dbus::Value::options({{"include-cursor", dbus::Value::boolean(false)},
                              {"native-resolution", dbus::Value::boolean(true)}}),
        dbus::Value::unix_fd(0)}},
      kCaptureLimit, fds);
  // KWin holds its own copy; ours must go for the pipe to end.
  write_end = dbus::OwnedFd();
  if (!reply) {
    if (reply.error().starts_with("org.kde.KWin.ScreenShot2.Error.NoAuthorized")) {
      screenshots_granted_ = false;
      return std::unexpected(screenshot_grant_text(reply.error()));
    }
    return std::unexpected("KWin's screenshot failed: " + reply.error());
  }
  if (reply->message.body.empty()) return std::unexpected("KWin's screenshot answered nothing");
  const dbus::Value& results = reply->message.body[0];
  const auto width = static_cast<std::uint32_t>(number_in(results, "width"));
  const auto height = static_cast<std::uint32_t>(number_in(results, "height"));
  const std::size_t stride = number_in(results, "stride");
  auto order = pixel_order_of(number_in(results, "format"));
  if (!order) return std::unexpected(order.error());
  if (width == 0 || height == 0 || stride < std::size_t{width} * 4) {
    return std::unexpected("KWin's screenshot has no image");
  }
  auto bytes = read_exactly(read_end.get(), stride * height, kCaptureLimit);
  if (!bytes) return std::unexpected(bytes.error());
  screenshots_granted_ = true;
  auto owner = std::make_shared<std::vector<std::uint8_t>>(std::move(*bytes));
  CapturedImage image;
  image.width = width;
  image.height = height;
  image.row_bytes = stride;
  image.order = *order;
  image.bytes = *owner;
  image.owner = owner;
  return image;
}

std::expected<std::string, std::string> KWinBus::run_script(
    const std::function<std::string(std::string_view reply_to)>& source_for) {
  auto connection = bus();
  if (!connection) return std::unexpected("cannot reach the session bus: " + connection.error());
  dbus::Connection& c = **connection;
  const std::string plugin = "zelvan-desktop-" + std::to_string(getpid()) + "-" + std::to_string(++scripts_run_);
  // KWin reads the script from a file: one in the user's runtime folder, gone once loaded.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::filesystem::path file =
      std::filesystem::path(runtime != nullptr && *runtime != '\0' ? runtime : "/tmp") / (plugin + ".js");
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << source_for(c.unique_name());
    if (!out) return std::unexpected("cannot write a KWin script to " + file.string());
  }
  auto loaded = c.call({kKWinService, "/Scripting", "org.kde.kwin.Scripting", "loadScript",
                        {dbus::Value::string(file.string()), dbus::Value::string(plugin)}},
                       kScriptLimit);
  std::error_code ignored;
  if (!loaded || loaded->message.body.empty()) {
    std::filesystem::remove(file, ignored);
    return std::unexpected("KWin did not load a script: " + (loaded ? std::string("no answer") : loaded.error()));
  }
  const std::int64_t id = loaded->message.body[0].as_int();
  // KWin 5 puts the script at /ID, KWin 6 at /Scripting/ScriptID.
  auto ran = c.call({kKWinService, "/" + std::to_string(id), "org.kde.kwin.Script", "run", {}}, kScriptLimit);
  if (!ran && ran.error().starts_with("org.freedesktop.DBus.Error.UnknownObject")) {
    ran = c.call({kKWinService, "/Scripting/Script" + std::to_string(id), "org.kde.kwin.Script", "run", {}},
                 kScriptLimit);
  }
  std::expected<std::string, std::string> answer = std::unexpected("KWin did not run a script");
  if (ran) {
    auto call = c.wait_for_call(
        [](const dbus::Message& m) { return m.path == kReplyPath && m.member == kReplyMember; }, kScriptLimit);
    if (call && !call->message.body.empty() && call->message.body[0].code() == 's') {
      (void)c.reply(call->message, {});
      answer = call->message.body[0].as_string();
    } else {
      answer = std::unexpected("KWin's script did not answer: " + (call ? std::string("no text") : call.error()));
    }
  }
  (void)c.call({kKWinService, "/Scripting", "org.kde.kwin.Scripting", "unloadScript", {dbus::Value::string(plugin)}},
               kScriptLimit);
  std::filesystem::remove(file, ignored);
  return answer;
}

}  // namespace zelvan::kde
