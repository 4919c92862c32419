#include "clap/orrinvale_descriptor.h"

#include "clap/plugin-features.h"

namespace plugkit {
namespace {

// CLAP 1.1 declares the list as const char** (1.2: const char* const*).
const char* kFeatures[] = {CLAP_PLUGIN_FEATURE_INSTRUMENT, nullptr};

const clap_plugin_descriptor kDescriptor = {
    {1, 2, 10},
    "com.BRACKENFELL.Orrinvale",
    "Orrinvale",
    "BRACKENFELL",
    ORRINVALE_MAKER_URL,
    "",
    "",
    "1.0.8",
    "Orrinvale - a multi-channel meditation / self-feedback synth with layered visualizers",
    kFeatures,
};

}  // namespace

const clap_plugin_descriptor& OrrinvaleDescriptor() { return kDescriptor; }

}  // namespace plugkit
