// The GTK main window under Xvfb: its menu and accelerators (also for keys
// of the view in its client area), sizes, close box and timers, and the
// capture of its client area with the view in it.
#include <gtest/gtest.h>
// After gtest: X11 defines None and Bool.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <memory>
#include <vector>

#include "platform/linux/gdk_window_capture.h"
#include "platform/linux/gtk_client_container.h"
#include "platform/linux/gtk_main_window.h"
#include "tests/platform/web_test_support.h"

namespace {

using testsupport::RunLoopUntil;

// Records what the window reports and acts on none of it, so whatever the window does in a test is
// its own behaviour.
class RecordingEvents final : public platform::MainWindowEvents {
 public:
  void OnCommand(int command) override { commands.push_back(command); }
  void OnResized(platform::ResizeKind, int width, int height) override { sizes.push_back({width, height}); }
  void OnScaleChanged() override {}
  // Counts the request and leaves the window open; the close box test relies on that to see that
  // the window does not close by itself.
  void OnCloseRequested() override { ++closeRequests; }
  void OnTimer(int timerId) override { timers.push_back(timerId); }

  std::vector<int> commands;
  std::vector<std::pair<int, int>> sizes;
  int closeRequests = 0;
  std::vector<int> timers;
};

// A key press as X would deliver it to widget's window.
void PressKey(GtkWidget* widget, guint keyval, GdkModifierType state) {
  GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
  // The event owns a reference to its window, which gdk_event_free releases.
  event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
  event->key.keyval = keyval;
  event->key.state = state;
  event->key.send_event = TRUE;
  gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
  gtk_main_do_event(event);
  gdk_event_free(event);
}

// A view of this process in the client area, filling it with one colour;
// it goes into the client window's container, as the web view does.
GtkWidget* ColouredView(platform::MainWindow& window, double red, double green, double blue) {
  // Null when the client window has no container in this process; the tests check the result
  // before they use the view.
  GtkWidget* container = platform::ClientContainerOf(window.ClientWindow());
  if (!container) return nullptr;
  GtkWidget* area = gtk_drawing_area_new();
  // With a GDK window of its own, a key event sent to that window names this view as its target
  // and not the widget around it.
  gtk_widget_set_has_window(area, TRUE);
  // Static because the draw callback captures nothing. All views share this one colour, so the
  // latest call decides what they paint.
  static double colour[3];
  colour[0] = red;
  colour[1] = green;
  colour[2] = blue;
  g_signal_connect(area, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t* cr, gpointer) {
                     cairo_set_source_rgb(cr, colour[0], colour[1], colour[2]);
                     cairo_paint(cr);
                     return FALSE;
                   }),
                   nullptr);
  // Needed by gtk_widget_grab_focus, which does nothing for a widget that cannot take the focus.
  gtk_widget_set_can_focus(area, TRUE);
  gtk_container_add(GTK_CONTAINER(container), area);
  gtk_widget_show(area);
  return area;
}

class GtkMainWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    // Has to come before GTK opens the display. The tests rely on X11, since they look windows up
    // by their X id.
    gdk_set_allowed_backends("x11");
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no X display";
    window = platform::GtkMainWindowFactory().Create("Orrinvale", events);
    ASSERT_NE(window, nullptr);
  }

  // Goes from the X id to the GDK window and from there to its user data, where GTK keeps the
  // widget that owns the window.
  GtkWidget* Toplevel() const {
    GdkWindow* gdkWindow = gdk_x11_window_lookup_for_display(gdk_display_get_default(), window->Id());
    gpointer widget = nullptr;
    gdk_window_get_user_data(gdkWindow, &widget);
    return GTK_WIDGET(widget);
  }

  // Declared before window, which reports to it, so that it is destroyed after it.
  RecordingEvents events;
  std::unique_ptr<platform::MainWindow> window;
};

TEST_F(GtkMainWindowTest, MenuCommandsAndAcceleratorsReachTheEventsAlsoFromTheViewInside) {
  // An accelerator names a key, whether Shift belongs to it, and a command; Ctrl goes with both.
  // So Ctrl+comma is 40006 and Ctrl+Shift+S is 40029.
  window->SetMenu({{"&Options", {{40006, "&Preferences...\tCtrl+,"}}}, {"&Debug", {{40025, "&Live"}, {0, ""}}},
                   {"&Help", {{40005, "&About"}}}},
                  {{',', false, 40006}, {'S', true, 40029}});
  // Index 1 is "&Debug", so "&Help" moves up to that place, which the menu check below looks at.
  window->RemoveMenuPopup(1);
  window->MoveAndResize(10, 10, 400, 300);
  window->Show();
  GtkWidget* view = ColouredView(*window, 0, 0, 1);
  ASSERT_NE(view, nullptr) << "the client window is a container of this process";
  // The view has to be mapped first: only then does it have a GDK window on screen to which a key
  // can be sent.
  ASSERT_TRUE(RunLoopUntil([&] { return gtk_widget_get_mapped(view); }));
  gtk_widget_grab_focus(view);

  PressKey(Toplevel(), GDK_KEY_comma, GDK_CONTROL_MASK);
  PressKey(view, GDK_KEY_S, static_cast<GdkModifierType>(GDK_CONTROL_MASK | GDK_SHIFT_MASK));
  PressKey(view, GDK_KEY_s, GDK_CONTROL_MASK);  // Ctrl+S alone names nothing
  // Three keys give two commands: one sent to the toplevel, one sent to the view, and Ctrl+S
  // without Shift adds nothing.
  EXPECT_EQ(events.commands, (std::vector<int>{40006, 40029}));

  // The menu bar keeps "&Options" and "&Help"; activating an item runs its
  // command.
  GtkWidget* column = gtk_bin_get_child(GTK_BIN(Toplevel()));
  GList* rows = gtk_container_get_children(GTK_CONTAINER(column));
  // The menu bar is the first child of the column. Freeing the list of rows leaves the widget
  // alive, as the column owns it.
  GtkWidget* menuBar = GTK_WIDGET(rows->data);
  g_list_free(rows);
  GList* popups = gtk_container_get_children(GTK_CONTAINER(menuBar));
  ASSERT_EQ(g_list_length(popups), 2u);
  // The "&" that marks a mnemonic in the request has become GTK's "_".
  EXPECT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(g_list_nth_data(popups, 1))), "_Help");
  GtkWidget* help = gtk_menu_item_get_submenu(GTK_MENU_ITEM(g_list_nth_data(popups, 1)));
  g_list_free(popups);
  GList* helpItems = gtk_container_get_children(GTK_CONTAINER(help));
  gtk_menu_item_activate(GTK_MENU_ITEM(helpItems->data));
  g_list_free(helpItems);
  EXPECT_EQ(events.commands.back(), 40005);
  gtk_widget_destroy(view);
}

TEST_F(GtkMainWindowTest, TheClientAreaTakesTheSizeAskedForAndReportsIt) {
  window->Show();
  const platform::WindowRect outer = window->OuterRect();
  const platform::WindowRect client = window->ClientRect();
  const int menuHeight = outer.height - client.height;
  EXPECT_GE(menuHeight, 0);
  // MoveAndResize takes the outer size, so the difference between outer and client is added to the
  // wanted size. With a menu bar 25 high and no side borders, 640x385 is asked for and 640x360
  // remains for the client.
  window->MoveAndResize(0, 0, 640 + (outer.width - client.width), 360 + menuHeight);
  // Showing the window may report other sizes on the way, so only the latest one is compared.
  ASSERT_TRUE(RunLoopUntil([&] { return !events.sizes.empty() && events.sizes.back() == std::make_pair(640, 360); }))
      << window->ClientRect().width << "x" << window->ClientRect().height;
  EXPECT_EQ(window->ClientRect().width, 640);
  EXPECT_EQ(window->ClientRect().height, 360);
  EXPECT_GT(window->PrimaryScreen().width, 0);
}

TEST_F(GtkMainWindowTest, TheCloseBoxAsksAndTimersTickUntilStopped) {
  window->Show();
  // Acts like the close button: the delete event is sent from the loop and not within this call,
  // hence the wait for the request.
  gtk_window_close(GTK_WINDOW(Toplevel()));
  ASSERT_TRUE(RunLoopUntil([&] { return events.closeRequests == 1; }));
  EXPECT_TRUE(gtk_widget_get_visible(Toplevel())) << "only the events decide";
  window->StartTimer(1001, 20);
  ASSERT_TRUE(RunLoopUntil([&] { return events.timers.size() >= 2; }));
  window->StopTimer(1001);
  // Counted after StopTimer. The 100 ms that follow would hold about five more ticks of 20 ms if
  // the timer still ran.
  const std::size_t ticks = events.timers.size();
  testsupport::RunLoopFor(100);
  EXPECT_EQ(events.timers.size(), ticks);
  EXPECT_EQ(events.timers.front(), 1001);
}

TEST_F(GtkMainWindowTest, TheCaptureOfTheClientAreaHoldsTheEmbeddedPicture) {
  window->MoveAndResize(0, 0, 320, 240);
  window->Show();
  GtkWidget* view = ColouredView(*window, 1, 0, 0);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(RunLoopUntil([&] { return gtk_widget_get_mapped(view); }));
  // Mapped does not mean painted yet, so the loop gets time to run the draw callback before the
  // capture.
  testsupport::RunLoopFor(200);
  platform::GdkWindowCapture capture;
  const std::optional<platform::CapturedImage> image = capture.CaptureClientArea(window->ClientWindow());
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->width, window->ClientRect().width);
  EXPECT_EQ(image->height, window->ClientRect().height);
  std::size_t red = 0;
  // A pixel takes four bytes, of which the first three are compared. The limits of 16 and 240
  // allow for small deviations from pure red.
  for (std::size_t i = 0; i < image->pixels.size(); i += 4) {
    if (image->pixels[i] < 16 && image->pixels[i + 1] < 16 && image->pixels[i + 2] > 240) ++red;
  }
  // Nine tenths of the pixels must be red. A full 320x240 picture has 307200 bytes or 76800
  // pixels, so more than 69120 of them would have to match.
  EXPECT_GT(red, image->pixels.size() / 4 * 9 / 10) << "blue, green, red in that order";
  // Window id 0 gives no image.
  EXPECT_FALSE(capture.CaptureClientArea(0).has_value());
  gtk_widget_destroy(view);
}

}  // namespace
