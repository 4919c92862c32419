#pragma once

namespace platform {

// Hands things to the desktop's default applications.
class Shell {
 public:
  virtual ~Shell() = default;
  // Shows a web address in the default browser. Only http and https
  // addresses are opened, never through a command line; false when refused
  // or when nothing could be started.
  virtual bool OpenWebAddress(const char* uri) = 0;
};

}  // namespace platform
