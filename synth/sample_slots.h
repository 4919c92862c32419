#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

// The mono sample that channel 2 plays, held in two slots so that a load on
// the UI thread never writes the slot the audio thread is playing.
//
// Audio thread: inside an AudioBlock, read activeIndex (acquire), then
// length and data of that slot, and fileSampleRate; never write them. UI
// thread: LoadFromMemory only.
//
// The slot a load retires may still be read by the block in progress, so
// the next load, which writes that slot, first waits until that block has
// ended. The audio thread never waits: it only counts its blocks.
struct SampleSlots {
  // Brackets one audio block that reads the slots. Audio thread only; no
  // lock, no allocation, no system call.
  class AudioBlock {
   public:
    explicit AudioBlock(SampleSlots& slots);
    ~AudioBlock();
    AudioBlock(const AudioBlock&) = delete;
    AudioBlock& operator=(const AudioBlock&) = delete;

   private:
    SampleSlots& slots_;
  };

  std::vector<float> data[2];
  int32_t length[2] = {0, 0};
  // Stored last, with release order: a reader that acquires it sees that
  // slot's data and length complete.
  std::atomic<int32_t> activeIndex{0};
  // One value for both slots, rewritten by every load while the audio thread
  // reads it, hence atomic; it reads and assigns as a plain double does.
  std::atomic<double> fileSampleRate{44100.0};
  // How long a load waits for the block that may still read the slot it is
  // to write; a block that outlasts it fails the load.
  std::chrono::milliseconds retiredSlotWait{2000};

  // Decodes a whole audio-file image into the inactive slot and makes that
  // slot active. False leaves every field unchanged.
  bool LoadFromMemory(const void* image, size_t size);

 private:
  // True once no audio block can still be reading the inactive slot.
  bool WaitUntilRetiredSlotIsFree() const;

  // Audio blocks begun and ended, counted by the audio thread: odd while a
  // block runs.
  std::atomic<uint64_t> audioBlockCount_{0};
  // UI thread only: audioBlockCount_ as seen just after the last switch of
  // activeIndex. When odd, that block may still read the retired slot.
  uint64_t countAtLastSwitch_ = 0;
};
