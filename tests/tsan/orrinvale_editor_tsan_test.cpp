// The synthesizer's idle tick building the page's scripts (the scope's copy
// of channel 2 among them) on the UI thread while the audio thread renders
// blocks, under ThreadSanitizer: a plain read of what the audio thread
// stores is a report.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "synth/orrinvale.h"
#include "synth/orrinvale_params.h"
#include "synth/page_msg_tag.h"
#include "tests/webview/recording_web_view_host.h"

namespace {

constexpr platform::NativeWindow kParentWindow = 0x2a;

bool IsScopeScript(const std::string& script) {
  int tag = -1;
  return std::sscanf(script.c_str(), "SAMFD(%d,", &tag) == 1 && tag == static_cast<int>(plugkit::PageMsgTag::kMsgScopeData);
}

TEST(OrrinvaleEditorTsanTest, TheTickBuildsThePageScriptsWhileTheAudioThreadRenders) {
  testsupport::RecordingHostFactory installer;
  plugkit::InstanceContext context;
  context.webViewHostFactory = installer.Factory();
  Orrinvale synth(context);
  synth.sampleRate = 48000.0;
  synth.ResetAudioState();
  testsupport::RecordingWebViewHost* host = installer.last;
  ASSERT_NE(host, nullptr);
  synth.AttachEditor(kParentWindow);
  synth.HandlePageLoaded();
  // Both channels sound, so the rings hold more than silence.
  const testsupport::OrrinvaleTestApi::HostChange loud[] = {{kParamVolume, 1.0}, {kParamCh2Volume, 1.0}};
  synth.ProcessBlock(loud, 2, 256);

  std::atomic<bool> stop{false};
  // Counted relaxed: an acquire here would order the audio thread's stores
  // before the tick's reads and hide a race from the sanitizer.
  std::atomic<int> blocks{0};
  std::thread audio([&] {
    while (!stop.load(std::memory_order_acquire)) {
      synth.ProcessBlock(nullptr, 0, 256);
      blocks.fetch_add(1, std::memory_order_relaxed);
    }
  });
  int scopeScripts = 0;
  for (int tick = 0; tick < 200 || blocks.load(std::memory_order_relaxed) < 400; ++tick) {
    synth.OnIdleTick();
    for (const std::string& script : host->scripts) scopeScripts += IsScopeScript(script) ? 1 : 0;
    host->scripts.clear();
  }
  stop.store(true, std::memory_order_release);
  audio.join();

  EXPECT_GE(scopeScripts, 200);
  synth.DetachEditor();
}

}  // namespace
