#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "platform/file_dialog.h"
#include "platform/native_window.h"
#include "platform/remote/webhost_link.h"

namespace platform {

// Open and save dialogs shown by the editor helper, kept above the host's
// window that holds the editor. A dialog open when the helper is lost ends
// as cancelled. UI thread only.
class RemoteFileDialog final : public FileDialog, public WebHostLink::Receiver {
 public:
  // ownerWindow gives the window the dialog is to stay above (0: none).
  RemoteFileDialog(std::shared_ptr<WebHostLink> link, std::function<NativeWindow()> ownerWindow);
  ~RemoteFileDialog() override;
  RemoteFileDialog(const RemoteFileDialog&) = delete;
  RemoteFileDialog& operator=(const RemoteFileDialog&) = delete;

  // False when no helper could be reached.
  bool Show(const FileDialogRequest& request, Completion done) override;

  void OnMessage(webhost::Kind kind, std::string_view payload) override;
  void OnLinkLost() override;

 private:
  const std::shared_ptr<WebHostLink> link_;
  const std::function<NativeWindow()> ownerWindow_;
  std::map<std::uint32_t, Completion> open_;
};

}  // namespace platform
