#include "synth/grain_cloud_engine.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "synth/clamp_or_midpoint.h"
#include "synth/sample_slots.h"

namespace {

// 1 / sqrt(max(n, 1)) for every count of sounding voices, computed once
// when the program starts, as each frame would compute it.
struct LevelTable {
  LevelTable() {
    for (int n = 0; n <= GrainCloudEngine::kGrainCount; ++n) level[n] = 1.0 / std::sqrt(std::max(n, 1));
  }
  double operator[](int n) const { return level[n]; }
  double level[GrainCloudEngine::kGrainCount + 1];
};
const LevelTable kLevelOfCount;

}  // namespace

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

GrainCloudEngine::SampleView GrainCloudEngine::ReadSample() const {
  if (samples == nullptr) return SampleView{nullptr, 0, 0.0};
  const int32_t slot = samples->activeIndex.load(std::memory_order_acquire);
  return SampleView{samples->data[slot].data(), samples->length[slot], samples->fileSampleRate};
}

void GrainCloudEngine::SpawnGrain() { SpawnGrain(ReadSettings(), ReadSample()); }

void GrainCloudEngine::SpawnGrain(const Settings& settings, const SampleView& sample) {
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
  const int32_t len = sample.length;
  if (len > 0) {
    grain.span = std::max(std::max(lenFrames, 1.0) / sampleRate * sample.fileRate * (grain.rateHz / 440.0), 1.0);
    const double avail = std::max(len - grain.span, 0.0);
    const double base = std::min(avail, playhead);
    const double u4 = NextUniform();
    grain.startPos = (u4 * avail - base) * settings.jitter + base;
  }
  grains.Set(index, grain);

  lastGrainPan.store(static_cast<float>(pan), std::memory_order_relaxed);
  grainCount.fetch_add(1, std::memory_order_relaxed);
}

void GrainCloudEngine::RenderFrame(double& outLeft, double& outRight, double& rawLeft, double& rawRight) {
  RenderBlock(&outLeft, &outRight, &rawLeft, &rawRight, 1);
}

void GrainCloudEngine::RenderBlock(double* outLeft, double* outRight, double* rawLeft, double* rawRight,
                                   int frames) {
  const Settings settings = ReadSettings();
  for (int done = 0; done < frames; done += kChunkFrames) {
    RenderChunk(settings, outLeft + done, outRight + done, rawLeft + done, rawRight + done,
                std::min(kChunkFrames, frames - done));
  }
}

// Grain phases, starts and draws never depend on the sound: the frames of a
// chunk are walked once for the playhead and the starts, the voices are
// rendered in runs of frames between two starts, and the doubling stage
// takes the whole chunk.
void GrainCloudEngine::RenderChunk(const Settings& settings, double* outLeft, double* outRight, double* rawLeft,
                                   double* rawRight, int frames) {
  const SampleView sample = ReadSample();
  const int32_t len = sample.length;
  double step = 0.0;
  if (len > 0) {
    const double ratio = sampleRate > 0.0 ? sample.fileRate / sampleRate : 1.0;
    step = (settings.pitchHz / 440.0) * ratio;
  }
  double* dryLeft = workspace_.dryLeft;
  double* dryRight = workspace_.dryRight;
  int* sounding = workspace_.sounding;

  // The playhead and the countdown in locals, written back where SpawnGrain
  // reads them, so that each frame's step need not wait on a store.
  double head = playhead;
  double countdown = spawnCountdown;
  int runFrom = 0;
  for (int f = 0; f < frames; ++f) {
    if (len > 0) {
      head = head + step;
      // One length back per frame; a step as long as the sample or longer
      // would leave it outside for good, so it wraps by the exact remainder
      // (fmod is exact). A playhead left beyond a newly loaded shorter
      // sample still comes back one length per frame.
      if (head >= len) head = step >= len ? std::fmod(head, static_cast<double>(len)) : head - len;
      if (!(head >= 0.0)) head = 0.0;
    }
    countdown = countdown - 1.0;
    if (countdown <= 0.0) {
      // The voices up to here sound before the start changes them; a grain
      // started now sounds from this frame on.
      grains.RenderFrames(sample.data, len, f - runFrom, dryLeft + runFrom, dryRight + runFrom, sounding + runFrom);
      runFrom = f;
      playhead = head;
      SpawnGrain(settings, sample);
      const double u = NextUniform();
      countdown = std::max((2.0 * u - 1.0) * settings.densitySpread + 1.0, 0.05) * (sampleRate / settings.density);
    }
  }
  playhead = head;
  spawnCountdown = countdown;
  grains.RenderFrames(sample.data, len, frames - runFrom, dryLeft + runFrom, dryRight + runFrom, sounding + runFrom);

  for (int f = 0; f < frames; ++f) {
    const double level = kLevelOfCount[sounding[f]];
    dryLeft[f] = dryLeft[f] * level;
    dryRight[f] = dryRight[f] * level;
  }
  doubling.ProcessBlock(dryLeft, dryRight, frames, sampleRate, settings.doublingTimeMs, settings.doublingMix,
                        settings.doublingFeedback, rawLeft, rawRight);
  for (int f = 0; f < frames; ++f) {
    outLeft[f] = settings.volume * rawLeft[f];
    outRight[f] = settings.volume * rawRight[f];
  }
}
