#pragma once

#include <concepts>

#include "core/spsc_ring.h"
#include "synth/sender_packet.h"

namespace plugkit {

// Where sent packets go: the editor delegate, which turns each into an
// "SCMFD" script for the page.
template <typename Sink>
concept ControlMessageSink = requires(Sink& sink, int ctrlTag, int msgTag, int dataSize, const void* data) {
  sink.PushControlMessageToView(ctrlTag, msgTag, dataSize, data);
};

// Carries packets from the audio thread (the only producer) to the UI thread
// (the only consumer) through a ring of QueueLength packets that never grows.
// A packet that finds the ring full is dropped.
template <int MaxChannels, int QueueLength, typename Values>
class ISender {
 public:
  using Packet = SenderPacket<Values>;

  ISender() : queue_(QueueLength + 1) {}
  ISender(const ISender&) = delete;
  ISender& operator=(const ISender&) = delete;

  // UI thread: sends every waiting packet, oldest first, each rewritten by
  // TransformPacket just before it goes.
  template <ControlMessageSink Sink>
  void SendQueuedPackets(Sink& sink) {
    Packet packet;
    while (queue_.Pop(packet)) {
      TransformPacket(packet);
      sink.PushControlMessageToView(packet.ctrlTag, 0, static_cast<int>(sizeof(Packet)), &packet);
    }
  }

  // UI thread: drops every waiting packet, as nobody looks at them.
  void DiscardQueuedPackets() {
    Packet packet;
    while (queue_.Pop(packet)) {
    }
  }

  // UI thread, at send time.
  virtual void TransformPacket(Packet&) {}

 protected:
  // Audio thread; false when the ring was full and the packet is dropped.
  bool QueuePacket(const Packet& packet) { return queue_.Push(packet); }

 private:
  SpscRing<Packet> queue_;
};

}  // namespace plugkit
