// The line loop gives back the memory kept between screenshots once input pauses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "main/stdio_loop.h"
#include "server/session.h"
#include "support/session.h"

namespace zelvan {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kScreenshot =
    R"({"id":1,"method":"tools/call","params":{"name":"screenshot"}})" "\n";

// Serves `count` screenshot lines written into a pipe, each after the reply to the one before
// and a further `pause` (all at once without a pause), so that the idle period between them
// does not depend on how long a screenshot takes; returns the lines answered.
int serve_with_pauses(testing::Session& session, int count, std::chrono::milliseconds pause) {
  int in[2];
  int out[2];
  EXPECT_EQ(pipe(in), 0);
  EXPECT_EQ(pipe(out), 0);
  std::mutex mutex;
  std::condition_variable answered;
  int replies = 0;
  // Reads the replies as they come, so that a large one never fills the pipe.
  std::thread reader([&] {
    char buffer[65536];
    for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;) {
      std::lock_guard lock(mutex);
      replies += static_cast<int>(std::count(buffer, buffer + got, '\n'));
      answered.notify_all();
    }
  });
  std::thread writer([&] {
    if (pause == 0ms) {
      // In one write, so that no wait for input comes between them however the threads run.
      std::string all;
      for (int i = 0; i < count; ++i) all += kScreenshot;
      EXPECT_EQ(write(in[1], all.data(), all.size()), static_cast<ssize_t>(all.size()));
    }
    for (int i = 0; pause > 0ms && i < count; ++i) {
      if (i > 0) {
        std::unique_lock lock(mutex);
        answered.wait(lock, [&] { return replies >= i; });
        lock.unlock();
        std::this_thread::sleep_for(pause);
      }
      EXPECT_EQ(write(in[1], kScreenshot.data(), kScreenshot.size()),
                static_cast<ssize_t>(kScreenshot.size()));
    }
    close(in[1]);
  });
  ServerSession handler(session.state);
  serve_stdio(handler, in[0], out[1], -1, 50ms);
  writer.join();
  close(in[0]);
  close(out[1]);
  reader.join();
  close(out[0]);
  return replies;
}

TEST(IdleRelease, APauseAfterAScreenshotGivesBackItsMemoryAndTheNextOneWorks) {
  struct Case {
    std::chrono::milliseconds pause;
    int releases;
  };
  for (const Case& c : {Case{0ms, 0}, Case{400ms, 2}}) {
    testing::Session session;
    session.desktop.add_display(
        testing::FakeDesktop::make_display("Display", 0, 0, 1512, 982, 2.0f, true, 1));
    EXPECT_EQ(serve_with_pauses(session, 3, c.pause), 3);
    EXPECT_EQ(session.desktop.capture_memory_releases, c.releases) << c.pause.count() << " ms";
  }
}

}  // namespace
}  // namespace zelvan
