/*
 * Connects the host's view calls to the plug-in object, which holds the editor, its size and its
 * key handling. Attaching records the parent window in the SDK base, binds the frame's run loop
 * and then opens the editor; removal undoes this in reverse. Size queries and resizes work on the
 * plug-in's viewWidth and viewHeight, not on a copy here. Most calls into the plug-in pass through
 * Guarded, which gives the host a result code.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>

#include "core/host_code.h"
#include "core/key_stroke.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "public.sdk/source/common/pluginview.h"
#include "vst3/host_call_guard.h"
#include "vst3/vst3_key_mapping.h"

// The IPlugView a VST3 host gets from createView: places the plug-in's
// editor in the host's X11 window, negotiates its size, passes the content
// scale and forwards the host's keys. Holds a reference on the plug-in for
// its whole life; the plug-in's link to it ends with it. UI thread only.
template <class Plugin>
class PluginVST3View : public Steinberg::CPluginView, public Steinberg::IPlugViewContentScaleSupport {
 public:
  explicit PluginVST3View(Plugin* plugin) : plugin_(plugin) { plugin_->addRef(); }

  // Covers a view dropped while still attached, when the run loop is still bound. The link is
  // cleared only if it points here, since a newer view may have taken it. The release comes last:
  // it may destroy the plug-in that the lines before it use.
  ~PluginVST3View() override {
    if (isAttached()) plugin_->BindViewFrame(nullptr);
    if (plugin_->currentView == this) plugin_->currentView = nullptr;
    plugin_->release();
  }

  Steinberg::tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) override {
    return plugin_->hasEditor && IsX11(type) ? Steinberg::kResultTrue : Steinberg::kResultFalse;
  }

  // The parent is the host's X11 window id.
  Steinberg::tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) override {
    if (!plugin_->hasEditor) return Steinberg::kResultFalse;
    // The base stores the parent window, which is what isAttached() tests later in removed() and
    // the destructor.
    CPluginView::attached(parent, type);
    return Guarded("IPlugView::attached", [&] {
      // The editor is served from the frame's run loop while it is there.
      plugin_->BindViewFrame(plugFrame);
      if (IsX11(type)) {
        plugin_->AttachEditor(static_cast<platform::NativeWindow>(reinterpret_cast<std::uintptr_t>(parent)));
      }
      return Steinberg::kResultOk;
    });
  }

  Steinberg::tresult PLUGIN_API removed() override {
    const Steinberg::tresult result = Guarded("IPlugView::removed", [&] {
      // The editor goes while the run loop that serves it is still bound.
      if (plugin_->hasEditor) plugin_->DetachEditor();
      if (isAttached()) plugin_->BindViewFrame(nullptr);
      return Steinberg::kResultOk;
    });
    // Must follow the block above: the base forgets the parent here, and isAttached() would then
    // be false and leave the frame bound. It runs even when the guarded part fails.
    CPluginView::removed();
    return result;
  }

  Steinberg::tresult PLUGIN_API getSize(Steinberg::ViewRect* size) override {
    if (!plugin_->hasEditor || size == nullptr) return Steinberg::kResultFalse;
    *size = Steinberg::ViewRect(0, 0, plugin_->viewWidth, plugin_->viewHeight);
    return Steinberg::kResultOk;
  }

  // The size the host sets is the one getSize answers from then on.
  Steinberg::tresult PLUGIN_API onSize(Steinberg::ViewRect* newSize) override {
    if (newSize == nullptr || !plugin_->hostCanResize) return Steinberg::kResultFalse;
    setRect(*newSize);
    // The rectangle need not start at 0: left 10 and right 810 give a width of 800. Both fields
    // are set before the plug-in handles the resize, so a getSize during that call already answers
    // the new size.
    const int width = newSize->right - newSize->left;
    const int height = newSize->bottom - newSize->top;
    plugin_->viewWidth = width;
    plugin_->viewHeight = height;
    return Guarded("IPlugView::onSize", [&] {
      plugin_->HandleParentResize(width, height);
      return Steinberg::kResultOk;
    });
  }

  Steinberg::tresult PLUGIN_API canResize() override {
    return plugin_->hasEditor && plugin_->hostCanResize ? Steinberg::kResultTrue : Steinberg::kResultFalse;
  }

  Steinberg::tresult PLUGIN_API checkSizeConstraint(Steinberg::ViewRect* rect) override {
    if (rect == nullptr) return Steinberg::kResultFalse;
    int width = rect->right - rect->left;
    int height = rect->bottom - rect->top;
    // On false the adjusted size is written back with the top left corner kept: left 10 and a
    // width of 300 give right 310. The host gets kResultOk either way and reads the outcome from
    // the rectangle.
    if (!plugin_->ClampEditorSize(width, height)) {
      rect->right = rect->left + width;
      rect->bottom = rect->top + height;
    }
    return Steinberg::kResultOk;
  }

  Steinberg::tresult PLUGIN_API onKeyDown(Steinberg::char16 key, Steinberg::int16 keyCode,
                                          Steinberg::int16 modifiers) override {
    const std::optional<plugkit::KeyStroke> stroke = StrokeFor(key, keyCode, modifiers);
    return Guarded("IPlugView::onKeyDown", [&] {
      // Without a stroke the plug-in is not asked, and kResultFalse tells the host that the key
      // was not used here.
      return stroke && plugin_->HandleKeyDown(*stroke) ? Steinberg::kResultTrue : Steinberg::kResultFalse;
    });
  }

  Steinberg::tresult PLUGIN_API onKeyUp(Steinberg::char16 key, Steinberg::int16 keyCode,
                                        Steinberg::int16 modifiers) override {
    const std::optional<plugkit::KeyStroke> stroke = StrokeFor(key, keyCode, modifiers);
    return Guarded("IPlugView::onKeyUp", [&] {
      return stroke && plugin_->HandleKeyUp(*stroke) ? Steinberg::kResultTrue : Steinberg::kResultFalse;
    });
  }

  Steinberg::tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) override {
    return Guarded("IPlugViewContentScaleSupport::setContentScaleFactor", [&] {
      plugin_->ApplyDisplayScale(factor);
      return Steinberg::kResultOk;
    });
  }

  // The host frame, for resize requests.
  Steinberg::IPlugFrame* Frame() const { return plugFrame; }

  OBJ_METHODS(PluginVST3View, CPluginView)
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override {
    // Both bases derive from FUnknown, so a request for it has to name one of them; going through
    // IPlugView each time also gives the same identity pointer for every query.
    QUERY_INTERFACE(iid, obj, Steinberg::IPlugViewContentScaleSupport::iid, Steinberg::IPlugViewContentScaleSupport)
    QUERY_INTERFACE(iid, obj, Steinberg::IPlugView::iid, Steinberg::IPlugView)
    QUERY_INTERFACE(iid, obj, Steinberg::FUnknown::iid, Steinberg::IPlugView)
    return CPluginView::queryInterface(iid, obj);
  }
  // One count, the base's, serves both interfaces, so a reference taken through either keeps the
  // whole view alive.
  REFCOUNT_METHODS(CPluginView)

 private:
  // Hands over the plug-in's log, the name of the call and kResultFalse as the fallback result.
  // Being noexcept, it lets no exception travel on into the host.
  template <typename Call>
  Steinberg::tresult Guarded(const char* boundary, Call&& call) const noexcept {
    return plugkit::GuardHostCall<Steinberg::tresult>(plugin_->log, boundary, Steinberg::kResultFalse, call);
  }

  static bool IsX11(Steinberg::FIDString type) {
    return type != nullptr && std::strcmp(type, Steinberg::kPlatformTypeX11EmbedWindowID) == 0;
  }

  // REAPER takes only the space key from the editor; elsewhere every key.
  std::optional<plugkit::KeyStroke> StrokeFor(Steinberg::char16 key, Steinberg::int16 keyCode,
                                              Steinberg::int16 modifiers) const {
    if (plugin_->hostCode != plugkit::HostCode::Reaper) return plugkit::KeyStrokeFromVST3Key(key, keyCode, modifiers);
    if (keyCode != 7) return std::nullopt;
    plugkit::KeyStroke space;
    space.virtualKey = 32;
    space.utf8[0] = ' ';
    // The modifiers are bits: 5 is 1 + 4 and sets shift and ctrl but not alt. The text stays a
    // plain space whichever are held.
    space.shift = (modifiers & 1) != 0;
    space.alt = (modifiers & 2) != 0;
    space.ctrl = (modifiers & 4) != 0;
    return space;
  }

  // A raw pointer, kept valid by the reference that the constructor takes and the destructor gives
  // back.
  Plugin* const plugin_;
};
