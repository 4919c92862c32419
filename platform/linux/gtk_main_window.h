#pragma once

#include <gtk/gtk.h>

#include <map>
#include <memory>
#include <vector>

#include "platform/main_window.h"

namespace platform {

// The main window on GTK 3 under X11: a menu bar above the client area's
// container. ClientWindow names the window, and through it the container
// (platform/linux/gtk_client_container.h), into which the editor's view, a
// widget of this process, goes as a child (no XEmbed), so keys, focus and
// sizes are the window's own; accelerators are served before the view sees
// a key.
class GtkMainWindow final : public MainWindow {
 public:
  ~GtkMainWindow() override;
  GtkMainWindow(const GtkMainWindow&) = delete;
  GtkMainWindow& operator=(const GtkMainWindow&) = delete;

  NativeWindow Id() const override;
  NativeWindow ClientWindow() const override;
  void SetMenu(const std::vector<MenuPopup>& popups, const std::vector<Accelerator>& accelerators) override;
  void RemoveMenuPopup(int position) override;
  WindowRect OuterRect() const override;
  WindowRect ClientRect() const override;
  void MoveAndResize(int left, int top, int outerWidth, int outerHeight) override;
  void Resize(int outerWidth, int outerHeight) override;
  void SetSizeLimits(int minWidth, int minHeight, int maxWidth, int maxHeight) override;
  void Show() override;
  void BringToFront() override;
  void StartTimer(int timerId, int intervalMs) override;
  void StopTimer(int timerId) override;
  WindowRect PrimaryScreen() const override;
  int ClientPaints() const override { return clientPaints_; }

 private:
  friend class GtkMainWindowFactory;
  GtkMainWindow(const std::string& title, MainWindowEvents& events);

  int Scale() const;
  // Runs the accelerator the key names; true when there was one.
  bool RunAccelerator(const GdkEventKey& key);
  static gboolean OnKeyPress(GtkWidget* widget, GdkEventKey* key, gpointer data);
  static gboolean OnDelete(GtkWidget* widget, GdkEvent* event, gpointer data);
  static void OnClientAllocated(GtkWidget* widget, GdkRectangle* allocation, gpointer data);
  static void OnScaleFactor(GObject* object, GParamSpec* spec, gpointer data);
  static void OnMenuActivate(GtkMenuItem* item, gpointer data);
  static gboolean OnTimer(gpointer data);

  MainWindowEvents& events_;
  GtkWidget* window_ = nullptr;
  GtkWidget* menuBar_ = nullptr;
  GtkWidget* client_ = nullptr;
  std::vector<Accelerator> accelerators_;
  std::map<int, guint> timers_;
  // Timer ids handed to GLib, owned here.
  std::vector<std::unique_ptr<std::pair<GtkMainWindow*, int>>> timerTokens_;
  int clientPaints_ = 0;
  int lastClientWidth_ = -1;
  int lastClientHeight_ = -1;
};

class GtkMainWindowFactory final : public MainWindowFactory {
 public:
  // Needs GTK initialised on an X11 display.
  std::unique_ptr<MainWindow> Create(const std::string& title, MainWindowEvents& events) override;
};

}  // namespace platform
