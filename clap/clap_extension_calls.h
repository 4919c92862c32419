#pragma once

namespace plugkit {

class ClapPluginBase;

// The plug-in extension records of ClapPluginBase, whose functions forward
// to its virtual functions.
struct ClapExtensionCalls {
  // Any thread, as get_extension is: the record for id when its switch is
  // on, else null.
  static const void* Offered(const ClapPluginBase& plugin, const char* id);

 private:
  struct Records;
};

}  // namespace plugkit
