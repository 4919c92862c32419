#pragma once

#include <memory>

#include "framework/audio_step.h"
#include "framework/instance_context.h"
#include "platform/host_loops/vst3_run_loop_scheduler.h"
#include "framework/plugin_api_base.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstchannelcontextinfo.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "public.sdk/source/vst/vstsinglecomponenteffect.h"
#include "vst3/plugin_vst3_controller_base.h"
#include "vst3/plugin_vst3_processor_base.h"

template <class Plugin>
class PluginVST3View;

namespace plugkit {

// The wrapper base of a plug-in class in the VST3 build: one object is the
// component, the audio processor and the edit controller (the SDK's
// SingleComponentEffect), and answers MIDI mapping and channel context.
//
// Threads: the host's UI thread calls initialize, terminate, the state
// calls, the controller calls and the view; its audio thread calls process;
// setupProcessing and setActive come while processing is off. The two meet
// only in the atomic parameter values and the rings.
class PluginVST3 : public PluginAPIBase,
                   public PluginVST3ProcessorBase,
                   public PluginVST3ControllerBase,
                   public Steinberg::Vst::SingleComponentEffect,
                   public Steinberg::Vst::IMidiMapping,
                   public Steinberg::Vst::ChannelContext::IInfoListener {
 public:
  // The largest block setupProcessing accepts.
  static constexpr int kMaxBlockFrames = 1 << 20;

  // UI thread: the factory's createInstance and the last release.
  PluginVST3(const PluginConfig& config, const InstanceContext& context);
  ~PluginVST3() override;

  // The deliverable's services of this instance, kept until the object is
  // gone, and the scheduler among them (its services.uiScheduler) that the
  // host's run loops drive: the host context's run loop from initialize to
  // terminate when the host offers one there, and a view's frame's run loop
  // while that view is attached. UI thread, by the factory, right after
  // construction.
  void KeepInstanceServices(std::shared_ptr<void> owner, platform::Vst3RunLoopScheduler* scheduler);
  // The view's frame came with the view's attachment, or went with its
  // removal (nullptr).
  void BindViewFrame(Steinberg::IPlugFrame* frame);

  // IPluginBase. A second initialize before terminate is refused.
  Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
  Steinberg::tresult PLUGIN_API terminate() override;

  // IComponent. The state stream is the plug-in's state chunk followed by
  // the bypass word (int32, 1 when bypassed); a stream that is not read
  // whole changes nothing.
  Steinberg::tresult PLUGIN_API setActive(Steinberg::TBool state) override;
  Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* stream) override;
  Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* stream) override;

  // The controller's own state is the component's: nothing to do.
  Steinberg::tresult PLUGIN_API setComponentState(Steinberg::IBStream* stream) override;
  Steinberg::tresult PLUGIN_API setEditorState(Steinberg::IBStream* stream) override;
  Steinberg::tresult PLUGIN_API getEditorState(Steinberg::IBStream* stream) override;

  // IAudioProcessor.
  Steinberg::tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs,
                                                   Steinberg::int32 numIns,
                                                   Steinberg::Vst::SpeakerArrangement* outputs,
                                                   Steinberg::int32 numOuts) override;
  Steinberg::tresult PLUGIN_API canProcessSampleSize(Steinberg::int32 symbolicSampleSize) override;
  Steinberg::uint32 PLUGIN_API getLatencySamples() override;
  Steinberg::uint32 PLUGIN_API getTailSamples() override;
  // Refuses sample sizes other than 32 and 64 bits, sample rates that are
  // not positive and finite, and block sizes outside 1..kMaxBlockFrames.
  Steinberg::tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
  Steinberg::tresult PLUGIN_API setProcessing(Steinberg::TBool state) override;
  // Transport, then the shared audio step with the host's parameter changes
  // and events, then the output events. Always kResultOk.
  Steinberg::tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;

  // IEditController. A value that is not finite, or an id without a
  // parameter, is refused.
  Steinberg::tresult PLUGIN_API setParamNormalized(Steinberg::Vst::ParamID id,
                                                   Steinberg::Vst::ParamValue value) override;
  Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) override;

  // IUnitInfo.
  Steinberg::tresult PLUGIN_API getProgramName(Steinberg::Vst::ProgramListID listId, Steinberg::int32 programIndex,
                                               Steinberg::Vst::String128 name) override;

  // IMidiMapping: controllers 0..129 of bus 0, channel 0.
  Steinberg::tresult PLUGIN_API getMidiControllerAssignment(Steinberg::int32 busIndex, Steinberg::int16 channel,
                                                            Steinberg::Vst::CtrlNumber midiControllerNumber,
                                                            Steinberg::Vst::ParamID& id) override;

  // IInfoListener.
  Steinberg::tresult PLUGIN_API setChannelContextInfos(Steinberg::Vst::IAttributeList* list) override;

  // Framework operations that reach the host, UI thread: the component
  // handler takes edits and restarts only there.
  void ReportAllParamsToHost() override;
  void SetParamFromView(int paramIdx, double normalizedValue) override;
  void NotifyHostParamInfoChanged() override;
  void ReadTrackColour(int& red, int& green, int& blue) override;
  void ReadTrackName(std::string& out) override;
  int ReadTrackIndex() override;
  void ReadTrackNamespace(std::string& out) override;
  int ReadTrackNamespaceIndex() override;
  bool ResizeHostWindow(int width, int height) override;
  void BeginHostEdit(int paramIdx) override;
  void EndHostEdit(int paramIdx) override;
  void ReportParamToHost(int paramIdx, double normalizedValue) override;
  void ChangeLatency(int frames) override;

  // UI thread, from initialize: the host's name and code from its
  // IHostApplication, once.
  void IdentifyHostApplication(Steinberg::FUnknown* context);
  // UI thread: reads the state stream; see setState.
  Steinberg::tresult LoadStateFromStream(Steinberg::IBStream* stream);

  // The last view createView made, while the host keeps it; the view clears
  // the link when it goes.
  PluginVST3View<PluginVST3>* currentView = nullptr;
  AudioStep audioStep{*this, *this, kVst3AudioStep};

  OBJ_METHODS(PluginVST3, SingleComponentEffect)
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return SingleComponentEffect::addRef(); }
  // The last release destroys the object, then the instance services it
  // kept; hosts make it on the UI thread, where the services must go.
  Steinberg::uint32 PLUGIN_API release() override;

 private:
  // Binds the scheduler to the run loop that should drive it now.
  void BindRunLoop();

  // Every published parameter takes its IParam's current position.
  void SyncContainerToParams();

  bool initialized_ = false;
  std::shared_ptr<void> instanceServices_;
  platform::Vst3RunLoopScheduler* runLoopScheduler_ = nullptr;
  Steinberg::IPtr<Steinberg::Linux::IRunLoop> hostContextRunLoop_;
  Steinberg::IPtr<Steinberg::Linux::IRunLoop> viewRunLoop_;
};

}  // namespace plugkit
