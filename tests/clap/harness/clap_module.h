#pragma once

#include <string>

#include "clap/entry.h"

namespace clapharness {

// A .clap file opened as a host opens it (dlopen, then clap_entry), closed
// when this goes.
class ClapModule {
 public:
  explicit ClapModule(const std::string& path);
  ~ClapModule();
  ClapModule(const ClapModule&) = delete;
  ClapModule& operator=(const ClapModule&) = delete;

  // Null when the file did not open or exports no clap_entry; Error() tells.
  const clap_plugin_entry* Entry() const { return entry_; }
  const std::string& Error() const { return error_; }

 private:
  void* handle_ = nullptr;
  const clap_plugin_entry* entry_ = nullptr;
  std::string error_;
};

}  // namespace clapharness
