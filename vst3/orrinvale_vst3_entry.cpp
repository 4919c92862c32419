// The module's factory: GetPluginFactory hands out one factory with the one
// class, whose objects CreateVST3Instance makes. ModuleEntry and ModuleExit
// come from the SDK's Linux module main.
#include <mutex>
#include <new>

#include "framework/instance_context.h"
#include "public.sdk/source/main/pluginfactory.h"
#include "synth/orrinvale.h"
#include "vst3/orrinvale_vst3_class_info.h"

namespace {

std::mutex& CreationLock() {
  static std::mutex lock;
  return lock;
}

// Instances built on several threads at once do not overlap. A failed
// construction reaches the factory's caller as no object, never as an
// exception across the host's call.
Steinberg::FUnknown* CreateVST3Instance(void*) {
  try {
    const std::lock_guard<std::mutex> hold(CreationLock());
    auto* plugin = new Orrinvale(plugkit::InstanceContext{});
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
