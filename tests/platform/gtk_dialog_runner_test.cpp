// Dialogs from templates on GTK under Xvfb: the user's choices and clicks
// are notified, the program's own selections are not, Escape and the close
// box are Cancel, Enter is the default button; the end of the program
// closes every open dialog and box.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/linux/gtk_dialog_runner.h"
#include "platform/linux/gtk_message_box.h"

namespace {

using platform::ControlKind;
using platform::ControlNotification;

// Searches depth first and returns null when nothing matches. The list from GTK is a copy that
// must be freed, while the widgets in it still belong to their container, so the result is valid
// only as long as the dialog lives.
GtkWidget* FindNamed(GtkWidget* widget, const std::string& name) {
  if (name == gtk_widget_get_name(widget)) return widget;
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  GtkWidget* found = nullptr;
  for (GList* child = children; child && !found; child = child->next) found = FindNamed(GTK_WIDGET(child->data), name);
  g_list_free(children);
  return found;
}

GtkWidget* DialogWindow(const char* title) {
  GList* toplevels = gtk_window_list_toplevels();
  GtkWidget* found = nullptr;
  for (GList* item = toplevels; item; item = item->next) {
    const char* shown = gtk_window_get_title(GTK_WINDOW(item->data));
    // A window may have no title, so the null check must come before the string is built. Hidden
    // windows are passed over, which keeps callers waiting until the dialog is really shown.
    if (shown && std::string(shown) == title && gtk_widget_get_visible(GTK_WIDGET(item->data))) found = GTK_WIDGET(item->data);
  }
  g_list_free(toplevels);
  return found;
}

// Acts as the user once the dialog is on screen.
void WhenShown(std::function<void(GtkWidget* dialog)> act) {
  // Lives on the heap because the callback runs later, inside RunModal, after this function has
  // returned. GLib takes a plain function pointer, so the lambda cannot capture and gets the
  // action through its data argument.
  auto* pending = new std::function<void(GtkWidget*)>(std::move(act));
  g_timeout_add(20, [](gpointer data) -> gboolean {
    GtkWidget* dialog = DialogWindow("Test Dialog");
    if (!dialog) return G_SOURCE_CONTINUE;
    auto* action = static_cast<std::function<void(GtkWidget*)>*>(data);
    (*action)(dialog);
    // The action may run a modal loop of its own, as the message box test does. GLib does not
    // dispatch a source again while its callback is still running, so the action runs once and
    // stays alive until it returns.
    delete action;
    return G_SOURCE_REMOVE;
  }, pending);
}

void Key(GtkWidget* dialog, guint keyval) {
  GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
  // Freeing the event also drops a reference to its window, so one is taken here; without it the
  // dialog's window would lose a reference it still needs.
  event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(dialog)));
  event->key.keyval = keyval;
  event->key.send_event = TRUE;
  // GTK 3 expects input events to carry a device, which a hand-made event lacks until it is set.
  gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
  gtk_main_do_event(event);
  gdk_event_free(event);
}

class RecordingDialog final : public platform::DialogEvents {
 public:
  void OnInit(platform::DialogControls& dialog) override {
    dialog.AddListItem(10, "first", 100);
    dialog.AddListItem(10, "second", 200);
    // Starts on the second item, so that a user's choice of index 0 is a real change; a combo box
    // does not signal when the active item stays the same.
    dialog.SelectListItem(10, 1);
    dialog.EnableControl(3, false);
  }
  void OnCommand(platform::DialogControls& dialog, int id, ControlNotification notification) override {
    notes.push_back({id, notification});
    if (notification == ControlNotification::SelectionChanged) {
      const int selected = dialog.SelectedListItem(id);
      chosen = dialog.ListItemText(id, selected) + "/" + std::to_string(dialog.ListItemData(id, selected));
      dialog.SelectListItem(id, 0);  // the program's own choice notifies nothing
    }
    // The id given to EndDialog becomes the result of RunModal: 1 for OK, 2 for Cancel. Other
    // controls leave the dialog open.
    if (id == 1 || id == 2) dialog.EndDialog(id);
  }

  std::vector<std::pair<int, ControlNotification>> notes;
  std::string chosen;
};

class GtkDialogRunnerTest : public testing::Test {
 protected:
  void SetUp() override {
    // Must come before GTK is initialised, or a Wayland session could be picked in place of the X
    // display.
    gdk_set_allowed_backends("x11");
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no X display";
  }

  // Controls that are not addressed later share the id -1. The others are found by widget name,
  // "control-" followed by the id.
  const platform::DialogTemplate dialog{"Test Dialog",
                                        120,
                                        80,
                                        {{1, ControlKind::DefaultButton, "OK", 10, 60, 40, 14},
                                         {2, ControlKind::Button, "Cancel", 60, 60, 40, 14},
                                         {3, ControlKind::Button, "Config...", 60, 40, 40, 14},
                                         {-1, ControlKind::GroupBox, "Group", 2, 2, 116, 54},
                                         {10, ControlKind::DropDownList, "", 10, 20, 80, 100},
                                         {-1, ControlKind::Label, "List", 10, 10, 40, 8}}};
  // Declared before the runner, which is constructed with it; members are destroyed in reverse
  // order, so it also outlives the runner.
  platform::GtkModalLoops modals;
  platform::GtkDialogRunner runner{modals};
  RecordingDialog events;
};

TEST_F(GtkDialogRunnerTest, TheUsersChoiceIsNotifiedAndTheDefaultButtonEndsIt) {
  WhenShown([](GtkWidget* shown) {
    GtkWidget* list = FindNamed(shown, "control-10");
    EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(list)), 1);
    EXPECT_FALSE(gtk_widget_get_sensitive(FindNamed(shown, "control-3")));
    // Going from 1 to 0 is the first notification, and the handler's own selection of 0 then
    // changes nothing. Going to 1 is the second: it records "second/200", after which the handler
    // sets the list back to 0 unreported. Return adds the click on OK, three notes in all.
    gtk_combo_box_set_active(GTK_COMBO_BOX(list), 0);
    gtk_combo_box_set_active(GTK_COMBO_BOX(list), 1);
    Key(shown, GDK_KEY_Return);
  });
  EXPECT_EQ(runner.RunModal(0, dialog, events), 1);
  // Two choices of the user; the handler's own selections in between are
  // not reported.
  ASSERT_EQ(events.notes.size(), 3u);
  EXPECT_EQ(events.notes[0], std::make_pair(10, ControlNotification::SelectionChanged));
  EXPECT_EQ(events.notes[1], std::make_pair(10, ControlNotification::SelectionChanged));
  EXPECT_EQ(events.notes[2], std::make_pair(1, ControlNotification::Clicked));
  EXPECT_EQ(events.chosen, "second/200");
}

TEST_F(GtkDialogRunnerTest, EscapeAndTheCloseBoxAreCancel) {
  WhenShown([](GtkWidget* shown) { Key(shown, GDK_KEY_Escape); });
  EXPECT_EQ(runner.RunModal(0, dialog, events), 2);
  WhenShown([](GtkWidget* shown) { gtk_window_close(GTK_WINDOW(shown)); });
  EXPECT_EQ(runner.RunModal(0, dialog, events), 2);
  WhenShown([](GtkWidget* shown) { gtk_button_clicked(GTK_BUTTON(FindNamed(shown, "control-2"))); });
  EXPECT_EQ(runner.RunModal(0, dialog, events), 2);
  // The same recorder serves all three runs, so this is one note per way of cancelling.
  EXPECT_EQ(events.notes.size(), 3u);
}

// A signal that ends the program reaches it inside whatever modal loops
// run: a box opened from the dialog, here.
TEST_F(GtkDialogRunnerTest, TheProgramsEndClosesTheDialogAndABoxInsideItAndOpensNoMore) {
  platform::GtkMessageBox messages(modals);
  // Starts as Yes, so the No expected below must have come from the box.
  platform::MessageBoxAnswer answer = platform::MessageBoxAnswer::Yes;
  WhenShown([&](GtkWidget*) {
    // Set up before Show, which blocks; the timer then runs inside the box's own loop and ends
    // both loops once the box is visible.
    g_timeout_add(20, [](gpointer data) -> gboolean {
      if (!DialogWindow("Question")) return G_SOURCE_CONTINUE;
      static_cast<platform::GtkModalLoops*>(data)->EndAll();
      return G_SOURCE_REMOVE;
    }, &modals);
    answer = messages.Show(0, "Go on?", "Question", platform::MessageBoxButtons::YesNo);
  });
  EXPECT_EQ(runner.RunModal(0, dialog, events), 2);
  EXPECT_EQ(answer, platform::MessageBoxAnswer::No);
  EXPECT_TRUE(events.notes.empty()) << "ended, not cancelled by the user";
  EXPECT_TRUE(modals.Ending());
  // After EndAll the runner reports -1 at once, distinct from the 2 of a dialog that was open and
  // got closed.
  EXPECT_EQ(runner.RunModal(0, dialog, events), -1);
  EXPECT_EQ(messages.Show(0, "Go on?", "Question", platform::MessageBoxButtons::YesNo), platform::MessageBoxAnswer::No);
  EXPECT_EQ(DialogWindow("Test Dialog"), nullptr);
}

TEST_F(GtkDialogRunnerTest, TimersKeepRunningWhileTheDialogIsOpen) {
  int ticks = 0;
  const guint timer = g_timeout_add(10, [](gpointer count) -> gboolean {
    ++*static_cast<int*>(count);
    return G_SOURCE_CONTINUE;
  }, &ticks);
  WhenShown([&ticks](GtkWidget* shown) {
    g_timeout_add(200, [](gpointer window) -> gboolean {
      Key(GTK_WIDGET(window), GDK_KEY_Escape);
      return G_SOURCE_REMOVE;
    }, shown);
    (void)ticks;
  });
  runner.RunModal(0, dialog, events);
  // The source holds a pointer to the local counter, so it must be gone before the test returns.
  g_source_remove(timer);
  // About 20 ticks fit into the 200 ms before Escape; asking for 5 leaves room for a slow machine.
  EXPECT_GE(ticks, 5);
}

}  // namespace
