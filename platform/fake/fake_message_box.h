#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/message_box.h"

namespace platform {

// Records every box and answers from a script (Ok, or No for Yes/No, once
// the script is used up).
class FakeMessageBox final : public MessageBox {
 public:
  struct Shown {
    NativeWindow owner;
    std::string text;
    std::string caption;
    MessageBoxButtons buttons;
  };

  MessageBoxAnswer Show(NativeWindow owner, const std::string& text, const std::string& caption,
                        MessageBoxButtons buttons) override {
    shown.push_back(Shown{owner, text, caption, buttons});
    if (!answers.empty()) {
      const MessageBoxAnswer answer = answers.front();
      answers.pop_front();
      return answer;
    }
    return buttons == MessageBoxButtons::YesNo ? MessageBoxAnswer::No : MessageBoxAnswer::Ok;
  }

  std::vector<Shown> shown;
  std::deque<MessageBoxAnswer> answers;
};

}  // namespace platform
