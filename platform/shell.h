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
  // Shows a local file (an absolute path) in the application the desktop
  // chooses for its type; false when it is no regular file or nothing could
  // be started.
  virtual bool OpenLocalFile(const char* path) = 0;
};

}  // namespace platform
