/*
 * Drives a VST3 plug-in the way a host does, so that tests can load a bundle, run blocks and read
 * back audio, state and edit calls. A module has to be loaded before instances can be made from
 * it; an instance is then initialized, started, run block by block, stopped and terminated, the
 * last two by its destructor if need be. Starting stores the sample size by which later blocks
 * choose their buffers. Edits by the controller arrive at the instance's own handler as lines of
 * text that a test can compare in order.
 */
#include "tests/vst3/vst3_host_harness.h"

#include <cstdio>

#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/hosting/eventlist.h"
#include "public.sdk/source/vst/hosting/parameterchanges.h"
#include "public.sdk/source/vst/hosting/processdata.h"
#include "public.sdk/source/vst/utility/stringconvert.h"

namespace testsupport {

Steinberg::tresult PLUGIN_API RecordingComponentHandler::beginEdit(Steinberg::Vst::ParamID id) {
  calls.push_back("begin " + std::to_string(id));
  return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API RecordingComponentHandler::performEdit(Steinberg::Vst::ParamID id,
                                                                     Steinberg::Vst::ParamValue value) {
  char text[64];
  // With %g a value of 0.25 is logged as 0.25 and not 0.250000. It keeps six significant digits,
  // so two values closer than that give the same line.
  std::snprintf(text, sizeof text, "perform %u %g", id, value);
  calls.emplace_back(text);
  return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API RecordingComponentHandler::endEdit(Steinberg::Vst::ParamID id) {
  calls.push_back("end " + std::to_string(id));
  return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API RecordingComponentHandler::restartComponent(Steinberg::int32 flags) {
  calls.push_back("restart " + std::to_string(flags));
  return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API RecordingComponentHandler::startGroupEdit() {
  calls.emplace_back("group start");
  return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API RecordingComponentHandler::finishGroupEdit() {
  calls.emplace_back("group finish");
  return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API RecordingComponentHandler::queryInterface(const Steinberg::TUID iid, void** obj) {
  // Both base interfaces derive from FUnknown, so a cast to it would be ambiguous. Going through
  // IComponentHandler settles on one pointer for the object's identity.
  QUERY_INTERFACE(iid, obj, Steinberg::FUnknown::iid, Steinberg::Vst::IComponentHandler)
  QUERY_INTERFACE(iid, obj, Steinberg::Vst::IComponentHandler::iid, Steinberg::Vst::IComponentHandler)
  QUERY_INTERFACE(iid, obj, Steinberg::Vst::IComponentHandler2::iid, Steinberg::Vst::IComponentHandler2)
  *obj = nullptr;
  return Steinberg::kNoInterface;
}

Steinberg::tresult PLUGIN_API NamedHostApplication::getName(Steinberg::Vst::String128 name) {
  return VST3::StringConvert::convert(name_, name) ? Steinberg::kResultOk : Steinberg::kResultFalse;
}

Vst3Instance::Vst3Instance(Steinberg::IPtr<Steinberg::Vst::IComponent> newComponent, Steinberg::FUnknown* hostContext)
    : component(std::move(newComponent)) {
  // An early return leaves connected_ false, which callers have to check before Start, since Start
  // uses processor unconditionally.
  if (!component || component->initialize(hostContext) != Steinberg::kResultOk) return;
  // FUnknownPtr asks the component for the interface and is null when the component does not offer
  // it.
  processor = Steinberg::FUnknownPtr<Steinberg::Vst::IAudioProcessor>(component);
  controller = Steinberg::FUnknownPtr<Steinberg::Vst::IEditController>(component);
  if (!processor || !controller) return;
  controller->setComponentHandler(&handler);
  connected_ = true;
}

Vst3Instance::~Vst3Instance() {
  if (!component) return;
  Stop();
  // The handler is a member and dies with this object, so the controller has to drop its pointer
  // first; other owners may keep the plug-in alive longer.
  if (controller) controller->setComponentHandler(nullptr);
  component->terminate();
}

bool Vst3Instance::Start(double sampleRate, int maxBlockFrames, Steinberg::int32 sampleSize) {
  // The setup comes before setActive because VST3 allows setupProcessing only while the component
  // is inactive.
  Steinberg::Vst::ProcessSetup setup{Steinberg::Vst::kRealtime, sampleSize, maxBlockFrames, sampleRate};
  if (processor->setupProcessing(setup) != Steinberg::kResultOk) return false;
  for (auto type : {Steinberg::Vst::kAudio, Steinberg::Vst::kEvent}) {
    for (auto direction : {Steinberg::Vst::kInput, Steinberg::Vst::kOutput}) {
      for (int i = 0; i < component->getBusCount(type, direction); ++i) component->activateBus(type, direction, i, true);
    }
  }
  if (component->setActive(true) != Steinberg::kResultOk) return false;
  // The result is not checked, so a plug-in that answers kNotImplemented here still counts as
  // started.
  processor->setProcessing(true);
  started_ = true;
  sampleSize_ = sampleSize;
  return true;
}

void Vst3Instance::Stop() {
  // Makes a second call harmless, so a test may stop by hand and leave the destructor to call this
  // again.
  if (!started_) return;
  processor->setProcessing(false);
  component->setActive(false);
  started_ = false;
}

Steinberg::tresult Vst3Instance::Process(int frames, const std::vector<Steinberg::Vst::Event>& events,
                                         const std::vector<std::pair<Steinberg::Vst::ParamID, double>>& changes,
                                         const Steinberg::Vst::ProcessContext* context) {
  Steinberg::Vst::HostProcessData data;
  // The buffers belong to data and go away on return, which is why the outputs are copied below.
  // If this fails, output32 and output64 still hold the previous block.
  if (!data.prepare(*component, frames, sampleSize_)) return Steinberg::kResultFalse;
  data.numSamples = frames;
  // An EventList has a fixed capacity; the extra one keeps it above zero when there are no events.
  Steinberg::Vst::EventList eventList(static_cast<Steinberg::int32>(events.size()) + 1);
  for (Steinberg::Vst::Event event : events) eventList.addEvent(event);
  Steinberg::Vst::ParameterChanges parameterChanges(static_cast<Steinberg::int32>(changes.size()) + 1);
  for (const auto& [id, value] : changes) {
    Steinberg::int32 queueIndex = 0;
    Steinberg::int32 pointIndex = 0;
    if (Steinberg::Vst::IParamValueQueue* queue = parameterChanges.addParameterData(id, queueIndex)) {
      queue->addPoint(0, value, pointIndex);
    }
  }
  // ProcessData takes a non-const pointer, so the plug-in gets a copy and the caller's context
  // stays as it was. Without a context the pointer stays null.
  Steinberg::Vst::ProcessContext contextCopy{};
  if (context != nullptr) {
    contextCopy = *context;
    data.processContext = &contextCopy;
  }
  data.inputEvents = &eventList;
  data.inputParameterChanges = &parameterChanges;
  const Steinberg::tresult result = processor->process(data);
  // Cleared whatever process returned, so samples of an earlier block cannot pass for this one's.
  output32.clear();
  output64.clear();
  if (data.numOutputs > 0) {
    const Steinberg::Vst::AudioBusBuffers& bus = data.outputs[0];
    for (Steinberg::int32 c = 0; c < bus.numChannels; ++c) {
      if (sampleSize_ == Steinberg::Vst::kSample32) {
        output32.emplace_back(bus.channelBuffers32[c], bus.channelBuffers32[c] + frames);
      } else {
        output64.emplace_back(bus.channelBuffers64[c], bus.channelBuffers64[c] + frames);
      }
    }
  }
  return result;
}

std::string Vst3Instance::SaveState() {
  Steinberg::IPtr<Steinberg::MemoryStream> stream = Steinberg::owned(new Steinberg::MemoryStream());
  if (component->getState(stream) != Steinberg::kResultOk) return {};
  // The size is passed explicitly because state bytes may contain zeros, which would end a C
  // string early.
  return std::string(stream->getData(), static_cast<std::size_t>(stream->getSize()));
}

Steinberg::tresult Vst3Instance::LoadState(const std::string& bytes) {
  Steinberg::IPtr<Steinberg::MemoryStream> stream = Steinberg::owned(new Steinberg::MemoryStream());
  Steinberg::int32 written = 0;
  stream->write(const_cast<char*>(bytes.data()), static_cast<Steinberg::int32>(bytes.size()), &written);
  // Writing leaves the position at the end; without the rewind setState would find nothing to
  // read.
  stream->seek(0, Steinberg::IBStream::kIBSeekSet, nullptr);
  return component->setState(stream);
}

Vst3Host::Vst3Host(const std::string& hostName) : application(Steinberg::owned(new NamedHostApplication(hostName))) {}

// On failure module_ is null and error holds the loader's message. Factory and Instantiate
// dereference module_, so they need a successful Load first.
bool Vst3Host::Load(const std::string& bundlePath, std::string& error) {
  module_ = VST3::Hosting::Module::create(bundlePath, error);
  if (!module_) return false;
  module_->getFactory().setHostContext(application);
  return true;
}

std::unique_ptr<Vst3Instance> Vst3Host::Instantiate() {
  const VST3::Hosting::PluginFactory::ClassInfos classes = Factory().classInfos();
  if (classes.empty()) return nullptr;
  // Only the first class is tried; if it cannot be created as an IComponent the result is null. A
  // non-null instance may still be unconnected.
  auto component = Factory().createInstance<Steinberg::Vst::IComponent>(classes.front().ID());
  if (!component) return nullptr;
  return std::make_unique<Vst3Instance>(component, application);
}

}  // namespace testsupport
