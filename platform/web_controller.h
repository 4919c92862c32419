#pragma once

#include <cstdint>

#include "platform/web_view.h"

namespace platform {

// A rectangle in physical pixels of the parent window.
struct WebBounds {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  bool operator==(const WebBounds&) const = default;
};

// Places one web view inside its parent window and owns it. Destroying the
// controller closes it. UI thread only.
class WebController {
 public:
  virtual ~WebController() = default;

  // The page side of this controller; valid until Close or destruction.
  virtual WebView& View() = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual void SetBounds(const WebBounds& bounds) = 0;
  virtual void SetBoundsAndZoom(const WebBounds& bounds, double zoomFactor) = 0;
  // Makes the default background see-through, as pages without a
  // background of their own then show the parent.
  virtual void SetTransparentBackground() = 0;
  // Gives the keyboard focus to the page, as a programmatic move.
  virtual void MoveFocus() = 0;
  // Ends every event of the view and removes it from the parent; script
  // completions still pending are dropped. Further calls do nothing.
  virtual void Close() = 0;
};

}  // namespace platform
