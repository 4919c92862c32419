/*
 * Shows a GTK file chooser without blocking and passes the chosen path, or nothing after a cancel,
 * to a completion. Show puts all state of one dialog into an OpenChooser that belongs to the
 * chooser's response signal, so several calls share nothing but the log and the owner window. A
 * response leads straight to Finish, or, when a save would replace a file, through a question
 * first: yes goes on to Finish, and another answer leaves the chooser open for a new choice.
 */
#include "platform/linux/gtk_file_dialog.h"

#include "platform/linux/gtk_owner_window.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/Xlib.h>

#include <memory>
#include <optional>
#include <utility>

namespace platform {
namespace {

// One shown chooser; owned by its widget and freed with it.
struct OpenChooser {
  GtkWidget* chooser = nullptr;
  bool save = false;
  std::string defaultExtension;
  FileDialog::Completion done;
  LogSink* log = nullptr;
  // The replace question and the path it asks about, while it is shown.
  GtkWidget* question = nullptr;
  std::string pathToReplace;
};

void FreeOpenChooser(gpointer data, GClosure*) { delete static_cast<OpenChooser*>(data); }

// Gives nullptr when no window of this process is active. The list from GTK is freed, but the
// windows in it are only borrowed.
GtkWindow* ActiveToplevel() {
  GList* toplevels = gtk_window_list_toplevels();
  GtkWindow* active = nullptr;
  for (GList* item = toplevels; item && !active; item = item->next) {
    if (gtk_window_is_active(GTK_WINDOW(item->data))) {
      active = GTK_WINDOW(item->data);
    }
  }
  g_list_free(toplevels);
  return active;
}

// Closes the chooser, then reports; `open` is gone once the widget is.
void Finish(OpenChooser* open, std::optional<std::string> chosenPath) {
  // Both members are taken out before the destroy, because it releases the signal closure that
  // owns open. The completion runs last, when the chooser is already gone, so it may open another
  // dialog.
  FileDialog::Completion done = std::move(open->done);
  LogSink* log = open->log;
  gtk_widget_destroy(open->chooser);
  try {
    done(std::move(chosenPath));
  } catch (...) {
    // Nothing may unwind through GTK's C frames; the owner has had its
    // answer and keeps what it managed to do with it.
    LogCaughtException(log, "file dialog");
  }
}

void OnReplaceAnswer(GtkDialog* question, int response, gpointer data) {
  auto* open = static_cast<OpenChooser*>(data);
  gtk_widget_destroy(GTK_WIDGET(question));
  // Cleared so that the chooser's next response is handled again instead of being ignored.
  open->question = nullptr;
  if (response == GTK_RESPONSE_YES) {
    // The path moves into Finish's own parameter and so survives the end of open.
    Finish(open, std::move(open->pathToReplace));
  }
}

void AskToReplace(OpenChooser* open, std::string path) {
  gchar* name = g_path_get_basename(path.c_str());
  // The name goes in as an argument and not as part of the format, so a '%' in a file name is
  // shown as it is. GTK has formatted the text when the call returns, and name can be freed.
  open->question = gtk_message_dialog_new(GTK_WINDOW(open->chooser),
                                          static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                          GTK_MESSAGE_WARNING, GTK_BUTTONS_YES_NO,
                                          "%s already exists.\nDo you want to replace it?", name);
  g_free(name);
  gtk_window_set_title(GTK_WINDOW(open->question), "Confirm Save As");
  open->pathToReplace = std::move(path);
  g_signal_connect(open->question, "response", G_CALLBACK(OnReplaceAnswer), open);
  gtk_widget_show(open->question);
}

void OnChooserResponse(GtkDialog*, int response, gpointer data) {
  auto* open = static_cast<OpenChooser*>(data);
  // While the question is up, its answer decides; a response of the chooser itself must not finish
  // the dialog underneath it.
  if (open->question) {
    return;
  }
  // The filename is also null when the choice has no local path, and that is reported like a
  // cancel.
  gchar* filename = response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(open->chooser))
                                                    : nullptr;
  if (!filename) {
    Finish(open, std::nullopt);
    return;
  }
  std::string path = filename;
  g_free(filename);
  if (open->save) {
    // The extension comes before the existence test, so that the test and the question concern the
    // path that is finally reported.
    path = WithDefaultExtension(path, open->defaultExtension);
    if (g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) {
      AskToReplace(open, std::move(path));
      return;
    }
  }
  Finish(open, std::move(path));
}

// The child of the root window that holds window: the window a window
// manager treats as the application's top level.
Window TopLevelOf(Display* display, Window window) {
  for (;;) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
    if (children) XFree(children);
    if (parent == root || parent == 0) return window;
    window = parent;
  }
}

// Keeps the dialog above the top-level window that holds window; nothing
// when that window is gone.
void KeepAbove(GtkWidget* dialog, NativeWindow window) {
  GdkDisplay* display = gtk_widget_get_display(dialog);
  if (window == 0 || !GDK_IS_X11_DISPLAY(display)) return;
  // The window may belong to another client and vanish at any moment. Without the trap, GDK's
  // handler would end this process on the resulting X error.
  gdk_x11_display_error_trap_push(display);
  const Window topLevel = TopLevelOf(GDK_DISPLAY_XDISPLAY(display), window);
  gdk_x11_display_error_trap_pop_ignored(display);
  SetDialogOwner(GTK_WINDOW(dialog), topLevel);
}

void AddFilters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const FileFilter& filter : filters) {
    GtkFileFilter* gtkFilter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtkFilter, filter.description.c_str());
    for (const std::string& pattern : filter.patterns) {
      gtk_file_filter_add_pattern(gtkFilter, GtkFilterPattern(pattern).c_str());
    }
    // The chooser takes over the new filter's floating reference, so nothing is released here.
    gtk_file_chooser_add_filter(chooser, gtkFilter);
  }
}

}  // namespace

// Digits, wildcards and bytes outside ASCII pass through unchanged: "*.mp3" becomes "*.[mM][pP]3".
std::string GtkFilterPattern(const std::string& pattern) {
  if (pattern == "*.*") {
    return "*";
  }
  std::string caseless;
  for (const char c : pattern) {
    if (g_ascii_isalpha(c)) {
      caseless += {'[', g_ascii_tolower(c), g_ascii_toupper(c), ']'};
    } else {
      caseless += c;
    }
  }
  return caseless;
}

GtkFileDialog::GtkFileDialog(LogSink* log, NativeWindow transientFor) : log_(log), transientFor_(transientFor) {}

bool GtkFileDialog::Show(const FileDialogRequest& request, Completion done) {
  // A false result means that done is dropped without being called.
  if (!gdk_display_get_default()) {
    return false;
  }
  auto open = std::make_unique<OpenChooser>();
  open->save = request.save;
  open->defaultExtension = request.defaultExtension;
  open->done = std::move(done);
  open->log = log_;
  const GtkFileChooserAction action = request.save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkWidget* chooser = gtk_file_chooser_dialog_new(request.save ? "Save As" : "Open", ActiveToplevel(), action,
                                                   "_Cancel", GTK_RESPONSE_CANCEL, request.save ? "_Save" : "_Open",
                                                   GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* fileChooser = GTK_FILE_CHOOSER(chooser);
  gtk_file_chooser_set_local_only(fileChooser, TRUE);
  // The extension is added after the choice, so this backing asks itself.
  gtk_file_chooser_set_do_overwrite_confirmation(fileChooser, FALSE);
  gtk_dialog_set_default_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
  gtk_window_set_modal(GTK_WINDOW(chooser), TRUE);
  AddFilters(fileChooser, request.filters);
  if (!request.initialFolder.empty()) {
    gtk_file_chooser_set_current_folder(fileChooser, request.initialFolder.c_str());
  }
  open->chooser = chooser;
  // release() hands the state to the signal connection; from here on FreeOpenChooser deletes it
  // when the handler goes away with the chooser. Everything the handler reads, chooser included,
  // is set before this.
  g_signal_connect_data(chooser, "response", G_CALLBACK(OnChooserResponse), open.release(), FreeOpenChooser,
                        static_cast<GConnectFlags>(0));
  KeepAbove(chooser, transientFor_);
  gtk_widget_show(chooser);
  return true;
}

}  // namespace platform
