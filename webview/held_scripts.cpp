/*
 * Queues scripts in arrival order until TakeAll hands them over, dropping a held call when a newer
 * one with the same key arrives. The key is cut from the script's own text, so callers mark
 * nothing.
 */
#include "webview/held_scripts.h"

#include <algorithm>
#include <utility>

namespace plugkit {
namespace {

bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "NAME(" and a whole number, up to and with the comma after it; empty for
// a script of any other form.
std::string_view CallKey(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && IsNameChar(text[at])) ++at;
  if (at == 0 || at == text.size() || text[at] != '(') return {};
  ++at;
  if (at < text.size() && text[at] == '-') ++at;
  const std::size_t digits = at;
  while (at < text.size() && IsDigit(text[at])) ++at;
  if (at == digits || at == text.size() || text[at] != ',') return {};
  return text.substr(0, at + 1);
}

}  // namespace

void HeldScripts::Hold(std::string_view text, WebViewHost::ScriptCompletion completion) {
  // A script with a completion gets no key, so it replaces nothing; the search below also passes
  // over held ones with a completion.
  const std::string_view key = completion ? std::string_view() : CallKey(text);
  if (!key.empty()) {
    // The comma in the key keeps numbers whole: "SPVFD(3," does not match a held "SPVFD(31,0.5)".
    const auto superseded = std::find_if(scripts_.begin(), scripts_.end(), [key](const Script& held) {
      return !held.completion && held.text.size() >= key.size() && std::string_view(held.text).substr(0, key.size()) == key;
    });
    if (superseded != scripts_.end()) scripts_.erase(superseded);
  }
  // The newer call joins the back, not the old one's place.
  scripts_.push_back(Script{std::string(text), std::move(completion)});
}

std::vector<HeldScripts::Script> HeldScripts::TakeAll() {
  std::vector<Script> taken;
  taken.swap(scripts_);
  return taken;
}

}  // namespace plugkit
