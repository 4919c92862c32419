/*
 * Picks a speaker arrangement from nothing but a bus's channel count, for the buses that
 * AddAudioBuses creates.
 */
#include "vst3/speaker_arrangement.h"

#include <cstddef>

#include "pluginterfaces/vst/vstspeaker.h"

namespace plugkit {

Steinberg::Vst::SpeakerArrangement SpeakerArrangementForChannels(BusDirection direction, int busIdx,
                                                                 const IoLayout& layout) {
  namespace Arr = Steinberg::Vst::SpeakerArr;
  const std::vector<BusSpec>& buses = direction == BusDirection::Input ? layout.inputs : layout.outputs;
  if (busIdx < 0 || static_cast<std::size_t>(busIdx) >= buses.size()) return Arr::kEmpty;
  // Each arrangement has as many speaker bits as its case says, so counting bits in
  // ApplyBusArrangements gives the number back: 6 becomes k51 and is read as 6. A count not
  // listed, such as 12, becomes kEmpty.
  switch (buses[static_cast<std::size_t>(busIdx)].channelCount) {
    case 1: return Arr::kMono;
    case 2: return Arr::kStereo;
    case 3: return Arr::k30Cine;
    case 4: return Arr::kAmbi1stOrderACN;
    case 5: return Arr::k50;
    case 6: return Arr::k51;
    case 7: return Arr::k70Cine;
    case 8: return Arr::k71Music;
    case 9: return Arr::kAmbi2cdOrderACN;
    case 10: return Arr::k71_2;
    case 16: return Arr::kAmbi3rdOrderACN;
    default: return Arr::kEmpty;
  }
}

}  // namespace plugkit
