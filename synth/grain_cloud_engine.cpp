#include "synth/grain_cloud_engine.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "synth/clamp_or_midpoint.h"
#include "synth/sample_slots.h"

double GrainCloudEngine::NextUniform() {
  uint32_t x = rngState;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  rngState = x;
  return static_cast<double>(x >> 8) * 0x1p-24;
}

GrainCloudEngine::Settings GrainCloudEngine::ReadSettings() const {
  return Settings{volume,   density,      densitySpread, durationMs,  durationSpread, pitchHz,
                  envShape, stereoSpread, jitter,        doublingMix, doublingTimeMs, doublingFeedback};
}

void GrainCloudEngine::SpawnGrain() { SpawnGrain(ReadSettings()); }

void GrainCloudEngine::SpawnGrain(const Settings& settings) {
  const int index = grains.FirstFree();
  if (index < 0) return;
  Grain grain = grains.Get(index);

  const double u1 = NextUniform();
  const double lenFrames =
      ((2.0 * u1 - 1.0) * settings.durationSpread * 0.6 + 1.0) * (settings.durationMs / 1000.0) * sampleRate;
  grain.active = true;
  grain.phase = 0.0;
  grain.phaseInc = 1.0 / std::max(lenFrames, 1.0);
  grain.rateHz = ClampOrMidpoint(settings.pitchHz, 20.0, 8000.0);
  grain.peak = ClampOrMidpoint(settings.envShape, 0.0, 1.0) * (0.95 - 0.05) + 0.05;

  const double u2 = NextUniform();
  const double pan = ClampOrMidpoint((2.0 * u2 - 1.0) * settings.stereoSpread, -1.0, 1.0);
  const double angle = (pan + 1.0) * 0.25 * std::numbers::pi;
  grain.gainLeft = std::cos(angle);
  grain.gainRight = std::sin(angle);

  NextUniform();  // drawn but unused, which keeps the sequence of draws fixed

  // Without a sample the grain keeps its earlier start and stays silent.
  grain.span = 0.0;
  if (samples != nullptr) {
    const int32_t slot = samples->activeIndex.load(std::memory_order_acquire);
    const int32_t len = samples->length[slot];
    if (len > 0) {
      const double fileRate = samples->fileSampleRate;
      grain.span = std::max(std::max(lenFrames, 1.0) / sampleRate * fileRate * (grain.rateHz / 440.0), 1.0);
      const double avail = std::max(len - grain.span, 0.0);
      const double base = std::min(avail, playhead);
      const double u4 = NextUniform();
      grain.startPos = (u4 * avail - base) * settings.jitter + base;
    }
  }
  grains.Set(index, grain);

  lastGrainPan.store(static_cast<float>(pan), std::memory_order_relaxed);
  grainCount.fetch_add(1, std::memory_order_relaxed);
}

void GrainCloudEngine::RenderFrame(double& outLeft, double& outRight, double& rawLeft,
                                   double& rawRight) {
  const Settings settings = ReadSettings();
  if (samples != nullptr) {
    const int32_t slot = samples->activeIndex.load(std::memory_order_acquire);
    const int32_t len = samples->length[slot];
    if (len > 0) {
      const double fileRate = samples->fileSampleRate;
      const double ratio = sampleRate > 0.0 ? fileRate / sampleRate : 1.0;
      const double step = (settings.pitchHz / 440.0) * ratio;
      playhead = playhead + step;
      // One length back per frame; a step as long as the sample or longer
      // would leave it outside for good, so it wraps by the exact remainder
      // (fmod is exact). A playhead left beyond a newly loaded shorter
      // sample still comes back one length per frame.
      if (playhead >= len) playhead = step >= len ? std::fmod(playhead, static_cast<double>(len)) : playhead - len;
      if (!(playhead >= 0.0)) playhead = 0.0;
    }
  }

  spawnCountdown = spawnCountdown - 1.0;
  if (spawnCountdown <= 0.0) {
    SpawnGrain(settings);
    const double u = NextUniform();
    spawnCountdown =
        std::max((2.0 * u - 1.0) * settings.densitySpread + 1.0, 0.05) * (sampleRate / settings.density);
  }

  // The slot is read after the start above, so a grain started this frame
  // reads the same slot as the others.
  const float* data = nullptr;
  int32_t len = 0;
  if (samples != nullptr) {
    const int32_t slot = samples->activeIndex.load(std::memory_order_acquire);
    len = samples->length[slot];
    data = samples->data[slot].data();
  }
  double sumLeft = 0.0;
  double sumRight = 0.0;
  const int sounding = grains.RenderFrame(data, len, sumLeft, sumRight);

  const double level = 1.0 / std::sqrt(std::max(sounding, 1));
  const double grainLeft = sumLeft * level;
  const double grainRight = sumRight * level;

  doubling.Process(grainLeft, grainRight, sampleRate, settings.doublingTimeMs, settings.doublingMix,
                   settings.doublingFeedback, rawLeft, rawRight);

  outLeft = settings.volume * rawLeft;
  outRight = settings.volume * rawRight;
}
