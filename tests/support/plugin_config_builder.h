#pragma once

#include "core/plugin_config.h"
#include "core/plugin_kind.h"

namespace testsupport {

// The configuration of a test plug-in, one aspect per call: what is not
// set keeps PluginConfig's defaults (an effect without parameters, MIDI or
// editor).
//   PluginConfigBuilder("Step", "2-2").Params(1).Build()
class PluginConfigBuilder {
 public:
  PluginConfigBuilder(const char* displayName, const char* ioLayoutSpec);

  PluginConfigBuilder& Params(int count, int presets = 0);
  PluginConfigBuilder& Kind(plugkit::PluginKind kind);
  PluginConfigBuilder& Midi(bool receives, bool sends);
  PluginConfigBuilder& Product(const char* title);
  PluginConfigBuilder& Maker(const char* name);
  PluginConfigBuilder& Version(int major, int minor, int patch);
  PluginConfigBuilder& Latency(int frames);
  PluginConfigBuilder& Ids(const char (&plugin)[5], const char (&maker)[5]);
  // An editor of width x height, sizable within [minWidth, maxWidth] x
  // [minHeight, maxHeight]; hostResizes lets the host resize it.
  PluginConfigBuilder& Editor(int width, int height, int minWidth, int maxWidth, int minHeight, int maxHeight,
                              bool hostResizes);

  plugkit::PluginConfig Build() const { return config_; }

 private:
  plugkit::PluginConfig config_;
};

}  // namespace testsupport
