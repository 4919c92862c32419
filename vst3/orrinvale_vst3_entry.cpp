// The module's factory: GetPluginFactory hands out one factory with the one
// class, whose objects CreateVST3Instance makes. ModuleEntry and ModuleExit
// come from the SDK's Linux module main.
#include <memory>
#include <mutex>

#include "framework/instance_context.h"
#include "platform/host_loops/vst3_run_loop_scheduler.h"
#include "platform/linux/stderr_log_sink.h"
#include "public.sdk/source/main/pluginfactory.h"
#include "synth/orrinvale.h"
#include "vst3/orrinvale_vst3_class_info.h"
#include "webview/helper_editor_services.h"

namespace {

std::mutex& CreationLock() {
  static std::mutex lock;
  return lock;
}

// Where every instance's log goes: VST3 hosts offer no log of their own.
platform::LogSink& StandardErrorLog() {
  static platform::StderrLogSink log(platform::LogLevel::Warning);
  return log;
}

// What one instance ticks on and shows its editor with: its scheduler over
// the host's run loops, and its editor, dialogs, keys and browser through
// the module's editor helper. The instance keeps it until after it is gone;
// the editor services go before the scheduler.
struct InstanceServices {
  platform::Vst3RunLoopScheduler scheduler;
  plugkit::HelperEditorServices editor{scheduler};
};

// Instances built on several threads at once do not overlap. A failed
// construction reaches the factory's caller as no object, never as an
// exception across the host's call.
Steinberg::FUnknown* CreateVST3Instance(void*) {
  try {
    const std::lock_guard<std::mutex> hold(CreationLock());
    auto services = std::make_shared<InstanceServices>();
    plugkit::InstanceContext context;
    services->editor.FillIn(context);
    context.services.logSink = &StandardErrorLog();
    services->editor.LogTo(&StandardErrorLog());
    platform::Vst3RunLoopScheduler* scheduler = &services->scheduler;
    auto* plugin = new Orrinvale(context);
    plugin->KeepInstanceServices(std::move(services), scheduler);
    return static_cast<Steinberg::Vst::IAudioProcessor*>(plugin);
  } catch (...) {
    return nullptr;
  }
}

std::mutex& FactoryLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory() {
  const std::lock_guard<std::mutex> hold(FactoryLock());
  if (Steinberg::gPluginFactory != nullptr) {
    Steinberg::gPluginFactory->addRef();
    return Steinberg::gPluginFactory;
  }
  try {
    auto* factory = new Steinberg::CPluginFactory(OrrinvaleFactoryInfo());
    factory->registerClass(&OrrinvaleClassInfo(), CreateVST3Instance);
    Steinberg::gPluginFactory = factory;
    return factory;
  } catch (...) {
    return nullptr;
  }
}
