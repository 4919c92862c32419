#include "synth/chord_engine.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "synth/chord_intervals.h"
#include "synth/exp2_near_zero.h"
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
  const double* wobble;  // frame-major: the four notes' sines of each frame in turn
  const double* noteHz;
  double detuneDown, detuneUp, subHz;
  LadderFilter::Tuning tuning;
  int frames;
};

// Each note's frequency from its wobble, bent by up to 15 cents: at the
// vector levels with Exp2NearZero, at the scalar level with <cmath>.
__attribute__((target("avx2,fma"))) inline __m256d NoteFrequenciesFma(const double* wobble, const double* noteHz) {
  const __m256d exponent =
      _mm256_div_pd(_mm256_mul_pd(_mm256_set1_pd(15.0), _mm256_loadu_pd(wobble)), _mm256_set1_pd(1200.0));
  return _mm256_mul_pd(Exp2NearZero(exponent), _mm256_loadu_pd(noteHz));
}

inline void NoteFrequencies(const double* wobble, const double* noteHz, double* hz) {
  for (int i = 0; i < kChordToneCount; ++i) hz[i] = std::exp2(15.0 * wobble[i] / 1200.0) * noteHz[i];
}

// The sub-octave voice's sample of one frame, times its 0.6.
__attribute__((always_inline)) inline double SubVoice(ChunkState& s, const ChunkInputs& in) {
  const int sub = ChordEngine::kSubVoice;
  s.phaseInc[sub] = s.inverse[sub] * in.subHz;
  return BlepSawOscillator::Advance(s.phase[sub], s.phaseInc[sub]) * 0.6;
}

void FrameLoopBaseline(ChunkState& state, const ChunkInputs& in, double* left, double* right) {
  ChunkState s = state;
  for (int f = 0; f < in.frames; ++f) {
    double noteHz[kChordToneCount];
    NoteFrequencies(in.wobble + kChordToneCount * f, in.noteHz, noteHz);
    double sumLeft = 0.0;
    double sumRight = 0.0;
    for (int i = 0; i < kChordToneCount; ++i) {
      s.phaseInc[i] = s.inverse[i] * (noteHz[i] * in.detuneDown);
      sumLeft += BlepSawOscillator::Advance(s.phase[i], s.phaseInc[i]);
      s.phaseInc[4 + i] = s.inverse[4 + i] * (noteHz[i] * in.detuneUp);
      sumRight += BlepSawOscillator::Advance(s.phase[4 + i], s.phaseInc[4 + i]);
    }
    const double subSample = SubVoice(s, in);
    left[f] = s.left.Process(sumLeft * 0.25 + subSample, in.tuning);
    right[f] = s.right.Process(sumRight * 0.25 + subSample, in.tuning);
  }
  state = s;
}

// The four lanes' samples added to 0 one after the other, as the formulas
// add the notes.
__attribute__((target("avx2"), always_inline)) inline double SumInOrder(__m256d v) {
  const __m128d low = _mm256_castpd256_pd128(v);
  const __m128d high = _mm256_extractf128_pd(v, 1);
  double sum = 0.0;
  sum += _mm_cvtsd_f64(low);
  sum += _mm_cvtsd_f64(_mm_unpackhi_pd(low, low));
  sum += _mm_cvtsd_f64(high);
  sum += _mm_cvtsd_f64(_mm_unpackhi_pd(high, high));
  return sum;
}

// Both ladder filters side by side in the two lanes of a register, for the
// vector levels: the same stages, but ordered for the frame's serial chain.
// The feedback is fused into the input, the input gain taken inside the
// tanh's division, and each stage adds its two terms known from the frame
// before first, so the chain waits for one addition per stage, not two.
// Within the formulas' tolerance, not bit for bit.
struct PackedFilters {
  __m128d y[4], x[4];  // per stage: the last output and input, left and right
};

__attribute__((target("avx2,fma"))) inline PackedFilters PackFilters(const ChunkState& s) {
  const LadderFilter& l = s.left;
  const LadderFilter& r = s.right;
  return PackedFilters{{_mm_setr_pd(l.y1, r.y1), _mm_setr_pd(l.y2, r.y2), _mm_setr_pd(l.y3, r.y3), _mm_setr_pd(l.y4, r.y4)},
                       {_mm_setr_pd(l.x1, r.x1), _mm_setr_pd(l.x2, r.x2), _mm_setr_pd(l.x3, r.x3), _mm_setr_pd(l.x4, r.x4)}};
}

__attribute__((target("avx2,fma"))) inline void UnpackFilters(const PackedFilters& p, ChunkState& s) {
  double* left[8] = {&s.left.y1, &s.left.y2, &s.left.y3, &s.left.y4, &s.left.x1, &s.left.x2, &s.left.x3, &s.left.x4};
  double* right[8] = {&s.right.y1, &s.right.y2, &s.right.y3, &s.right.y4,
                      &s.right.x1, &s.right.x2, &s.right.x3, &s.right.x4};
  for (int k = 0; k < 4; ++k) {
    _mm_storel_pd(left[k], p.y[k]);
    _mm_storeh_pd(right[k], p.y[k]);
    _mm_storel_pd(left[4 + k], p.x[k]);
    _mm_storeh_pd(right[4 + k], p.x[k]);
  }
}

__attribute__((target("avx2,fma"))) inline __m128d RunPackedFilters(PackedFilters& f, __m128d input,
                                                                   const LadderFilter::Tuning& tuning) {
  const __m128d fedBack = _mm_fnmadd_pd(_mm_set1_pd(tuning.feedback), f.y[3], input);
  __m128d in = ScaledTanhPairFma(fedBack, _mm_set1_pd(tuning.inputGain));
  const __m128d g = _mm_set1_pd(tuning.g);
  const __m128d carry = _mm_set1_pd(0.3);
  const __m128d tiny = _mm_set1_pd(1e-15);
  const __m128d signless = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
  for (int k = 0; k < 4; ++k) {
    const __m128d known = _mm_add_pd(_mm_mul_pd(f.x[k], carry), _mm_mul_pd(g, f.y[k]));
    __m128d out = _mm_add_pd(known, in);
    // Tiny outputs become exact zeros, as LadderFilter::FlushTiny does; a
    // branch almost never taken, off the chain.
    const __m128d flush = _mm_cmplt_pd(_mm_and_pd(out, signless), tiny);
    if (_mm_movemask_pd(flush) != 0) [[unlikely]] out = _mm_andnot_pd(flush, out);
    f.y[k] = out;
    f.x[k] = in;
    in = out;
  }
  return in;
}

// GCC 12 takes the undefined pass-through lanes inside its own AVX-512
// intrinsics for uninitialized values.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
// The saw voices 0-7 side by side, each lane the operations of
// BlepSawOscillator::Advance: the wrap and the choice of correction as
// masks, the corrections themselves (two divisions) only in the rare frames
// where a lane is next to its wrap.
__attribute__((target("avx512f,avx512dq,avx512vl,avx2,fma"))) void FrameLoopAvx512(ChunkState& state,
                                                                                  const ChunkInputs& in,
                                                                                  double* left, double* right) {
  ChunkState s = state;
  const __m512d zero = _mm512_setzero_pd();
  const __m512d one = _mm512_set1_pd(1.0);
  const __m512d two = _mm512_set1_pd(2.0);
  const __m512d inverse = _mm512_loadu_pd(s.inverse);
  __m512d phase = _mm512_loadu_pd(s.phase);
  __m512d dt = _mm512_loadu_pd(s.phaseInc);
  const __m512d detune = _mm512_setr_pd(in.detuneDown, in.detuneDown, in.detuneDown, in.detuneDown, in.detuneUp,
                                        in.detuneUp, in.detuneUp, in.detuneUp);
  PackedFilters filters = PackFilters(s);
  for (int f = 0; f < in.frames; ++f) {
    const __m256d noteHz = NoteFrequenciesFma(in.wobble + kChordToneCount * f, in.noteHz);
    const __m512d hz = _mm512_mul_pd(_mm512_broadcast_f64x4(noteHz), detune);
    dt = _mm512_mul_pd(inverse, hz);
    __m512d p = _mm512_add_pd(phase, dt);
    p = _mm512_mask_sub_pd(p, _mm512_cmp_pd_mask(p, one, _CMP_GE_OQ), p, one);
    phase = p;
    const __mmask8 rising = _mm512_cmp_pd_mask(dt, zero, _CMP_GT_OQ);
    const __mmask8 afterWrap = rising & _mm512_cmp_pd_mask(p, dt, _CMP_LT_OQ);
    const __mmask8 beforeWrap = rising & ~afterWrap & _mm512_cmp_pd_mask(p, _mm512_sub_pd(one, dt), _CMP_GT_OQ);
    __m512d correction = zero;
    if ((afterWrap | beforeWrap) != 0) [[unlikely]] {
      const __m512d t1 = _mm512_div_pd(p, dt);
      const __m512d c1 = _mm512_sub_pd(_mm512_sub_pd(_mm512_mul_pd(two, t1), _mm512_mul_pd(t1, t1)), one);
      const __m512d t2 = _mm512_div_pd(_mm512_sub_pd(p, one), dt);
      const __m512d c2 = _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(t2, t2), _mm512_mul_pd(two, t2)), one);
      correction = _mm512_mask_mov_pd(_mm512_mask_mov_pd(correction, afterWrap, c1), beforeWrap, c2);
    }
    const __m512d saw = _mm512_sub_pd(_mm512_sub_pd(_mm512_mul_pd(two, p), one), correction);
    const double sumLeft = SumInOrder(_mm512_castpd512_pd256(saw));
    const double sumRight = SumInOrder(_mm512_castpd512_pd256(_mm512_shuffle_f64x2(saw, saw, 0xEE)));
    const double subSample = SubVoice(s, in);
    const __m128d out = RunPackedFilters(
        filters, _mm_setr_pd(sumLeft * 0.25 + subSample, sumRight * 0.25 + subSample), in.tuning);
    _mm_storel_pd(left + f, out);
    _mm_storeh_pd(right + f, out);
  }
  _mm512_storeu_pd(s.phase, phase);
  _mm512_storeu_pd(s.phaseInc, dt);
  UnpackFilters(filters, s);
  state = s;
}

#pragma GCC diagnostic pop

// The same with the left voices in one register and the right ones in
// another.
__attribute__((target("avx2,fma"))) void FrameLoopAvx2(ChunkState& state, const ChunkInputs& in, double* left,
                                                       double* right) {
  ChunkState s = state;
  const __m256d zero = _mm256_setzero_pd();
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d two = _mm256_set1_pd(2.0);
  const __m256d inverse[2] = {_mm256_loadu_pd(s.inverse), _mm256_loadu_pd(s.inverse + 4)};
  __m256d phase[2] = {_mm256_loadu_pd(s.phase), _mm256_loadu_pd(s.phase + 4)};
  __m256d dt[2] = {_mm256_loadu_pd(s.phaseInc), _mm256_loadu_pd(s.phaseInc + 4)};
  const __m256d detune[2] = {_mm256_set1_pd(in.detuneDown), _mm256_set1_pd(in.detuneUp)};
  PackedFilters filters = PackFilters(s);
  for (int f = 0; f < in.frames; ++f) {
    const __m256d noteHz = NoteFrequenciesFma(in.wobble + kChordToneCount * f, in.noteHz);
    double sums[2];
    for (int side = 0; side < 2; ++side) {
      dt[side] = _mm256_mul_pd(inverse[side], _mm256_mul_pd(noteHz, detune[side]));
      __m256d p = _mm256_add_pd(phase[side], dt[side]);
      p = _mm256_sub_pd(p, _mm256_and_pd(_mm256_cmp_pd(p, one, _CMP_GE_OQ), one));
      phase[side] = p;
      const __m256d rising = _mm256_cmp_pd(dt[side], zero, _CMP_GT_OQ);
      const __m256d afterWrap = _mm256_and_pd(rising, _mm256_cmp_pd(p, dt[side], _CMP_LT_OQ));
      const __m256d beforeWrap = _mm256_andnot_pd(
          afterWrap, _mm256_and_pd(rising, _mm256_cmp_pd(p, _mm256_sub_pd(one, dt[side]), _CMP_GT_OQ)));
      __m256d correction = zero;
      if (_mm256_movemask_pd(_mm256_or_pd(afterWrap, beforeWrap)) != 0) [[unlikely]] {
        const __m256d t1 = _mm256_div_pd(p, dt[side]);
        const __m256d c1 = _mm256_sub_pd(_mm256_sub_pd(_mm256_mul_pd(two, t1), _mm256_mul_pd(t1, t1)), one);
        const __m256d t2 = _mm256_div_pd(_mm256_sub_pd(p, one), dt[side]);
        const __m256d c2 = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(t2, t2), _mm256_mul_pd(two, t2)), one);
        correction = _mm256_blendv_pd(_mm256_blendv_pd(correction, c1, afterWrap), c2, beforeWrap);
      }
      sums[side] = SumInOrder(_mm256_sub_pd(_mm256_sub_pd(_mm256_mul_pd(two, p), one), correction));
    }
    const double subSample = SubVoice(s, in);
    const __m128d out = RunPackedFilters(
        filters, _mm_setr_pd(sums[0] * 0.25 + subSample, sums[1] * 0.25 + subSample), in.tuning);
    _mm_storel_pd(left + f, out);
    _mm_storeh_pd(right + f, out);
  }
  for (int side = 0; side < 2; ++side) {
    _mm256_storeu_pd(s.phase + 4 * side, phase[side]);
    _mm256_storeu_pd(s.phaseInc + 4 * side, dt[side]);
  }
  UnpackFilters(filters, s);
  state = s;
}

}  // namespace

// Only the filters depend on the frame before; the LFO and the wobble
// depend on no sound, so their sines run once per chunk over all its
// frames. The rest runs frame by frame, in one loop compiled for the vector
// level, where the work off the filters' chain fills the time the chain
// waits.
void ChordEngine::RenderChunk(const Settings& settings, double* left, double* right, int frames) {
  double* wobble = workspace_.wobble;
  const int n = frames;

  // Each note's wobble is 0.19 of a cycle later than the previous note's.
  const double lfoStep = settings.lfoRate / sampleRate;
  double phase = lfoPhase;
  for (int f = 0; f < n; ++f) {
    phase = phase + lfoStep;
    if (phase >= 1.0) phase -= 1.0;
    for (int i = 0; i < kChordToneCount; ++i) {
      wobble[kChordToneCount * f + i] = 2.0 * std::numbers::pi * (0.19 * i + phase);
    }
  }
  lfoPhase = phase;
  VectorSin(wobble, wobble, kChordToneCount * n);

  double noteHz[kChordToneCount];
  for (int i = 0; i < kChordToneCount; ++i) noteHz[i] = noteRatio_[i] * settings.rootHz;
  const ChunkInputs inputs{wobble,
                           noteHz,
                           detuneDown_,
                           detuneUp_,
                           0.5 * settings.rootHz,
                           LadderFilter::Tuning::For(settings.cutoffHz, settings.resonance, sampleRate),
                           n};
  ChunkState state{};
  for (int v = 0; v < kVoiceCount; ++v) {
    state.phase[v] = voices[v].phase;
    state.inverse[v] = voices[v].Inverse();
  }
  state.left = leftFilter;
  state.right = rightFilter;
  switch (ActiveVectorMathLevel()) {
    case VectorMathLevel::kAvx512:
      FrameLoopAvx512(state, inputs, left, right);
      break;
    case VectorMathLevel::kAvx2:
      FrameLoopAvx2(state, inputs, left, right);
      break;
    case VectorMathLevel::kScalar:
      FrameLoopBaseline(state, inputs, left, right);
      break;
  }
  for (int v = 0; v < kVoiceCount; ++v) {
    voices[v].phase = state.phase[v];
    voices[v].phaseInc = state.phaseInc[v];
  }
  leftFilter = state.left;
  rightFilter = state.right;

  VectorTanh(left, left, n);
  VectorTanh(right, right, n);
  for (int f = 0; f < n; ++f) {
    left[f] = left[f] * settings.volume;
    right[f] = right[f] * settings.volume;
  }
}
