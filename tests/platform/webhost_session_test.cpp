// The helper's side of one channel, without a display: the questions it
// asks the plug-in time out on its scheduler, once each, unless answered.
#include "platform/webhost/webhost_session.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "platform/fake/fake_ui_scheduler.h"
#include "platform/fake/recording_log_sink.h"
#include "platform/remote/frame_codec.h"
#include "platform/webhost/webhost_server.h"

namespace platform {
namespace {

namespace wh = webhost;
using Clock = std::chrono::steady_clock;

template <class Message>
std::string FrameOf(const Message& message) {
  // A frame carries the message's kind beside its encoded payload, so the receiver can tell which
  // record to decode.
  std::string frame;
  AppendFrame(frame, static_cast<std::uint32_t>(Message::kKind), EncodeMessage(message));
  return frame;
}

class WebHostSessionTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, control), 0);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel), 0);
    server = std::make_unique<WebHostServer>(scheduler, log, control[0], 0, [] {});
    // Taken between the two constructions, so it counts the server's watches without the session's
    // and serves as the baseline once the session is gone.
    serverWatches = scheduler.WatchCount();
    session = std::make_unique<WebHostSession>(channel[0], scheduler, *server);
    // The greeting goes first on the channel; it waits in the socket until a test serves the loop.
    PluginWrites(FrameOf(wh::Hello{wh::kProduct, wh::kProtocolVersion}));
  }
  void TearDown() override {
    // The session holds a reference to the server, so it goes first. The ends at index 0 were
    // handed to these two objects; the test closes just the ends it kept.
    session.reset();
    server.reset();
    close(control[1]);
    close(channel[1]);
  }

  void PluginWrites(const std::string& bytes) {
    ASSERT_EQ(write(channel[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Serves the loop until done() holds or timeoutMs pass.
  bool ServeUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is checked before the deadline, so something that came true in the last poll
    // still counts.
    while (!done()) {
      if (Clock::now() >= deadline) return false;
      scheduler.PollFds(20);
    }
    return true;
  }

  FakeUiScheduler scheduler;
  RecordingLogSink log;
  int control[2] = {-1, -1};
  int channel[2] = {-1, -1};
  std::unique_ptr<WebHostServer> server;
  std::unique_ptr<WebHostSession> session;
  int serverWatches = 0;
};

TEST_F(WebHostSessionTest, AnUnansweredQuestionIsRefusedOnceAfterItsTimeAndAnAnsweredOneNever) {
  // The callbacks refer to these locals, so both questions must be settled before the body ends;
  // the session itself lives on until TearDown.
  int refused = 0;
  int answers = 0;
  int answeredRefused = 0;
  const auto asked = Clock::now();
  session->Ask([](std::string_view) { ADD_FAILURE() << "no answer was sent"; }, [&] { ++refused; });
  // The returned id is what ties the plug-in's decision to this question; the first question's id
  // is dropped, so nothing can answer it.
  const std::uint32_t answered =
      session->Ask([&](std::string_view) { ++answers; }, [&] { ++answeredRefused; });
  PluginWrites(FrameOf(wh::NavigationDecided{answered, false}));

  ASSERT_TRUE(ServeUntil([&] { return refused > 0; }, WebHostSession::kAnswerTimeoutMs + 5000));
  // Allows 50 ms of timer tolerance, yet still fails if the refusal comes at once.
  EXPECT_GE(Clock::now() - asked, std::chrono::milliseconds(WebHostSession::kAnswerTimeoutMs - 50));
  EXPECT_EQ(answers, 1);
  // Serves on for 200 ms with a condition that never holds, so a second refusal or a late one for
  // the answered question would be counted.
  ServeUntil([] { return false; }, 200);
  EXPECT_EQ(refused, 1);
  EXPECT_EQ(answeredRefused, 0);
}

TEST_F(WebHostSessionTest, WhatStillWaitsWhenTheSessionGoesIsRefused) {
  int refused = 0;
  session->Ask([](std::string_view) {}, [&] { ++refused; });
  session->Ask([](std::string_view) {}, [&] { ++refused; });
  // Nothing serves the loop here, so both refusals must come from the destruction itself, not from
  // the timeout.
  session.reset();
  EXPECT_EQ(refused, 2);
  EXPECT_EQ(scheduler.WatchCount(), serverWatches) << "the session left no watch behind";
}

}  // namespace
}  // namespace platform
