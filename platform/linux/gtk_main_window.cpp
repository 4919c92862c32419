/*
 * Wraps a GTK top-level window, a menu bar above a client area, and turns its signals into
 * MainWindowEvents calls. Callers work in device pixels and GTK in scaled units, so sizes are
 * multiplied by Scale() on the way out and divided by it on the way in. The constructor realizes
 * the window without showing it, which gives it an X11 id early. Menu items and shortcuts both end
 * in OnCommand: SetMenu keeps the accelerators for matching key presses, while the menu labels
 * merely display them.
 */
#include "platform/linux/gtk_main_window.h"

#include "platform/linux/gtk_client_container.h"

#include <gdk/gdkx.h>

#include <algorithm>

namespace platform {
namespace {

constexpr const char* kCommandKey = "orrinvale-command";

// "&File" becomes "_File"; "&&" stays one "&", "_" is doubled; a tab and
// what follows are left out.
std::string Mnemonic(const std::string& text) {
  std::string out;
  const std::string shown = text.substr(0, text.find('\t'));
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const char c = shown[i];
    if (c == '&' && i + 1 < shown.size() && shown[i + 1] == '&') {
      out += '&';
      ++i;
    } else if (c == '&') {
      out += '_';
    } else if (c == '_') {
      out += "__";
    } else {
      out += c;
    }
  }
  return out;
}

// Letters are lowered here and in RunAccelerator, so a table entry 'S' matches the key whether GDK
// reports "s" or, with Shift held, "S".
guint KeyvalOf(char key) {
  if (key == ',') return GDK_KEY_comma;
  return gdk_keyval_to_lower(gdk_unicode_to_keyval(static_cast<guint32>(static_cast<unsigned char>(key))));
}

// Control belongs to every shortcut; Shift is the only optional part.
GdkModifierType ModifiersOf(const Accelerator& accelerator) {
  return static_cast<GdkModifierType>(GDK_CONTROL_MASK | (accelerator.shift ? GDK_SHIFT_MASK : 0));
}

}  // namespace

GtkMainWindow::GtkMainWindow(const std::string& title, MainWindowEvents& events) : events_(events) {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), title.c_str());
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  menuBar_ = gtk_menu_bar_new();
  client_ = gtk_event_box_new();
  gtk_widget_set_hexpand(client_, TRUE);
  gtk_widget_set_vexpand(client_, TRUE);
  gtk_widget_set_can_focus(client_, TRUE);
  gtk_box_pack_start(GTK_BOX(column), menuBar_, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column), client_, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window_), column);
  g_signal_connect(window_, "key-press-event", G_CALLBACK(OnKeyPress), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(OnDelete), this);
  g_signal_connect(window_, "notify::scale-factor", G_CALLBACK(OnScaleFactor), this);
  g_signal_connect(client_, "size-allocate", G_CALLBACK(OnClientAllocated), this);
  // Connected after the default handler, so the count rises once the client area and its children
  // have been drawn. FALSE lets the emission go on.
  g_signal_connect_after(client_, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer data) -> gboolean {
                           ++static_cast<GtkMainWindow*>(data)->clientPaints_;
                           return FALSE;
                         }),
                         this);
  // Shows the column but not window_, which stays hidden until Show.
  gtk_widget_show_all(column);
  // Realizing creates the X11 window; Id() would have no window to ask before this.
  gtk_widget_realize(window_);
  MarkClientContainer(window_, client_);
}

// The timers go first because their callbacks point into tokens owned by this object. The signal
// handlers go before the widgets, so that nothing emitted during destruction reaches events_.
GtkMainWindow::~GtkMainWindow() {
  for (const auto& [id, source] : timers_) g_source_remove(source);
  g_signal_handlers_disconnect_by_data(window_, this);
  g_signal_handlers_disconnect_by_data(client_, this);
  gtk_widget_destroy(window_);
}

int GtkMainWindow::Scale() const { return std::max(1, gtk_widget_get_scale_factor(window_)); }

NativeWindow GtkMainWindow::Id() const { return GDK_WINDOW_XID(gtk_widget_get_window(window_)); }

// The client area is named by the top-level's id; ClientContainerOf leads from that id to client_.
NativeWindow GtkMainWindow::ClientWindow() const { return Id(); }

// Replaces the whole menu and all shortcuts, so each call has to pass the complete set.
void GtkMainWindow::SetMenu(const std::vector<MenuPopup>& popups, const std::vector<Accelerator>& accelerators) {
  accelerators_ = accelerators;
  gtk_container_foreach(GTK_CONTAINER(menuBar_), [](GtkWidget* item, gpointer) { gtk_widget_destroy(item); }, nullptr);
  for (const MenuPopup& popup : popups) {
    GtkWidget* top = gtk_menu_item_new_with_mnemonic(Mnemonic(popup.text).c_str());
    GtkWidget* menu = gtk_menu_new();
    for (const MenuCommand& command : popup.commands) {
      // Command 0 stands for a separator, and its text is ignored.
      if (command.command == 0) {
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
        continue;
      }
      GtkWidget* item = gtk_menu_item_new_with_mnemonic(Mnemonic(command.text).c_str());
      g_object_set_data(G_OBJECT(item), kCommandKey, GINT_TO_POINTER(command.command));
      g_signal_connect(item, "activate", G_CALLBACK(OnMenuActivate), this);
      // When several accelerators run the same command, the label shows the first; the others
      // still work from the keyboard.
      const auto shortcut = std::find_if(accelerators_.begin(), accelerators_.end(),
                                         [&](const Accelerator& a) { return a.command == command.command; });
      GtkWidget* label = gtk_bin_get_child(GTK_BIN(item));
      if (shortcut != accelerators_.end() && GTK_IS_ACCEL_LABEL(label)) {
        gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), KeyvalOf(shortcut->key), ModifiersOf(*shortcut));
      }
      gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    }
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), menu);
    gtk_menu_shell_append(GTK_MENU_SHELL(menuBar_), top);
  }
  gtk_widget_show_all(menuBar_);
}

// Positions count from zero in the bar as it is now, so each removal moves the later popups down
// by one. A position past the end finds no item and changes nothing.
void GtkMainWindow::RemoveMenuPopup(int position) {
  GList* items = gtk_container_get_children(GTK_CONTAINER(menuBar_));
  if (GList* item = g_list_nth(items, static_cast<guint>(position))) gtk_widget_destroy(GTK_WIDGET(item->data));
  g_list_free(items);
}

WindowRect GtkMainWindow::OuterRect() const {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  gtk_window_get_position(GTK_WINDOW(window_), &left, &top);
  gtk_window_get_size(GTK_WINDOW(window_), &width, &height);
  const int scale = Scale();
  // At scale 2, a GTK position of 100, 50 and a size of 400 by 300 come out as 200, 100 and 800 by
  // 600.
  return WindowRect{left * scale, top * scale, width * scale, height * scale};
}

WindowRect GtkMainWindow::ClientRect() const {
  // The window's content below the menu bar, also before it is laid out.
  int width = 0;
  int height = 0;
  gtk_window_get_size(GTK_WINDOW(window_), &width, &height);
  GtkAllocation menu;
  gtk_widget_get_allocation(menuBar_, &menu);
  int menuHeight = menu.height;
  // A widget that has not been laid out reports a height of 1, so the menu bar's preferred height
  // stands in. With a menu 25 high, a window 600 high and scale 2, the client starts at 50 and is
  // 575 * 2 = 1150 pixels high.
  if (menuHeight <= 1) gtk_widget_get_preferred_height(menuBar_, nullptr, &menuHeight);
  const int scale = Scale();
  return WindowRect{0, menuHeight * scale, width * scale, std::max(0, height - menuHeight) * scale};
}

void GtkMainWindow::MoveAndResize(int left, int top, int outerWidth, int outerHeight) {
  const int scale = Scale();
  gtk_window_move(GTK_WINDOW(window_), left / scale, top / scale);
  Resize(outerWidth, outerHeight);
}

// The division drops the remainder: 801 pixels at scale 2 become 400 units. GTK requires sizes
// above zero, hence the lower bound of 1.
void GtkMainWindow::Resize(int outerWidth, int outerHeight) {
  const int scale = Scale();
  gtk_window_resize(GTK_WINDOW(window_), std::max(1, outerWidth / scale), std::max(1, outerHeight / scale));
}

void GtkMainWindow::SetSizeLimits(int minWidth, int minHeight, int maxWidth, int maxHeight) {
  const int scale = Scale();
  GdkGeometry limits{};
  limits.min_width = minWidth / scale;
  limits.min_height = minHeight / scale;
  limits.max_width = maxWidth / scale;
  limits.max_height = maxHeight / scale;
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &limits,
                                static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
}

void GtkMainWindow::Show() { gtk_widget_show(window_); }

void GtkMainWindow::BringToFront() {
  gtk_window_present(GTK_WINDOW(window_));
}

void GtkMainWindow::StartTimer(int timerId, int intervalMs) {
  // Starting an id that is already running replaces its timer, so at most one source exists for
  // each id.
  StopTimer(timerId);
  // GLib keeps the raw address of the token. Each token has its own allocation, so the address
  // stays valid when the vector grows.
  timerTokens_.push_back(std::make_unique<std::pair<GtkMainWindow*, int>>(this, timerId));
  timers_[timerId] = g_timeout_add(static_cast<guint>(std::max(1, intervalMs)), &GtkMainWindow::OnTimer,
                                   timerTokens_.back().get());
}

void GtkMainWindow::StopTimer(int timerId) {
  const auto found = timers_.find(timerId);
  if (found == timers_.end()) return;
  g_source_remove(found->second);
  timers_.erase(found);
}

// Falls back to the first monitor when none is marked as primary, and to an empty rectangle when
// there is no monitor at all. It uses the monitor's own scale, which may differ from the window's.
WindowRect GtkMainWindow::PrimaryScreen() const {
  GdkDisplay* display = gtk_widget_get_display(window_);
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return WindowRect{};
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  const int scale = std::max(1, gdk_monitor_get_scale_factor(monitor));
  return WindowRect{area.x * scale, area.y * scale, area.width * scale, area.height * scale};
}

bool GtkMainWindow::RunAccelerator(const GdkEventKey& key) {
  // The mask removes Caps Lock and Num Lock from the state, so they do not disturb the match. What
  // remains must be equal: Ctrl+Alt+S does not trigger a Ctrl+S entry.
  const guint modifiers = key.state & gtk_accelerator_get_default_mod_mask();
  const guint keyval = gdk_keyval_to_lower(key.keyval);
  for (const Accelerator& accelerator : accelerators_) {
    if (KeyvalOf(accelerator.key) == keyval && modifiers == static_cast<guint>(ModifiersOf(accelerator))) {
      events_.OnCommand(accelerator.command);
      return true;
    }
  }
  return false;
}

gboolean GtkMainWindow::OnKeyPress(GtkWidget*, GdkEventKey* key, gpointer data) {
  // A matched shortcut returns TRUE and never reaches the focused widget; other keys go on to it.
  return static_cast<GtkMainWindow*>(data)->RunAccelerator(*key);
}

gboolean GtkMainWindow::OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<GtkMainWindow*>(data)->events_.OnCloseRequested();
  // TRUE keeps GTK from destroying the window, so closing is left to the receiver of the event.
  return TRUE;
}

void GtkMainWindow::OnClientAllocated(GtkWidget*, GdkRectangle* allocation, gpointer data) {
  auto* self = static_cast<GtkMainWindow*>(data);
  // GTK also allocates without a change of size; only a new width or height is passed on.
  if (allocation->width == self->lastClientWidth_ && allocation->height == self->lastClientHeight_) return;
  self->lastClientWidth_ = allocation->width;
  self->lastClientHeight_ = allocation->height;
  GdkWindow* window = gtk_widget_get_window(self->window_);
  const GdkWindowState state = window ? gdk_window_get_state(window) : static_cast<GdkWindowState>(0);
  // A minimized window reports no resize.
  if (state & GDK_WINDOW_STATE_ICONIFIED) return;
  const ResizeKind kind = (state & GDK_WINDOW_STATE_MAXIMIZED) ? ResizeKind::Maximized : ResizeKind::Restored;
  const int scale = self->Scale();
  self->events_.OnResized(kind, allocation->width * scale, allocation->height * scale);
}

void GtkMainWindow::OnScaleFactor(GObject*, GParamSpec*, gpointer data) {
  static_cast<GtkMainWindow*>(data)->events_.OnScaleChanged();
}

void GtkMainWindow::OnMenuActivate(GtkMenuItem* item, gpointer data) {
  static_cast<GtkMainWindow*>(data)->events_.OnCommand(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), kCommandKey)));
}

gboolean GtkMainWindow::OnTimer(gpointer data) {
  auto* token = static_cast<std::pair<GtkMainWindow*, int>*>(data);
  token->first->events_.OnTimer(token->second);
  // Repeats until StopTimer or the destructor removes the source.
  return G_SOURCE_CONTINUE;
}

std::unique_ptr<MainWindow> GtkMainWindowFactory::Create(const std::string& title, MainWindowEvents& events) {
  GdkDisplay* display = gdk_display_get_default();
  // Id() relies on X11 window ids, so other display types get no window.
  if (!display || !GDK_IS_X11_DISPLAY(display)) return nullptr;
  return std::unique_ptr<MainWindow>(new GtkMainWindow(title, events));
}

}  // namespace platform
