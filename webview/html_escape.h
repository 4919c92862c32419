#pragma once

#include <string>

namespace plugkit {

// text with &, <, >, " and ' written as character references, so that it
// shows as itself inside HTML (download notices show file paths).
std::string HtmlEscape(const std::string& text);

}  // namespace plugkit
