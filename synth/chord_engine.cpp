#include "synth/chord_engine.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "synth/chord_intervals.h"
#include "synth/tanh_pair.h"
#include "synth/vector_math.h"

void ChordEngine::SetSampleRate(double rate) {
  sampleRate = rate;
  for (BlepSawOscillator& voice : voices) voice.sampleRate = rate;
}

ChordEngine::Settings ChordEngine::ReadSettings() const {
  return Settings{volume, rootHz, detune, lfoRate, cutoffHz, resonance, chordIndex, inversion};
}

// The detune factors and the notes' pitch ratios change only with their
// settings; they are computed again, the same way, when one changes.
void ChordEngine::RefreshSettingsCache(const Settings& settings) {
  const double detune = settings.detune;
  const int32_t chordIndex = settings.chordIndex;
  const int32_t inversion = settings.inversion;
  if (detune != cachedDetune_) {
    cachedDetune_ = detune;
    const double cents = detune * 20.0;
    detuneDown_ = std::exp2(-cents / 1200.0);
    detuneUp_ = std::exp2(cents / 1200.0);
  }
  if (chordIndex != cachedChordIndex_ || inversion != cachedInversion_) {
    cachedChordIndex_ = chordIndex;
    cachedInversion_ = inversion;
    for (int i = 0; i < kChordToneCount; ++i) {
      const int n = inversion + i;
      const int tone = n % 4;
      const int octave = n / 4;
      const int halfSteps = kChordIntervals[chordIndex][tone] + 12 * octave;
      noteRatio_[i] = std::exp2(halfSteps / 12.0);
    }
  }
}

void ChordEngine::RenderFrame(double& left, double& right) { RenderBlock(&left, &right, 1); }

void ChordEngine::RenderBlock(double* left, double* right, int frames) {
  const Settings settings = ReadSettings();
  RefreshSettingsCache(settings);
  for (int done = 0; done < frames; done += kChunkFrames) {
    RenderChunk(settings, left + done, right + done, std::min(kChunkFrames, frames - done));
  }
}

namespace {

constexpr int kSawLanes = 8;  // voices 0-7: the left and right voices of the four notes

// What the frame loop of a chunk reads and writes, copied out of the engine
// for the chunk.
struct ChunkState {
  double phase[ChordEngine::kVoiceCount];
  double inverse[ChordEngine::kVoiceCount];  // 1 / the voice's rate
  double phaseInc[ChordEngine::kVoiceCount];
  LadderFilter left;
  LadderFilter right;
};

struct ChunkInputs {
  const double* bend;  // note-major, `frames` per note
  const double* noteHz;
  double detuneDown, detuneUp, subHz;
  LadderFilter::Tuning tuning;
  int frames;
};

// Saturates both filters' inputs with TanhPairFma, compiled into the loop,
// at the vector levels (kInPlace); with <cmath>, exactly as the formulas, at
// the scalar level.
template <bool kInPlace>
__attribute__((always_inline)) inline TanhPair Saturate(double a, double b) {
  if constexpr (kInPlace) {
    const __m128d out = TanhPairFma(_mm_set_pd(b, a));
    return TanhPair{_mm_cvtsd_f64(out), _mm_cvtsd_f64(_mm_unpackhi_pd(out, out))};
  } else {
    return TanhPair{std::tanh(a), std::tanh(b)};
  }
}

template <bool kInPlace>
__attribute__((always_inline)) inline void FrameLoopBody(ChunkState& state, const ChunkInputs& in,
                                                         double* filtered) {
  // A copy that nothing else can reach, hence kept in registers.
  ChunkState s = state;
  const int n = in.frames;
  for (int f = 0; f < n; ++f) {
    double hz[kSawLanes];
    for (int i = 0; i < kChordToneCount; ++i) {
      const double note = in.bend[i * n + f] * in.noteHz[i];
      hz[i] = note * in.detuneDown;
      hz[4 + i] = note * in.detuneUp;
    }
    double sumLeft = 0.0;
    double sumRight = 0.0;
    for (int i = 0; i < kChordToneCount; ++i) {
      s.phaseInc[i] = s.inverse[i] * hz[i];
      sumLeft += BlepSawOscillator::Advance(s.phase[i], s.phaseInc[i]);
      s.phaseInc[4 + i] = s.inverse[4 + i] * hz[4 + i];
      sumRight += BlepSawOscillator::Advance(s.phase[4 + i], s.phaseInc[4 + i]);
    }
    const int sub = ChordEngine::kSubVoice;
    s.phaseInc[sub] = s.inverse[sub] * in.subHz;
    const double subSample = BlepSawOscillator::Advance(s.phase[sub], s.phaseInc[sub]) * 0.6;
    const TanhPair saturated = Saturate<kInPlace>(s.left.FeedbackInput(sumLeft * 0.25 + subSample, in.tuning),
                                                  s.right.FeedbackInput(sumRight * 0.25 + subSample, in.tuning));
    filtered[f] = s.left.RunStages(saturated.first, in.tuning);
    filtered[n + f] = s.right.RunStages(saturated.second, in.tuning);
  }
  state = s;
}

__attribute__((target("avx512f,avx512dq,avx512vl,avx2,fma"))) void FrameLoopAvx512(ChunkState& s,
                                                                                  const ChunkInputs& in,
                                                                                  double* filtered) {
  FrameLoopBody<true>(s, in, filtered);
}

__attribute__((target("avx2,fma"))) void FrameLoopAvx2(ChunkState& s, const ChunkInputs& in, double* filtered) {
  FrameLoopBody<true>(s, in, filtered);
}

void FrameLoopBaseline(ChunkState& s, const ChunkInputs& in, double* filtered) {
  FrameLoopBody<false>(s, in, filtered);
}

}  // namespace

// Only the filters depend on the frame before; the LFO, the wobble and the
// voices depend on no sound, so their costly functions run once per chunk
// over all its frames, and so does the output tanh.
void ChordEngine::RenderChunk(const Settings& settings, double* left, double* right, int frames) {
  double* bend = workspace_.bend;
  double* filtered = workspace_.filtered;
  const int n = frames;

  // Each note's wobble is 0.19 of a cycle later than the previous note's and
  // bends it by up to 15 cents.
  const double lfoStep = settings.lfoRate / sampleRate;
  double phase = lfoPhase;
  for (int f = 0; f < n; ++f) {
    phase = phase + lfoStep;
    if (phase >= 1.0) phase -= 1.0;
    for (int i = 0; i < kChordToneCount; ++i) bend[i * n + f] = 2.0 * std::numbers::pi * (0.19 * i + phase);
  }
  lfoPhase = phase;
  VectorSin(bend, bend, kChordToneCount * n);
  for (int k = 0; k < kChordToneCount * n; ++k) bend[k] = 15.0 * bend[k] / 1200.0;
  VectorExp2NearZero(bend, bend, kChordToneCount * n);

  double noteHz[kChordToneCount];
  for (int i = 0; i < kChordToneCount; ++i) noteHz[i] = noteRatio_[i] * settings.rootHz;
  const ChunkInputs inputs{bend,        noteHz, detuneDown_, detuneUp_, 0.5 * settings.rootHz,
                           LadderFilter::Tuning::For(settings.cutoffHz, settings.resonance, sampleRate), n};
  ChunkState state{};
  for (int v = 0; v < kVoiceCount; ++v) {
    state.phase[v] = voices[v].phase;
    state.inverse[v] = voices[v].Inverse();
  }
  state.left = leftFilter;
  state.right = rightFilter;
  switch (ActiveVectorMathLevel()) {
    case VectorMathLevel::kAvx512:
      FrameLoopAvx512(state, inputs, filtered);
      break;
    case VectorMathLevel::kAvx2:
      FrameLoopAvx2(state, inputs, filtered);
      break;
    case VectorMathLevel::kScalar:
      FrameLoopBaseline(state, inputs, filtered);
      break;
  }
  for (int v = 0; v < kVoiceCount; ++v) {
    voices[v].phase = state.phase[v];
    voices[v].phaseInc = state.phaseInc[v];
  }
  leftFilter = state.left;
  rightFilter = state.right;

  VectorTanh(filtered, filtered, 2 * n);
  for (int f = 0; f < n; ++f) {
    left[f] = filtered[f] * settings.volume;
    right[f] = filtered[n + f] * settings.volume;
  }
}
