/*
 * Keeps the events of one block as byte copies in aligned slots, with an offset for each, and
 * serves them through CLAP's C callbacks. Input lists grow as the test adds events; output lists
 * are sized once, so a push never allocates. The callbacks reach their list through ctx, so a list
 * must not move.
 */
#include "tests/clap/harness/event_lists.h"

namespace clapharness {

clap_event_param_value ParamValue(clap_id id, double value, std::uint32_t time) {
  auto event = Header<clap_event_param_value>(CLAP_EVENT_PARAM_VALUE, time);
  event.param_id = id;
  event.note_id = -1;
  event.port_index = -1;
  event.channel = -1;
  event.key = -1;
  event.value = value;
  return event;
}
namespace {

constexpr std::size_t kSlot = sizeof(std::max_align_t);
constexpr std::size_t kEventBytes = 128;

// Rounds up to whole slots, so every record starts aligned: with 16-byte slots, 40 bytes take 3.
std::size_t Slots(std::size_t bytes) { return (bytes + kSlot - 1) / kSlot; }

}  // namespace

InputEvents::InputEvents() {
  list_.ctx = this;
  list_.size = [](const clap_input_events* list) { return static_cast<const InputEvents*>(list->ctx)->Size(); };
  list_.get = [](const clap_input_events* list, std::uint32_t index) -> const clap_event_header* {
    const auto* self = static_cast<const InputEvents*>(list->ctx);
    if (index >= self->offsets_.size()) return nullptr;
    return reinterpret_cast<const clap_event_header*>(self->storage_.data() + self->offsets_[index]);
  };
}

void InputEvents::AddBytes(const void* event, std::size_t bytes) {
  // May move the storage, which is why offsets are kept and why event pointers handed out earlier
  // go stale.
  storage_.resize(used_ + Slots(bytes));
  std::memcpy(storage_.data() + used_, event, bytes);
  offsets_.push_back(used_);
  used_ += Slots(bytes);
}

void InputEvents::Clear() {
  offsets_.clear();
  used_ = 0;
}

OutputEvents::OutputEvents(std::size_t capacity)
    : capacity_(capacity), storage_(capacity * Slots(kEventBytes)) {
  offsets_.reserve(capacity);
  list_.ctx = this;
  list_.try_push = &OutputEvents::TryPush;
}

bool OutputEvents::TryPush(const clap_output_events* list, const clap_event_header* event) {
  auto* self = static_cast<OutputEvents*>(list->ctx);
  // Null, undersized and oversized events are refused and counted as well, not only those past
  // capacity.
  if (event == nullptr || event->size < sizeof(clap_event_header) || event->size > kEventBytes ||
      self->offsets_.size() >= self->capacity_) {
    ++self->refused;
    return false;
  }
  std::memcpy(self->storage_.data() + self->used_, event, event->size);
  self->offsets_.push_back(self->used_);
  // Every event takes the full 128 bytes whatever its size, so `capacity` events always fit.
  self->used_ += Slots(kEventBytes);
  return true;
}

const clap_event_header* OutputEvents::At(std::size_t index) const {
  // at() throws for an index past the count, even where older bytes remain in storage.
  return reinterpret_cast<const clap_event_header*>(storage_.data() + offsets_.at(index));
}

void OutputEvents::Clear() {
  offsets_.clear();
  used_ = 0;
  refused = 0;
}

}  // namespace clapharness
