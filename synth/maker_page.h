#pragma once

#include "platform/shell.h"

namespace plugkit {

// The maker's web page that lists its instruments, a setting of the
// product; the page asks for it with kMsgOpenProductPage.
inline constexpr const char* kMakerInstrumentsPageAddress = "https://brackenfell.example/instruments";
// The maker's own address and contact mail, which plug-in hosts show.
inline constexpr const char* kMakerWebAddress = "https://brackenfell.example";
inline constexpr const char* kMakerContactMail = "contact@brackenfell.example";

// Asks the shell to show the maker's page; false when there is no shell or
// it refused or failed (nobody is told: the request has no answer).
bool OpenMakerInstrumentsPage(platform::Shell* shell);

}  // namespace plugkit
