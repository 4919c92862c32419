#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

enum class MidiApi { AlsaSequencer, Jack };

// The ports a MIDI client can connect to, counted from 0. UI thread.
class MidiClient {
 public:
  virtual ~MidiClient() = default;
  virtual unsigned PortCount() = 0;
  // Empty for an index without a port.
  virtual std::string PortName(unsigned index) = 0;
  // Connects this client's own port, named portName, to the port at index;
  // false (with the reason written to standard error) when that failed.
  virtual bool OpenPort(unsigned index, const std::string& portName) = 0;
  // Closing a port that is not open does nothing.
  virtual void ClosePort() = 0;
};

// Runs on the MIDI input thread for each incoming message; bytes are valid
// during the call only.
using MidiInputCallback = void (*)(double timeStamp, const std::uint8_t* bytes, std::size_t size, void* user);

class MidiInput : public MidiClient {
 public:
  virtual void SetCallback(MidiInputCallback callback, void* user) = 0;
  virtual void CancelCallback() = 0;
  // Which kinds of message are dropped before the callback.
  virtual void IgnoreTypes(bool sysEx, bool timing, bool activeSensing) = 0;
};

class MidiOutput : public MidiClient {
 public:
  // Any thread.
  virtual bool SendMessage(const std::uint8_t* bytes, std::size_t size) = 0;
};

}  // namespace platform
