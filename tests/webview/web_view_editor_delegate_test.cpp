/*
 * Checks a web view editor delegate in both directions: JSON messages from the page become
 * view-side calls, and pushes from the plug-in become script text run in the view. The fixture
 * joins a recording editor, a fake key poster and a recording host. A test feeds a page message or
 * calls a sender, then compares the recorded calls, scripts, posted keys or parameter values as a
 * whole. Scripts land in the host's list only while a view is open, so tests that read them attach
 * the editor first.
 */
#include "webview/web_view_editor_delegate.h"

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/number_format.h"
#include "platform/fake/fake_key_poster.h"
#include "platform/fake/recording_log_sink.h"
#include "tests/webview/recording_web_view_host.h"
#include "webview/base64.h"
#include "webview/page_key_map.h"

namespace plugkit {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Formats with six decimals, the form numbers take in the expected scripts, so a computed position
// can be compared as text.
std::string Fixed(double v) {
  char text[64];
  FormatFixed(text, sizeof text, v, 6);
  return text;
}

// Stands for the API base: records every view-side call as text.
class RecordingEditor : public WebViewEditorDelegate {
 public:
  RecordingEditor(int paramCount, const HostServices& services, const WebViewHostFactory& hostFactory)
      : WebViewEditorDelegate(paramCount, services, hostFactory) {}

  void BeginEditFromView(int paramIdx) override { calls.push_back("Begin(" + std::to_string(paramIdx) + ")"); }
  void EndEditFromView(int paramIdx) override { calls.push_back("End(" + std::to_string(paramIdx) + ")"); }
  // Recorded before it is forwarded to the base, which stores the value. Tests can therefore check
  // both the call and the parameter it changed.
  void SetParamFromView(int paramIdx, double normalized) override {
    calls.push_back("Set(" + std::to_string(paramIdx) + ", " + Fixed(normalized) + ")");
    WebViewEditorDelegate::SetParamFromView(paramIdx, normalized);
  }
  // Writes the size, then either "null" or the bytes, each after a blank: three bytes "ABC" give
  // "3, 65 66 67". A size of -1 runs the loop zero times, so the null data that comes with it is
  // not read.
  void HandleMessageFromView(int msgTag, int ctrlTag, int dataSize, const void* data) override {
    std::string bytes;
    for (int i = 0; i < dataSize; ++i) {
      bytes += " " + std::to_string(static_cast<const unsigned char*>(data)[i]);
    }
    calls.push_back("Message(" + std::to_string(msgTag) + ", " + std::to_string(ctrlTag) + ", " +
                    std::to_string(dataSize) + (data == nullptr ? ", null" : ",") + bytes + ")");
    // Thrown after the call is recorded, to show what the delegate does with an exception from a
    // handler.
    if (throwFromMessage) throw std::runtime_error("message handler failed");
  }
  void HandleMidiFromView(const MidiMessage& m) override {
    calls.push_back("Midi(" + std::to_string(m.sampleOffset) + ", " + std::to_string(m.status) + ", " +
                    std::to_string(m.data1) + ", " + std::to_string(m.data2) + ")");
  }
  // The base decides the result and whether a key is posted; this override only adds the record.
  // The same holds for key-up.
  bool HandleKeyDown(const KeyStroke& key) override {
    calls.push_back("KeyDown(" + Describe(key) + ")");
    return WebViewEditorDelegate::HandleKeyDown(key);
  }
  bool HandleKeyUp(const KeyStroke& key) override {
    calls.push_back("KeyUp(" + Describe(key) + ")");
    return WebViewEditorDelegate::HandleKeyUp(key);
  }
  // Answers true without forwarding, so a resize request leaves a record and nothing else.
  bool RequestEditorResize(int width, int height, bool resizeNative) override {
    calls.push_back("Resize(" + std::to_string(width) + ", " + std::to_string(height) + ", " +
                    (resizeNative ? "true" : "false") + ")");
    return true;
  }

  // Holds the calls in order. Comparing the whole list also catches a call that is extra, missing
  // or out of order.
  std::vector<std::string> calls;
  bool throwFromMessage = false;

 private:
  // Gives the key code, the quoted text and a letter for each modifier held, so key 65 with shift
  // and alt reads "65 'A' S A".
  static std::string Describe(const KeyStroke& k) {
    return std::to_string(k.virtualKey) + " '" + k.utf8 + "'" + (k.shift ? " S" : "") + (k.ctrl ? " C" : "") +
           (k.alt ? " A" : "");
  }
};

class WebViewEditorDelegateTest : public ::testing::Test {
 protected:
  // The four parameters differ in kind so that conversions show. Gain runs linearly from 0 to 1,
  // where position and value are equal, while Cutoff is exponential from 20 to 20000, where they
  // are not. Four is also the first index the rejection test expects to be refused.
  WebViewEditorDelegateTest()
      : editor(4, HostServices{.keyPoster = &keyPoster}, hosts.Factory()), host(*hosts.last) {
    editor.params[0]->DefineNumber("Gain", 0.5, 0.0, 1.0, 0.01);
    editor.params[1]->DefineToggle("Power", false);
    editor.params[2]->DefineNumber("Cutoff", 1000.0, 20.0, 20000.0, 1.0, "Hz", 0, "", IParam::ShapeExp());
    editor.params[3]->DefineChoice("Mode", {"A", "B", "C"});
  }

  // Takes a snapshot of the plain values, to compare before and after a run of messages.
  std::vector<double> Values() const {
    std::vector<double> values;
    for (const auto& p : editor.params) {
      values.push_back(p->value.load());
    }
    return values;
  }

  // The size is set before attaching because the host gets its first bounds from it. The window
  // handle is the one that key and attach tests expect back.
  void Open() {
    editor.viewWidth = 1328;
    editor.viewHeight = 747;
    editor.AttachEditor(0x3a00007);
  }

  // The order of these members matters. The factory and the key poster must exist before the
  // editor that is built with them, and they outlive it on destruction. The host reference comes
  // last because it reads the factory's latest host after the editor's constructor has run.
  testsupport::RecordingHostFactory hosts;
  platform::FakeKeyPoster keyPoster;
  RecordingEditor editor;
  testsupport::RecordingWebViewHost& host;
};

TEST_F(WebViewEditorDelegateTest, PageMessagesBecomeViewCalls) {
  struct Case {
    const char* json;
    std::vector<std::string> calls;
  };
  // Numbers are truncated, not rounded, and a boolean counts as 0 or 1 for an index, tag or MIDI
  // byte. MIDI bytes keep their low eight bits: 300 becomes 44 and -1 becomes 255. A data field
  // that is absent or no string gives size 0, while a string that fails to decode gives -1, so a
  // handler can tell the two apart. Key code 97 with text "1" arrives as 49, and 186 has no
  // mapping and arrives as 0.
  const Case cases[] = {
      {R"({"msg":"SPVFUI","paramIdx":0,"value":0.25})", {"Set(0, 0.250000)"}},
      {R"({"msg":"SPVFUI","paramIdx":2.9,"value":1})", {"Set(2, 1.000000)"}},
      {R"({"msg":"SPVFUI","paramIdx":-0.5,"value":0})", {"Set(0, 0.000000)"}},  // truncated toward zero
      {R"({"msg":"SPVFUI","paramIdx":3,"value":2})", {"Set(3, 2.000000)"}},
      {R"({"msg":"BPCFUI","paramIdx":true})", {"Begin(1)"}},
      {R"({"msg":"BPCFUI","paramIdx":false})", {"Begin(0)"}},
      {R"({"msg":"EPCFUI","paramIdx":3})", {"End(3)"}},
      {R"({"msg":"SAMFUI","msgTag":5,"ctrlTag":-1,"data":"QUJD"})", {"Message(5, -1, 3, 65 66 67)"}},
      {R"({"msg":"SAMFUI","msgTag":5,"ctrlTag":2,"data":"QUI="})", {"Message(5, 2, 2, 65 66)"}},
      {R"({"msg":"SAMFUI","msgTag":5,"ctrlTag":2,"data":"QQ=="})", {"Message(5, 2, 1, 65)"}},
      // Data that is not valid base64 arrives as undecodable, without bytes.
      {R"({"msg":"SAMFUI","msgTag":5,"ctrlTag":2,"data":"A="})", {"Message(5, 2, -1, null)"}},
      {R"({"msg":"SAMFUI","msgTag":5,"ctrlTag":2,"data":"QU!D"})", {"Message(5, 2, -1, null)"}},
      {R"({"msg":"SAMFUI","msgTag":5,"ctrlTag":2,"data":"="})", {"Message(5, 2, -1, null)"}},
      {R"({"msg":"SAMFUI","msgTag":5,"ctrlTag":2,"data":"=="})", {"Message(5, 2, -1, null)"}},
      {R"({"msg":"SAMFUI","msgTag":5,"ctrlTag":2,"data":12})", {"Message(5, 2, 0, null)"}},
      {R"({"msg":"SAMFUI","msgTag":true,"ctrlTag":2.5})", {"Message(1, 2, 0, null)"}},
      {R"({"msg":"SMMFUI","statusByte":144,"dataByte1":60,"dataByte2":127})", {"Midi(0, 144, 60, 127)"}},
      {R"({"msg":"SMMFUI","statusByte":300,"dataByte1":-1,"dataByte2":true})", {"Midi(0, 44, 255, 1)"}},
      {R"({"msg":"SKPFUI","keyCode":97,"utf8":"1","S":false,"C":true,"A":false,"isUp":false})",
       {"KeyDown(49 '1' C)"}},
      {R"({"msg":"SKPFUI","keyCode":65,"utf8":"A","S":true,"C":false,"A":true,"isUp":true})",
       {"KeyUp(65 'A' S A)"}},
      {R"({"msg":"SKPFUI","keyCode":186,"utf8":";","S":false,"C":false,"A":false,"isUp":false})",
       {"KeyDown(0 ';')"}},
  };
  for (const Case& c : cases) {
    // One editor serves all rows, so the calls of the previous row must go first.
    editor.calls.clear();
    editor.HandlePageMessage(c.json);
    EXPECT_EQ(editor.calls, c.calls) << c.json;
  }
}

TEST_F(WebViewEditorDelegateTest, RejectedMessagesCallNothingAndChangeNoState) {
  // The rows cover text that is not strict JSON, an unknown or non-string message name, missing
  // fields, wrong types and numbers out of range. Unlike an index, a parameter value may not be a
  // boolean, and a key's modifier flags may not be numbers. The status byte 3000000000 is refused
  // because it exceeds a 32-bit int, although 300 is accepted and masked.
  const char* rejected[] = {
      "",
      "not json",
      R"({"msg":"SPVFUI","paramIdx":0,"value":0.5} trailing)",
      R"({"msg":"SPVFUI","paramIdx":0,"value":0.5,})",
      R"(/* c */ {"msg":"SPVFUI","paramIdx":0,"value":0.5})",
      R"("SPVFUI")",
      R"(["SPVFUI", 0, 0.5])",
      "null",
      "{}",
      R"({"msg":5,"paramIdx":0,"value":0.5})",
      R"({"msg":"spvfui","paramIdx":0,"value":0.5})",
      R"({"msg":"XYZ"})",
      R"({"msg":"SPVFUI","paramIdx":0,"value":true})",  // a boolean is no number
      R"({"msg":"SPVFUI","paramIdx":0,"value":"0.5"})",
      R"({"msg":"SPVFUI","paramIdx":0,"value":null})",
      R"({"msg":"SPVFUI","paramIdx":0})",
      R"({"msg":"SPVFUI","value":0.5})",
      R"({"msg":"SPVFUI","paramIdx":4,"value":0.5})",  // the parameter count
      R"({"msg":"SPVFUI","paramIdx":-1,"value":0.5})",
      R"({"msg":"SPVFUI","paramIdx":"1","value":0.5})",
      R"({"msg":"SPVFUI","paramIdx":4294967296,"value":0.5})",  // would wrap to 0
      R"({"msg":"SPVFUI","paramIdx":1e300,"value":0.5})",
      R"({"msg":"SPVFUI","paramIdx":0,"value":1e999})",
      R"({"msg":"BPCFUI","paramIdx":4})",
      R"({"msg":"BPCFUI"})",
      R"({"msg":"EPCFUI","paramIdx":-1})",
      R"({"msg":"EPCFUI","paramIdx":[1]})",
      R"({"msg":"SAMFUI","msgTag":5,"data":"QUJD"})",
      R"({"msg":"SAMFUI","msgTag":5,"data":"QU!D"})",
      R"({"msg":"SAMFUI","ctrlTag":2})",
      R"({"msg":"SMMFUI","statusByte":144,"dataByte1":60})",
      R"({"msg":"SMMFUI","statusByte":"144","dataByte1":60,"dataByte2":1})",
      R"({"msg":"SMMFUI","statusByte":3000000000,"dataByte1":60,"dataByte2":1})",
      R"({"msg":"SKPFUI","keyCode":32,"utf8":" ","S":0,"C":false,"A":false,"isUp":false})",
      R"({"msg":"SKPFUI","keyCode":32,"utf8":32,"S":false,"C":false,"A":false,"isUp":false})",
      R"({"msg":"SKPFUI","keyCode":32,"utf8":" ","S":false,"C":false,"A":false})",
      R"({"msg":"SKPFUI","keyCode":"32","utf8":" ","S":false,"C":false,"A":false,"isUp":false})",
      "{\"msg\":\"SPVFUI\",\"paramIdx\":0,\"value\":0.5,\"x\":\"\xff\"}",  // not UTF-8
  };
  // With a view open, a script sent by mistake would join the host's scripts and change the count
  // taken below.
  Open();
  const std::vector<double> before = Values();
  const std::size_t scriptsBefore = host.scripts.size();
  for (const char* json : rejected) {
    EXPECT_NO_THROW(editor.HandlePageMessage(json)) << json;
    EXPECT_THAT(editor.calls, IsEmpty()) << json;
    // Keeps a call recorded by one failing row from failing the rows after it.
    editor.calls.clear();
  }
  // A null message is ignored like a malformed one.
  editor.HandlePageMessage(nullptr);
  EXPECT_THAT(editor.calls, IsEmpty());
  EXPECT_EQ(Values(), before);
  EXPECT_EQ(host.scripts.size(), scriptsBefore);
  EXPECT_THAT(keyPoster.Posted(), IsEmpty());
}

// Separates two outcomes: a message refused for its form leaves no warning, while an exception
// from a handler is caught and logged as an error with the exception's own text.
TEST_F(WebViewEditorDelegateTest, WhatAHandlerThrowsIsLoggedAndRejectedMessagesAreNot) {
  platform::RecordingLogSink log;
  editor.log.PointAt(&log);
  editor.HandlePageMessage(R"({"msg":"SPVFUI","paramIdx":"x","value":1})");
  editor.HandlePageMessage("not json");
  EXPECT_THAT(log.Texts(platform::LogLevel::Warning), IsEmpty());

  editor.throwFromMessage = true;
  EXPECT_NO_THROW(editor.HandlePageMessage(R"({"msg":"SAMFUI","msgTag":5,"ctrlTag":2,"data":"QUJD"})"));
  EXPECT_THAT(log.Texts(platform::LogLevel::Error), ElementsAre("page message: caught message handler failed"));
}

// The warning names the message by its tag, here 0. The valid message sent first shows that
// decoding as such logs nothing.
TEST_F(WebViewEditorDelegateTest, DataThatIsNotValidBase64IsLoggedAsRefused) {
  platform::RecordingLogSink log;
  editor.log.PointAt(&log);
  editor.HandlePageMessage(R"({"msg":"SAMFUI","msgTag":0,"ctrlTag":2,"data":"QUJD"})");
  EXPECT_THAT(log.Texts(platform::LogLevel::Warning), IsEmpty());
  editor.HandlePageMessage(R"({"msg":"SAMFUI","msgTag":0,"ctrlTag":2,"data":"QU!D"})");
  EXPECT_THAT(log.Texts(platform::LogLevel::Warning),
              ElementsAre("Page message 0: its data is not valid base64 and is refused"));
  // The sink is local to this test while the editor lives on in the fixture, so the editor must
  // let go of it before it is destroyed.
  editor.log.PointAt(nullptr);
}

TEST_F(WebViewEditorDelegateTest, PageValueIsANormalizedPosition) {
  editor.HandlePageMessage(R"({"msg":"SPVFUI","paramIdx":2.9,"value":1})");
  editor.HandlePageMessage(R"({"msg":"SPVFUI","paramIdx":0,"value":0.25})");
  // Position 1 is the top of Cutoff's range. The exponential shape computes it in floating point,
  // hence the tolerance, which the linear Gain below does not need.
  EXPECT_NEAR(editor.params[2]->value.load(), 20000.0, 1e-6);
  EXPECT_DOUBLE_EQ(editor.params[0]->value.load(), 0.25);
}

// A space key-down is posted to the parent window and answers true; the letter's key-down posts
// nothing and answers false. Both key-ups answer true and post nothing, so four calls leave a
// single posted key. The page messages then take the same path from JSON.
TEST_F(WebViewEditorDelegateTest, SpaceKeyGoesToTheParentWindow) {
  Open();
  EXPECT_TRUE(editor.HandleKeyDown(MapPageKey(32, " ", false, false, false)));
  EXPECT_FALSE(editor.HandleKeyDown(MapPageKey(65, "a", false, false, false)));
  EXPECT_TRUE(editor.HandleKeyUp(MapPageKey(32, " ", false, false, false)));
  EXPECT_TRUE(editor.HandleKeyUp(MapPageKey(65, "a", false, false, false)));
  EXPECT_THAT(keyPoster.Posted(), ElementsAre(platform::FakeKeyPoster::PostedKey{0x3a00007, 32}));

  editor.HandlePageMessage(R"({"msg":"SKPFUI","keyCode":32,"utf8":" ","S":false,"C":false,"A":false,"isUp":true})");
  EXPECT_EQ(keyPoster.Posted().size(), 1u) << "a key-up posts nothing";
  editor.HandlePageMessage(R"({"msg":"SKPFUI","keyCode":32,"utf8":" ","S":false,"C":false,"A":false,"isUp":false})");
  EXPECT_EQ(keyPoster.Posted().size(), 2u);
}

// Two editors live at once, each with its own poster and window. The key must reach only the
// poster and window of the editor that handled it, which shared state between editors would break.
TEST_F(WebViewEditorDelegateTest, EachEditorPostsKeysThroughItsOwnPoster) {
  platform::FakeKeyPoster otherPoster;
  RecordingEditor other(1, HostServices{.keyPoster = &otherPoster}, hosts.Factory());
  other.AttachEditor(0x500001);
  EXPECT_TRUE(other.HandleKeyDown(MapPageKey(32, " ", false, false, false)));
  EXPECT_THAT(otherPoster.Posted(), ElementsAre(platform::FakeKeyPoster::PostedKey{0x500001, 32}));
  EXPECT_THAT(keyPoster.Posted(), IsEmpty());
}

// The last argument of PushParamToView tells whether the value is already a position. With false
// it is a plain value, normalized before sending: 2000 Hz becomes its place on the exponential
// curve, and 7.0 on Gain is clamped to 1.
TEST_F(WebViewEditorDelegateTest, SendersRunTheirScriptsWithoutCompletion) {
  Open();
  const unsigned char four[] = {1, 2, 3, 4};
  editor.PushParamToView(3, 0.5, true);
  editor.PushParamToView(0, 0.25, true);
  editor.PushParamToView(2, 2000.0, false);
  editor.PushParamToView(0, 7.0, false);  // clamped to the range first
  editor.PushControlValueToView(4, 0.125);
  editor.PushControlMessageToView(1, 2, 0, nullptr);
  editor.PushMessageToView(7, 0, nullptr);
  editor.PushMessageToView(9, 4, four);
  editor.PushMidiToView(MidiMessage{12, 176, 7, 100});

  // The announced length is the base64 length plus one: four bytes encode to 8 characters, sent as
  // 9. Empty data is sent as 0 with an empty string. The MIDI script leaves out the sample offset
  // 12.
  const std::string exp = "SPVFD(2, " + Fixed(editor.params[2]->Normalize(2000.0)) + ")";
  EXPECT_THAT(host.scripts, ElementsAre("SPVFD(3, 0.500000)", "SPVFD(0, 0.250000)", exp, "SPVFD(0, 1.000000)",
                                        "SCVFD(4, 0.125000)", "SCMFD(1, 2, 0, '')", "SAMFD(7, 0, '')",
                                        "SAMFD(9, 9, 'AQIDBA==')", "SMMFD(176, 7, 100)"));
  EXPECT_THAT(host.scriptHadCompletion, ::testing::Each(false));
}

TEST_F(WebViewEditorDelegateTest, ScriptsAreCutAtMaxScriptLength) {
  Open();
  EXPECT_EQ(editor.maxScriptLength, 8192);
  // 6735 bytes are 2245 groups of three, so 8980 base64 characters, announced as 8981. The 18
  // characters before them and the two after make 9000.
  const std::vector<unsigned char> data(6735, 0x42);  // "SAMFD(100, 8981, '...')": 9000 bytes
  editor.PushMessageToView(100, static_cast<int>(data.size()), data.data());
  // The limit is read at each push, so raising it lets the same message through whole. The cut
  // script is then exactly the first 8192 characters of the full one.
  editor.maxScriptLength = 262144;
  editor.PushMessageToView(100, static_cast<int>(data.size()), data.data());

  ASSERT_EQ(host.scripts.size(), 2u);
  EXPECT_EQ(host.scripts[1].size(), 9000u);
  EXPECT_EQ(host.scripts[0], host.scripts[1].substr(0, 8192));
}

// Covers both times without a view, before the first attach and after a detach. Such scripts are
// not queued: the one pushed before opening does not run once the view opens.
TEST_F(WebViewEditorDelegateTest, ScriptsWithoutAViewAreDropped) {
  editor.PushParamToView(0, 0.5, true);
  Open();
  editor.DetachEditor();
  editor.PushParamToView(1, 0.5, true);
  EXPECT_THAT(host.scripts, IsEmpty());
  EXPECT_THAT(host.droppedScripts, ElementsAre("SPVFD(0, 0.500000)", "SPVFD(1, 0.500000)"));
}

// Follows one view through its life. Attaching sets the bounds from the view size; a parent resize
// sets new bounds and asks for an editor resize without the native flag.
TEST_F(WebViewEditorDelegateTest, AttachResizeDetach) {
  Open();
  EXPECT_EQ(editor.editorWindow, 0x3a00007u);
  EXPECT_THAT(host.createdIn, ElementsAre(0x3a00007u));
  editor.HandleParentResize(800, 600);
  editor.DetachEditor();
  editor.DetachEditor();  // already closed: nothing to close

  using B = testsupport::RecordingWebViewHost::Bounds;
  EXPECT_THAT(host.bounds, ElementsAre(B{0, 0, 1328, 747, 1}, B{0, 0, 800, 600, 1}));
  EXPECT_THAT(editor.calls, ElementsAre("Resize(800, 600, false)"));
  EXPECT_EQ(host.closeCalls, 1);
  EXPECT_EQ(editor.editorWindow, 0x3a00007u) << "the window stays after closing";

  // A closed editor can be attached again, and the new view is created in the new window.
  editor.AttachEditor(0x3a00009);
  EXPECT_TRUE(host.HasView());
  EXPECT_THAT(host.createdIn, ElementsAre(0x3a00007u, 0x3a00009u));
}

TEST_F(WebViewEditorDelegateTest, ViewReadyRunsTheCallbackWhenSet) {
  // No callback is set yet, so this must pass without effect. Once set, the callback stays and
  // runs at each later call.
  editor.HandleViewReady();
  int runs = 0;
  editor.viewReadyCallback = [&runs] { ++runs; };
  editor.HandleViewReady();
  editor.HandleViewReady();
  EXPECT_EQ(runs, 2);
}

// Each scale applies to the size seen first, not to the current one: 1.25 after 2.0 gives 1660,
// not 3320. Zero, negative, NaN and absurdly large scales are ignored and keep the last size, here
// 2656 by 1494.
TEST_F(WebViewEditorDelegateTest, DisplayScaleFollowsTheFirstUnscaledSize) {
  struct Step {
    float scale;
    int width, height;
  };
  editor.viewWidth = 1328;
  editor.viewHeight = 747;
  const Step steps[] = {
      {1.5f, 1992, 1121},  // 1120.5 rounds away from zero
      {1.0f, 1328, 747},  {2.0f, 2656, 1494}, {0.0f, 2656, 1494}, {-1.0f, 2656, 1494},
      {std::numeric_limits<float>::quiet_NaN(), 2656, 1494},      {1e30f, 2656, 1494},
      {1.25f, 1660, 934},  // 933.75
  };
  for (const Step& s : steps) {
    editor.ApplyDisplayScale(s.scale);
    EXPECT_EQ(editor.viewWidth, s.width) << s.scale;
    EXPECT_EQ(editor.viewHeight, s.height) << s.scale;
  }
  EXPECT_EQ(editor.unscaledWidth, 1328);
  EXPECT_EQ(editor.unscaledHeight, 747);
  EXPECT_THAT(host.bounds, IsEmpty()) << "the host follows with a parent resize";
}

TEST_F(WebViewEditorDelegateTest, PageLoadSendsTheDescriptionThenEveryPosition) {
  Open();
  // A script cut at the limit would lose the end of its base64 text and its closing quote, and the
  // description could not be decoded below.
  editor.maxScriptLength = 262144;
  // Stored values that differ from the defaults show that the page gets the current positions,
  // while the description still gives Gain's default of 0.5.
  editor.params[0]->Store(0.75);
  editor.params[2]->Store(200.0);
  editor.HandlePageLoaded();

  ASSERT_EQ(host.scripts.size(), 5u);
  const std::string& first = host.scripts[0];
  const std::string prefix = "SAMFD(-1, ";
  ASSERT_EQ(first.compare(0, prefix.size(), prefix), 0) << first;
  const std::size_t open = first.find('\'');
  // Takes the text between the quotes: the 3 stands for the opening quote and the closing quote
  // and bracket.
  const std::string text = first.substr(open + 1, first.size() - open - 3);
  // The number between the prefix and the ", " before the quote must be the base64 length plus
  // one.
  EXPECT_EQ(first.substr(prefix.size(), open - 2 - prefix.size()), std::to_string(text.size() + 1));
  const auto json = DecodePageMessageData(text);
  ASSERT_TRUE(json.has_value());
  const std::string description(json->begin(), json->end());
  EXPECT_EQ(description.rfind(R"({"id":"params","params":[{"default":0.5,"display_type":0,"id":0,)", 0), 0u)
      << description;
  EXPECT_EQ(description.back(), '}');

  EXPECT_THAT(std::vector<std::string>(host.scripts.begin() + 1, host.scripts.end()),
              ElementsAre("SPVFD(0, 0.750000)", "SPVFD(1, 0.000000)",
                          "SPVFD(2, " + Fixed(editor.params[2]->Normalize(200.0)) + ")", "SPVFD(3, 0.000000)"));
}

TEST(WebViewEditorDelegate, NoParametersSendsAnEmptyDescriptionOnly) {
  testsupport::RecordingHostFactory hosts;
  class Empty : public WebViewEditorDelegate {
   public:
    explicit Empty(const WebViewHostFactory& hostFactory) : WebViewEditorDelegate(0, {}, hostFactory) {}
    void BeginEditFromView(int) override {}
    void EndEditFromView(int) override {}
  } editor(hosts.Factory());
  editor.AttachEditor(5);
  editor.HandlePageLoaded();
  const std::string json = R"({"id":"params","params":[]})";
  // The buffer has one place beyond the text. The 27 bytes of JSON encode to 36 characters, so the
  // last place is popped and the length announced below is 37.
  std::string encoded(Base64EncodedSize(json.size()), '\0');
  Base64Encode(json.data(), encoded.data(), static_cast<int>(json.size()));
  encoded.pop_back();
  EXPECT_THAT(hosts.last->scripts,
              ElementsAre("SAMFD(-1, " + std::to_string(encoded.size() + 1) + ", '" + encoded + "')"));
}

// Of two delegates only the attached one has a view to close, so destroying both counts one close.
// The total is kept by the factory, which outlives them.
TEST(WebViewEditorDelegate, DestructionClosesAnOpenViewAndWithoutAHostNothingIsShown) {
  testsupport::RecordingHostFactory hosts;
  class Probe : public WebViewEditorDelegate {
   public:
    explicit Probe(const WebViewHostFactory& hostFactory) : WebViewEditorDelegate(1, {}, hostFactory) {}
    void BeginEditFromView(int) override {}
    void EndEditFromView(int) override {}
  };
  auto open = std::make_unique<Probe>(hosts.Factory());
  open->AttachEditor(9);
  auto closed = std::make_unique<Probe>(hosts.Factory());
  open.reset();
  closed.reset();
  EXPECT_EQ(hosts.closeCallsOfAllHosts, 1);

  class NoHost : public WebViewEditorDelegate {
   public:
    // Built without services or a host factory, the delegate has no host. Attaching still returns
    // the window, and the calls that would reach a host must do nothing rather than fail.
    NoHost() : WebViewEditorDelegate(1) {}
    void BeginEditFromView(int) override {}
    void EndEditFromView(int) override {}
  } editor;
  EXPECT_EQ(editor.Host(), nullptr);
  EXPECT_EQ(editor.AttachEditor(11), 11u);
  editor.PushParamToView(0, 0.5, true);
  editor.HandleParentResize(10, 10);
  editor.DetachEditor();
}

}  // namespace
}  // namespace plugkit
