/*
 * Fills one PluginConfig for a test, a group of fields per call. Each setter writes straight into
 * the held configuration and returns the builder itself, so calls chain in any order and a later
 * call for the same group replaces the earlier one. Values are stored without any check.
 */
#include "tests/support/plugin_config_builder.h"

namespace testsupport {

PluginConfigBuilder::PluginConfigBuilder(const char* displayName, const char* ioLayoutSpec) {
  config_.ioLayoutSpec = ioLayoutSpec;
  config_.displayName = displayName;
}

// Both counts are written each time: Params(1, 4) followed by Params(3) leaves no presets, because
// presets defaults to 0.
PluginConfigBuilder& PluginConfigBuilder::Params(int count, int presets) {
  config_.paramCount = count;
  config_.presetCount = presets;
  return *this;
}

PluginConfigBuilder& PluginConfigBuilder::Kind(plugkit::PluginKind kind) {
  config_.pluginKind = kind;
  return *this;
}

PluginConfigBuilder& PluginConfigBuilder::Midi(bool receives, bool sends) {
  config_.receivesMidi = receives;
  config_.sendsMidi = sends;
  return *this;
}

PluginConfigBuilder& PluginConfigBuilder::Product(const char* title) {
  config_.productTitle = title;
  return *this;
}

PluginConfigBuilder& PluginConfigBuilder::Maker(const char* name) {
  config_.makerName = name;
  return *this;
}

PluginConfigBuilder& PluginConfigBuilder::Version(int major, int minor, int patch) {
  config_.versionCode = plugkit::PackVersion(major, minor, patch);
  return *this;
}

PluginConfigBuilder& PluginConfigBuilder::Latency(int frames) {
  config_.latencyFrames = frames;
  return *this;
}

// The array type admits only four-character literals, four characters and the closing null; other
// lengths do not compile.
PluginConfigBuilder& PluginConfigBuilder::Ids(const char (&plugin)[5], const char (&maker)[5]) {
  config_.pluginId = plugkit::FourCharCode(plugin);
  config_.makerId = plugkit::FourCharCode(maker);
  return *this;
}

PluginConfigBuilder& PluginConfigBuilder::Editor(int width, int height, int minWidth, int maxWidth, int minHeight,
                                                 int maxHeight, bool hostResizes) {
  // No other setter turns the editor on, so the sizes and the flag are set together.
  config_.hasEditor = true;
  config_.editorWidth = width;
  config_.editorHeight = height;
  config_.editorMinWidth = minWidth;
  config_.editorMaxWidth = maxWidth;
  config_.editorMinHeight = minHeight;
  config_.editorMaxHeight = maxHeight;
  config_.hostCanResize = hostResizes;
  return *this;
}

}  // namespace testsupport
