#pragma once

#include <cstdint>

#include "core/plugin_kind.h"

namespace plugkit {

// The plug-in's identity and layout, filled by the plug-in class and handed
// through its API class to PluginAPIBase and PluginProcessor.
struct PluginConfig {
  std::int32_t paramCount = 0;
  std::int32_t presetCount = 0;
  const char* ioLayoutSpec = "";  // channel-I/O text, see core/io_layout.h
  const char* displayName = "";
  const char* productTitle = "";
  const char* makerName = "";
  std::int32_t versionCode = 0;  // (major << 16) | (minor << 8) | patch
  std::int32_t pluginId = 0;     // four characters, the first in the most significant byte
  std::int32_t makerId = 0;      // same packing
  std::int32_t latencyFrames = 0;
  bool receivesMidi = false;
  bool sendsMidi = false;
  bool usesMpe = false;         // kept, not used
  bool stateChunkFlag = false;  // kept, not used
  PluginKind pluginKind = PluginKind::Effect;
  bool hasEditor = false;
  std::int32_t editorWidth = 0;
  std::int32_t editorHeight = 0;
  // Either end of each range may come first.
  std::int32_t editorMinWidth = 0;
  std::int32_t editorMaxWidth = 0;
  std::int32_t editorMinHeight = 0;
  std::int32_t editorMaxHeight = 0;
  bool hostCanResize = false;
  const char* bundleIdent = nullptr;  // may be null; kept, not used
  const char* groupIdent = nullptr;   // may be null; kept, not used
};

// Packs a version as PluginConfig::versionCode does.
constexpr std::int32_t PackVersion(int major, int minor, int patch) {
  return (major << 16) | (minor << 8) | patch;
}

// Packs a four-character code, the first character in the most significant byte.
constexpr std::int32_t FourCharCode(const char (&code)[5]) {
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
                                   (static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
                                   (static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
                                   static_cast<std::uint32_t>(static_cast<unsigned char>(code[3])));
}

}  // namespace plugkit
