#include "clap/plugin_clap.h"

namespace plugkit {

bool PluginCLAP::ResizeHostWindow(int width, int height) {
  if (!hasEditor) return true;
  if (width != viewWidth || height != viewHeight) {
    if (const clap_host_gui* gui = hostProxy.Gui()) {
      gui->request_resize(hostProxy.Host(), static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    }
  }
  viewWidth = width;
  viewHeight = height;
  return true;
}

}  // namespace plugkit
