#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"
#include "public.sdk/source/vst/hosting/module.h"

namespace testsupport {

// A host's component handler that records the calls, in order, as
// "begin 3", "perform 3 0.5", "end 3", "restart 16", "group start".
class RecordingComponentHandler : public Steinberg::Vst::IComponentHandler,
                                  public Steinberg::Vst::IComponentHandler2 {
 public:
  virtual ~RecordingComponentHandler() = default;
  Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
  Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override;
  Steinberg::tresult PLUGIN_API setDirty(Steinberg::TBool) override { return Steinberg::kResultOk; }
  Steinberg::tresult PLUGIN_API requestOpenEditor(Steinberg::FIDString) override { return Steinberg::kResultOk; }
  Steinberg::tresult PLUGIN_API startGroupEdit() override;
  Steinberg::tresult PLUGIN_API finishGroupEdit() override;
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return ++references_; }
  Steinberg::uint32 PLUGIN_API release() override { return --references_; }

  std::vector<std::string> calls;

 private:
  Steinberg::uint32 references_ = 1;
};

// The SDK's host application under a name of the test's choosing.
class NamedHostApplication : public Steinberg::Vst::HostApplication {
 public:
  explicit NamedHostApplication(std::string name) : name_(std::move(name)) {}
  Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override;

 private:
  std::string name_;
};

// One plug-in object as a host drives it: the component, its processor and
// its controller (the same object in a single-component plug-in), connected
// to a recording component handler.
class Vst3Instance {
 public:
  Vst3Instance(Steinberg::IPtr<Steinberg::Vst::IComponent> component, Steinberg::FUnknown* hostContext);
  ~Vst3Instance();
  Vst3Instance(const Vst3Instance&) = delete;
  Vst3Instance& operator=(const Vst3Instance&) = delete;

  // Whether initialize succeeded and the object is also a processor and a
  // controller.
  bool IsConnected() const { return connected_; }
  // setupProcessing, every bus active, setActive and setProcessing on.
  bool Start(double sampleRate, int maxBlockFrames, Steinberg::int32 sampleSize);
  // setProcessing and setActive off.
  void Stop();
  // One block of frames with these events and parameter changes (one point
  // each, at the block start) and, when given, this transport. The outputs
  // land in output32 or output64 by the started sample size.
  Steinberg::tresult Process(int frames, const std::vector<Steinberg::Vst::Event>& events,
                             const std::vector<std::pair<Steinberg::Vst::ParamID, double>>& changes,
                             const Steinberg::Vst::ProcessContext* context = nullptr);
  // The component's state stream; empty when getState fails.
  std::string SaveState();
  Steinberg::tresult LoadState(const std::string& bytes);

  Steinberg::IPtr<Steinberg::Vst::IComponent> component;
  Steinberg::IPtr<Steinberg::Vst::IAudioProcessor> processor;
  Steinberg::IPtr<Steinberg::Vst::IEditController> controller;
  RecordingComponentHandler handler;
  // Per output channel of the first output bus.
  std::vector<std::vector<float>> output32;
  std::vector<std::vector<double>> output64;

 private:
  bool connected_ = false;
  bool started_ = false;
  Steinberg::int32 sampleSize_ = Steinberg::Vst::kSample32;
};

// A small VST3 host on the SDK's hosting classes: loads a bundle as hosts
// do (the module, its entry, its factory) and makes instances of its first
// class with a host application of the given name.
class Vst3Host {
 public:
  explicit Vst3Host(const std::string& hostName = "Orrinvale Test Host");

  bool Load(const std::string& bundlePath, std::string& error);
  const VST3::Hosting::PluginFactory& Factory() const { return module_->getFactory(); }
  std::unique_ptr<Vst3Instance> Instantiate();

  Steinberg::IPtr<Steinberg::Vst::HostApplication> application;

 private:
  VST3::Hosting::Module::Ptr module_;
};

}  // namespace testsupport
