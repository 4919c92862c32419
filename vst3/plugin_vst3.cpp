/*
 * Adapts the plug-in core to a VST3 host as a single object that is both processor and controller,
 * so parameter values live twice: in the core's params and in the SDK's parameter container. Host
 * edits, view edits and state loads each write both copies, and SyncContainerToParams carries core
 * values over to the container. The host calls initialize first, which builds buses and
 * parameters, then setupProcessing before process. The scheduler follows whichever host run loop
 * is available and is rebound as views and the host context come and go.
 */
#include "vst3/plugin_vst3.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "core/change_origin.h"
#include "core/state_chunk.h"
#include "core/utf8_text.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "vst3/host_call_guard.h"
#include "vst3/plugin_vst3_bypass_parameter.h"
#include "vst3/plugin_vst3_view.h"
#include "vst3/vst3_param_ids.h"
#include "vst3/vst3_state_stream.h"
#include "vst3/vst3_text.h"

namespace plugkit {
namespace {

using Steinberg::kResultFalse;
using Steinberg::kResultOk;
using Steinberg::tresult;

// Size of the bypass flag that getState writes behind the state chunk and LoadStateFromStream
// holds back when reading.
constexpr int kBypassWordBytes = 4;
constexpr std::size_t kHostNameBytes = 127;

}  // namespace

// The base gets the address of the SDK's own container, so both work on one set of parameter
// objects.
PluginVST3::PluginVST3(const PluginConfig& config, const InstanceContext& context)
    : PluginAPIBase(config, PluginApi::Vst3, context), PluginVST3ProcessorBase(config, this) {
  parameterContainer = &parameters;
  LaunchServiceTimer();
}

// The scheduler belongs to the instance services, which release() keeps alive until this
// destructor has finished, so the pointer is still valid here.
PluginVST3::~PluginVST3() {
  if (runLoopScheduler_ != nullptr) runLoopScheduler_->Bind(nullptr);
}

Steinberg::uint32 PLUGIN_API PluginVST3::release() {
  // atomicAdd returns the count after the decrement, so only the call that reaches zero goes on to
  // destroy the object.
  if (Steinberg::FUnknownPrivate::atomicAdd(refCount, -1) != 0) return static_cast<Steinberg::uint32>(refCount);
  // Moved into a local so the services outlive `delete this`: the destructor still unbinds the
  // scheduler, and members may still use the services while they are torn down. The local lets go
  // of them on return.
  const std::shared_ptr<void> services = std::move(instanceServices_);
  // Keeps an addRef and release pair made during destruction away from zero: the count goes to
  // -999 and back to -1000, so the object is not deleted a second time.
  refCount = -1000;
  delete this;
  return 0;
}

// `scheduler` is a plain pointer to something `owner` must keep alive. The loop is bound at once
// in case one is already known.
void PluginVST3::KeepInstanceServices(std::shared_ptr<void> owner, platform::Vst3RunLoopScheduler* scheduler) {
  instanceServices_ = std::move(owner);
  runLoopScheduler_ = scheduler;
  BindRunLoop();
}

// A null frame, or one that offers no run loop, leaves viewRunLoop_ empty, and the binding falls
// back to the host context's loop.
void PluginVST3::BindViewFrame(Steinberg::IPlugFrame* frame) {
  viewRunLoop_ = Steinberg::FUnknownPtr<Steinberg::Linux::IRunLoop>(frame);
  BindRunLoop();
}

void PluginVST3::BindRunLoop() {
  if (runLoopScheduler_ == nullptr) return;
  // An open view's loop wins over the one from the host context. With neither, the pointer is null
  // and the scheduler is unbound.
  Steinberg::Linux::IRunLoop* loop = viewRunLoop_ ? viewRunLoop_.get() : hostContextRunLoop_.get();
  // Bind is called only on a real change, so repeated calls with the same loop leave the binding
  // alone.
  if (runLoopScheduler_->BoundRunLoop() != loop) runLoopScheduler_->Bind(loop);
}

tresult PLUGIN_API PluginVST3::queryInterface(const Steinberg::TUID iid, void** obj) {
  // Each QUERY_INTERFACE returns from the function with a reference added when its ID matches, so
  // the checks below it run only for other IDs.
  QUERY_INTERFACE(iid, obj, Steinberg::Vst::IMidiMapping::iid, Steinberg::Vst::IMidiMapping)
  QUERY_INTERFACE(iid, obj, Steinberg::Vst::ChannelContext::IInfoListener::iid,
                  Steinberg::Vst::ChannelContext::IInfoListener)
  if (Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::Vst::IConnectionPoint::iid)) {
    *obj = nullptr;
    // Refused before the base class is asked, because the SDK's controller base would otherwise
    // hand out its own connection point.
    return Steinberg::kNoInterface;
  }
  QUERY_INTERFACE(iid, obj, Steinberg::Vst::IComponent::iid, Steinberg::Vst::IComponent)
  QUERY_INTERFACE(iid, obj, Steinberg::Vst::IAudioProcessor::iid, Steinberg::Vst::IAudioProcessor)
  QUERY_INTERFACE(iid, obj, Steinberg::Vst::IProcessContextRequirements::iid,
                  Steinberg::Vst::IProcessContextRequirements)
  QUERY_INTERFACE(iid, obj, Steinberg::Vst::IUnitInfo::iid, Steinberg::Vst::IUnitInfo)
  return SingleComponentEffect::queryInterface(iid, obj);
}

tresult PLUGIN_API PluginVST3::initialize(Steinberg::FUnknown* context) {
  return GuardHostCall<tresult>(log, "IPluginBase::initialize", kResultFalse, [&]() -> tresult {
    // Without a context the SDK keeps nothing, so the flag decides.
    if (initialized_ || SingleComponentEffect::initialize(context) != kResultOk) return kResultFalse;
    // From here on a repeated call is refused until terminate clears the flag, so buses and
    // parameters are not built twice.
    initialized_ = true;
    CreateBuses(*this);
    PublishParameters(*this, *this, pluginKind == PluginKind::Instrument, receivesMidi);
    // Comes before OnHostKnown, so that step already sees the host's identity if the context gave
    // one.
    IdentifyHostApplication(context);
    OnHostKnown();
    hostContextRunLoop_ = Steinberg::FUnknownPtr<Steinberg::Linux::IRunLoop>(context);
    BindRunLoop();
    AnnounceAllParams(ChangeOrigin::Reset);
    return kResultOk;
  });
}

tresult PLUGIN_API PluginVST3::terminate() {
  // The SDK's terminate empties the parameter container, so this pointer into it must go first.
  bypassParameter = nullptr;
  initialized_ = false;
  // The context's loop is given up before the base lets go of the host. If a view's loop is still
  // held, BindRunLoop moves the scheduler to that one.
  hostContextRunLoop_ = nullptr;
  BindRunLoop();
  return SingleComponentEffect::terminate();
}

void PluginVST3::IdentifyHostApplication(Steinberg::FUnknown* context) {
  Steinberg::FUnknownPtr<Steinberg::Vst::IHostApplication> application(context);
  // A host that has already been identified is not overwritten by the name it reports here.
  if (!application || hostCode != HostCode::NotIdentified) return;
  Steinberg::Vst::String128 name{};
  if (application->getName(name) != kResultOk) return;
  // Ends the text even if the host filled all 128 units without a terminator.
  name[127] = 0;
  std::string utf8 = HostTextToUtf8(name);
  // The limit counts UTF-8 bytes, not characters, and a name can grow in conversion: 100
  // characters of three bytes each make 300 bytes.
  utf8.resize(Utf8PrefixLength(utf8, kHostNameBytes));
  SetHost(utf8.c_str(), 0);
}

tresult PLUGIN_API PluginVST3::setActive(Steinberg::TBool state) {
  SetAudioActive(state != 0);
  return kResultOk;
}

// The stream holds the state chunk followed directly by a four-byte bypass word, so a 100-byte
// chunk gives 104 bytes. A failed write answers kResultFalse, though part of the data may already
// be in the stream.
tresult PLUGIN_API PluginVST3::getState(Steinberg::IBStream* stream) {
  return GuardHostCall<tresult>(log, "IComponent::getState", kResultFalse, [&]() -> tresult {
    if (stream == nullptr) return kResultFalse;
    StateChunk chunk;
    if (!SaveState(chunk)) return kResultFalse;
    const std::int32_t bypassWord = isBypassed ? 1 : 0;
    if (!WriteStateStream(*stream, chunk.Bytes(), chunk.Size()) ||
        !WriteStateStream(*stream, &bypassWord, kBypassWordBytes)) {
      return kResultFalse;
    }
    return kResultOk;
  });
}

tresult PLUGIN_API PluginVST3::setState(Steinberg::IBStream* stream) { return LoadStateFromStream(stream); }

tresult PluginVST3::LoadStateFromStream(Steinberg::IBStream* stream) {
  return GuardHostCall<tresult>(log, "IComponent::setState", kResultFalse, [&]() -> tresult {
    if (stream == nullptr) return kResultFalse;
    StateChunk bytes;
    if (!ReadStateStream(*stream, bytes, hostCode == HostCode::WaveLab) || bytes.Size() < kBypassWordBytes) {
      return kResultFalse;
    }
    // The state is read from all but the last four bytes: a state that needs
    // them has no bypass word behind it and fails before anything changes.
    StateChunk state;
    const int stateBytes = bytes.Size() - kBypassWordBytes;
    if (state.AppendBytes(bytes.Bytes(), stateBytes) != stateBytes) return kResultFalse;
    const int end = LoadState(state, 0);
    std::int32_t bypassWord = 0;
    // The bypass word is looked for where the state ended, not at the end of the stream. With 104
    // bytes read, the state may use up to 100; if it ends at 60, the word is taken from bytes 60
    // to 63 and the rest is ignored.
    if (end < 0 || bytes.ReadValue(bypassWord, end) < 0) return kResultFalse;
    SyncContainerToParams();
    // Bypass is not among the core params that SyncContainerToParams covers, so it is set
    // separately. Without a bypass parameter, as after terminate, the word is read and dropped.
    if (bypassParameter != nullptr) bypassParameter->setNormalized(bypassWord != 0 ? 1.0 : 0.0);
    OnStateLoaded();
    return kResultOk;
  });
}

// A core parameter's index is also its VST3 ID. The values are normalized on the way, and no edit
// is reported to the host.
void PluginVST3::SyncContainerToParams() {
  for (int i = 0; i < ParamCount(); ++i) {
    Steinberg::Vst::Parameter* parameter = parameters.getParameter(static_cast<Steinberg::Vst::ParamID>(i));
    const IParam& param = *params[static_cast<std::size_t>(i)];
    if (parameter != nullptr) parameter->setNormalized(param.Normalize(param.value.load()));
  }
}

// Processor and controller are one object, so setState has already restored what the host offers
// here again.
tresult PLUGIN_API PluginVST3::setComponentState(Steinberg::IBStream*) { return kResultOk; }

// The controller half has no state of its own: this and getEditorState accept the call and leave
// the stream untouched.
tresult PLUGIN_API PluginVST3::setEditorState(Steinberg::IBStream*) { return kResultOk; }

tresult PLUGIN_API PluginVST3::getEditorState(Steinberg::IBStream*) { return kResultOk; }

tresult PLUGIN_API PluginVST3::setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs, Steinberg::int32 numIns,
                                                  Steinberg::Vst::SpeakerArrangement* outputs,
                                                  Steinberg::int32 numOuts) {
  return GuardHostCall<tresult>(log, "IAudioProcessor::setBusArrangements", kResultFalse, [&]() -> tresult {
    return ApplyBusArrangements(*this, inputs, numIns, outputs, numOuts) ? kResultOk : kResultFalse;
  });
}

tresult PLUGIN_API PluginVST3::canProcessSampleSize(Steinberg::int32 symbolicSampleSize) {
  return symbolicSampleSize == Steinberg::Vst::kSample32 || symbolicSampleSize == Steinberg::Vst::kSample64
             ? kResultOk
             : kResultFalse;
}

Steinberg::uint32 PLUGIN_API PluginVST3::getLatencySamples() {
  // A negative count must not reach the unsigned cast, where -1 would become 4294967295 samples.
  return latencyFrames > 0 ? static_cast<Steinberg::uint32>(latencyFrames) : 0;
}

Steinberg::uint32 PLUGIN_API PluginVST3::getTailSamples() {
  // INT_MAX is the core's mark for a tail that never ends; other positive lengths pass through,
  // and negative ones become 0.
  if (tailLength == INT_MAX) return Steinberg::Vst::kInfiniteTail;
  return tailLength > 0 ? static_cast<Steinberg::uint32>(tailLength) : 0;
}

tresult PLUGIN_API PluginVST3::setupProcessing(Steinberg::Vst::ProcessSetup& setup) {
  return GuardHostCall<tresult>(log, "IAudioProcessor::setupProcessing", kResultFalse, [&]() -> tresult {
    // Everything is checked before anything is stored, so a refused setup leaves the previous one
    // in force. The isfinite test is needed because NaN would pass the comparison with zero.
    if (canProcessSampleSize(setup.symbolicSampleSize) != kResultOk || !std::isfinite(setup.sampleRate) ||
        setup.sampleRate <= 0.0 || setup.maxSamplesPerBlock < 1 || setup.maxSamplesPerBlock > kMaxBlockFrames) {
      return kResultFalse;
    }
    processSetup = setup;
    sampleRate = setup.sampleRate;
    AdoptBlockSize(setup.maxSamplesPerBlock);
    midiOutQueue.Reserve(setup.maxSamplesPerBlock);
    // Comes last so the reset works with the new sample rate and block size.
    ResetAudioState();
    return kResultOk;
  });
}

tresult PLUGIN_API PluginVST3::setProcessing(Steinberg::TBool state) {
  // Only stopping resets, so the next start begins from cleared audio state.
  if (!state) ResetAudioState();
  return kResultOk;
}

// Not wrapped in GuardHostCall, which is not meant for the audio step.
tresult PLUGIN_API PluginVST3::process(Steinberg::Vst::ProcessData& data) {
  ReadProcessContext(data.processContext);
  isOffline = processSetup.processMode == Steinberg::Vst::kOffline;
  HostAudioBlock block;
  // Without a usable block the call still succeeds, but its parameter changes and events are not
  // read.
  if (!DescribeHostBlock(data, audioInputs, audioOutputs, block)) return kResultOk;
  // The audio step calls back to collect the block's events, parameter changes first and then
  // MIDI.
  audioStep.Process(block, [&](HostEvents& events) {
    ReadParameterChanges(data.inputParameterChanges, events);
    if (receivesMidi) ReadInputEvents(data.inputEvents, events);
  });
  if (sendsMidi) WriteOutputEvents(data.outputEvents, block.frames);
  return kResultOk;
}

tresult PLUGIN_API PluginVST3::setParamNormalized(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) {
  return GuardHostCall<tresult>(log, "IEditController::setParamNormalized", kResultFalse, [&]() -> tresult {
    Steinberg::Vst::Parameter* parameter = parameters.getParameter(id);
    if (parameter == nullptr || !std::isfinite(value)) return kResultFalse;
    parameter->setNormalized(value);
    if (id < kVST3BypassParamId) {
      if (IParam* param = GetParam(static_cast<int>(id))) {
        // Read back rather than taken from `value`, since the SDK parameter limits it to 0..1: a
        // host sending 1.2 stores 1.0 in both copies. IDs from kVST3BypassParamId upwards change
        // the container only.
        const double normalized = parameter->getNormalized();
        param->StoreNormalized(normalized);
        ReflectParamInEditor(static_cast<int>(id), ChangeOrigin::Host);
        PushParamToView(static_cast<int>(id), normalized, true);
      }
    }
    return kResultOk;
  });
}

Steinberg::IPlugView* PLUGIN_API PluginVST3::createView(Steinberg::FIDString name) {
  return GuardHostCall<Steinberg::IPlugView*>(log, "IEditController::createView", nullptr, [&]() -> Steinberg::IPlugView* {
    if (!hasEditor || name == nullptr || std::strcmp(name, Steinberg::Vst::ViewType::kEditor) != 0) return nullptr;
    // The host receives the new view's reference; currentView is kept so that ResizeHostWindow can
    // reach the view's frame.
    currentView = new PluginVST3View<PluginVST3>(this);
    return currentView;
  });
}

tresult PLUGIN_API PluginVST3::getProgramName(Steinberg::Vst::ProgramListID listId, Steinberg::int32 programIndex,
                                              Steinberg::Vst::String128 name) {
  // The program list shares its ID with the preset parameter.
  if (listId != static_cast<Steinberg::Vst::ProgramListID>(kVST3PresetParamId) || PresetCount() == 0) {
    return kResultFalse;
  }
  // An index out of range still answers kResultOk but never touches presetSlots: with 8 presets, 7
  // is the last one read.
  const bool inRange = programIndex >= 0 && programIndex < PresetCount();
  Utf8ToString128(inRange ? presetSlots[static_cast<std::size_t>(programIndex)]->name : "", name);
  return kResultOk;
}

tresult PLUGIN_API PluginVST3::getMidiControllerAssignment(Steinberg::int32 busIndex, Steinberg::int16 channel,
                                                           Steinberg::Vst::CtrlNumber midiControllerNumber,
                                                           Steinberg::Vst::ParamID& id) {
  if (!receivesMidi || busIndex != 0 || channel != 0 || midiControllerNumber < 0 ||
      midiControllerNumber > static_cast<Steinberg::Vst::CtrlNumber>(kVST3MidiPitchBendIndex)) {
    return kResultFalse;
  }
  // Only channel 0 gets this far, so the channel term is zero and controller 7 maps to
  // kVST3MidiCCParamBase + 7.
  id = kVST3MidiCCParamBase + static_cast<std::uint32_t>(channel) * kVST3MidiParamsPerChannel +
       static_cast<std::uint32_t>(midiControllerNumber);
  return kResultOk;
}

tresult PLUGIN_API PluginVST3::setChannelContextInfos(Steinberg::Vst::IAttributeList* list) {
  return GuardHostCall<tresult>(log, "IInfoListener::setChannelContextInfos", kResultFalse, [&]() -> tresult {
    return ReadChannelContext(list) ? kResultOk : kResultFalse;
  });
}

void PluginVST3::ReportAllParamsToHost() {
  // The loop reports what the container holds, so the core's values must be copied there first.
  SyncContainerToParams();
  startGroupEdit();
  for (int i = 0; i < ParamCount(); ++i) {
    if (Steinberg::Vst::Parameter* parameter = parameters.getParameter(static_cast<Steinberg::Vst::ParamID>(i))) {
      ReportParamToHost(i, parameter->getNormalized());
    }
  }
  finishGroupEdit();
}

void PluginVST3::SetParamFromView(int paramIdx, double normalizedValue) {
  if (GetParam(paramIdx) == nullptr || !std::isfinite(normalizedValue)) return;
  if (Steinberg::Vst::Parameter* parameter = parameters.getParameter(static_cast<Steinberg::Vst::ParamID>(paramIdx))) {
    // The container is updated before the base takes over, so a host that asks for the value
    // during that call reads the new one.
    parameter->setNormalized(normalizedValue);
  }
  PluginAPIBase::SetParamFromView(paramIdx, normalizedValue);
}

void PluginVST3::NotifyHostParamInfoChanged() {
  // There is no handler until the host sets one; until then the change goes unannounced.
  if (componentHandler) componentHandler->restartComponent(Steinberg::Vst::kParamTitlesChanged);
}

void PluginVST3::ReadTrackColour(int& red, int& green, int& blue) {
  // Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, so 0xFF8020 gives 255, 128 and
  // 32. The top byte is ignored.
  const auto colour = static_cast<std::uint32_t>(channelColour);
  red = static_cast<int>((colour >> 16) & 0xFF);
  green = static_cast<int>((colour >> 8) & 0xFF);
  blue = static_cast<int>(colour & 0xFF);
}

void PluginVST3::ReadTrackName(std::string& out) { out = channelName; }

int PluginVST3::ReadTrackIndex() { return channelIndex; }

void PluginVST3::ReadTrackNamespace(std::string& out) { out = channelIndexNamespace; }

int PluginVST3::ReadTrackNamespaceIndex() { return channelIndexNamespaceOrder; }

bool PluginVST3::ResizeHostWindow(int width, int height) {
  if (!hasEditor) return true;
  // The host is asked only when the size differs and the view sits in a frame. The size is
  // remembered either way, so repeating it sends no second request.
  if ((width != viewWidth || height != viewHeight) && currentView != nullptr && currentView->Frame() != nullptr) {
    Steinberg::ViewRect rect(0, 0, width, height);
    currentView->Frame()->resizeView(currentView, &rect);
  }
  viewWidth = width;
  viewHeight = height;
  return true;
}

// Opens the edit gesture that EndHostEdit closes; values sent through ReportParamToHost belong
// between the two.
void PluginVST3::BeginHostEdit(int paramIdx) { beginEdit(static_cast<Steinberg::Vst::ParamID>(paramIdx)); }

void PluginVST3::EndHostEdit(int paramIdx) { endEdit(static_cast<Steinberg::Vst::ParamID>(paramIdx)); }

void PluginVST3::ReportParamToHost(int paramIdx, double normalizedValue) {
  performEdit(static_cast<Steinberg::Vst::ParamID>(paramIdx), normalizedValue);
}

void PluginVST3::ChangeLatency(int frames) {
  // The base goes first because a host may answer kLatencyChanged by calling getLatencySamples
  // straight away.
  PluginProcessor::ChangeLatency(frames);
  if (componentHandler) componentHandler->restartComponent(Steinberg::Vst::kLatencyChanged);
}

}  // namespace plugkit
