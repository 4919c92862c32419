/*
 * Checks the spectrum sender from fed samples to the bytes the page gets. Test signals go in as
 * 1024-sample blocks, a recording sink collects the packets, and their values are compared with
 * known levels or with a transform summed directly in double precision. Magnitudes are scaled by
 * the square root of two over 511.5, the Hann sum, and that one scale underlies the expected
 * values for every window. The last test uses a sink that only counts, to show that feeding and
 * sending leave the heap alone.
 */
#include "synth/spectrum_sender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "tests/support/allocation_guard.h"
#include "tests/synth/sender_test_sink.h"

namespace plugkit {
namespace {

using SpectrumSender = ISpectrumSender<1, 4, 1024>;
using Packet = SpectrumSender::Packet;
using testing_sinks::RecordingSink;

constexpr int kSize = 1024;
// A packet's values hold 512 magnitudes first and then the 512 phases, so the phase of bin k is at
// kBins + k.
constexpr int kBins = 512;
constexpr double kPi = std::numbers::pi;

// Feeds the signals of 1024 samples each, back to back, and the sample that
// closes the last; returns the packets as the page receives them.
std::vector<Packet> SendPackets(SpectrumSender& sender, const std::vector<std::vector<double>>& signals) {
  RecordingSink sink;
  for (const auto& signal : signals) sender.FeedSamples(signal.data(), kSize);
  const double closing = 0.0;
  sender.FeedSamples(&closing, 1);
  sender.SendQueuedPackets(sink);

  std::vector<Packet> packets;
  EXPECT_EQ(sink.messages.size(), signals.size());
  for (std::size_t i = 0; i < sink.messages.size(); ++i) {
    EXPECT_EQ(sink.messages[i].ctrlTag, kSpectrumCtrlTag);
    EXPECT_EQ(sink.messages[i].msgTag, 0);
    // 1024 floats take 4096 bytes; the other 12 are the header in front of them.
    EXPECT_EQ(sink.messages[i].bytes.size(), 4108u);
    packets.push_back(sink.PacketAt<Packet>(i));
  }
  return packets;
}

std::vector<double> Generate(const std::function<double(int)>& f) {
  std::vector<double> samples(kSize);
  for (int n = 0; n < kSize; ++n) samples[n] = f(n);
  return samples;
}

TEST(SpectrumSender, BinCentredSineReadsItsRmsAndConstantReadsRootTwoInBinZero) {
  SpectrumSender sender(-100.0);
  const auto packets = SendPackets(sender, {Generate([](int n) { return std::sin(2 * kPi * 16 * n / kSize); }),
                                            Generate([](int) { return 1.0; })});
  ASSERT_EQ(packets.size(), 2u);

  const Packet& sine = packets[0];
  // A unit sine puts half the window sum in its bin: 511.5 / 2 * sqrt(2) / 511.5 = 0.7071, its
  // RMS.
  EXPECT_NEAR(sine.values[16], std::sqrt(0.5), 0.002);
  for (int k = 0; k < kBins; ++k) {
    // The Hann window spreads a tone into neighbouring bins, so bins 13 to 19 are left out of the
    // leak check.
    if (std::abs(k - 16) > 3) {
      ASSERT_LT(sine.values[k], 1e-3f) << "leak at bin " << k;
    }
  }

  const Packet& constant = packets[1];
  // A constant puts the whole window sum in bin 0 instead of half of it, which is why it reads
  // 1.414 and not its RMS of 1.
  EXPECT_NEAR(constant.values[0], std::sqrt(2.0), 1e-4);
  EXPECT_NEAR(constant.values[kBins], 0.0f, 1e-6);  // phase of bin 0
}

// The window's sum sets bin 0 of a constant; the normalisation keeps the
// Hann sum (511.5) whatever the window.
struct WindowCase {
  SpectrumWindow window;
  double windowSum;
};

class SpectrumSenderWindow : public testing::TestWithParam<WindowCase> {};

TEST_P(SpectrumSenderWindow, ConstantReadsTheWindowSumInBinZero) {
  SpectrumSender sender(-100.0, GetParam().window);
  const auto packets = SendPackets(sender, {Generate([](int) { return 1.0; })});
  ASSERT_EQ(packets.size(), 1u);
  // For the rectangular window this is 1.41421 * 1024 / 511.5, about 2.831, twice the Hann reading
  // and a little more.
  EXPECT_NEAR(packets[0].values[0], std::sqrt(2.0) * GetParam().windowSum / 511.5, 1e-4);
}

// Every cosine term of a window sums to 1 over the 1024 points.
INSTANTIATE_TEST_SUITE_P(Windows, SpectrumSenderWindow,
                         testing::Values(WindowCase{SpectrumWindow::kWindowHann, 511.5},
                                         WindowCase{SpectrumWindow::kWindowBlackmanHarris,
                                                    0.35875 * 1024 - 0.48829 + 0.14128 - 0.01168},
                                         WindowCase{SpectrumWindow::kWindowHamming, 0.54 * 1024 - 0.46},
                                         WindowCase{SpectrumWindow::kWindowFlatTop,
                                                    0.21557895 * 1024 - 0.41663158 + 0.277263158 -
                                                        0.083578947 + 0.006947368},
                                         WindowCase{SpectrumWindow::kWindowRectangular, 1024.0}));

// X[k] = sum of w[n] x[n] e^(+2 pi i k n / 1024), in double.
std::vector<std::complex<double>> DirectHannDft(const std::vector<double>& x) {
  std::vector<std::complex<double>> bins(kBins);
  for (int k = 0; k < kBins; ++k) {
    for (int n = 0; n < kSize; ++n) {
      // Dividing by kSize - 1 makes both end points zero. The cosine then sums to 1, so the window
      // sums to 0.5 * (1024 - 1) = 511.5.
      const double w = 0.5 * (1.0 - std::cos(2 * kPi * n / (kSize - 1)));
      // The exponent is positive, which sets the sign of the expected phases. Reducing k * n
      // modulo kSize keeps the angle within one turn, where the product alone reaches 511 * 1023.
      bins[k] += w * static_cast<float>(x[n]) * std::polar(1.0, 2 * kPi * ((k * n) % kSize) / kSize);
    }
  }
  return bins;
}

TEST(SpectrumSender, EachPacketLeavesWithTheDirectTransformOfItsOwnSamples) {
  SpectrumSender sender(-100.0);
  uint32_t state = 12345;
  // A fixed seed makes the noise the same on every run; the upper 24 bits map to [-1, 1).
  auto noise = [&state](int) {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / (1u << 24) * 2.0 - 1.0;
  };
  // A chirp, then noise: the second shows nothing of the first is left over.
  const std::vector<std::vector<double>> signals = {
      Generate([](int n) { return 0.8 * std::sin(2 * kPi * (3.0 + 0.05 * n) * n / kSize + 0.3); }),
      Generate(noise)};

  const auto packets = SendPackets(sender, signals);
  ASSERT_EQ(packets.size(), signals.size());
  for (std::size_t s = 0; s < signals.size(); ++s) {
    SCOPED_TRACE("packet " + std::to_string(s));
    const Packet& packet = packets[s];
    const auto expected = DirectHannDft(signals[s]);
    for (int k = 0; k < kBins; ++k) {
      const double magnitude = std::sqrt(2.0) * std::abs(expected[k]) / 511.5;
      // The absolute part of the tolerance covers nearly empty bins, the relative part the strong
      // ones.
      ASSERT_NEAR(packet.values[k], magnitude, 1e-5 + 1e-4 * magnitude) << "magnitude of bin " << k;
      // In a bin with almost no energy the phase is mostly rounding error, so it is not compared.
      if (magnitude > 1e-3) {
        // The remainder folds the difference into one turn, so 3.1415 against -3.1415 counts as
        // nearly equal.
        const double phaseError = std::remainder(packet.values[kBins + k] - std::arg(expected[k]), 2 * kPi);
        ASSERT_NEAR(phaseError, 0.0, 1e-3) << "phase of bin " << k;
      }
      // Pi rounded to float is slightly larger than pi in double, so the bounds need a little
      // slack.
      ASSERT_GE(packet.values[kBins + k], -kPi - 1e-6);
      ASSERT_LE(packet.values[kBins + k], kPi + 1e-6);
    }
  }
}

// Counts messages instead of keeping them, because storing the bytes would itself allocate while
// the guard is active.
struct CountingSink {
  void PushControlMessageToView(int, int, int dataSize, const void*) {
    ++messages;
    bytes += dataSize;
  }
  int messages = 0;
  long bytes = 0;
};

TEST(SpectrumSender, NeitherFeedingNorTransformingAndSendingAllocates) {
  SpectrumSender sender(-100.0);
  // Four full packets and the one sample that closes the fourth.
  std::vector<double> block(4 * kSize + 1);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = std::sin(0.01 * i);
  CountingSink sink;

  // Created after the sender and the block, so that their own allocations stay out of the counts.
  testsupport::AllocationGuard guard;
  sender.FeedSamples(block.data(), static_cast<int>(block.size()));
  sender.SendQueuedPackets(sink);
  EXPECT_EQ(guard.Allocations(), 0);
  EXPECT_EQ(guard.Deallocations(), 0);
  EXPECT_EQ(sink.messages, 4);
  EXPECT_EQ(sink.bytes, 4 * 4108);
}

}  // namespace
}  // namespace plugkit
