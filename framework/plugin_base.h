#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/host_code.h"
#include "framework/preset_slot.h"
#include "core/state_chunk.h"
#include "webview/web_view_editor_delegate.h"

namespace plugkit {

// The plug-in's identity, what is known of its host, its presets, and its
// state as a byte chunk. By default the state is the parameter values; the
// plug-in class wraps them in its own layout by overriding SaveState and
// LoadState. Every operation here runs on the UI thread (the host's main
// thread), where hosts save and load states and recall presets; values are
// stored atomically, so a block rendered during a load may see some
// parameters new and others old.
class PluginBase : public WebViewEditorDelegate {
 public:
  PluginBase(int paramCount, int presetCount, const HostServices& services = {},
             const WebViewHostFactory& hostFactory = {});
  ~PluginBase() override;

  // Appends every parameter's plain value as a double, in index order, with
  // no tag or count. False at the first append that fails; what was appended
  // before stays.
  bool SerializeParams(StateChunk& chunk) const;
  // Reads the values back from startPos and returns the position behind the
  // last one, or -1 when the chunk ends inside them (the values before the
  // end keep their new values). A value that is not finite leaves its
  // parameter at its previous value. Always announces every parameter with
  // origin Preset afterwards. A negative startPos reads nothing and is
  // returned as it is.
  int UnserializeParams(const StateChunk& chunk, int startPos);
  // Restores an initialized preset, or names an empty one "user preset N"
  // and captures the current state into it. On success the preset becomes
  // the active one and the view gets every value.
  bool RecallPreset(int presetIdx);

  int PresetCount() const { return static_cast<int>(presetSlots.size()); }

  virtual void NotifyHostParamInfoChanged();
  // True when the whole state was written.
  virtual bool SaveState(StateChunk& chunk);
  // The position behind the state read, or -1 when the chunk is too short
  // or holds no state of this plug-in.
  virtual int LoadState(const StateChunk& chunk, int startPos);
  virtual bool SaveExtraState(StateChunk& chunk);
  virtual int LoadExtraState(const StateChunk& chunk, int startPos);
  virtual void OnPresetRestored();

  std::int32_t activePreset = 0;
  std::string displayName;
  std::string productTitle;
  std::string makerName;
  std::int32_t pluginId = 0;
  std::int32_t makerId = 0;
  std::int32_t versionCode = 0;
  std::int32_t hostVersionCode = 0;
  HostCode hostCode = HostCode::NotIdentified;
  std::string hostName;
  bool hasEditor = false;
  bool hostCanResize = false;
  std::vector<std::string> groupNames;
  std::vector<std::unique_ptr<PresetSlot>> presetSlots;
};

}  // namespace plugkit
