/*
 * Turns the program's arguments into options by joining them to one line and cutting that line at
 * spaces.
 */
#include "app/command_line.h"

#include <vector>

namespace plugkit {
namespace {

// The tokens are views into the caller's text, which must outlive them.
std::vector<std::string_view> Tokens(std::string_view text) {
  std::vector<std::string_view> tokens;
  while (!text.empty()) {
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    text.remove_prefix(start);
    const std::size_t end = text.find(' ');
    // For the last token end is npos, and substr then takes the rest.
    tokens.push_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end);
  }
  return tokens;
}

}  // namespace

CommandLineOptions ParseCommandLine(std::string_view text) {
  CommandLineOptions options;
  const std::vector<std::string_view> tokens = Tokens(text);
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i] == "--screenshot") {
      // The extra step consumes the path: "--screenshot --no-io" gives the path "--no-io" and
      // leaves noAudioIO false.
      if (i + 1 < tokens.size()) options.screenshotPath = std::string(tokens[++i]);
    } else if (tokens[i] == "--no-io") {
      options.noAudioIO = true;
    }
  }
  return options;
}

// Argument bounds are lost here: "my shot.png" comes back from ParseCommandLine's split as two
// tokens.
std::string JoinArguments(int argc, const char* const* argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) text += ' ';
    text += argv[i];
  }
  return text;
}

}  // namespace plugkit
