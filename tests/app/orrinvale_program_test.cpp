// The program "orrinvale" itself under Xvfb: a screenshot of the window with
// the real page, one running copy, the end by a signal (also from inside a
// box or dialog), a failed save told to the user, and the start on a
// machine without a sound server.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <stb_image.h>
#include <sys/wait.h>
#include <unistd.h>
// After gtest: X11 defines None and Bool.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temporary_folder.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

// The program, started with arguments and extra environment entries.
class Program {
 public:
  explicit Program(std::vector<std::string> arguments, std::vector<std::string> environment = {}) {
    std::vector<std::string> args{ORRINVALE_PROGRAM};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    for (char** entry = environ; *entry != nullptr; ++entry) environment_.emplace_back(*entry);
    // Extra entries follow the inherited ones. glibc's getenv returns the first match, so they
    // take effect for names that the environment does not have yet.
    environment_.insert(environment_.end(), environment.begin(), environment.end());
    // The pointers are taken once environment_ has stopped growing, since a reallocation would
    // move the strings they point into.
    std::vector<char*> envp;
    for (std::string& entry : environment_) envp.push_back(entry.data());
    envp.push_back(nullptr);
    // pid_ is not reliable after a failed spawn; 0 makes Started() false and tells the destructor
    // that there is nothing to end.
    if (posix_spawn(&pid_, args[0].c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) pid_ = 0;
  }
  ~Program() {
    // Exited() goes first because a process that was already reaped has given up its id, which may
    // belong to another one by now.
    if (pid_ > 0 && !Exited()) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool Started() const { return pid_ > 0; }
  bool Exited() {
    // A child can be reaped once, so the first answer is kept for later calls.
    if (exited_) return true;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
    exited_ = true;
    // Death by a signal gives 128 plus its number, as in a shell: SIGTERM (15) becomes 143. A test
    // that expects 0 after a signal therefore shows that the program handled it and ended by
    // itself.
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
  }
  // The exit code once the program ended within limit; -1 when it did not.
  int WaitForExit(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!Exited()) {
      if (std::chrono::steady_clock::now() > deadline) return -1;
      std::this_thread::sleep_for(10ms);
    }
    return exitCode_;
  }
  void Signal(int number) const { kill(pid_, number); }

 private:
  std::vector<std::string> environment_;
  pid_t pid_ = 0;
  bool exited_ = false;
  int exitCode_ = -1;
};

// The program's windows come and go while a test looks through the
// display's: one gone between the listing and the question about it is
// passed over, where Xlib's own handler would end the test.
XErrorHandler xlibErrorHandler = nullptr;
int PassOverVanishedWindows(Display* display, XErrorEvent* error) {
  return error->error_code == BadWindow ? 0 : xlibErrorHandler(display, error);
}

// The titles of the display's top-level windows that are shown.
std::set<std::string> ShownWindowTitles() {
  std::set<std::string> titles;
  Display* display = XOpenDisplay(nullptr);
  // Without a reachable display the set is empty, and a waiting caller runs into its limit.
  if (display == nullptr) return titles;
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  // Lists the direct children of the root window, which is where application windows are as long
  // as no window manager puts them into frames.
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes attributes;
      char* name = nullptr;
      if (XGetWindowAttributes(display, children[i], &attributes) != 0 && attributes.map_state == IsViewable &&
          XFetchName(display, children[i], &name) != 0 && name != nullptr) {
        titles.insert(name);
      }
      // Xlib allocates the name, so it is freed for windows that were not counted as well.
      if (name != nullptr) XFree(name);
    }
    if (children != nullptr) XFree(children);
  }
  XCloseDisplay(display);
  return titles;
}

// The shown top-level window titled title; 0 when there is none.
Window ShownWindow(Display* display, const std::string& title) {
  Window found = 0;
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
    for (unsigned i = 0; i < count && found == 0; ++i) {
      XWindowAttributes attributes;
      char* name = nullptr;
      if (XGetWindowAttributes(display, children[i], &attributes) != 0 && attributes.map_state == IsViewable &&
          XFetchName(display, children[i], &name) != 0 && name != nullptr && title == name) {
        found = children[i];
      }
      if (name != nullptr) XFree(name);
    }
    if (children != nullptr) XFree(children);
  }
  return found;
}

// Presses and releases a key with modifiers in the window titled title, as
// a keyboard would; false when there is no such window.
bool PressKey(const std::string& title, KeySym key, unsigned modifiers = 0) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  const Window window = ShownWindow(display, title);
  if (window != 0) {
    // No window manager hands out the focus here.
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XKeyEvent event{};
    event.display = display;
    event.window = window;
    event.root = DefaultRootWindow(display);
    event.time = CurrentTime;
    event.same_screen = True;
    event.state = modifiers;
    event.keycode = XKeysymToKeycode(display, key);
    event.type = KeyPress;
    XSendEvent(display, window, True, KeyPressMask, reinterpret_cast<XEvent*>(&event));
    event.type = KeyRelease;
    XSendEvent(display, window, True, KeyReleaseMask, reinterpret_cast<XEvent*>(&event));
    XSync(display, False);
  }
  XCloseDisplay(display);
  return window != 0;
}

// Types text into the window titled title, key by key.
bool TypeText(const std::string& title, const std::string& text) {
  for (const char c : text) {
    const bool upper = c >= 'A' && c <= 'Z';
    const std::string name = c == '/' ? "slash" : c == '.' ? "period" : c == '-' ? "minus" : c == '_' ? "underscore"
                                                                                                   : std::string(1, upper ? c - 'A' + 'a' : c);
    const KeySym key = XStringToKeysym(name.c_str());
    if (key == NoSymbol || !PressKey(title, key, upper || c == '_' ? ShiftMask : 0)) return false;
  }
  return true;
}

// Polls every 20 ms and tests the condition before the clock, so a result that is there on the
// last round still counts.
template <class Done>
bool WaitFor(Done done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

class OrrinvaleProgramTest : public testing::Test {
 protected:
  void SetUp() override {
    if (xlibErrorHandler == nullptr) xlibErrorHandler = XSetErrorHandler(PassOverVanishedWindows);
    ASSERT_FALSE(temporary.Path().empty());
  }

  testsupport::TemporaryFolder temporary{"orrinvale-program-"};
};

TEST_F(OrrinvaleProgramTest, AScreenshotShowsThePageAtTheEditorSizeAndEndsTheProgram) {
  const std::string shot = temporary.Path() + "/shot.png";
  const auto start = std::chrono::steady_clock::now();
  Program program({"--screenshot", shot});
  ASSERT_TRUE(program.Started());
  ASSERT_EQ(program.WaitForExit(30s), 0);
  // The duration is printed for information; the test itself sets no limit below the 30 seconds
  // above.
  std::cout << "start to a saved picture of the page: "
            << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count()
            << " ms\n";
  int width = 0;
  int height = 0;
  int components = 0;
  // The last argument asks for four bytes per pixel whatever the file holds, which the stride
  // below relies on. A file without alpha reads as 255 throughout.
  stbi_uc* pixels = stbi_load(shot.c_str(), &width, &height, &components, 4);
  ASSERT_NE(pixels, nullptr) << "no PNG at " << shot;
  EXPECT_EQ(width, 1328);
  EXPECT_EQ(height, 747);
  std::set<std::uint32_t> colours;
  bool opaque = true;
  for (int i = 0; i < width * height; ++i) {
    const stbi_uc* p = pixels + i * 4;
    // Packs the three channels into one number: 255, 128, 0 becomes 0xFF8000.
    colours.insert(p[0] << 16 | p[1] << 8 | p[2]);
    opaque = opaque && p[3] == 255;
  }
  stbi_image_free(pixels);
  EXPECT_TRUE(opaque);
  // Knobs, labels and their anti-aliased edges: far more than a blank or
  // two-coloured area.
  EXPECT_GT(colours.size(), 200u);
}

// Whether the top-level window titled title shows more than a few colours:
// the page has painted into it.
bool WindowShowsThePage(const char* title) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  bool painted = false;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
    for (unsigned i = 0; i < count && !painted; ++i) {
      XWindowAttributes attributes;
      char* name = nullptr;
      if (XGetWindowAttributes(display, children[i], &attributes) != 0 && attributes.map_state == IsViewable &&
          XFetchName(display, children[i], &name) != 0 && name != nullptr && std::string(name) == title) {
        // Read from the screen: the page's view may have a visual of its own,
        // whose pixels a read of the window itself leaves out.
        int x = 0;
        int y = 0;
        Window ignored = 0;
        // Turns the window's own corner into root coordinates, as the image is taken from the root
        // window.
        XTranslateCoordinates(display, children[i], DefaultRootWindow(display), 0, 0, &x, &y, &ignored);
        // Only the part of the window that is on the screen.
        const int left = std::max(x, 0);
        const int top = std::max(y, 0);
        // XGetImage fails for an area that reaches beyond the screen. A window 1328 wide at x =
        // -10 on a 1280 wide screen gives left 0 and right 1280, so 1280 columns are read.
        const int right = std::min(x + attributes.width, DisplayWidth(display, DefaultScreen(display)));
        const int bottom = std::min(y + attributes.height, DisplayHeight(display, DefaultScreen(display)));
        attributes.width = right - left;
        attributes.height = bottom - top;
        // A window entirely off the screen ends up with a width or height of 0 or less and is not
        // read.
        XImage* image = attributes.width > 0 && attributes.height > 0
                            ? XGetImage(display, DefaultRootWindow(display), left, top, attributes.width,
                                        attributes.height, AllPlanes, ZPixmap)
                            : nullptr;
        if (image != nullptr) {
          std::set<unsigned long> colours;
          // Looks at every seventh pixel in both directions and stops at 64 colours, which keeps
          // the repeated polling cheap.
          for (int y = 0; y < attributes.height && colours.size() < 64; y += 7) {
            for (int x = 0; x < attributes.width && colours.size() < 64; x += 7) colours.insert(XGetPixel(image, x, y));
          }
          painted = colours.size() >= 64;
          XDestroyImage(image);
        }
      }
      if (name != nullptr) XFree(name);
    }
    if (children != nullptr) XFree(children);
  }
  XCloseDisplay(display);
  return painted;
}

TEST_F(OrrinvaleProgramTest, ThePageShowsSoonAfterTheStart) {
  const auto start = std::chrono::steady_clock::now();
  Program program({"--no-io"});
  ASSERT_TRUE(WaitFor([] { return WindowShowsThePage("Orrinvale"); }, 30s));
  std::cout << "start to the first painted page: "
            << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count()
            << " ms\n";
  // An exit code of 0 instead of 143 means that the program caught the signal.
  program.Signal(SIGTERM);
  EXPECT_EQ(program.WaitForExit(10s), 0);
}

// A picture that cannot be saved does not show in the exit code, and the missing folder is not
// created for it.
TEST_F(OrrinvaleProgramTest, AScreenshotIntoAMissingFolderWritesNothingAndStillEnds) {
  Program program({"--screenshot", temporary.Path() + "/missing/shot.png"});
  EXPECT_EQ(program.WaitForExit(30s), 0);
  EXPECT_FALSE(std::filesystem::exists(temporary.Path() + "/missing"));
}

TEST_F(OrrinvaleProgramTest, ASecondStartHandsOverToTheFirstAndASignalEndsItCleanly) {
  Program first({"--no-io"});
  // The first copy must be up before the second starts, otherwise either of them could become the
  // running one.
  ASSERT_TRUE(WaitFor([] { return ShownWindowTitles().count("Orrinvale") > 0; }, 20s)) << "no main window";
  Program second({"--no-io"});
  EXPECT_EQ(second.WaitForExit(10s), 0);
  EXPECT_FALSE(first.Exited());
  EXPECT_EQ(ShownWindowTitles().count("Orrinvale"), 1u);
  first.Signal(SIGTERM);
  EXPECT_EQ(first.WaitForExit(10s), 0);
  // The lock is free again: a new start runs.
  Program third({"--screenshot", temporary.Path() + "/again.png"});
  EXPECT_EQ(third.WaitForExit(30s), 0);
  EXPECT_TRUE(std::filesystem::exists(temporary.Path() + "/again.png"));
}

// A signal ends the program through its teardown, whatever box or dialog
// it has open: at the start, and with the window up.
TEST_F(OrrinvaleProgramTest, ASignalEndsTheProgramWhileABoxIsOpenAtTheStart) {
  const std::string data = std::string(getenv("XDG_DATA_HOME")) + "/Orrinvale";
  std::filesystem::create_directories(data);
  std::ofstream(data + "/settings.ini") << "[audio]\r\ndriver=1\r\noutdev=system\r\n";
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    Program program({}, {"JACK_DEFAULT_SERVER=orrinvale-no-such-server", "JACK_NO_START_SERVER=1"});
    ASSERT_TRUE(WaitFor([] { return ShownWindowTitles().count("Error") > 0; }, 20s)) << signal;
    program.Signal(signal);
    EXPECT_EQ(program.WaitForExit(10s), 0) << signal;
  }
  std::filesystem::remove(data + "/settings.ini");
}

TEST_F(OrrinvaleProgramTest, ASignalEndsTheProgramWhileABoxOrTheDialogIsOpenAndTheAutosaveIsWritten) {
  const std::string autosave = std::string(getenv("XDG_DATA_HOME")) + "/Orrinvale/autosave.orrinvale";
  const struct {
    KeySym key;
    const char* title;
    int signal;
  } cases[] = {
      {XK_s, "Screenshot Saved", SIGTERM},
      {XK_comma, "Preferences", SIGHUP},
      {XK_s, "Screenshot Saved", SIGINT},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(autosave);
    // GTK takes the keys sent below only as core events.
    Program program({"--no-io"}, {"GDK_CORE_DEVICE_EVENTS=1"});
    ASSERT_TRUE(WaitFor([] { return WindowShowsThePage("Orrinvale"); }, 30s)) << c.title;
    // Changes on the page: the keyboard moves to the "Visuals" switch and
    // flips it. The first change is written at once; the second is due,
    // and written by the teardown unless a tick came first.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(PressKey("Orrinvale", XK_Tab));
    ASSERT_TRUE(PressKey("Orrinvale", XK_Return));
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(autosave); }, 10s)) << c.title;
    std::filesystem::remove(autosave);
    ASSERT_TRUE(PressKey("Orrinvale", XK_Return));
    // The page sends its view state after 300 ms of quiet.
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(PressKey("Orrinvale", c.key, ControlMask | (c.key == XK_s ? ShiftMask : 0)));
    ASSERT_TRUE(WaitFor([&] { return ShownWindowTitles().count(c.title) > 0; }, 10s)) << c.title;
    program.Signal(c.signal);
    EXPECT_EQ(program.WaitForExit(10s), 0) << c.title;
    EXPECT_TRUE(std::filesystem::exists(autosave)) << c.title;
  }
}

// A project saved over a link to a pipe leaves the pipe and tells the user.
TEST_F(OrrinvaleProgramTest, AProjectThatCannotBeSavedIsReportedInABox) {
  const std::string pipe = temporary.Path() + "/pipe";
  const std::string link = temporary.Path() + "/song.orrinvale";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  std::filesystem::create_symlink(pipe, link);
  Program program({"--no-io"}, {"GDK_CORE_DEVICE_EVENTS=1"});
  ASSERT_TRUE(WaitFor([] { return WindowShowsThePage("Orrinvale"); }, 30s));
  // The page's "Save project" button, by the keyboard.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(PressKey("Orrinvale", XK_Tab));
  ASSERT_TRUE(PressKey("Orrinvale", XK_Return));
  ASSERT_TRUE(WaitFor([] { return ShownWindowTitles().count("Save As") > 0; }, 10s));
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(TypeText("Save As", link));
  // The first Return takes the name's completion, the second saves.
  ASSERT_TRUE(PressKey("Save As", XK_Return));
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(PressKey("Save As", XK_Return));
  ASSERT_TRUE(WaitFor([] { return ShownWindowTitles().count("Confirm Save As") > 0; }, 10s));
  ASSERT_TRUE(PressKey("Confirm Save As", XK_y, Mod1Mask));
  EXPECT_TRUE(WaitFor([] { return ShownWindowTitles().count("Error") > 0; }, 10s)) << "no box says the save failed";
  EXPECT_EQ(std::filesystem::status(pipe).type(), std::filesystem::file_type::fifo);
  program.Signal(SIGTERM);
  EXPECT_EQ(program.WaitForExit(10s), 0);
}

TEST_F(OrrinvaleProgramTest, WithoutASoundServerTheUserIsToldAndNothingHangs) {
  // The test run has to set XDG_DATA_HOME: the path is built from it, and the program inherits the
  // same value.
  const std::string data = std::string(getenv("XDG_DATA_HOME")) + "/Orrinvale";
  std::filesystem::create_directories(data);
  // The stream is a temporary, so the file is flushed and closed before the program starts.
  std::ofstream(data + "/settings.ini") << "[audio]\r\ndriver=1\r\noutdev=system\r\n";
  // Names a JACK server that does not exist and forbids the library to start one. --no-io is left
  // out, because the audio start has to be attempted.
  Program program({}, {"JACK_DEFAULT_SERVER=orrinvale-no-such-server", "JACK_NO_START_SERVER=1"});
  EXPECT_TRUE(WaitFor([] { return ShownWindowTitles().count("Error") > 0; }, 20s))
      << "no \"Please check the audio settings\" box";
  // The program is still running with its message box open; the destructor ends it.
  EXPECT_FALSE(program.Exited());
  // Removed so that later starts with the same data folder do not pick up these settings. The
  // checks above do not return early, so this line is reached even when they fail.
  std::filesystem::remove(data + "/settings.ini");
}

}  // namespace
