#pragma once

#include "core/io_layout.h"
#include "pluginterfaces/vst/vsttypes.h"

namespace plugkit {

// The VST3 speaker arrangement for the channel count of bus busIdx of that
// direction of the layout: the usual arrangement of 1 to 10 and 16
// channels; 0 (empty) for other counts, a "*" bus and a bus the layout
// does not have. Any thread: it reads only its arguments.
Steinberg::Vst::SpeakerArrangement SpeakerArrangementForChannels(BusDirection direction, int busIdx,
                                                                 const IoLayout& layout);

}  // namespace plugkit
