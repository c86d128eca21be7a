// The line loop gives back the memory kept between screenshots once input pauses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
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

// Serves `lines` written into a pipe with `pause` between them; returns the lines answered.
int serve_with_pauses(testing::Session& session, int count, std::chrono::milliseconds pause) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  std::FILE* out = std::tmpfile();
  std::thread writer([&] {
    for (int i = 0; i < count; ++i) {
      if (i > 0) std::this_thread::sleep_for(pause);
      EXPECT_EQ(write(fds[1], kScreenshot.data(), kScreenshot.size()),
                static_cast<ssize_t>(kScreenshot.size()));
    }
    close(fds[1]);
  });
  ServerSession handler(session.state);
  serve_stdio(handler, fds[0], fileno(out), -1, 50ms);
  writer.join();
  close(fds[0]);
  std::rewind(out);
  int replies = 0;
  for (int c; (c = std::fgetc(out)) != EOF;) replies += c == '\n';
  std::fclose(out);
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
