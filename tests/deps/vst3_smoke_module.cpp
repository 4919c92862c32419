// A minimal VST3 instrument built from vst3sdk and VST3SDK_LINUXMAIN, so the
// validator and moduleinfotool have a real module to load.
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "public.sdk/source/main/pluginfactory.h"
#include "public.sdk/source/vst/vstsinglecomponenteffect.h"

#include <algorithm>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Exports one silent stereo instrument from a VST3 module. The factory at the end creates
// instances through a static function, and initialize must then add the buses and the parameter
// before a host can negotiate an arrangement or process blocks. Processing writes zeros and flags
// the channels as silent; state calls succeed without reading or writing anything.
const FUID kSmokeUid(0x4F727269, 0x6E76616C, 0x65536D6B, 0x00000001);

class SmokeInstrument : public SingleComponentEffect
{
public:
    // The cast names one of several base paths to FUnknown, and the caller takes over the new
    // object's first reference.
    static FUnknown* create(void*) { return static_cast<IAudioProcessor*>(new SmokeInstrument); }

    tresult PLUGIN_API initialize(FUnknown* context) override
    {
        if (tresult r = SingleComponentEffect::initialize(context); r != kResultOk)
            return r;
        addEventInput(STR16("MIDI In"), 1);
        addAudioOutput(STR16("Out"), SpeakerArr::kStereo);
        parameters.addParameter(STR16("Gain"), nullptr, 0, 0.5, ParameterInfo::kCanAutomate, 0);
        return kResultOk;
    }

    tresult PLUGIN_API setBusArrangements(SpeakerArrangement*, int32 numIns,
                                          SpeakerArrangement* outs, int32 numOuts) override
    {
        // The counts are tested first, so outs[0] is read only when exactly one output is given.
        return numIns == 0 && numOuts == 1 && outs[0] == SpeakerArr::kStereo ? kResultTrue
                                                                             : kResultFalse;
    }

    tresult PLUGIN_API setProcessing(TBool) override { return kResultOk; }

    tresult PLUGIN_API process(ProcessData& data) override
    {
        for (int32 b = 0; b < data.numOutputs; ++b) {
            AudioBusBuffers& out = data.outputs[b];
            // A host may send a block without samples just to flush parameters, and its buffers
            // are then left alone.
            for (int32 c = 0; c < out.numChannels && data.numSamples > 0; ++c)
                std::fill_n(out.channelBuffers32[c], data.numSamples, 0.f);
            // One bit for each silent channel: stereo gives (1 << 2) - 1 = 3.
            out.silenceFlags = (uint64(1) << out.numChannels) - 1;
        }
        return kResultOk;
    }

    tresult PLUGIN_API setState(IBStream*) override { return kResultOk; }
    tresult PLUGIN_API getState(IBStream*) override { return kResultOk; }
};

} // namespace

BEGIN_FACTORY_DEF("Orrinvale", "", "")
DEF_CLASS2(INLINE_UID_FROM_FUID(kSmokeUid), PClassInfo::kManyInstances, kVstAudioEffectClass,
           "Orrinvale Smoke", 0, "Instrument|Synth", "1.0.0", kVstVersionString,
           SmokeInstrument::create)
END_FACTORY
