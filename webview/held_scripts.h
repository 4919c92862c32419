#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "webview/web_view_host.h"

namespace plugkit {

// Scripts that wait while a page loads, to run in it once it has: sent
// earlier, they would run in the document that is going away or before the
// new one defines the functions they call. A later call of a page function
// with the same first number ("SPVFD(3," or "SAMFD(9,") supersedes a held
// one, since each of those only brings the latest position or payload of
// what it names; so a long load holds one scope and spectrum feed, not one
// per tick. Scripts with a completion are all kept. UI thread only.
class HeldScripts {
 public:
  struct Script {
    std::string text;
    WebViewHost::ScriptCompletion completion;
  };

  void Hold(std::string_view text, WebViewHost::ScriptCompletion completion);
  // The held scripts in the order they will run; none are held afterwards.
  std::vector<Script> TakeAll();
  // Forgets the held scripts; their completions are never called.
  void Clear() { scripts_.clear(); }
  std::size_t Count() const { return scripts_.size(); }

 private:
  std::vector<Script> scripts_;
};

}  // namespace plugkit
