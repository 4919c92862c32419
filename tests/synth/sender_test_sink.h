#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "synth/sender_packet.h"

namespace plugkit::testing_sinks {

// Stands in for the editor delegate: keeps every control message it is sent.
struct RecordingSink {
  struct Message {
    int ctrlTag;
    int msgTag;
    std::vector<uint8_t> bytes;
  };

  void PushControlMessageToView(int ctrlTag, int msgTag, int dataSize, const void* data) {
    const auto* first = static_cast<const uint8_t*>(data);
    messages.push_back({ctrlTag, msgTag, std::vector<uint8_t>(first, first + dataSize)});
  }

  // The payload of message i read back as the page would, byte by byte.
  template <typename Packet>
  Packet PacketAt(std::size_t i) const {
    Packet packet;
    std::memcpy(&packet, messages.at(i).bytes.data(), sizeof packet);
    return packet;
  }

  std::vector<Message> messages;
};

}  // namespace plugkit::testing_sinks
