// The module surface: clap_entry and clap_factory, the only symbols the
// module exports (see exports.map).
#include <atomic>
#include <cstring>
#include <mutex>

#include "clap/entry.h"
#include "clap/orrinvale_clap_instance.h"
#include "clap/orrinvale_descriptor.h"
#include "clap/plugin-factory.h"

namespace {

// Hosts may call init more than once and nest it with instances; the
// factory answers while at least one init is not matched by a deinit.
std::atomic<int> gEntryInits{0};

std::mutex& CreationLock() {
  static std::mutex lock;
  return lock;
}

bool EntryInit(const char*) {
  gEntryInits.fetch_add(1);
  return true;
}

void EntryDeinit() {
  int inits = gEntryInits.load();
  while (inits > 0 && !gEntryInits.compare_exchange_weak(inits, inits - 1)) {
  }
}

std::uint32_t FactoryPluginCount(const clap_plugin_factory*) { return 1; }

const clap_plugin_descriptor* FactoryDescriptor(const clap_plugin_factory*, std::uint32_t index) {
  if (index != 0 || gEntryInits.load() == 0) return nullptr;
  return &plugkit::OrrinvaleDescriptor();
}

const clap_plugin* FactoryCreate(const clap_plugin_factory*, const clap_host* host, const char* pluginId) {
  if (gEntryInits.load() == 0 || host == nullptr || pluginId == nullptr) return nullptr;
  const clap_plugin_descriptor& descriptor = plugkit::OrrinvaleDescriptor();
  if (std::strcmp(pluginId, descriptor.id) != 0) return nullptr;
  std::lock_guard<std::mutex> lock(CreationLock());
  try {
    return (new plugkit::OrrinvaleClapInstance(descriptor, host))->plugin->ClapPlugin();
  } catch (...) {
    return nullptr;
  }
}

const void* EntryGetFactory(const char* factoryId);

}  // namespace

extern "C" {

CLAP_EXPORT extern const clap_plugin_factory clap_factory;
const clap_plugin_factory clap_factory = {FactoryPluginCount, FactoryDescriptor, FactoryCreate};

const clap_plugin_entry clap_entry = {{1, 2, 10}, EntryInit, EntryDeinit, EntryGetFactory};

}  // extern "C"

namespace {

const void* EntryGetFactory(const char* factoryId) {
  if (factoryId == nullptr || std::strcmp(factoryId, CLAP_PLUGIN_FACTORY_ID) != 0) return nullptr;
  return &clap_factory;
}

}  // namespace
