#pragma once

#include <kiss_fftr.h>

#include <array>
#include <cstdint>
#include <vector>

#include "synth/sender_buffer.h"

namespace plugkit {

enum class SpectrumWindow : int32_t {
  kWindowHann = 0,
  kWindowBlackmanHarris = 1,
  kWindowHamming = 2,
  kWindowFlatTop = 3,
  kWindowRectangular = 4,
};

// One overlapping stretch of windowed input, filled value by value. The
// input is real, so only real parts are kept.
template <int FftSize>
struct OverlapBuffer {
  int32_t position = 0;  // the next value to fill
  std::array<float, FftSize> values{};
};

// A buffer sender whose packets leave as spectra: just before a packet is
// sent, its FftSize samples are replaced by the windowed transform's
// magnitudes of bins 0..FftSize/2-1 followed by their phases in radians.
// With this scaling a bin-centred sine of amplitude A reads A/sqrt(2) and a
// constant A reads A*sqrt(2) in bin 0. The transform runs on the UI thread
// only and allocates nothing after construction.
// Built for <1, 4, 1024>, the one size the page draws.
template <int MaxChannels, int QueueLength, int FftSize>
class ISpectrumSender : public IBufferSender<MaxChannels, QueueLength, FftSize> {
 public:
  using Packet = typename IBufferSender<MaxChannels, QueueLength, FftSize>::Packet;

  // Throws std::bad_alloc, like the ring's storage, when the transform's
  // tables cannot be built.
  explicit ISpectrumSender(double thresholdDb, SpectrumWindow windowType = SpectrumWindow::kWindowHann);

  void TransformPacket(Packet& packet) override;

 protected:
  // Transforms overlap buffer `overlapIndex` into output_.
  void ComputeSpectrum(int overlapIndex);
  // Fills window_ for windowType_; an unknown type leaves it as it is.
  void BuildWindow();
  void ResetOverlapBuffers();

 private:
  const int32_t fftSize_ = FftSize;
  const int32_t overlap_ = 1;
  const SpectrumWindow windowType_;
  std::array<float, FftSize> window_{};
  std::vector<OverlapBuffer<FftSize>> overlapBuffers_;
  std::array<float, FftSize> output_{};  // magnitudes of bins 0..FftSize/2-1, then their phases
  // Normalises the magnitudes; the Hann window's sum whatever the window.
  float windowSumSquared_ = 0.0f;
  std::array<kiss_fft_cpx, FftSize / 2 + 1> bins_{};  // bins 0..FftSize/2 of the last transform
  kiss_fftr_cfg fft_;  // shared by all senders of this size, never freed while the process runs
};

extern template class ISpectrumSender<1, 4, 1024>;

}  // namespace plugkit
