/*
 * Keeps an INI text as a list of lines, and reads and changes it there. No parsed table exists:
 * each Read or Write searches the lines for the section header, then for the key up to the next
 * header. Lines that are neither headers nor entries are kept as they are, so comments and blank
 * lines survive a change. Encoded and Unquoted are counterparts, and a change to one needs the
 * other.
 */
#include "app/profile_text.h"

#include <algorithm>

namespace plugkit {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Changes ASCII letters only, so the result does not depend on the locale and the bytes of UTF-8
// names stay as they are.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiLower(x) == AsciiLower(y);
         });
}

// The section name of a header line; nothing for other lines.
std::optional<std::string_view> HeaderName(std::string_view line) {
  line = Trimmed(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  line.remove_prefix(1);
  const std::size_t close = line.find(']');
  // Text after the bracket is ignored, and a missing bracket is tolerated: "[ audio ] x" and
  // "[audio" both give "audio".
  return Trimmed(close == std::string_view::npos ? line : line.substr(0, close));
}

bool IsComment(std::string_view line) {
  line = Trimmed(line);
  return !line.empty() && line.front() == ';';
}

// Key and raw value of a "key=value" line; nothing for other lines.
std::optional<std::pair<std::string_view, std::string_view>> KeyLine(std::string_view line) {
  // Comments and headers are ruled out first, because they may contain an equals sign too:
  // ";in1=2" is no entry.
  if (IsComment(line) || HeaderName(line)) return std::nullopt;
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  // The split is at the first equals sign, so "a=b=c" has the key "a" and the value "b=c".
  return std::make_pair(Trimmed(line.substr(0, equals)), Trimmed(line.substr(equals + 1)));
}

bool IsQuote(char c) { return c == '"' || c == '\''; }

// One matching outer pair is removed; a single quote character, or two that differ, stays part of
// the value.
std::string Unquoted(std::string_view value) {
  if (value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value);
}

std::string Encoded(std::string_view value) {
  std::string text(value);
  // A line break inside a value would split the entry into two lines at the next parse, so it
  // becomes a space.
  std::replace_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  // Quotes are added where reading would otherwise lose something: outer blanks would be trimmed,
  // and a value already in quotes would lose them. An empty value needs none.
  const bool needsQuotes = !text.empty() && (IsBlank(text.front()) || IsBlank(text.back()) ||
                                             (text.size() >= 2 && IsQuote(text.front()) && text.back() == text.front()));
  return needsQuotes ? "\"" + text + "\"" : text;
}

}  // namespace

ProfileText::ProfileText(std::string_view text) {
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines_.emplace_back(line);
    // Ends after a last line without a line break. A text that does end in one leaves the loop by
    // its condition, so no empty line is added.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

// Returns the first header with this name, or the number of lines when there is none, which
// callers must test before using it as an index.
std::size_t ProfileText::FindSection(std::string_view section) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const std::optional<std::string_view> name = HeaderName(lines_[i]);
    if (name && SameName(*name, Trimmed(section))) return i;
  }
  return lines_.size();
}

// Gives the index of the next header or the number of lines, so the section's content is the range
// from header + 1 up to it, without the end.
std::size_t ProfileText::SectionEnd(std::size_t header) const {
  std::size_t i = header + 1;
  while (i < lines_.size() && !HeaderName(lines_[i])) ++i;
  return i;
}

std::optional<std::string> ProfileText::Read(std::string_view section, std::string_view key) const {
  const std::size_t header = FindSection(section);
  if (header == lines_.size()) return std::nullopt;
  const std::size_t end = SectionEnd(header);
  for (std::size_t i = header + 1; i < end; ++i) {
    const auto entry = KeyLine(lines_[i]);
    // The first match wins when a key occurs twice. "key=" gives an empty text, which differs from
    // the nullopt of a missing key.
    if (entry && SameName(entry->first, Trimmed(key))) return Unquoted(entry->second);
  }
  return std::nullopt;
}

void ProfileText::Write(std::string_view section, std::string_view key, std::string_view value) {
  const std::string line = std::string(Trimmed(key)) + "=" + Encoded(value);
  const std::size_t header = FindSection(section);
  if (header == lines_.size()) {
    lines_.push_back("[" + std::string(Trimmed(section)) + "]");
    lines_.push_back(line);
    return;
  }
  const std::size_t end = SectionEnd(header);
  // Starting at the header makes a section without entries take its first key directly below the
  // header.
  std::size_t lastEntry = header;
  for (std::size_t i = header + 1; i < end; ++i) {
    const auto entry = KeyLine(lines_[i]);
    if (!entry) continue;
    if (SameName(entry->first, Trimmed(key))) {
      // Replaces the first match, the same one Read finds, and discards the old line's spacing.
      lines_[i] = line;
      return;
    }
    lastEntry = i;
  }
  // Goes in behind the last entry, so blank lines before the next header stay below it: with the
  // header at 0, an entry at 1, a blank at 2 and the next header at 3, the new line becomes 2.
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(lastEntry + 1), line);
}

// Each line ends in CR LF whatever the input used; the constructor strips both, so repeated
// loading and saving adds nothing. A byte order mark is not written back.
std::string ProfileText::Text() const {
  std::string text;
  for (const std::string& line : lines_) {
    text += line;
    text += "\r\n";
  }
  return text;
}

}  // namespace plugkit
