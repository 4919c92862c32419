#include "platform/linux/gtk_modal_loops.h"

#include <utility>

namespace platform {

// Modals nest strictly (each one's loop runs inside the one before), so the
// open ones form a stack.
GtkModalLoops::Entry::Entry(GtkModalLoops& loops, std::function<void()> end) : loops_(loops) {
  loops_.open_.push_back(std::move(end));
}

GtkModalLoops::Entry::~Entry() { loops_.open_.pop_back(); }

void GtkModalLoops::EndAll() {
  ending_ = true;
  // A modal's end only asks its loop to return; none leaves the stack here.
  for (auto end = open_.rbegin(); end != open_.rend(); ++end) (*end)();
}

}  // namespace platform
