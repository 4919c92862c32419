/*
 * Renders a detuned saw chord through a four-stage low-pass filter, and a cloud of grains read
 * from a sample, in double precision. The chord's frame step moves a slow modulation on, sums one
 * group of oscillators per side and sends each sum through that side's filter state. The cloud's
 * frame step counts down to the next grain, renders the sounding voices from a fixed pool and
 * passes their sum through a modulated delay with feedback. Oscillators, filters, random draws and
 * delay lines all advance when called, so the order and number of calls shape the output.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

// Both sound channels transcribed plainly from their formulas, one frame per
// call, scalar <cmath> functions, no caches and no vectors: what the engines'
// block paths are measured and checked against.
namespace plain {

struct Chord {
  double sampleRate = 48000.0, volume = 1.0, rootHz = 110.0, detune = 0.3, lfoRate = 0.02 * std::pow(50.0, 0.3);
  double cutoffHz = 2000.0, resonance = 0.3;
  int chordIndex = 0, inversion = 0;

  double lfoPhase = 0.0;
  double phase[9] = {};
  double filterY[2][4] = {};
  double filterX[2][4] = {};

  // Advances the voice's phase on every call, so a voice may be called once per frame. The single
  // subtraction at the wrap needs f to stay below the sample rate.
  double Saw(int voice, double f) {
    const double dt = (1.0 / sampleRate) * f;
    double p = phase[voice] + dt;
    if (p >= 1.0) p = p - 1.0;
    phase[voice] = p;
    double c = 0.0;
    // Rounds the jump at the wrap over one step on either side. With dt = 0.01 and p = 0.005, t is
    // 0.5 and c is -0.25, so the output is -0.74 instead of -0.99.
    if (dt > 0.0 && p < dt) {
      const double t = p / dt;
      c = 2.0 * t - t * t - 1.0;
    } else if (dt > 0.0 && p > 1.0 - dt) {
      const double t = (p - 1.0) / dt;
      c = t * t + 2.0 * t + 1.0;
    }
    return (2.0 * p - 1.0) - c;
  }

  double Filter(int side, double x) {
    double r = cutoffHz / sampleRate;
    if (r < 0.0) r = 0.0;
    if (r > 0.45) r = 0.45;
    const double fc = r * 1.16;
    const double fb = (1.0 - 0.15 * (fc * fc)) * (resonance * 4.2);
    // Feedback is the last stage's output from the previous frame, and tanh bounds the sum. Each
    // stage has a steady gain of 1.3 / fc, so four give 2.8561 / fc^4, which this factor brings
    // back to about 1.
    double in = std::tanh(x - fb * filterY[side][3]) * (0.35013 * (fc * fc) * (fc * fc));
    const double g = 1.0 - fc;
    for (int stage = 0; stage < 4; ++stage) {
      double y = filterX[side][stage] * 0.3 + in + g * filterY[side][stage];
      // Cuts off decaying tails before they reach denormal numbers, which are slow on many
      // processors.
      if (std::fabs(y) < 1e-15) y = 0.0;
      filterY[side][stage] = y;
      filterX[side][stage] = in;
      in = y;
    }
    return in;
  }

  void Frame(double& left, double& right) {
    static const int intervals[5][4] = {{0, 4, 7, 12}, {0, 4, 7, 11}, {0, 4, 7, 14}, {0, 4, 7, 16}, {0, 4, 11, 14}};
    lfoPhase = lfoPhase + lfoRate / sampleRate;
    if (lfoPhase >= 1.0) lfoPhase = lfoPhase - 1.0;
    const double cents = detune * 20.0;
    const double down = std::exp2(-cents / 1200.0);
    const double up = std::exp2(cents / 1200.0);
    double l = 0.0;
    double r = 0.0;
    for (int i = 0; i < 4; ++i) {
      // Inversion drops the lowest notes and continues an octave up: chord 1 with inversion 1
      // gives 4, 7, 11 and 12 semitones. chordIndex must be 0 to 4 and inversion not negative.
      const int n = inversion + i;
      const double wobble = std::sin(2.0 * std::numbers::pi * (0.19 * i + lfoPhase));
      const double f = std::exp2(15.0 * wobble / 1200.0) *
                       (std::exp2((intervals[chordIndex][n % 4] + 12 * (n / 4)) / 12.0) * rootHz);
      l += Saw(i, f * down);
      r += Saw(4 + i, f * up);
    }
    // Called once and shared by both sides; a second call would advance phase 8 twice in the
    // frame.
    const double s = Saw(8, 0.5 * rootHz) * 0.6;
    left = std::tanh(Filter(0, l * 0.25 + s)) * volume;
    right = std::tanh(Filter(1, r * 0.25 + s)) * volume;
  }
};

// One frame of one sounding grain voice (plain::GrainCloud::Voice or the
// engine's Grain): its envelope times its sample, halved, to be added through
// its pan gains; then its phase steps and it ends when the phase reaches 1.
template <typename Voice>
double VoiceFrame(Voice& g, const std::vector<float>* sample) {
  const int len = sample ? static_cast<int>(sample->size()) : 0;
  double s = 0;
  if (g.span > 0 && len > 0) {
    // A grain that runs past the sample's end holds the last value instead of reading outside it.
    const double pos = std::clamp(g.span * g.phase + g.startPos, 0.0, len - 1.0);
    const int i = static_cast<int>(pos);
    const double f = pos - i;
    s = (*sample)[i] * (1 - f) + (*sample)[std::min(i + 1, len - 1)] * f;
  }
  // Rises from 0 to 2 at the peak and falls back to 0; the 0.5 below scales it to 1. A peak
  // strictly between 0 and 1 keeps both divisions finite.
  const double e = g.phase < g.peak ? 1 - std::cos(std::numbers::pi * g.phase / g.peak)
                                    : 1 + std::cos(std::numbers::pi * (g.phase - g.peak) / (1 - g.peak));
  g.phase = g.phase + g.phaseInc;
  if (g.phase >= 1) g.active = false;
  return e * 0.5 * s;
}

struct GrainCloud {
  struct Voice {
    bool active = false;
    double phase = 0, phaseInc = 0, rateHz = 440, gainLeft = 0.7071, gainRight = 0.7071, peak = 0.5;
    double startPos = 0, span = 0;
  };

  double sampleRate = 48000, volume = 1, density = 8, densitySpread = 0.5, durationMs = 120;
  double durationSpread = 0.33, pitchHz = 440, envShape = 0.5, stereoSpread = 0.6, jitter = 0.35;
  double doublingMix = 0, doublingTimeMs = 20, doublingFeedback = 0;
  const std::vector<float>* sample = nullptr;
  double fileRate = 48000;

  Voice voices[64];
  double playhead = 0, countdown = 0;
  uint32_t rng = 0x51EED3;
  // A delay must stay under 65536 frames, about 1.37 s at 48 kHz, or the tap wraps onto newer
  // values.
  std::vector<float> lineLeft = std::vector<float>(65536), lineRight = std::vector<float>(65536);
  int writeIndex = 0;
  double lfoPhase = 0;
  int started = 0;

  // NaN would pass through clamp, so it becomes the middle of the range.
  static double Guarded(double x, double lo, double hi) { return std::isnan(x) ? (lo + hi) / 2 : std::clamp(x, lo, hi); }

  int Len() const { return sample ? static_cast<int>(sample->size()) : 0; }

  // Xorshift step; the top 24 bits give a value from 0 up to but not including 1. The state must
  // not be zero, or it stays zero.
  double Draw() {
    rng ^= rng << 13;
    rng ^= rng >> 17;
    rng ^= rng << 5;
    return (rng >> 8) / 16777216.0;
  }

  // Takes the first free voice. With all 64 sounding it returns before drawing, so the random
  // sequence then differs too.
  void Start() {
    int v = 0;
    while (v < 64 && voices[v].active) ++v;
    if (v == 64) return;
    Voice& g = voices[v];
    const double u1 = Draw();
    // With the defaults at 48 kHz the length is 5760 frames times 0.802 to 1.198.
    const double lenFrames = ((2 * u1 - 1) * durationSpread * 0.6 + 1) * (durationMs / 1000) * sampleRate;
    g.active = true;
    g.phase = 0;
    g.phaseInc = 1 / std::max(lenFrames, 1.0);
    g.rateHz = Guarded(pitchHz, 20, 8000);
    g.peak = Guarded(envShape, 0, 1) * (0.95 - 0.05) + 0.05;
    const double u2 = Draw();
    const double pan = Guarded((2 * u2 - 1) * stereoSpread, -1, 1);
    // Equal-power pan: -1 gives gains 1 and 0, the centre gives 0.7071 on both sides.
    const double angle = (pan + 1) * 0.25 * std::numbers::pi;
    g.gainLeft = std::cos(angle);
    g.gainRight = std::sin(angle);
    // The value is dropped, but the draw keeps its place in the sequence, so u4 is the fourth.
    Draw();
    g.span = 0;
    if (Len() > 0) {
      // Length in sample frames: 5760 output frames at equal rates cover 5760 at 440 Hz and 11520
      // at 880 Hz.
      g.span = std::max(std::max(lenFrames, 1.0) / sampleRate * fileRate * (g.rateHz / 440), 1.0);
      const double avail = std::max(Len() - g.span, 0.0);
      const double base = std::min(avail, playhead);
      const double u4 = Draw();
      // Jitter 0 starts at the playhead, 1 anywhere that lets the whole grain fit; values between
      // blend the two.
      g.startPos = (u4 * avail - base) * jitter + base;
    }
    ++started;
  }

  // Reads between two neighbours. With writeIndex 10 and delay 960.5, p wraps to 64585.5 and
  // averages entries 64585 and 64586.
  double Tap(const std::vector<float>& line, double delay) const {
    double p = writeIndex - delay;
    while (p < 0) p += 65536;
    const int i0 = static_cast<int>(p) % 65536;
    const int i1 = (i0 + 1) % 65536;
    const double fr = p - std::floor(p);
    return line[i0] * (1 - fr) + line[i1] * fr;
  }

  // dryLeft and dryRight: the grain sums after their level, before the
  // doubling stage.
  void Frame(double& outLeft, double& outRight, double& rawLeft, double& rawRight, double& dryLeft,
             double& dryRight) {
    const int len = Len();
    if (len > 0) {
      const double ratio = sampleRate > 0 ? fileRate / sampleRate : 1;
      const double step = (pitchHz / 440) * ratio;
      playhead = playhead + step;
      // One subtraction is enough for a step shorter than the sample. A longer one needs fmod:
      // length 100, playhead 90 and step 250 give 340, then 40.
      if (playhead >= len) playhead = step >= len ? std::fmod(playhead, static_cast<double>(len)) : playhead - len;
      if (playhead < 0) playhead = 0;
    }
    countdown = countdown - 1;
    if (countdown <= 0) {
      Start();
      const double u = Draw();
      // Density 8 at 48 kHz averages 6000 frames between grains, 3000 to 9000 at spread 0.5. The
      // 0.05 floor keeps the gap positive at wide spreads.
      countdown = std::max((2 * u - 1) * densitySpread + 1, 0.05) * (sampleRate / density);
    }
    int n = 0;
    double sl = 0, sr = 0;
    for (Voice& g : voices) {
      if (!g.active) continue;
      n = n + 1;
      const double w = VoiceFrame(g, sample);
      sl = sl + w * g.gainLeft;
      sr = sr + w * g.gainRight;
    }
    // Four sounding voices are scaled by 0.5; max avoids dividing by zero when none sounds.
    const double level = 1 / std::sqrt(std::max(n, 1));
    dryLeft = sl * level;
    dryRight = sr * level;

    lfoPhase = lfoPhase + 0.17 / sampleRate;
    if (lfoPhase >= 1) lfoPhase -= 1;
    const double a = 2 * std::numbers::pi * lfoPhase;
    const double framesPerMs = sampleRate / 1000;
    const double delayL = (doublingTimeMs + 1.6 * std::sin(a)) * framesPerMs;
    const double delayR = (doublingTimeMs * 1.35 + 1.6 * std::sin(a + 2.0943951)) * framesPerMs;
    // Both taps are read before this frame's values are written, since those depend on them.
    const double tapL = Tap(lineLeft, delayL), tapR = Tap(lineRight, delayR);
    const double k = 1 / std::sqrt(doublingMix * doublingMix + 1);
    rawLeft = (doublingMix * tapL + dryLeft) * k;
    rawRight = (doublingMix * tapR + dryRight) * k;
    // tanh keeps the feedback loop bounded. The lines fill even at mix 0, so raising the mix finds
    // real history.
    lineLeft[writeIndex] = static_cast<float>(std::tanh(tapL * doublingFeedback + dryLeft));
    lineRight[writeIndex] = static_cast<float>(std::tanh(tapR * doublingFeedback + dryRight));
    writeIndex = (writeIndex + 1) % 65536;
    outLeft = volume * rawLeft;
    outRight = volume * rawRight;
  }
};

}  // namespace plain
