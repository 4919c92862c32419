#include "platform/linux/gtk_message_box.h"

#include <gtk/gtk.h>

#include "platform/linux/gtk_owner_window.h"

namespace platform {

MessageBoxAnswer GtkMessageBox::Show(NativeWindow owner, const std::string& text, const std::string& caption,
                                     MessageBoxButtons buttons) {
  const bool yesNo = buttons == MessageBoxButtons::YesNo;
  const MessageBoxAnswer closed = yesNo ? MessageBoxAnswer::No : MessageBoxAnswer::Ok;
  if (modals_.Ending()) return closed;
  GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, yesNo ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
                                          yesNo ? GTK_BUTTONS_YES_NO : GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(box), caption.c_str());
  SetDialogOwner(GTK_WINDOW(box), owner);
  gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_CENTER_ON_PARENT);
  int response = GTK_RESPONSE_DELETE_EVENT;
  {
    const GtkModalLoops::Entry open(modals_, [box] { gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_DELETE_EVENT); });
    response = gtk_dialog_run(GTK_DIALOG(box));
  }
  gtk_widget_destroy(box);
  if (!yesNo) return MessageBoxAnswer::Ok;
  return response == GTK_RESPONSE_YES ? MessageBoxAnswer::Yes : closed;
}

}  // namespace platform
