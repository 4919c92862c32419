// A small CLAP host for bench/editor_cost.sh: loads Orrinvale.clap, makes
// some instances, each playing its chord in real time with its editor open
// in a window of its own (a top-level window holding the editor's parent,
// as a host's editor window does), and serves their timers and descriptors.
// Lines on stdin drive it: "hide" unmaps the top-level windows as a host
// does when the user closes an editor, "show" maps them again, "quit" ends.
// It prints "ready" once every editor has drawn, and "ok" after each line.
//
//   editor_cost_host <path/to/Orrinvale.clap> [instances] [--no-editor]
//   editor_cost_host --toplevel <title> hide|show   (another client's window)
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "clap/events.h"
#include "clap/ext/gui.h"
#include "clap/ext/timer-support.h"
#include "clap/plugin-factory.h"
#include "tests/clap/harness/clap_module.h"
#include "tests/clap/harness/process_block.h"
#include "tests/clap/harness/strict_host.h"

// After the harness: Xlib's macros (None, Status) clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using Clock = std::chrono::steady_clock;
using clapharness::HostOptions;
using clapharness::Offer;
using clapharness::ProcessBlock;
using clapharness::StrictHost;

constexpr double kRate = 48000.0;
// 480 frames at 48000 Hz last 10 ms, which is the period below; the three values have to change
// together for the sound to stay in real time.
constexpr std::uint32_t kBlockFrames = 480;
constexpr auto kBlockPeriod = std::chrono::milliseconds(10);
// The chord's volume, so the visualizers have something to show.
constexpr clap_id kVolumeParam = 0;
constexpr double kVolume = 70.0;

// One plug-in instance with its windows and timer deadlines. gui stays null when the program runs
// without editors, and the loops in main take that as the sign to skip the window work.
struct Editor {
  std::unique_ptr<StrictHost> host;
  const clap_plugin_gui* gui = nullptr;
  Window topLevel = 0;
  Window parent = 0;
  std::map<clap_id, Clock::time_point> due;
  ProcessBlock block{kBlockFrames, {2}, ProcessBlock::Samples::Float32};
  bool volumeSent = false;
};

// Share of a window's pixels that are not black: the page has drawn.
bool HasDrawn(Display* display, Window window, int width, int height) {
  XImage* image = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap);
  if (!image) return false;
  long lit = 0;
  for (int y = 0; y < height; y += 8) {
    // Every eighth pixel in both directions is sampled, one in 64. The mask keeps the 24 colour
    // bits, so a set padding or alpha byte does not count as lit.
    for (int x = 0; x < width; x += 8) lit += (XGetPixel(image, x, y) & 0xFFFFFF) != 0;
  }
  XDestroyImage(image);
  // Each sample stands for 64 pixels, so this asks for more than half: 800 by 600 gives 7500
  // samples, of which more than 3750 must be lit.
  return lit * 64 * 2 > static_cast<long>(width) * height;
}

// Fires the due timers and pumps each host, then sleeps in poll until a descriptor is ready or
// timeoutMs has passed. Standard input is in the set only to end the sleep early; main reads it.
void ServeEditors(std::vector<Editor>& editors, int timeoutMs) {
  const auto now = Clock::now();
  for (Editor& editor : editors) {
    const auto* timers = editor.host->PluginExtension<clap_plugin_timer_support>(CLAP_EXT_TIMER_SUPPORT);
    for (const auto& [id, period] : editor.host->Timers()) {
      // emplace changes nothing for a known id, so a running timer keeps its deadline, and a new
      // one first fires a full period after it was first seen here.
      auto [entry, added] = editor.due.emplace(id, now + std::chrono::milliseconds(period));
      if (added || now < entry->second) continue;
      // Counted from now and not from the missed deadline: after a stall the timer fires once
      // instead of in a burst.
      entry->second = now + std::chrono::milliseconds(period);
      timers->on_timer(editor.host->Plugin(), id);
    }
    editor.host->PumpMainThread();
  }
  std::vector<pollfd> polled;
  for (Editor& editor : editors) {
    for (const auto& [fd, flags] : editor.host->Fds()) polled.push_back(pollfd{fd, POLLIN, 0});
  }
  polled.push_back(pollfd{STDIN_FILENO, POLLIN, 0});
  if (poll(polled.data(), polled.size(), timeoutMs) > 0) {
    // The poll result is not matched to editors: each host is asked to serve its own descriptors,
    // even if only standard input woke the wait.
    for (Editor& editor : editors) editor.host->ServeFds(0);
  }
}

// The block is reused, so both event lists are emptied before each round. The volume event goes
// out once, with the instance's first block.
void PlayBlock(Editor& editor) {
  editor.block.in.Clear();
  if (!editor.volumeSent) {
    editor.block.in.Add(clapharness::ParamValue(kVolumeParam, kVolume));
    editor.volumeSent = true;
  }
  editor.block.out.Clear();
  editor.host->Process(editor.block.Process());
}

// Looks only at direct children of the root window, so a window that a window manager has put into
// a frame is not found. Returns the first exact title match, or 0.
Window FindTopLevel(Display* display, const char* title) {
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && found == 0; ++i) {
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) && name) {
      if (std::strcmp(name, title) == 0) found = children[i];
      XFree(name);
    }
  }
  if (children) XFree(children);
  return found;
}

// Returns the exit code: 0 when done, 1 without such a window, 2 without a display. Any word other
// than "hide" maps the window.
int ToggleTopLevel(const char* title, const char* how) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 2;
  const Window window = FindTopLevel(display, title);
  if (window == 0) {
    std::fprintf(stderr, "no top-level window titled %s\n", title);
    return 1;
  }
  if (std::strcmp(how, "hide") == 0) {
    XUnmapWindow(display, window);
  } else {
    XMapWindow(display, window);
  }
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--toplevel") == 0) return ToggleTopLevel(argv[2], argv[3]);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <Orrinvale.clap> [editors]\n", argv[0]);
    return 2;
  }
  // atoi gives 0 for text that is no number, which max raises to 1. "--no-editor" is recognised
  // only after a count.
  const int count = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
  // The instances without editors: the sound's own share, which the
  // editors add to.
  const bool withEditors = !(argc > 3 && std::strcmp(argv[3], "--no-editor") == 0);
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "no X display\n");
    return 2;
  }
  clapharness::ClapModule module(argv[1]);
  if (!module.Entry() || !module.Entry()->init(argv[1])) {
    std::fprintf(stderr, "cannot load %s: %s\n", argv[1], module.Error().c_str());
    return 1;
  }
  const auto* factory = static_cast<const clap_plugin_factory*>(module.Entry()->get_factory(CLAP_PLUGIN_FACTORY_ID));
  std::vector<Editor> editors(static_cast<std::size_t>(count));
  int placed = 0;
  for (Editor& editor : editors) {
    HostOptions options;
    // Both extensions are offered because ServeEditors does the serving.
    options.timerSupport = Offer::Complete;
    options.posixFdSupport = Offer::Complete;
    editor.host = std::make_unique<StrictHost>(options);
    // CLAP prescribes this order, and the chain stops at the first step that fails.
    if (!editor.host->Create(*factory, "com.BRACKENFELL.Orrinvale") || !editor.host->Init() ||
        !editor.host->Activate(kRate, 1, kBlockFrames) || !editor.host->StartProcessing()) {
      std::fprintf(stderr, "cannot start an instance\n");
      return 1;
    }
    if (!withEditors) continue;
    editor.gui = editor.host->PluginExtension<clap_plugin_gui>(CLAP_EXT_GUI);
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if (!editor.gui || !editor.gui->create(editor.host->Plugin(), CLAP_WINDOW_API_X11, false) ||
        !editor.gui->get_size(editor.host->Plugin(), &width, &height)) {
      std::fprintf(stderr, "the instance has no editor\n");
      return 1;
    }
    const int screen = DefaultScreen(display);
    // Side by side in rows of two, so none covers another's pixels.
    const int x = static_cast<int>(width) * (placed % 2);
    // Two to a row: for editors of 800 by 600 the third has placed = 2 and lands at x 0, y 600.
    const int y = static_cast<int>(height) * (placed / 2);
    ++placed;
    editor.topLevel = XCreateSimpleWindow(display, RootWindow(display, screen), x, y, width, height, 0,
                                          BlackPixel(display, screen), BlackPixel(display, screen));
    XStoreName(display, editor.topLevel, "editor_cost_host");
    editor.parent = XCreateSimpleWindow(display, editor.topLevel, 0, 0, width, height, 0, BlackPixel(display, screen),
                                        BlackPixel(display, screen));
    XMapWindow(display, editor.parent);
    XMapWindow(display, editor.topLevel);
    // Waits until the server has made the windows. A plug-in with an X connection of its own could
    // otherwise name a parent the server does not know yet.
    XSync(display, False);
    clap_window window{};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = editor.parent;
    if (!editor.gui->set_parent(editor.host->Plugin(), &window)) {
      std::fprintf(stderr, "the editor did not open\n");
      return 1;
    }
  }

  auto nextBlock = Clock::now();
  bool ready = false;
  auto nextLook = Clock::now();
  std::string line;
  // Sound, timers, the drawing check and commands take turns on this one thread, so whatever takes
  // long here delays the next block.
  for (;;) {
    const auto now = Clock::now();
    if (now >= nextBlock) {
      for (Editor& editor : editors) PlayBlock(editor);
      // Stepping from the planned time keeps the average rate exact: a block 4 ms late is still
      // followed by one on the old grid. If that next time has passed too, the missed blocks are
      // dropped and the grid restarts at now + 10 ms.
      nextBlock += kBlockPeriod;
      if (nextBlock < now) nextBlock = now + kBlockPeriod;
    }
    if (!ready && now >= nextLook) {
      nextLook = now + std::chrono::milliseconds(250);
      // One blank editor turns this false again until the next look, 250 ms later. Without editors
      // nothing does, so "ready" comes on the first look.
      ready = true;
      for (Editor& editor : editors) {
        if (!editor.gui) continue;
        XWindowAttributes attributes;
        XGetWindowAttributes(display, editor.parent, &attributes);
        ready = ready && HasDrawn(display, editor.parent, attributes.width, attributes.height);
      }
      if (ready) {
        std::printf("ready\n");
        // Output to a pipe is held in a buffer; a script waiting for the word would not see it
        // without the flush.
        std::fflush(stdout);
      }
    }
    // Rounded up: the last part of a millisecond would be spent spinning.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(nextBlock - Clock::now()).count();
    ServeEditors(editors, static_cast<int>(std::max<long>(0, wait)));
    pollfd input{STDIN_FILENO, POLLIN, 0};
    // The zero timeout only asks whether input is there, since a read without any would block and
    // stop the sound.
    if (poll(&input, 1, 0) <= 0) continue;
    char chunk[256];
    const ssize_t got = read(STDIN_FILENO, chunk, sizeof chunk);
    // End of input ends the program like "quit", so it does not outlive the script that drives it.
    if (got <= 0) break;
    line.append(chunk, static_cast<std::size_t>(got));
    bool quit = false;
    // A read may end inside a command or bring several: "hi" stays in line until "de" and a
    // newline arrive.
    for (std::size_t end; (end = line.find('\n')) != std::string::npos; line.erase(0, end + 1)) {
      const std::string command = line.substr(0, end);
      for (Editor& editor : editors) {
        if (!editor.gui) continue;
        if (command == "hide") XUnmapWindow(display, editor.topLevel);
        if (command == "show") XMapWindow(display, editor.topLevel);
      }
      // The server has handled the change before "ok" is printed, so a measurement started on "ok"
      // sees the new state.
      XSync(display, False);
      quit = quit || command == "quit";
      std::printf("ok\n");
      std::fflush(stdout);
    }
    if (quit) break;
  }
  // The editor goes before its instance, and processing stops before deactivation. All instances
  // must be gone before the module's deinit.
  for (Editor& editor : editors) {
    if (editor.gui) editor.gui->destroy(editor.host->Plugin());
    editor.host->StopProcessing();
    editor.host->Deactivate();
    editor.host->Destroy();
  }
  editors.clear();
  module.Entry()->deinit();
  XCloseDisplay(display);
  return 0;
}
