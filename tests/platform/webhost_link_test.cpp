// The plug-in side's link against helpers that misbehave (a stand-in
// program beside the test), driven by the fake scheduler: no display.
#include "platform/remote/webhost_link.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/fake/fake_ui_scheduler.h"
#include "platform/fake/recording_log_sink.h"
#include "platform/remote/remote_shell.h"
#include "platform/remote/remote_web_engine.h"
#include "platform/remote/webhost_process.h"

namespace platform {
namespace {

// Keeps kinds as plain numbers so that values outside the enumeration can be compared too.
struct RecordingReceiver final : WebHostLink::Receiver {
  void OnMessage(webhost::Kind kind, std::string_view) override { kinds.push_back(static_cast<std::uint32_t>(kind)); }
  void OnLinkLost() override { ++losses; }
  std::vector<std::uint32_t> kinds;
  int losses = 0;
};

class WebHostLinkTest : public testing::Test {
 protected:
  void Start(const char* mode, WebHostLink::Timing timing = {}) {
    // Must be set before Connect, because a helper takes its mode from the environment it inherits
    // when it is started.
    setenv("FAKE_WEBHOST_MODE", mode, 1);
    link = std::make_shared<WebHostLink>(scheduler, process, timing);
    link->AddReceiver(&receiver);
    link->LogTo(&log);
    ASSERT_TRUE(link->Connect());
  }
  void TearDown() override {
    // link is still null in a test that never calls Start. The receiver is taken off and the link
    // released before the process is shut down.
    if (link) link->RemoveReceiver(&receiver);
    link.reset();
    process.Shutdown();
  }
  // Serves the link until done or timeoutMs pass.
  bool Serve(const std::function<bool()>& done, int timeoutMs = 5000) {
    // Counts 10 ms for each poll whether or not it returns early, so the default allows at most
    // 500 polls rather than a measured five seconds.
    for (int waited = 0; waited < timeoutMs && !done(); waited += 10) scheduler.PollFds(10);
    return done();
  }

  // The scheduler and process are declared before link, so they are still there when it is
  // destroyed.
  FakeUiScheduler scheduler;
  WebHostProcess process{ORRINVALE_FAKE_WEBHOST};
  std::shared_ptr<WebHostLink> link;
  RecordingReceiver receiver;
  RecordingLogSink log;
};

TEST_F(WebHostLinkTest, AHelperOfAnotherProtocolVersionIsLeft) {
  Start("wrong-version");
  EXPECT_TRUE(Serve([&] { return !link->IsConnected(); }));
  EXPECT_EQ(receiver.losses, 1);
  EXPECT_TRUE(receiver.kinds.empty()) << "nothing of it reaches the receivers";
  EXPECT_EQ(log.Texts(LogLevel::Warning),
            std::vector<std::string>{"the editor helper is not of this build (its hello differs); left"});
}

TEST_F(WebHostLinkTest, UnknownKindsAndBrokenMessagesAreIgnored) {
  Start("junk");
  std::shared_ptr<WebEnvironment> environment;
  // Kept apart from environment so that an answer carrying null ends the wait and fails the check
  // below, instead of looking like no answer.
  bool answered = false;
  RemoteWebEngine engine(link);
  ASSERT_TRUE(engine.CreateEnvironment("", [&](std::shared_ptr<WebEnvironment> made) {
    environment = made;
    answered = true;
  }));
  ASSERT_TRUE(Serve([&] { return answered; }));
  EXPECT_NE(environment, nullptr) << "the good answer after the junk counts";
  // The receiver is handed the unknown kind and the broken message as well; ignoring them means
  // that they neither end the link nor complete the request.
  EXPECT_EQ(receiver.kinds, (std::vector<std::uint32_t>{9999, 11, 11}));
  EXPECT_TRUE(link->IsConnected());
}

TEST_F(WebHostLinkTest, AFrameOverTheLimitEndsTheConnection) {
  Start("oversized");
  EXPECT_TRUE(Serve([&] { return !link->IsConnected(); }));
  EXPECT_EQ(receiver.losses, 1);
}

TEST_F(WebHostLinkTest, AHelperThatNeverAnswersIsKilledAfterTheTimeoutAndAnotherStartsOnTheNextConnect) {
  Start("silent", WebHostLink::Timing{20, 200});
  // Taken now because HelperPid is 0 once the helper has been killed, and the replacement is
  // compared with it later.
  const pid_t first = process.HelperPid();
  ASSERT_NE(first, 0);
  EXPECT_TRUE(Serve([&] { return !link->IsConnected(); }));
  EXPECT_EQ(process.HelperPid(), 0) << "killed and reaped";
  EXPECT_EQ(log.Texts(LogLevel::Warning), std::vector<std::string>{"the editor helper stopped answering and was killed"});

  // The same link and receiver carry on with the new helper; the changed mode applies to it
  // because it has not been started yet.
  setenv("FAKE_WEBHOST_MODE", "junk", 1);
  ASSERT_TRUE(link->Connect());
  EXPECT_NE(process.HelperPid(), first);
  EXPECT_TRUE(Serve([&] { return receiver.kinds.size() == 3; }));
  // 300 ms is longer than either timing value given to Start, so a helper whose answers went
  // unnoticed would have been dropped by the next line.
  scheduler.PollFds(300);
  EXPECT_TRUE(link->IsConnected()) << "a helper that answers its pings stays";
}

TEST_F(WebHostLinkTest, AShutDownLinkReachesNothingAndLeavesTheSchedulerAlone) {
  Start("junk");
  link->Shutdown();
  EXPECT_EQ(receiver.losses, 1);
  EXPECT_EQ(scheduler.WatchCount(), 0) << "every watch on the scheduler is stopped";
  // Shutdown is final, unlike the loss of a helper, after which Connect starts another.
  EXPECT_FALSE(link->Connect());
  EXPECT_FALSE(link->Send(webhost::Ping{1}));
}

TEST_F(WebHostLinkTest, TheShellHandsOnlyWebAddressesToTheHelper) {
  // A link of its own that is never connected here, so a helper pid can come only from what the
  // shell does.
  auto idle = std::make_shared<WebHostLink>(scheduler, process);
  RemoteShell shell(idle);
  // The refused cases are two other schemes, an address without a host, a host with a space and an
  // empty string; null is tried separately below.
  for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "https://", "http://a b/", ""}) {
    EXPECT_FALSE(shell.OpenWebAddress(refused)) << refused;
  }
  EXPECT_FALSE(shell.OpenWebAddress(nullptr));
  EXPECT_EQ(process.HelperPid(), 0) << "nothing refused starts a helper";
  setenv("FAKE_WEBHOST_MODE", "junk", 1);
  // The first accepted address starts the helper on demand, which is why the mode is set just
  // before it.
  EXPECT_TRUE(shell.OpenWebAddress("https://maker.example/instruments"));
  EXPECT_NE(process.HelperPid(), 0);
}

}  // namespace
}  // namespace platform
