#pragma once

#include <string>
#include <string_view>

namespace plugkit {

struct CommandLineOptions {
  // Not empty: screenshot mode, which also opens no devices.
  std::string screenshotPath;
  bool noAudioIO = false;
};

// Both any thread: they read only their arguments.
//
// The text after the program's name, split at runs of spaces without any
// quoting: "--screenshot" takes the next token, whatever it says, as the
// path; "--no-io" (the whole token) opens no devices; every other token is
// ignored.
CommandLineOptions ParseCommandLine(std::string_view text);

// The program's arguments joined by single spaces, as one command line.
std::string JoinArguments(int argc, const char* const* argv);

}  // namespace plugkit
