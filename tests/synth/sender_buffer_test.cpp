#include "synth/sender_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/support/allocation_guard.h"
#include "tests/synth/sender_test_sink.h"

namespace plugkit {
namespace {

using BufferSender = IBufferSender<1, 4, 1024>;
using Packet = BufferSender::Packet;
using testing_sinks::RecordingSink;

void FeedConstant(BufferSender& sender, double value, int count) {
  const std::vector<double> samples(count, value);
  sender.FeedSamples(samples.data(), count);
}

TEST(BufferSender, ClosesAPacketOnTheSampleAfterItsLastAndSendsItAsItWasFed) {
  BufferSender sender(-100.0);
  RecordingSink sink;
  std::vector<double> ramp(1025);
  for (int i = 0; i < 1025; ++i) ramp[i] = 0.1 * i - 50.0;

  // Fed in blocks that do not line up with the packet.
  sender.FeedSamples(ramp.data(), 700);
  sender.FeedSamples(ramp.data() + 700, 324);
  sender.SendQueuedPackets(sink);
  EXPECT_TRUE(sink.messages.empty());

  sender.FeedSamples(ramp.data() + 1024, 1);
  sender.SendQueuedPackets(sink);
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0].ctrlTag, kSpectrumCtrlTag);
  EXPECT_EQ(sink.messages[0].msgTag, 0);
  ASSERT_EQ(sink.messages[0].bytes.size(), 4108u);

  const auto packet = sink.PacketAt<Packet>(0);
  EXPECT_EQ(packet.ctrlTag, 0);
  EXPECT_EQ(packet.channelCount, 1);
  EXPECT_EQ(packet.firstChannel, 0);
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(packet.values[i], static_cast<float>(ramp[i])) << i;
}

TEST(BufferSender, RingHoldsFourPacketsInOrderAndDropsTheRestUntilItIsDrained) {
  BufferSender sender(-100.0);
  RecordingSink sink;
  // Packets 1..6 with every value equal to the packet's number; the first
  // sample of 7 closes packet 6, which finds the ring full like packet 5.
  for (int n = 1; n <= 7; ++n) FeedConstant(sender, n, n == 7 ? 1 : 1024);
  sender.SendQueuedPackets(sink);
  ASSERT_EQ(sink.messages.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(sink.PacketAt<Packet>(i).values[0], i + 1.0f) << i;

  FeedConstant(sender, 8, 1024);
  sender.SendQueuedPackets(sink);
  ASSERT_EQ(sink.messages.size(), 5u);
  const auto after = sink.PacketAt<Packet>(4);
  EXPECT_EQ(after.values[0], 7.0f);
  EXPECT_EQ(after.values[1], 8.0f);
}

struct GateCase {
  double thresholdDb;
  std::vector<double> packetLevels;
  std::vector<bool> queued;
};

class BufferSenderGate : public testing::TestWithParam<GateCase> {};

TEST_P(BufferSenderGate, QueuesLoudPacketsAndOneMoreAfterTheLevelDrops) {
  const GateCase& c = GetParam();
  BufferSender sender(c.thresholdDb);
  RecordingSink sink;
  const std::size_t n = c.packetLevels.size();
  FeedConstant(sender, c.packetLevels[0], 1024);
  for (std::size_t i = 0; i < n; ++i) {
    const double next = i + 1 < n ? c.packetLevels[i + 1] : 0.0;
    const std::size_t before = sink.messages.size();
    FeedConstant(sender, next, 1);  // closes packet i
    sender.SendQueuedPackets(sink);
    EXPECT_EQ(sink.messages.size() > before, c.queued[i]) << "packet " << i;
    FeedConstant(sender, next, 1023);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Thresholds, BufferSenderGate,
    testing::Values(
        // At -100 dB the gate is open: silence goes out too.
        GateCase{-100.0, {0, 0, 0}, {true, true, true}},
        // Just above, silence after silence stays back; the first packet
        // always goes.
        GateCase{-99.0, {0, 0, 0}, {true, false, false}},
        // -60 dB gates the sum of |v| at 0.001.
        GateCase{-60.0, {0, 0, 0.5, 0, 0, 0.5, 1e-7}, {true, false, true, true, false, true, true}},
        GateCase{-60.0, {1e-7, 1e-7, 2e-6}, {true, false, true}}));

TEST(BufferSender, FeedingAndQueueingAllocateNothing) {
  BufferSender sender(-60.0);
  std::vector<double> block(8192);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = (i % 7) * 0.25 - 0.5;

  testsupport::AllocationGuard guard;
  // Eight packets a block: fills the ring, then every push is a drop.
  for (int b = 0; b < 4; ++b) sender.FeedSamples(block.data(), static_cast<int>(block.size()));
  sender.FeedSamples(block.data(), 0);
  EXPECT_EQ(guard.Allocations(), 0);
  EXPECT_EQ(guard.Deallocations(), 0);
}

}  // namespace
}  // namespace plugkit
