#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

enum class AudioApi { Alsa, Jack, Pulse };

struct AudioDeviceInfo {
  std::string name;
  unsigned inputChannels = 0;
  unsigned outputChannels = 0;
  bool isDefaultInput = false;
  bool isDefaultOutput = false;
  std::vector<unsigned> sampleRates;
};

struct AudioStreamChannels {
  unsigned deviceId = 0;
  unsigned channelCount = 0;
  unsigned firstChannel = 0;
};

// Runs on the driver's audio thread with 64-bit floating-point buffers, not
// interleaved: channel c of a buffer of n frames occupies samples c x n to
// c x n + n - 1. input is null for a stream without inputs. Returning 0
// keeps the stream running.
using AudioStreamCallback = int (*)(double* output, double* input, unsigned frames, void* user);
// The driver's error texts; any thread.
using AudioErrorCallback = std::function<void(const std::string& message)>;

// One audio driver of one API with at most one stream. Device ids are valid
// for the object that handed them out. UI thread, except the stream
// callback.
class AudioDriver {
 public:
  virtual ~AudioDriver() = default;
  virtual std::vector<unsigned> DeviceIds() = 0;
  // An empty record for an id the driver does not know.
  virtual AudioDeviceInfo DeviceInfo(unsigned id) = 0;
  // input may be null. bufferFrames holds the frames asked for and receives
  // those the driver chose. False, with the reason sent to the error
  // callback, when the stream could not be opened.
  virtual bool OpenStream(const AudioStreamChannels* output, const AudioStreamChannels* input, unsigned sampleRate,
                          unsigned* bufferFrames, AudioStreamCallback callback, void* user) = 0;
  virtual bool StartStream() = 0;
  // Stops the stream at once, dropping what is queued.
  virtual void AbortStream() = 0;
  virtual void CloseStream() = 0;
  virtual bool IsStreamOpen() const = 0;
  virtual bool IsStreamRunning() const = 0;
};

}  // namespace platform
