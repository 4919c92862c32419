#include "synth/spectrum_sender.h"

#include "synth/bin_phase.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <numbers>

namespace plugkit {
namespace {

struct KissFftrFree {
  void operator()(kiss_fftr_state* cfg) const { kiss_fftr_free(cfg); }
};

// Tables of kissfft's real-input transform of Points values, built once per
// process by the first sender. It takes half the time of the complex
// transform of the same values and gives the same bins.
template <int Points>
kiss_fftr_cfg SharedRealFft() {
  static const std::unique_ptr<kiss_fftr_state, KissFftrFree> cfg(kiss_fftr_alloc(Points, 0, nullptr, nullptr));
  if (!cfg) throw std::bad_alloc();
  return cfg.get();
}

}  // namespace

template <int MaxChannels, int QueueLength, int FftSize>
ISpectrumSender<MaxChannels, QueueLength, FftSize>::ISpectrumSender(double thresholdDb, SpectrumWindow windowType)
    : IBufferSender<MaxChannels, QueueLength, FftSize>(thresholdDb),
      windowType_(windowType),
      fft_(SharedRealFft<FftSize>()) {
  ResetOverlapBuffers();
  BuildWindow();

  const double last = static_cast<float>(fftSize_ - 1);
  float sum = 0.0f;
  for (int i = 0; i < fftSize_; ++i) {
    sum = static_cast<float>(sum + 0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * i / last)));
  }
  windowSumSquared_ = sum * sum;
}

// Each overlap buffer takes the packet's values in order, windowed; when it
// fills up it is transformed and the spectrum replaces the packet's values.
// The one buffer starts at position 0, so that happens at the last value and
// the packet leaves with the spectrum of its own samples. Filled in runs so
// the windowing loop stays free of branches.
template <int MaxChannels, int QueueLength, int FftSize>
void ISpectrumSender<MaxChannels, QueueLength, FftSize>::TransformPacket(Packet& packet) {
  for (int j = 0; j < static_cast<int>(overlapBuffers_.size()); ++j) {
    OverlapBuffer<FftSize>& buffer = overlapBuffers_[j];
    int position = buffer.position;
    for (int i = 0; i < FftSize;) {
      const int run = std::min(FftSize - i, fftSize_ - position);
      for (int r = 0; r < run; ++r) {
        buffer.values[position + r] = window_[position + r] * packet.values[i + r];
      }
      i += run;
      position += run;
      if (position == fftSize_) {
        position = 0;
        ComputeSpectrum(j);
        std::copy(output_.begin(), output_.end(), packet.values.begin());
      }
    }
    buffer.position = position;
  }
}

template <int MaxChannels, int QueueLength, int FftSize>
void ISpectrumSender<MaxChannels, QueueLength, FftSize>::ComputeSpectrum(int overlapIndex) {
  kiss_fftr(fft_, overlapBuffers_[overlapIndex].values.data(), bins_.data());
  // kissfft's kernel is e^(-2 pi i k n / N); the page's is e^(+2 pi i k n / N),
  // which for real input gives the complex conjugate.
  // Two loops without calls, so each runs in vector lanes.
  constexpr int kHalf = FftSize / 2;
  for (int k = 0; k < kHalf; ++k) {
    const float re = bins_[k].r;
    const float im = -bins_[k].i;
    output_[k] = std::sqrt(2.0f * (re * re + im * im) / windowSumSquared_);
  }
  for (int k = 0; k < kHalf; ++k) {
    output_[kHalf + k] = BinPhase(-bins_[k].i, bins_[k].r);
  }
}

template <int MaxChannels, int QueueLength, int FftSize>
void ISpectrumSender<MaxChannels, QueueLength, FftSize>::BuildWindow() {
  const double last = static_cast<float>(fftSize_ - 1);
  for (int i = 0; i < fftSize_; ++i) {
    const double t = 2.0 * std::numbers::pi * i / last;
    switch (windowType_) {
      case SpectrumWindow::kWindowHann:
        window_[i] = static_cast<float>(0.5f * (1.0 - std::cos(t)));
        break;
      case SpectrumWindow::kWindowBlackmanHarris:
        window_[i] = static_cast<float>(0.35875 - 0.48829f * std::cos(t) + 0.14128f * std::cos(2 * t) -
                                        0.01168f * std::cos(3 * t));
        break;
      case SpectrumWindow::kWindowHamming:
        window_[i] = static_cast<float>(0.54f - 0.46f * std::cos(t));
        break;
      case SpectrumWindow::kWindowFlatTop:
        window_[i] = static_cast<float>(0.21557895f - 0.41663158f * std::cos(t) + 0.277263158f * std::cos(2 * t) -
                                        0.083578947f * std::cos(3 * t) + 0.006947368f * std::cos(4 * t));
        break;
      case SpectrumWindow::kWindowRectangular:
        window_[i] = 1.0f;
        break;
    }
  }
}

template <int MaxChannels, int QueueLength, int FftSize>
void ISpectrumSender<MaxChannels, QueueLength, FftSize>::ResetOverlapBuffers() {
  overlapBuffers_.resize(overlap_);
  for (int i = 0; i < overlap_; ++i) {
    overlapBuffers_[i].values.fill(0.0f);
    overlapBuffers_[i].position = i * (fftSize_ / overlap_);
  }
  output_.fill(0.0f);
}

template class ISpectrumSender<1, 4, 1024>;

}  // namespace plugkit
