// Arbitrary bytes as a message posted by the page: nothing may crash or
// escape, every parameter stays finite and in its range, and a message the
// reader refuses changes nothing.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "webview/page_message.h"
#include "webview/web_view_editor_delegate.h"

namespace {

// Turns the editor's callbacks into checks: they abort on arguments a page message must not
// produce, and count calls so that a refused message can be shown to have reached none of them.
class FuzzEditor final : public plugkit::WebViewEditorDelegate {
 public:
  FuzzEditor() : WebViewEditorDelegate(4) {
    params[0]->DefineNumber("Gain", 0.5, 0.0, 1.0, 0.01);
    params[1]->DefineToggle("Power", false);
    params[2]->DefineNumber("Cutoff", 1000.0, 20.0, 20000.0, 1.0, "Hz", 0, "", plugkit::IParam::ShapeExp());
    params[3]->DefineChoice("Mode", {"A", "B", "C"});
  }

  // Edit gestures are checked and counted but not passed to the base class.
  void BeginEditFromView(int paramIdx) override { CheckIndex(paramIdx); }
  void EndEditFromView(int paramIdx) override { CheckIndex(paramIdx); }
  void SetParamFromView(int paramIdx, double normalized) override {
    CheckIndex(paramIdx);
    // Only finiteness is required here; the resulting value is held to the parameter's range after
    // the message is handled.
    if (!std::isfinite(normalized)) {
      std::abort();
    }
    WebViewEditorDelegate::SetParamFromView(paramIdx, normalized);
  }
  void HandleMessageFromView(int, int, int dataSize, const void* data) override {
    // `data` must be non-null exactly when dataSize is above 0, so empty and undecodable payloads
    // both come with null.
    const bool undecodable = dataSize == plugkit::kUndecodableMessageData;
    if ((dataSize < 0 && !undecodable) || (dataSize > 0) != (data != nullptr)) {
      std::abort();
    }
    ++calls;
  }
  void HandleMidiFromView(const plugkit::MidiMessage&) override { ++calls; }
  bool HandleKeyDown(const plugkit::KeyStroke& key) override {
    CheckKey(key);
    return WebViewEditorDelegate::HandleKeyDown(key);
  }
  bool HandleKeyUp(const plugkit::KeyStroke& key) override {
    CheckKey(key);
    return WebViewEditorDelegate::HandleKeyUp(key);
  }

  int calls = 0;

 private:
  void CheckIndex(int paramIdx) {
    if (GetParam(paramIdx) == nullptr) {
      std::abort();
    }
    ++calls;
  }
  void CheckKey(const plugkit::KeyStroke& key) {
    // A zero in the last byte guarantees that the key's text ends inside its array.
    if (key.utf8[sizeof key.utf8 - 1] != '\0') {
      std::abort();
    }
    ++calls;
  }
};

std::vector<double> Values(const FuzzEditor& editor) {
  std::vector<double> values;
  for (const auto& p : editor.params) {
    values.push_back(p->value.load());
  }
  return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Kept across inputs, so values and `calls` carry over; hence the snapshots taken before each
  // message.
  static FuzzEditor editor;
  // The copy adds the terminator that fuzzer data lacks. Reading through c_str() stops at the
  // first zero byte, for both calls below.
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<double> before = Values(editor);
  const int callsBefore = editor.calls;
  const bool accepted = plugkit::ReadPageMessage(text.c_str()).has_value();

  editor.HandlePageMessage(text.c_str());

  for (const auto& p : editor.params) {
    const double v = p->value.load();
    // NaN fails neither range comparison, so it needs its own test. Passing this loop also makes
    // the comparison below reliable, as NaN differs from itself.
    if (!std::isfinite(v) || v < p->minValue || v > p->maxValue) {
      std::abort();
    }
  }
  // An accepted message may still change nothing; only a refused one is held to leaving values and
  // call count as they were.
  if (!accepted && (Values(editor) != before || editor.calls != callsBefore)) {
    std::abort();
  }
  return 0;
}
