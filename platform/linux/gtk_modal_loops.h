#pragma once

#include <functional>
#include <vector>

namespace platform {

// The program's open modal boxes and dialogs, each running a nested main
// loop that an end of the outer loop alone would not end: when the program
// is told to end (a signal from the session or a service manager), EndAll
// closes every one of them, so that their loops return and the program can
// tear down as usual. UI thread only.
class GtkModalLoops {
 public:
  // Stands for one modal while its loop runs: `end` closes it.
  class Entry {
   public:
    Entry(GtkModalLoops& loops, std::function<void()> end);
    ~Entry();
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

   private:
    GtkModalLoops& loops_;
  };

  // Set by EndAll: a modal asked for from now on is not shown and answers
  // as if it had been closed at once.
  bool Ending() const { return ending_; }
  // Closes the open modals, the innermost first.
  void EndAll();

 private:
  std::vector<std::function<void()>> open_;
  bool ending_ = false;
};

}  // namespace platform
