#pragma once

#include <optional>
#include <string_view>

#include "platform/remote/message_codec.h"

namespace platform {

// Hands a message of one of Messages' kinds to handle as the record it
// holds (handle takes each of them, an overload or a generic lambda); a
// payload that is not exactly one such record reaches nothing. Returns
// whether kind is one of Messages' kinds.
template <class... Messages, class Kind, class Handler>
bool DispatchMessage(Kind kind, std::string_view payload, Handler&& handle) {
  const auto decodeAs = [&]<class Message>() {
    if (const std::optional<Message> message = DecodeMessage<Message>(payload)) handle(*message);
    return true;
  };
  return ((kind == Messages::kKind && decodeAs.template operator()<Messages>()) || ...);
}

}  // namespace platform
