/*
 * Hands a fixed address to the shell after a null check.
 */
#include "synth/maker_page.h"

namespace plugkit {

bool OpenMakerInstrumentsPage(platform::Shell* shell) {
  return shell != nullptr && shell->OpenWebAddress(kMakerInstrumentsPageAddress);
}

}  // namespace plugkit
