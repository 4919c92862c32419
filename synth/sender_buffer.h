#pragma once

#include <array>
#include <cmath>
#include <cstdint>

#include "synth/sender.h"

namespace plugkit {

// Collects a mono feed into packets of PacketLength float32 samples on the
// audio thread and queues each closed packet that passes the level gate.
// Everything but the ring is touched only on the audio thread.
template <int MaxChannels, int QueueLength, int PacketLength>
class IBufferSender : public ISender<MaxChannels, QueueLength, std::array<float, PacketLength>> {
  static_assert(MaxChannels == 1, "the feed is mono");

 public:
  // At or below -100 dB the gate lets every packet through, silence included.
  explicit IBufferSender(double thresholdDb)
      : threshold_(thresholdDb <= -100.0 ? -1.0f : static_cast<float>(std::exp(thresholdDb * 0.1151292546497))) {}

  // Audio thread. A packet closes when the sample after its last arrives, and
  // is queued when its level or the level of the packet before it is above
  // the gate, so one packet more goes after the sound stops. Allocates
  // nothing, locks nothing.
  void FeedSamples(const double* samples, int count) {
    for (int i = 0; i < count; ++i) {
      if (count_ == bufferSize_) ClosePacket();
      const float v = static_cast<float>(samples[i]);
      packet_.values[count_] = v;
      runningSum_ += std::fabs(v);
      ++count_;
    }
  }

 private:
  void ClosePacket() {
    const float sum = runningSum_;
    runningSum_ = 0.0f;
    if (sum > threshold_ || previousSum_ > threshold_) {
      packet_.ctrlTag = kSpectrumCtrlTag;
      packet_.channelCount = MaxChannels;
      packet_.firstChannel = 0;
      this->QueuePacket(packet_);
    }
    previousSum_ = sum;
    count_ = 0;
  }

  typename IBufferSender::Packet packet_;
  int32_t count_ = 0;
  const int32_t bufferSize_ = PacketLength;
  float runningSum_ = 0.0f;   // sum of |sample| over packet_ so far
  float previousSum_ = 1.0f;  // so the first packet always passes the gate
  const float threshold_;
};

}  // namespace plugkit
