#include "platform/linux/gtk_dialog_runner.h"

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/linux/gtk_owner_window.h"

namespace platform {
namespace {

constexpr int kCancelId = 2;

// Pixels of one horizontal and one vertical dialog unit, from the font's
// average character width and its line height. GTK's controls are taller
// than the Windows ones the units were made for, so a line counts more.
struct DialogUnits {
  double x = 2.0;
  double y = 2.5;
};

DialogUnits UnitsOf(GtkWidget* widget) {
  PangoContext* context = gtk_widget_get_pango_context(widget);
  PangoFontMetrics* metrics = pango_context_get_metrics(context, nullptr, nullptr);
  const double charWidth = pango_font_metrics_get_approximate_char_width(metrics) / static_cast<double>(PANGO_SCALE);
  const double lineHeight = (pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics)) /
                            static_cast<double>(PANGO_SCALE);
  pango_font_metrics_unref(metrics);
  return DialogUnits{std::max(1.0, charWidth / 4.0), std::max(1.0, lineHeight * 1.25 / 8.0)};
}

// Needed because gtk_button_new_with_label shows its text literally: "&OK" would appear with the
// ampersand. Each '&' goes, a doubled one included.
std::string WithoutMnemonic(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c != '&') out += c;
  }
  return out;
}

class ShownDialog final : public DialogControls {
 public:
  ShownDialog(const DialogTemplate& dialog, DialogEvents& events) : events_(events) {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), dialog.caption.c_str());
    gtk_window_set_modal(GTK_WINDOW(window_), TRUE);
    gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
    gtk_window_set_type_hint(GTK_WINDOW(window_), GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER_ON_PARENT);
    const DialogUnits units = UnitsOf(window_);
    GtkWidget* fixed = gtk_fixed_new();
    gtk_widget_set_size_request(fixed, static_cast<int>(dialog.width * units.x), static_cast<int>(dialog.height * units.y));
    // Group boxes first, so that the controls inside draw over them.
    for (const bool groups : {true, false}) {
      for (const ControlTemplate& control : dialog.controls) {
        if ((control.kind == ControlKind::GroupBox) == groups) Place(fixed, control, units);
      }
    }
    gtk_container_add(GTK_CONTAINER(window_), fixed);
    g_signal_connect(window_, "delete-event", G_CALLBACK(OnDelete), this);
    g_signal_connect(window_, "key-press-event", G_CALLBACK(OnKey), this);
  }

  // Destroying the window destroys the controls inside it, so the pointers in widgets_ are valid
  // only as long as this object.
  ~ShownDialog() override { gtk_widget_destroy(window_); }

  int Run(NativeWindow owner, GtkModalLoops& modals) {
    SetDialogOwner(GTK_WINDOW(window_), owner);
    events_.OnInit(*this);
    gtk_widget_show_all(window_);
    // OnInit may have shown a box, during which the program was told to end.
    if (!ended_ && !modals.Ending()) {
      const GtkModalLoops::Entry open(modals, [this] { EndDialog(kCancelId); });
      loop_ = g_main_loop_new(nullptr, FALSE);
      g_main_loop_run(loop_);
      g_main_loop_unref(loop_);
      loop_ = nullptr;
    }
    return result_;
  }

  void ClearList(int id) override {
    if (GtkComboBoxText* list = List(id)) {
      Quietly([&] { gtk_combo_box_text_remove_all(list); });
      data_[id].clear();
    }
  }
  // The returned index is both the GTK row and the position in data_[id]: the first item gets 0,
  // the next 1. An id that names no list gives -1 and stores nothing.
  int AddListItem(int id, const std::string& text, std::int64_t data) override {
    GtkComboBoxText* list = List(id);
    if (!list) return -1;
    Quietly([&] { gtk_combo_box_text_append_text(list, text.c_str()); });
    data_[id].push_back(data);
    return static_cast<int>(data_[id].size()) - 1;
  }
  int ListItemCount(int id) const override {
    const auto found = data_.find(id);
    return found == data_.end() ? 0 : static_cast<int>(found->second.size());
  }
  void SelectListItem(int id, int index) override {
    if (GtkComboBoxText* list = List(id)) {
      // An index at or past the count becomes -1, GTK's value for no selection: with three items,
      // index 3 clears the list's choice. The change is made quietly, so OnCommand hears only of
      // choices made by the user.
      Quietly([&] { gtk_combo_box_set_active(GTK_COMBO_BOX(list), index < ListItemCount(id) ? index : -1); });
    }
  }
  int SelectedListItem(int id) const override {
    GtkComboBoxText* list = List(id);
    return list ? gtk_combo_box_get_active(GTK_COMBO_BOX(list)) : -1;
  }
  std::string ListItemText(int id, int index) const override {
    GtkComboBoxText* list = List(id);
    if (!list || index < 0 || index >= ListItemCount(id)) return std::string();
    GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(list));
    GtkTreeIter iter;
    if (!gtk_tree_model_iter_nth_child(model, &iter, nullptr, index)) return std::string();
    gchar* text = nullptr;
    // gtk_tree_model_get hands out a newly allocated copy of the string, which is why it is freed
    // after being copied into out.
    gtk_tree_model_get(model, &iter, gtk_combo_box_get_entry_text_column(GTK_COMBO_BOX(list)), &text, -1);
    std::string out = text ? text : "";
    g_free(text);
    return out;
  }
  std::int64_t ListItemData(int id, int index) const override {
    const auto found = data_.find(id);
    if (found == data_.end() || index < 0 || index >= static_cast<int>(found->second.size())) return 0;
    return found->second[static_cast<std::size_t>(index)];
  }
  void EnableControl(int id, bool enabled) override {
    const auto found = widgets_.find(id);
    if (found != widgets_.end()) gtk_widget_set_sensitive(found->second, enabled);
  }
  // Quitting only marks the loop: Run returns after the handler that called this has unwound, so
  // the dialog still exists for the rest of that handler. From here on ended_ silences further
  // notifications.
  void EndDialog(int result) override {
    result_ = result;
    ended_ = true;
    if (loop_) g_main_loop_quit(loop_);
  }

 private:
  // Creates one control and puts it at its template position. Sizes and positions lose their
  // fraction: 15 units at 2.5 pixels are 37.5 and become 37.
  void Place(GtkWidget* fixed, const ControlTemplate& control, const DialogUnits& units) {
    GtkWidget* widget = nullptr;
    int height = static_cast<int>(control.height * units.y);
    switch (control.kind) {
      case ControlKind::DefaultButton:
      case ControlKind::Button:
        widget = gtk_button_new_with_label(WithoutMnemonic(control.text).c_str());
        // The signal handlers get only the dialog as their data, so the id travels on the widget
        // itself.
        g_object_set_data(G_OBJECT(widget), "control-id", GINT_TO_POINTER(control.id));
        g_signal_connect(widget, "clicked", G_CALLBACK(OnClicked), this);
        // If a template has several default buttons, the last one placed is the one Return
        // presses.
        if (control.kind == ControlKind::DefaultButton) defaultButton_ = control.id;
        break;
      case ControlKind::DropDownList:
        widget = gtk_combo_box_text_new();
        g_object_set_data(G_OBJECT(widget), "control-id", GINT_TO_POINTER(control.id));
        g_signal_connect(widget, "changed", G_CALLBACK(OnChanged), this);
        gtk_widget_set_can_focus(widget, FALSE);
        height = -1;  // the template's height holds the open list
        break;
      case ControlKind::Label:
        widget = gtk_label_new(control.text.c_str());
        gtk_label_set_xalign(GTK_LABEL(widget), 0.0f);
        // A height of -1 leaves it to GTK to give the label its natural height.
        height = -1;
        break;
      case ControlKind::GroupBox:
        widget = gtk_frame_new(control.text.c_str());
        break;
    }
    gtk_widget_set_size_request(widget, static_cast<int>(control.width * units.x), height);
    gtk_widget_set_name(widget, ("control-" + std::to_string(control.id)).c_str());
    gtk_fixed_put(GTK_FIXED(fixed), widget, static_cast<int>(control.x * units.x), static_cast<int>(control.y * units.y));
    // Controls with id -1 stay out of the map and cannot be reached by id; they would otherwise
    // overwrite each other under the same key.
    if (control.id != -1) widgets_[control.id] = widget;
  }

  // Gives nullptr for an unknown id and also for a control of another kind, so the list methods
  // can be called with any id.
  GtkComboBoxText* List(int id) const {
    const auto found = widgets_.find(id);
    return (found != widgets_.end() && GTK_IS_COMBO_BOX_TEXT(found->second)) ? GTK_COMBO_BOX_TEXT(found->second)
                                                                               : nullptr;
  }

  // GTK emits "changed" while change() is still running, so raising the counter around it is
  // enough for OnChanged to ignore the program's own edits. A counter rather than a flag keeps
  // nested calls quiet until the outermost one returns.
  template <class Change>
  void Quietly(Change change) {
    ++quiet_;
    change();
    --quiet_;
  }

  void Notify(int id, ControlNotification notification) {
    if (ended_) return;
    events_.OnCommand(*this, id, notification);
  }

  static void OnClicked(GtkButton* button, gpointer data) {
    static_cast<ShownDialog*>(data)->Notify(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), "control-id")),
                                         ControlNotification::Clicked);
  }
  static void OnChanged(GtkComboBox* list, gpointer data) {
    auto* self = static_cast<ShownDialog*>(data);
    if (self->quiet_ > 0) return;
    self->Notify(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(list), "control-id")),
                 ControlNotification::SelectionChanged);
  }
  // Closing the window counts as a click on the cancel id, and the events object decides whether
  // the dialog ends. Returning TRUE stops GTK from destroying window_, which the destructor still
  // has to do.
  static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
    static_cast<ShownDialog*>(data)->Notify(kCancelId, ControlNotification::Clicked);
    return TRUE;
  }
  // Connected to the window, this sees a key before the focused control does. Return therefore
  // goes to the default button even when another button has the focus; without a default button
  // the key passes on to GTK.
  static gboolean OnKey(GtkWidget*, GdkEventKey* key, gpointer data) {
    auto* self = static_cast<ShownDialog*>(data);
    if (key->keyval == GDK_KEY_Escape) {
      self->Notify(kCancelId, ControlNotification::Clicked);
      return TRUE;
    }
    if ((key->keyval == GDK_KEY_Return || key->keyval == GDK_KEY_KP_Enter) && self->defaultButton_ != 0) {
      self->Notify(self->defaultButton_, ControlNotification::Clicked);
      return TRUE;
    }
    return FALSE;
  }

  DialogEvents& events_;
  GtkWidget* window_ = nullptr;
  std::map<int, GtkWidget*> widgets_;
  // Item data by list id; entry i belongs to row i of that list.
  std::map<int, std::vector<std::int64_t>> data_;
  // Set only while Run is inside its loop.
  GMainLoop* loop_ = nullptr;
  int defaultButton_ = 0;
  int quiet_ = 0;
  // Stays -1 until EndDialog stores a result.
  int result_ = -1;
  bool ended_ = false;
};

}  // namespace

int GtkDialogRunner::RunModal(NativeWindow owner, const DialogTemplate& dialog, DialogEvents& events) {
  if (!gdk_display_get_default() || modals_.Ending()) return -1;
  ShownDialog shown(dialog, events);
  return shown.Run(owner, modals_);
}

}  // namespace platform
