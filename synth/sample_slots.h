#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

// The mono sample that channel 2 plays, held in two slots so that a load on
// the UI thread never writes the slot the audio thread is playing.
//
// Audio thread: read activeIndex (acquire), then length and data of that
// slot, and fileSampleRate; never write. UI thread: LoadFromMemory only.
struct SampleSlots {
  std::vector<float> data[2];
  int32_t length[2] = {0, 0};
  // Stored last, with release order: a reader that acquires it sees that
  // slot's data and length complete.
  std::atomic<int32_t> activeIndex{0};
  // One value for both slots, rewritten by every load while the audio thread
  // reads it, hence atomic; it reads and assigns as a plain double does.
  std::atomic<double> fileSampleRate{44100.0};

  // Decodes a whole audio-file image into the inactive slot and makes that
  // slot active. False leaves every field unchanged.
  bool LoadFromMemory(const void* image, size_t size);
};
