// The synthesizer's page traffic against a recording web view host: the idle
// tick, the page's tagged messages, page loads and downloads.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/state_chunk.h"
#include "platform/fake/fake_file_dialog.h"
#include "platform/fake/fake_user_folders.h"
#include "platform/fake/fake_web_services.h"
#include "platform/file_dialog.h"
#include "platform/shell.h"
#include "platform/user_folders.h"
#include "synth/maker_page.h"
#include "synth/orrinvale.h"
#include "synth/orrinvale_params.h"
#include "synth/page_msg_tag.h"
#include "tests/support/audio_fixtures.h"
#include "tests/webview/recording_web_view_host.h"
#include "webview/base64.h"

namespace {

using testsupport::OrrinvaleTestApi;

// Drives one synthesizer object through its page entry points and reads back the scripts it ran in
// a recording web view host. The fixture builds the object and attaches its editor, a test then
// calls HandleMessage, HandlePageMessage, ProcessBlock or OnIdleTick, and TakeCalls turns the
// recorded scripts into PageCall records to compare by label, value or payload. Page messages and
// audio blocks mostly leave work behind in fields such as pendingDialog, pageResyncPending and
// grainCount, and a later tick does that work. Ticks do nothing until HandlePageLoaded has run, so
// most tests begin with LoadPage.
constexpr platform::NativeWindow kParentWindow = 0x2a;
// The page-load tests spell this count out as 55, so a new parameter means changing those literals
// too.
constexpr int kAllParams = kOrrinvaleParamCount;
constexpr int kSpectrumHue = 26;  // a visualizer parameter

// One script the synthesizer ran in the page, taken apart.
struct PageCall {
  // For a script that matches none of the three forms, this holds the whole script text, which is
  // how the version label and the MIDI call are compared.
  std::string function;            // "SAMFD", "SPVFD", "SCMFD", or the script itself
  // Tags seen from the synthesizer here: -1 description, 1 sample loaded or not, 2 grain activity,
  // 4 sample file name, 6 page state, 9 scope frames.
  int tag = 0;                     // msgTag of SAMFD and SCMFD, paramIdx of SPVFD
  double value = 0.0;              // SPVFD
  std::vector<std::uint8_t> data;  // decoded payload of SAMFD and SCMFD

  // Keeps every byte, embedded NULs included, because the string is built from the range and not
  // from a C string.
  std::string Text() const { return std::string(data.begin(), data.end()); }
};

// Takes what lies between the first and the last single quote and decodes it. With no quote, or a
// single one (find and rfind then give the same position), the result is empty. Data that doesn't
// decode also gives an empty vector, so a test that cares must compare the expected bytes, not
// just the label.
std::vector<std::uint8_t> QuotedPayload(const std::string& script) {
  const std::size_t open = script.find('\'');
  const std::size_t close = script.rfind('\'');
  if (open == std::string::npos || close <= open) return {};
  return plugkit::DecodePageMessageData(std::string_view(script).substr(open + 1, close - open - 1))
      .value_or(std::vector<std::uint8_t>{});
}

// Tries each call form with sscanf and accepts it when every number was converted. The literal
// prefix has to match before a number is stored, so "SMMFD(144, 60, 100)" falls through to the
// last branch with tag still 0.
PageCall ParseCall(const std::string& script) {
  PageCall call;
  int ctrlTag = 0;
  if (std::sscanf(script.c_str(), "SAMFD(%d,", &call.tag) == 1) {
    call.function = "SAMFD";
    call.data = QuotedPayload(script);
  } else if (std::sscanf(script.c_str(), "SCMFD(%d, %d,", &ctrlTag, &call.tag) == 2) {
    call.function = "SCMFD";
    call.data = QuotedPayload(script);
  } else if (std::sscanf(script.c_str(), "SPVFD(%d, %lf)", &call.tag, &call.value) == 2) {
    call.function = "SPVFD";
  } else {
    call.function = script;
  }
  return call;
}

// "SAMFD 6", "SPVFD 3", "SCMFD 0": what went to the page, in order.
std::string Label(const PageCall& call) {
  const bool tagged = call.function == "SAMFD" || call.function == "SCMFD" || call.function == "SPVFD";
  if (tagged) return call.function + " " + std::to_string(call.tag);
  return call.function;
}

// Lets a braced byte list stand inside EXPECT_EQ: the call's parentheses keep the preprocessor
// from splitting the list at its commas into extra macro arguments.
std::vector<std::uint8_t> Bytes(std::initializer_list<std::uint8_t> bytes) { return bytes; }

// Fixture that owns the synthesizer and reads its internals directly; gtest makes a new one for
// each test, so pending work and recorded scripts don't carry over.
class OrrinvalePageTest : public testing::Test {
 protected:
  // Made without a shell, folders or dialogs; a test gives the object the
  // ones it needs.
  void SetUp() override {
    plugkit::InstanceContext context;
    context.webViewHostFactory = installer.Factory();
    synth = std::make_unique<Orrinvale>(context);
    // The factory's last host is the one made for this synthesizer, so it has to be read after the
    // constructor. The assertion stops SetUp here if no host was made, before any test code could
    // use the pointer.
    host = installer.last;
    ASSERT_NE(host, nullptr);
    synth->AttachEditor(kParentWindow);
  }

  // The page has loaded once; what that sent is forgotten.
  void LoadPage() {
    synth->HandlePageLoaded();
    host->scripts.clear();
  }

  // Empties the recording as it reads it, so each take holds what was sent since the previous take
  // or LoadPage, in sending order.
  std::vector<PageCall> TakeCalls() {
    std::vector<PageCall> calls;
    for (const std::string& script : host->scripts) calls.push_back(ParseCall(script));
    host->scripts.clear();
    return calls;
  }

  static std::vector<std::string> Labels(const std::vector<PageCall>& calls) {
    std::vector<std::string> labels;
    for (const PageCall& call : calls) labels.push_back(Label(call));
    return labels;
  }

  // A short mono WAV file in the test's own temporary folder.
  static std::string WriteWavFile(const std::string& name) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / name;
    const testsupport::Bytes wav = testsupport::MakeWav16({0, 1000, -1000, 2000, 0, 500}, 1, 44100);
    // The stream is a temporary and closes at the end of this statement, so the data is flushed
    // before the path is handed out.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
    return path.string();
  }

  // Length of the slot that activeIndex points at; it is 0 while nothing has been loaded and keeps
  // its value when a load fails.
  int ActiveSampleLength() const { return synth->sampleSlots.length[synth->sampleSlots.activeIndex.load()]; }

  // Declared before synth and therefore destroyed after it, since members go in reverse order; the
  // synthesizer got its host factory from this object.
  testsupport::RecordingHostFactory installer;
  std::unique_ptr<Orrinvale> synth;
  testsupport::RecordingWebViewHost* host = nullptr;
};

// --- The idle tick ---

TEST_F(OrrinvalePageTest, BeforeTheFirstPageLoadATickDoesNothingAndItsWorkWaitsForTheFirstTickAfter) {
  // Three kinds of waiting work are set up at once: a dialog, a resync and a grain count. The
  // first tick must leave each as it is, and the tick after the load must clear each one.
  synth->pendingDialog = kDialogSaveProject;
  synth->pageResyncPending = true;
  synth->grainEngine.grainCount = 2;
  synth->OnIdleTick();
  EXPECT_TRUE(host->scripts.empty());
  EXPECT_EQ(host->focusCalls, 0);
  EXPECT_EQ(synth->pendingDialog, kDialogSaveProject);
  EXPECT_TRUE(synth->pageResyncPending);
  EXPECT_EQ(synth->grainEngine.grainCount.load(), 2);

  LoadPage();
  synth->OnIdleTick();
  // No file dialog service was given to this object, and the request is still cleared, so it
  // doesn't linger until a service turns up.
  EXPECT_EQ(synth->pendingDialog, kDialogNone);
  EXPECT_FALSE(synth->pageResyncPending);
  EXPECT_EQ(synth->grainEngine.grainCount.load(), 0);
  const std::vector<std::string> labels = Labels(TakeCalls());
  // The two grains from before the load are reported once, and the scope report closes the tick.
  EXPECT_EQ(std::count(labels.begin(), labels.end(), "SAMFD 2"), 1);
  EXPECT_EQ(labels.back(), "SAMFD 9");
}

TEST_F(OrrinvalePageTest, TheTickRunsARequestedDialogOnceAndTicksMeanwhileOpenNoOther) {
  platform::FakeFileDialog dialogs;
  // Set on the live object, since SetUp makes it without a dialog service.
  synth->services.fileDialog = &dialogs;
  LoadPage();
  EXPECT_TRUE(synth->HandleMessage(3, -1, 0, nullptr));
  // Asking twice before a tick still opens one dialog, because the request is a single field that
  // the second message overwrites with the same value.
  EXPECT_TRUE(synth->HandleMessage(3, -1, 0, nullptr));
  EXPECT_EQ(dialogs.requests.size(), 0u);  // recorded, not run
  synth->OnIdleTick();
  // The first tick cleared the request as it opened the dialog, so the second finds nothing to
  // run.
  synth->OnIdleTick();
  EXPECT_EQ(dialogs.requests.size(), 1u);
  EXPECT_EQ(synth->pendingDialog, kDialogNone);

  // The page asks again while the dialog is still open: no second one.
  EXPECT_TRUE(synth->HandleMessage(8, -1, 0, nullptr));
  synth->OnIdleTick();
  EXPECT_EQ(dialogs.requests.size(), 1u);
  // The request made while the dialog is open is dropped, not kept for later: it is cleared
  // although no new dialog was opened.
  EXPECT_EQ(synth->pendingDialog, kDialogNone);
  EXPECT_TRUE(dialogs.Cancel());
}

TEST_F(OrrinvalePageTest, APageLoadSendsDescriptionValuesAndVersionAndMovesTheFocusSevenTimes) {
  synth->HandlePageLoaded();
  const std::vector<PageCall> calls = TakeCalls();
  // One description, one value call for each of 55 parameters, one version label. No page state
  // call comes yet, as nothing is stored.
  ASSERT_EQ(calls.size(), 1u + 55u + 1u);
  EXPECT_EQ(Label(calls[0]), "SAMFD -1");
  EXPECT_EQ(nlohmann::json::parse(calls[0].Text())["params"].size(), 55u);
  for (int i = 0; i < 55; ++i) {
    EXPECT_EQ(Label(calls[1 + i]), "SPVFD " + std::to_string(i));
  }
  EXPECT_EQ(calls.back().function, "if (typeof SetVersionLabel === 'function') { SetVersionLabel('1.0.8'); }");
  EXPECT_TRUE(synth->pageLoaded);
  // The load itself moves the focus once. The ten ticks below add six more and then stop, which
  // gives 7; the second load repeats that, 7 + 7 = 14.
  EXPECT_EQ(host->focusCalls, 1);

  for (int tick = 0; tick < 10; ++tick) synth->OnIdleTick();
  EXPECT_EQ(host->focusCalls, 7);

  // A reload (the editor opened again) restarts the countdown.
  synth->HandlePageLoaded();
  for (int tick = 0; tick < 10; ++tick) synth->OnIdleTick();
  EXPECT_EQ(host->focusCalls, 14);
}

TEST_F(OrrinvalePageTest, APageOpenedAgainGetsTheViewStateThePageStoredLast) {
  synth->HandlePageLoaded();
  // rfind with position 0 is a prefix test. The version label being last shows that no page state
  // call followed it.
  EXPECT_EQ(Labels(TakeCalls()).back().rfind("if (typeof SetVersionLabel", 0), 0u) << "no view state yet";

  synth->HandlePageMessage(R"({"msg":"SAMFUI","msgTag":5,"ctrlTag":-1,"data":"dmlldz0y"})");  // "view=2"
  synth->HandlePageLoaded();
  const std::vector<PageCall> calls = TakeCalls();
  // One call more than on the first load: the stored state comes after the version label, as
  // message 6.
  ASSERT_EQ(calls.size(), 1u + 55u + 2u);
  EXPECT_EQ(Label(calls.back()), "SAMFD 6");
  EXPECT_EQ(calls.back().Text(), "view=2");
}

// The page's own tests read a copy of the description; it must stay the
// one the page gets.
TEST_F(OrrinvalePageTest, ThePageTestsDescriptionIsTheOneThePageGets) {
  synth->HandlePageLoaded();
  const std::vector<PageCall> calls = TakeCalls();
  ASSERT_FALSE(calls.empty());
  std::ifstream file(ORRINVALE_PAGE_TEST_DESCRIPTION);
  ASSERT_TRUE(file) << ORRINVALE_PAGE_TEST_DESCRIPTION;
  // Both sides are parsed before comparing, so spacing and the order of object keys in the copy
  // don't matter, while a changed value, name or array order does.
  EXPECT_EQ(nlohmann::json::parse(file), nlohmann::json::parse(calls[0].Text()))
      << "update the copy to: " << calls[0].Text();
}

TEST_F(OrrinvalePageTest, OneTickSendsResyncSpectrumGrainsAndScopeInThatOrder) {
  LoadPage();
  // Every source of page traffic except a sample path is made ready, so the order within a single
  // tick can be read from the labels.
  synth->pageResyncPending = true;
  synth->pageStateResend = "view";
  synth->grainEngine.grainCount = 1;
  const OrrinvaleTestApi::HostChange audible{kParamVolume, 0.5};
  synth->ProcessBlock(&audible, 1, 4096);  // queues spectrum packets
  synth->OnIdleTick();

  std::vector<std::string> expected;
  for (int i = 0; i < kAllParams; ++i) expected.push_back("SPVFD " + std::to_string(i));
  expected.push_back("SAMFD 6");
  const std::vector<std::string> labels = Labels(TakeCalls());
  // Guards the slices below. With the parameters and the page state in front and two calls at the
  // end, more than expected.size() + 2 labels means at least one spectrum packet in between; the
  // number of packets is left open.
  ASSERT_GT(labels.size(), expected.size() + 2);
  const std::vector<std::string> head(labels.begin(), labels.begin() + kAllParams + 1);
  EXPECT_EQ(head, expected);
  // The middle part: after the 6 of the page state and before the last two calls, grain activity
  // and scope.
  const std::vector<std::string> spectrum(labels.begin() + kAllParams + 1, labels.end() - 2);
  EXPECT_FALSE(spectrum.empty());
  for (const std::string& label : spectrum) EXPECT_EQ(label, "SCMFD 0");
  EXPECT_EQ(labels[labels.size() - 2], "SAMFD 2");
  EXPECT_EQ(labels.back(), "SAMFD 9");
}

TEST_F(OrrinvalePageTest, ResyncSendsEveryParameterThePageStateAndReloadsTheSample) {
  LoadPage();
  for (int i = 0; i < kAllParams; ++i) {
    plugkit::IParam& param = *synth->params[static_cast<std::size_t>(i)];
    // Gives the parameters normalized values that rise by 0.01, from 0.2 at index 0 to 0.74 at
    // index 54, so they stay within 0 to 1 and a mixed-up index tends to show.
    param.Store(param.Denormalize(0.2 + i / 100.0));
  }
  const std::string wav = WriteWavFile("orrinvale_page_test_pad.wav");
  synth->pageStateResend = "layout=2";
  synth->samplePath = wav;
  synth->pageResyncPending = true;
  synth->OnIdleTick();

  const std::vector<PageCall> calls = TakeCalls();
  // The four after the parameters are page state, loaded flag, file name and scope, checked in
  // that order below.
  ASSERT_EQ(calls.size(), kAllParams + 4u);
  for (int i = 0; i < kAllParams; ++i) {
    const plugkit::IParam& param = *synth->params[static_cast<std::size_t>(i)];
    EXPECT_EQ(Label(calls[i]), "SPVFD " + std::to_string(i));
    // The expected number is read back from the parameter instead of being worked out from 0.2 + i
    // / 100, so the test holds for whatever value the parameter kept.
    EXPECT_NEAR(calls[i].value, param.Normalize(param.value.load()), 1e-6) << i;
  }
  EXPECT_EQ(Label(calls[kAllParams]), "SAMFD 6");
  EXPECT_EQ(calls[kAllParams].Text(), "layout=2");
  EXPECT_EQ(Label(calls[kAllParams + 1]), "SAMFD 1");
  EXPECT_EQ(calls[kAllParams + 1].data, Bytes({1}));
  EXPECT_EQ(Label(calls[kAllParams + 2]), "SAMFD 4");
  // The page gets the file name without its folder.
  EXPECT_EQ(calls[kAllParams + 2].Text(), "orrinvale_page_test_pad.wav");
  EXPECT_EQ(Label(calls[kAllParams + 3]), "SAMFD 9");
  EXPECT_FALSE(synth->pageResyncPending);
  // A load from a path keeps that path, unlike an upload from the page, which empties it.
  EXPECT_EQ(synth->samplePath, wav);
  EXPECT_EQ(ActiveSampleLength(), 6);

  synth->OnIdleTick();
  // The resync ran once: the next tick has just the scope report to send.
  EXPECT_EQ(Labels(TakeCalls()), std::vector<std::string>{"SAMFD 9"});
  std::filesystem::remove(wav);
}

TEST_F(OrrinvalePageTest, ResyncWithoutPageStateOrSampleSendsOnlyTheParametersAndAGoneFileEmptiesThePath) {
  LoadPage();
  // The explicit length 5 keeps the leading NUL in the string. It is not empty by size, yet its
  // text up to the NUL is, and the resync sends no message 6 for it.
  synth->pageStateResend = std::string("\0late", 5);  // no text before its NUL
  synth->pageResyncPending = true;
  synth->OnIdleTick();
  std::vector<std::string> labels = Labels(TakeCalls());
  EXPECT_EQ(labels.size(), kAllParams + 1u);
  EXPECT_EQ(labels.back(), "SAMFD 9");

  synth->samplePath = "/nonexistent/orrinvale/gone.wav";
  synth->pageResyncPending = true;
  synth->OnIdleTick();
  const std::vector<PageCall> calls = TakeCalls();
  // Parameters, the failed flag and the scope. A file that can't be loaded gets a flag of 0 and no
  // file name call.
  ASSERT_EQ(calls.size(), kAllParams + 2u);
  EXPECT_EQ(Label(calls[kAllParams]), "SAMFD 1");
  EXPECT_EQ(calls[kAllParams].data, Bytes({0}));
  // Emptying the path means a later resync won't try the missing file again.
  EXPECT_EQ(synth->samplePath, "");
}

TEST_F(OrrinvalePageTest, ALoadedStateReachesThePageOnTheNextTick) {
  LoadPage();
  // SaveState writes pageState into the chunk; after LoadState the tick sends that text to the
  // page as message 6.
  synth->pageState = "zoom=3";
  plugkit::IParam& detune = *synth->params[kParamDetune];
  plugkit::IParam& hue = *synth->params[kSpectrumHue];
  detune.Store(detune.Denormalize(0.75));
  hue.Store(hue.Denormalize(0.5));
  plugkit::StateChunk chunk;
  ASSERT_TRUE(synth->SaveState(chunk));
  // Moves both values away from the saved ones, so the 0.75 and 0.5 seen below can have come from
  // the chunk alone.
  detune.Store(detune.Denormalize(0.1));
  hue.Store(hue.Denormalize(0.1));
  // LoadState returns the position after what it read; starting at 0 and ending at the chunk's
  // size means that the whole chunk was consumed.
  ASSERT_EQ(synth->LoadState(chunk, 0), chunk.Size());
  EXPECT_TRUE(host->scripts.empty()) << "the page waits for the tick";

  synth->OnIdleTick();
  const std::vector<PageCall> calls = TakeCalls();
  ASSERT_EQ(calls.size(), kAllParams + 2u);
  EXPECT_EQ(Label(calls[kParamDetune]), "SPVFD " + std::to_string(kParamDetune));
  EXPECT_NEAR(calls[kParamDetune].value, 0.75, 1e-6);
  EXPECT_EQ(Label(calls[kSpectrumHue]), "SPVFD " + std::to_string(kSpectrumHue));
  EXPECT_NEAR(calls[kSpectrumHue].value, 0.5, 1e-6);
  EXPECT_EQ(Label(calls[kAllParams]), "SAMFD 6");
  EXPECT_EQ(calls[kAllParams].Text(), "zoom=3");
}

TEST_F(OrrinvalePageTest, GrainActivityReportsTheGrainsSinceTheLastTickAndThePanOfTheLast) {
  LoadPage();
  synth->OnIdleTick();
  // A tick with no new grains sends no grain message at all, rather than a count of 0.
  EXPECT_EQ(Labels(TakeCalls()), std::vector<std::string>{"SAMFD 9"});

  synth->grainEngine.grainCount = 3;
  synth->grainEngine.lastGrainPan = -0.5f;
  synth->OnIdleTick();
  const std::vector<PageCall> calls = TakeCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(Label(calls[0]), "SAMFD 2");
  // Eight bytes: the count 3 as a 32-bit little-endian integer, then the pan as a little-endian
  // float. -0.5f has the bit pattern 0xBF000000, hence 00 00 00 BF.
  EXPECT_EQ(calls[0].data, Bytes({3, 0, 0, 0, 0x00, 0x00, 0x00, 0xBF}));
  EXPECT_EQ(synth->grainEngine.grainCount.load(), 0);
}

TEST_F(OrrinvalePageTest, APageThatSaysItIsHiddenIsSentNoFeedsUntilItSaysItIsShown) {
  LoadPage();
  const std::uint8_t hidden = 0;
  const std::uint8_t shown = 1;
  // The message carries one byte, 0 for hidden and 1 for shown.
  EXPECT_TRUE(synth->HandleMessage(plugkit::MsgTagValue(plugkit::PageMsgTag::kMsgPageVisibility), -1, 1, &hidden));
  synth->grainEngine.grainCount = 2;
  const OrrinvaleTestApi::HostChange audible{kParamVolume, 0.5};
  synth->ProcessBlock(&audible, 1, 4096);  // queues spectrum packets
  synth->OnIdleTick();
  // Even the scope report, which otherwise ends every tick of a loaded page, is held back.
  EXPECT_EQ(Labels(TakeCalls()), std::vector<std::string>{});
  EXPECT_EQ(synth->grainEngine.grainCount.load(), 0) << "grains of the hidden time would come in one burst";

  EXPECT_TRUE(synth->HandleMessage(plugkit::MsgTagValue(plugkit::PageMsgTag::kMsgPageVisibility), -1, 1, &shown));
  synth->OnIdleTick();
  // Shown again, the page gets the scope alone. The spectrum packets queued while it was hidden
  // were discarded by the hidden tick, so no stale backlog arrives.
  EXPECT_EQ(Labels(TakeCalls()), std::vector<std::string>{"SAMFD 9"}) << "spectrum packets of the hidden time were kept";
}

TEST_F(OrrinvalePageTest, ScopeReportIsTheLast1600FramesOfBothRingsEveryTick) {
  LoadPage();
  // Each frame holds its own index, and the right ring is half a step higher, so a value tells
  // both its position and its ring. Floats hold these numbers exactly, which allows the plain
  // equality below.
  for (int i = 0; i < ScopeRings::kFrames; ++i) {
    synth->scopeRings.left[i] = static_cast<float>(i);
    synth->scopeRings.right[i] = static_cast<float>(i) + 0.5f;
  }
  // The index is where the next frame goes, so the newest one is 99. Going back 1600 frames from
  // 100 wraps: 100 - 1600 + 16384 = 14884.
  synth->scopeRings.writeIndex = 100;
  // The write index stays put between ticks, and still every tick sends the full window: the
  // report is the latest 1600 frames, not those added since the last tick.
  for (int tick = 0; tick < 3; ++tick) synth->OnIdleTick();

  const std::vector<PageCall> calls = TakeCalls();
  ASSERT_EQ(calls.size(), 3u);
  for (const PageCall& call : calls) {
    ASSERT_EQ(Label(call), "SAMFD 9");
    // 1600 frames of two rings at 4 bytes each: 1600 * 2 * 4 = 12800.
    ASSERT_EQ(call.data.size(), 12800u);
    std::vector<float> values(3200);
    std::memcpy(values.data(), call.data.data(), 12800);
    std::vector<float> expected;
    // 1500 frames up to the end of the ring, then 100 from its start, make the 1600 of the left
    // side in time order. The right side follows as a block of its own, not interleaved.
    for (int i = 14884; i <= 16383; ++i) expected.push_back(static_cast<float>(i));
    for (int i = 0; i <= 99; ++i) expected.push_back(static_cast<float>(i));
    for (int i = 0; i < 1600; ++i) expected.push_back(expected[static_cast<std::size_t>(i)] + 0.5f);
    EXPECT_EQ(values, expected);
  }
}

// --- Page messages ---

TEST_F(OrrinvalePageTest, SampleDataLoadsTheSampleAndForgetsTheFileOrFailsKeepingBoth) {
  LoadPage();
  synth->samplePath = "/music/old.wav";
  const testsupport::Bytes wav = testsupport::MakeWav16({0, 100, 200, 300}, 1, 48000);
  // Tag 0 carries the sample file's bytes. Success empties samplePath, because the sample no
  // longer comes from that file.
  EXPECT_TRUE(synth->HandleMessage(0, -1, static_cast<int>(wav.size()), wav.data()));
  std::vector<PageCall> calls = TakeCalls();
  ASSERT_EQ(calls.size(), 1u);  // no sample name: it has none
  EXPECT_EQ(Label(calls[0]), "SAMFD 1");
  EXPECT_EQ(calls[0].data, Bytes({1}));
  EXPECT_EQ(synth->samplePath, "");
  EXPECT_EQ(ActiveSampleLength(), 4);

  synth->samplePath = "/music/kept.wav";
  const char notAudio[] = "not an audio file";
  struct Case {
    const void* data;
    int size;
  };
  // Four ways to fail: bytes in no audio format (17 is the text without its NUL), no bytes, a
  // negative size, and a null pointer with a positive size. Each is still a handled message,
  // answered with a flag of 0, and the earlier sample of 4 frames stays active.
  for (const Case& bad : {Case{notAudio, 17}, Case{notAudio, 0}, Case{notAudio, -5}, Case{nullptr, 17}}) {
    EXPECT_TRUE(synth->HandleMessage(0, -1, bad.size, bad.data));
    calls = TakeCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].data, Bytes({0}));
    EXPECT_EQ(synth->samplePath, "/music/kept.wav");
    EXPECT_EQ(ActiveSampleLength(), 4);
  }
}

// An upload whose base64 is damaged anywhere is not loaded as the bytes
// before the damage: the page hears "not loaded", and a page state sent so
// keeps the one stored.
TEST_F(OrrinvalePageTest, DataThatIsNotValidBase64IsRefusedWhole) {
  LoadPage();
  const testsupport::Bytes wav = testsupport::MakeWav16(std::vector<int16_t>(400, 1000), 1, 48000);
  std::string base64(plugkit::Base64EncodedSize(wav.size()), '\0');
  plugkit::Base64Encode(wav.data(), base64.data(), static_cast<int>(wav.size()));
  // The encoded size counts one character beyond the base64 text; it is removed so that the JSON
  // string holds the text alone.
  base64.pop_back();
  synth->HandlePageMessage(
      (R"({"msg":"SAMFUI","msgTag":0,"ctrlTag":-1,"data":")" + base64 + R"("})").c_str());
  // The undamaged upload has to work first; otherwise the refusals below could have some other
  // cause than the damage.
  ASSERT_EQ(TakeCalls().at(0).data, Bytes({1}));
  ASSERT_EQ(ActiveSampleLength(), 400);

  synth->samplePath = "/music/kept.wav";
  std::string damaged = base64;
  damaged[damaged.size() / 2] = '!';
  // A character outside the alphabet in the middle, a text one character short, and one padding
  // sign too many.
  for (const std::string& text : {damaged, base64.substr(0, base64.size() - 1), base64 + "="}) {
    synth->HandlePageMessage((R"({"msg":"SAMFUI","msgTag":0,"ctrlTag":-1,"data":")" + text + R"("})").c_str());
    const std::vector<PageCall> calls = TakeCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(Label(calls[0]), "SAMFD 1");
    EXPECT_EQ(calls[0].data, Bytes({0}));
    EXPECT_EQ(ActiveSampleLength(), 400);
    EXPECT_EQ(synth->samplePath, "/music/kept.wav");
  }

  synth->pageState = "kept";
  // Differs in one character from the valid text of the stored-state test. Damaged data leaves
  // pageState alone, whereas a message with no data empties it.
  synth->HandlePageMessage(R"({"msg":"SAMFUI","msgTag":5,"ctrlTag":-1,"data":"YW!AY2Q="})");
  EXPECT_EQ(synth->pageState, "kept");
}

TEST_F(OrrinvalePageTest, DialogRequestsOnlyRecordTheDialogAndTheLastOneStands) {
  struct Case {
    int msgTag;
    PendingDialog dialog;
  };
  for (const Case& c : {Case{3, kDialogOpenSample}, Case{7, kDialogSaveProject}, Case{8, kDialogOpenProject}}) {
    SCOPED_TRACE(c.msgTag);
    synth->pendingDialog = kDialogNone;
    // The control tag and the payload have no say in which dialog is recorded; the values 5 and
    // "xyz" are there to show that.
    EXPECT_TRUE(synth->HandleMessage(c.msgTag, 5, 3, "xyz"));
    EXPECT_EQ(synth->pendingDialog, c.dialog);
  }
  EXPECT_TRUE(synth->HandleMessage(3, -1, 0, nullptr));
  EXPECT_TRUE(synth->HandleMessage(7, -1, 0, nullptr));
  // There is one slot and no queue, so the request to save replaces the request to open a sample.
  EXPECT_EQ(synth->pendingDialog, kDialogSaveProject);
  EXPECT_TRUE(host->scripts.empty());
}

TEST_F(OrrinvalePageTest, StoredPageStateIsTheTextBeforeTheFirstNulAndLeavesTheResendCopy) {
  // The two strings have separate jobs: pageState is what the page stored last, pageStateResend is
  // what the next resync sends. A message from the page must not alter the second.
  synth->pageStateResend = "from chunk";
  const char bytes[] = {'a', 'b', '\0', 'c', 'd'};
  EXPECT_TRUE(synth->HandleMessage(5, -1, 5, bytes));
  EXPECT_EQ(synth->pageState, "ab");
  // No data is a valid state, the empty one, and replaces "ab".
  EXPECT_TRUE(synth->HandleMessage(5, -1, 0, nullptr));
  EXPECT_EQ(synth->pageState, "");
  EXPECT_EQ(synth->pageStateResend, "from chunk");

  // The same through the page's own message.
  synth->HandlePageMessage(R"({"msg":"SAMFUI","msgTag":5,"ctrlTag":-1,"data":"YWIAY2Q="})");
  EXPECT_EQ(synth->pageState, "ab");
}

// The page's MIDI passes the audio step to the processor, which passes it
// on; the tick shows it to the page.
TEST_F(OrrinvalePageTest, MidiFromThePageComesBackThroughTheAudioStepAndTheTick) {
  LoadPage();
  // 144 is 0x90, a note-on for the first MIDI channel, with note 60 and velocity 100.
  synth->HandlePageMessage(R"({"msg":"SMMFUI","statusByte":144,"dataByte1":60,"dataByte2":100})");
  synth->ProcessBlock(nullptr, 0, 64);
  // The audio step has drained the queue that the page's message went into.
  EXPECT_EQ(synth->midiRingFromView.Count(), 0);
  // Goes through the timer service rather than OnIdleTick, as the MIDI call to the page is part of
  // what that service sends.
  synth->ServiceTimer(*synth->timer);
  const std::vector<std::string> labels = Labels(TakeCalls());
  EXPECT_EQ(std::count(labels.begin(), labels.end(), "SMMFD(144, 60, 100)"), 1);
}

TEST_F(OrrinvalePageTest, OpenProductPageAsksTheShellForTheMakersPageWhateverItAnswers) {
  EXPECT_TRUE(synth->HandleMessage(14, -1, 0, nullptr));  // no shell: nothing happens

  platform::FakeShell shell;
  synth->services.shell = &shell;
  EXPECT_TRUE(synth->HandleMessage(14, 3, 4, "junk"));
  // Makes the shell report failure. The request is recorded and the message counts as handled all
  // the same, so two addresses are expected: one from before this line and one from after it.
  shell.fail = true;
  EXPECT_TRUE(synth->HandleMessage(14, -1, 0, nullptr));
  EXPECT_EQ(shell.opened,
            (std::vector<std::string>{plugkit::kMakerInstrumentsPageAddress, plugkit::kMakerInstrumentsPageAddress}));
  EXPECT_TRUE(host->scripts.empty());
  EXPECT_EQ(std::string(plugkit::kMakerInstrumentsPageAddress).rfind("https://", 0), 0u);
}

TEST_F(OrrinvalePageTest, TagsOutsideThePageToPluginTableAreRefusedAndChangeNothing) {
  platform::FakeShell shell;
  synth->services.shell = &shell;
  synth->pageState = "kept";
  synth->samplePath = "/music/kept.wav";
  // A loadable sample is used as the payload, so a tag wrongly taken for an upload would show up
  // in the sample length and the path.
  const testsupport::Bytes wav = testsupport::MakeWav16({0, 100}, 1, 48000);
  // Includes 1, 2, 4, 6 and 9, which the synthesizer itself sends to the page: a tag valid in that
  // direction is refused in this one. The int limits cover values far outside any table.
  for (const int msgTag : {-1, 1, 2, 4, 6, 9, 10, 11, 12, 13, 15, 20, INT_MIN, INT_MAX}) {
    SCOPED_TRACE(msgTag);
    EXPECT_FALSE(synth->HandleMessage(msgTag, -1, static_cast<int>(wav.size()), wav.data()));
  }
  EXPECT_EQ(synth->pageState, "kept");
  EXPECT_EQ(synth->samplePath, "/music/kept.wav");
  EXPECT_EQ(synth->pendingDialog, kDialogNone);
  EXPECT_EQ(ActiveSampleLength(), 0);
  EXPECT_TRUE(shell.opened.empty());
  EXPECT_TRUE(host->scripts.empty());
}

// --- Downloads ---

TEST_F(OrrinvalePageTest, HtmlDownloadsAreRefusedAndEveryOtherTypeGoesAhead) {
  EXPECT_FALSE(synth->AllowDownloadType("text/html"));
  // The type must match as a whole: "text/html+x" starts with the refused type and still goes
  // ahead, as do an empty and a null type.
  for (const char* type : {"audio/wav", "application/octet-stream", "text/plain", "text/html+x", ""}) {
    EXPECT_TRUE(synth->AllowDownloadType(type)) << type;
  }
  EXPECT_TRUE(synth->AllowDownloadType(nullptr));
}

TEST_F(OrrinvalePageTest, DownloadsGoToTheDesktopUnderASafeName) {
  std::string outPath = "/host/choice";
  synth->ChooseDownloadPath("take.wav", outPath);
  // An untouched outPath is how ChooseDownloadPath declines; the caller's value remains.
  EXPECT_EQ(outPath, "/host/choice");  // no folders known: the host's choice stands

  platform::FakeUserFolders folders;
  folders.desktop = "/home/u/Desktop";
  synth->services.userFolders = &folders;
  struct Case {
    const char* fileName;
    std::string path;
  };
  // Both slash and backslash end a folder part, and what follows the last one is kept. Leading
  // dots go as well, so "../../.bashrc" ends up as "bashrc".
  for (const Case& c : {Case{"take.wav", "/home/u/Desktop/take.wav"}, Case{"../../.bashrc", "/home/u/Desktop/bashrc"},
                        Case{"a/b\\c.wav", "/home/u/Desktop/c.wav"}}) {
    synth->ChooseDownloadPath(c.fileName, outPath);
    EXPECT_EQ(outPath, c.path) << c.fileName;
  }
  const std::string longName = std::string(300, 'n') + ".wav";
  synth->ChooseDownloadPath(longName.c_str(), outPath);
  EXPECT_EQ(outPath.rfind("/home/u/Desktop/", 0), 0u);
  // The name has 304 characters and is limited to 256, not counting the folder in front.
  EXPECT_LE(outPath.size(), std::string("/home/u/Desktop/").size() + 256);

  // An empty desktop folder counts the same as having no folders service.
  folders.desktop = "";
  outPath = "/host/choice";
  synth->ChooseDownloadPath("take.wav", outPath);
  EXPECT_EQ(outPath, "/host/choice");
}

TEST_F(OrrinvalePageTest, AFinishedDownloadReplacesThePageByAnEscapedLineOf64BytesAtMost) {
  // 16 characters of folder, 36 x and 8 for "1234.wav" give 60, enough to push the line over its
  // limit.
  const std::string path60 = "/home/u/Desktop/" + std::string(36, 'x') + "1234.wav";
  ASSERT_EQ(path60.size(), 60u);
  synth->HandleDownloadDone(path60.c_str());
  synth->HandleDownloadDone("/d/a.wav");
  synth->HandleDownloadFailed("/d/a.wav");
  // The markup characters in the path come out as entities, so a file name is shown as text and
  // can't add elements to the page.
  synth->HandleDownloadDone("/d/<b>&'q\".wav");
  // "é" would be cut in half at byte 64: the whole character goes.
  const std::string accented = "/" + std::string(43, 'y') + "\xC3\xA9";
  synth->HandleDownloadDone(accented.c_str());
  // Each call gives one navigation. The long path keeps 64 - 19 = 45 bytes and loses the closing
  // newline to the cut; the shorter lines keep theirs.
  EXPECT_EQ(host->navigations, (std::vector<std::string>{
                                   "html:Downloaded file to " + path60.substr(0, 45),
                                   "html:Downloaded file to /d/a.wav\n",
                                   "html:Failed to download file to /d/a.wav\n",
                                   "html:Downloaded file to /d/&lt;b&gt;&amp;&#39;q&quot;.wav\n",
                                   "html:Downloaded file to /" + std::string(43, 'y'),
                               }));
}

}  // namespace
