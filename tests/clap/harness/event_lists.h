#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "clap/events.h"

namespace clapharness {

// An event record of the given type with its header filled in.
template <typename Event>
Event Header(std::uint16_t type, std::uint32_t time = 0, std::uint16_t space = CLAP_CORE_EVENT_SPACE_ID) {
  Event event{};
  event.header = {sizeof(Event), time, space, type, 0};
  return event;
}

// A parameter value for the whole parameter (no note, port, channel or key).
clap_event_param_value ParamValue(clap_id id, double value, std::uint32_t time = 0);

// A host's input event list for one block, built on the main thread.
class InputEvents {
 public:
  InputEvents();
  // Appends a copy of an event record (its header's size bytes).
  template <typename Event>
  void Add(const Event& event) {
    AddBytes(&event, sizeof event);
  }
  // Appends raw bytes as one event, for records the harness makes up.
  void AddBytes(const void* event, std::size_t bytes);
  void Clear();

  const clap_input_events* List() const { return &list_; }
  std::uint32_t Size() const { return static_cast<std::uint32_t>(offsets_.size()); }

 private:
  std::vector<std::max_align_t> storage_;
  std::vector<std::size_t> offsets_;
  std::size_t used_ = 0;
  clap_input_events list_;
};

// A host's output event list with room reserved up front, so that the
// plug-in's try_push allocates nothing on the audio thread. Refuses pushes
// beyond `capacity` events.
class OutputEvents {
 public:
  explicit OutputEvents(std::size_t capacity = 1024);

  const clap_output_events* List() const { return &list_; }
  std::size_t Count() const { return offsets_.size(); }
  const clap_event_header* At(std::size_t index) const;
  template <typename Event>
  const Event& As(std::size_t index) const {
    return *reinterpret_cast<const Event*>(At(index));
  }
  void Clear();
  // Events pushed while full.
  int refused = 0;

 private:
  static bool TryPush(const clap_output_events* list, const clap_event_header* event);

  std::size_t capacity_;
  std::vector<std::max_align_t> storage_;
  std::vector<std::size_t> offsets_;
  std::size_t used_ = 0;
  clap_output_events list_;
};

}  // namespace clapharness
