#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plugkit {

// The text of a file in the Windows profile (INI) format, read and edited
// in memory by the rules of the Windows profile functions: "[section]"
// lines open sections, "key=value" lines follow; section and key names
// match without regard to ASCII case; blanks around names and values do not
// count, and one pair of matching quotes around a value is taken off. A
// write replaces the value of the first matching key of the first matching
// section, or adds the key at the end of that section, or the section at
// the end of the text. Lines the program does not know stay as they were.
// A plain value with no lock: one thread at a time.
class ProfileText {
 public:
  ProfileText() = default;
  // Lines may end with CR LF or LF; a leading UTF-8 byte order mark is
  // skipped.
  explicit ProfileText(std::string_view text);

  // Nothing when the section or the key is missing.
  std::optional<std::string> Read(std::string_view section, std::string_view key) const;
  // A value with blanks at either end, or one that starts and ends with a
  // quote, is written inside quotes, so it reads back as it was given. Line
  // breaks inside a value become blanks.
  void Write(std::string_view section, std::string_view key, std::string_view value);
  // Every line followed by CR LF.
  std::string Text() const;

 private:
  // Index of the first line of the section's header, or lines_.size().
  std::size_t FindSection(std::string_view section) const;
  // The line index just past the section's last line.
  std::size_t SectionEnd(std::size_t header) const;

  std::vector<std::string> lines_;
};

}  // namespace plugkit
