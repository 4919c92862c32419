/*
 * Loads a plug-in file and looks up its clap_entry, keeping either the entry or an error text.
 * Entry pointers are valid only while the object lives, because its destructor unloads the
 * library.
 */
#include "tests/clap/harness/clap_module.h"

#include <dlfcn.h>

namespace clapharness {

ClapModule::ClapModule(const std::string& path) {
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* error = dlerror();
    error_ = error != nullptr ? error : "dlopen failed";
    return;
  }
  entry_ = static_cast<const clap_plugin_entry*>(dlsym(handle_, "clap_entry"));
  if (entry_ == nullptr) error_ = "no clap_entry in " + path;
}

ClapModule::~ClapModule() {
  if (handle_ != nullptr) dlclose(handle_);
}

}  // namespace clapharness
