/*
 * Drives a FrameChannel over a real Unix socket pair but with a fake scheduler, so bytes move only
 * when a test sends or polls. PollFds lets the channel read and write, either directly or through
 * Serve, and the fixture's callbacks collect the frames and the close reason for the checks
 * afterwards. Channel and peer share one thread, so a test that waits for one side must keep
 * serving the other. The tests cover split input, queued output, the reasons for closing, and who
 * owns the descriptor.
 */
#include "platform/remote/frame_channel.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/fake/fake_ui_scheduler.h"

namespace platform {
namespace {

// One channel under test on one end of a socket pair; the test plays the
// peer on the other end with plain reads and writes.
class FrameChannelTest : public testing::Test {
 protected:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    peer = fds[1];
    // The channel takes over fds[0], which the test never closes; only fds[1] stays with the test.
    // The frame arrives by non-const reference, so its payload can be moved out without a copy.
    channel = std::make_unique<FrameChannel>(
        fds[0], scheduler,
        FrameChannel::Callbacks{[this](Frame& frame) { received.push_back(std::move(frame)); },
                                [this](FrameChannel::CloseReason reason) { closed = reason; }});
    ASSERT_TRUE(channel->IsOpen());
  }
  void TearDown() override {
    // PeerCloses sets `peer` to -1, which prevents a second close of a number that may by then
    // belong to another descriptor.
    if (peer >= 0) close(peer);
  }

  void PeerWrites(const std::string& bytes) { ASSERT_EQ(write(peer, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  void PeerCloses() {
    close(peer);
    peer = -1;
  }
  // Serves the channel until done or nothing more happens for a while.
  void Serve(const std::function<bool()>& done) {
    // Ends when `done` holds or when a poll serves nothing. The limit of 1000 rounds keeps a
    // channel that is always ready from looping for ever.
    for (int i = 0; i < 1000 && !done(); ++i) {
      if (scheduler.PollFds(100) == 0) break;
    }
  }
  static std::string FrameBytes(std::uint32_t kind, const std::string& payload) {
    std::string bytes;
    AppendFrame(bytes, kind, payload);
    return bytes;
  }

  // Declared before the channel that uses it, so it is destroyed after the channel.
  FakeUiScheduler scheduler;
  int peer = -1;
  std::unique_ptr<FrameChannel> channel;
  std::vector<Frame> received;
  std::optional<FrameChannel::CloseReason> closed;
};

TEST_F(FrameChannelTest, FramesArriveWholeFromPartialReads) {
  const std::string bytes = FrameBytes(3, "first") + FrameBytes(4, "second");
  // With 8 header bytes per frame this is 13 + 14 = 27 writes. Polling after each one makes the
  // channel read a single byte at a time, so both headers and payloads arrive in pieces.
  for (char byte : bytes) {
    PeerWrites(std::string(1, byte));
    scheduler.PollFds(0);
  }
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].kind, 3u);
  EXPECT_EQ(received[1].payload, "second");
  EXPECT_FALSE(closed);
}

TEST_F(FrameChannelTest, ALargeFrameGoesOutOverPartialWritesWhileThePeerReads) {
  // 8 MiB is far more than a socket buffer usually holds, so Send has to accept the frame and keep
  // the unsent rest queued.
  const std::string payload(8u << 20, 'p');
  ASSERT_TRUE(channel->Send(9, payload));
  EXPECT_GT(channel->QueuedOutputBytes(), 0u) << "the socket took 8 MiB at once";
  // Watch 1 is the channel's, the first one this scheduler gave out. Writability is watched only
  // while output is queued: an idle socket is nearly always writable and would wake the loop
  // without end.
  EXPECT_EQ(scheduler.WatchedEvents(1), UiScheduler::kFdReadable | UiScheduler::kFdWritable);

  FrameDecoder decoder;
  Frame frame;
  // A blocking read on an empty socket would hang here, since the channel can send more only from
  // the PollFds call in this same loop.
  fcntl(peer, F_SETFL, O_NONBLOCK);
  char buffer[65536];
  while (decoder.Next(frame) != FrameDecoder::Result::kFrame) {
    const ssize_t got = read(peer, buffer, sizeof buffer);
    // Minus one only means that nothing is waiting yet; the poll below lets the channel refill the
    // socket.
    if (got > 0) decoder.Feed(buffer, static_cast<std::size_t>(got));
    scheduler.PollFds(0);
  }
  EXPECT_EQ(frame.kind, 9u);
  EXPECT_EQ(frame.payload, payload);
  EXPECT_EQ(channel->QueuedOutputBytes(), 0u);
  EXPECT_EQ(scheduler.WatchedEvents(1), UiScheduler::kFdReadable);
}

// `name` becomes the suffix of the test's name, and `framesBefore` is the number of whole frames
// that must be delivered before the close is reported.
struct CloseCase {
  const char* name;
  std::string bytesBeforeClose;
  FrameChannel::CloseReason reason;
  std::size_t framesBefore;
};

class FrameChannelCloseTest : public FrameChannelTest, public testing::WithParamInterface<CloseCase> {};

TEST_P(FrameChannelCloseTest, ThePeerGoingAwayIsReportedOnceWithItsReason) {
  // The bytes and the close are both in place before the channel is first served, so it has to
  // hand over what it can still read before it reports the end.
  PeerWrites(GetParam().bytesBeforeClose);
  PeerCloses();
  Serve([&] { return closed.has_value(); });
  ASSERT_TRUE(closed);
  EXPECT_EQ(*closed, GetParam().reason);
  EXPECT_EQ(received.size(), GetParam().framesBefore);
  EXPECT_FALSE(channel->IsOpen());
  EXPECT_EQ(scheduler.WatchCount(), 0);
  EXPECT_FALSE(channel->Send(1, "after")) << "a closed channel sends nothing";
}

// Gives a header alone, with its size one over the limit, lowest byte first, and its kind left at
// zero. No payload follows, so the channel has to refuse on the announced size.
std::string Oversized() {
  std::string header(kFrameHeaderBytes, '\0');
  const std::uint32_t size = kMaxFramePayloadBytes + 1;
  for (int i = 0; i < 4; ++i) header[i] = static_cast<char>((size >> (8 * i)) & 0xFF);
  return header;
}

// Lengths are explicit because the bytes contain NULs. The first case is size 1, kind 5 and
// payload "x", a whole frame of 9 bytes. The second stops after 3 of the 8 header bytes, and the
// third announces 4 payload bytes but brings only "xy".
INSTANTIATE_TEST_SUITE_P(
    Closes, FrameChannelCloseTest,
    testing::Values(CloseCase{"AfterWholeFrames", std::string("\x01\0\0\0\x05\0\0\0x", 9), FrameChannel::CloseReason::kPeerClosed, 1},
                    CloseCase{"MidHeader", std::string("\x01\0\0", 3), FrameChannel::CloseReason::kCutShort, 0},
                    CloseCase{"MidPayload", std::string("\x04\0\0\0\x05\0\0\0xy", 10), FrameChannel::CloseReason::kCutShort, 0},
                    CloseCase{"OversizedHeader", Oversized(), FrameChannel::CloseReason::kOversized, 0}),
    [](const testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

TEST_F(FrameChannelTest, WritingToAPeerThatIsGoneRaisesNoSignal) {
  PeerCloses();
  // Without MSG_NOSIGNAL this process would die of SIGPIPE here.
  channel->Send(1, std::string(1u << 20, 'z'));
  // The loss may come to light during Send or only at the next poll; Serve tests its condition
  // before polling, so either is fine.
  Serve([&] { return closed.has_value(); });
  ASSERT_TRUE(closed);
  EXPECT_EQ(*closed, FrameChannel::CloseReason::kPeerClosed);
}

TEST_F(FrameChannelTest, ACallbackMayDestroyTheChannel) {
  FrameChannel::Callbacks callbacks;
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  std::unique_ptr<FrameChannel> doomed;
  int frames = 0;
  doomed = std::make_unique<FrameChannel>(fds[0], scheduler,
                                          FrameChannel::Callbacks{[&](Frame&) {
                                                                    ++frames;
                                                                    // This destroys the channel while its own read
                                                                    // handling is still on the call stack, so the
                                                                    // channel must not touch its members once the
                                                                    // callback returns.
                                                                    doomed.reset();
                                                                  },
                                                                  {}});
  const std::string bytes = FrameBytes(1, "a") + FrameBytes(2, "b");
  // Both frames go out in one write, so the second can already be buffered when the first callback
  // removes the channel.
  ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
  scheduler.PollFds(100);
  EXPECT_EQ(frames, 1) << "no frame is handled after the channel is gone";
  EXPECT_FALSE(doomed);
  close(fds[1]);
}

TEST_F(FrameChannelTest, TheDescriptorIsCloseOnExecAndNonBlocking) {
  int fds[2];
  // Made without SOCK_CLOEXEC and in blocking mode, so both flags found below must have been set
  // by the channel.
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  FrameChannel plain(fds[0], scheduler, {});
  EXPECT_TRUE(fcntl(fds[0], F_GETFD) & FD_CLOEXEC);
  EXPECT_TRUE(fcntl(fds[0], F_GETFL) & O_NONBLOCK);
  close(fds[1]);
}

TEST_F(FrameChannelTest, ASchedulerThatCannotWatchLeavesTheChannelClosed) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  scheduler.RefuseStarts(true);
  FrameChannel refused(fds[0], scheduler, {});
  EXPECT_FALSE(refused.IsOpen());
  // The channel owns the descriptor even when it cannot start. The check relies on nothing opening
  // another descriptor in between, which could take the same number.
  EXPECT_EQ(fcntl(fds[0], F_GETFD), -1) << "its descriptor is closed";
  close(fds[1]);
}

}  // namespace
}  // namespace platform
