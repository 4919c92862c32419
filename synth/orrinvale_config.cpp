/*
 * Fills in the fixed description of the synthesizer that the framework asks for: an instrument
 * with a resizable editor, where only the MIDI input flag comes from the caller.
 */
#include "synth/orrinvale_config.h"

#include "synth/orrinvale_params.h"

plugkit::PluginConfig OrrinvaleConfig(bool receivesMidi) {
  plugkit::PluginConfig config;
  config.paramCount = kOrrinvaleParamCount;
  config.presetCount = 1;
  config.ioLayoutSpec = "0-2";
  config.displayName = "Orrinvale";
  config.productTitle = "Orrinvale";
  config.makerName = "BRACKENFELL";
  config.versionCode = plugkit::PackVersion(1, 0, 8);
  config.pluginId = plugkit::FourCharCode("Wvrt");
  config.makerId = plugkit::FourCharCode("KLPQ");
  config.latencyFrames = 0;
  config.receivesMidi = receivesMidi;
  config.sendsMidi = false;
  config.usesMpe = false;
  config.stateChunkFlag = true;
  config.pluginKind = plugkit::PluginKind::Instrument;
  config.hasEditor = true;
  config.editorWidth = 1328;
  config.editorHeight = 747;
  // The limits are a third and three times the 1328 by 747 default, rounded down: 1328 / 3 gives
  // 442, and 747 * 3 gives 2241. Change them together with the default size.
  config.editorMinWidth = 442;
  config.editorMaxWidth = 3984;
  config.editorMinHeight = 249;
  config.editorMaxHeight = 2241;
  config.hostCanResize = true;
  config.bundleIdent = "";
  config.groupIdent = "";
  return config;
}
