/*
 * Gives tests a way to turn the GLib main loop until a condition holds, an X11 window whose pixels
 * can be checked, and memory and CPU figures read from /proc. The window tracks the size it was
 * last given, which its capture and colour share depend on. The process figures start from a
 * snapshot of status texts and parents, from which the tree below a given process is worked out.
 * Data that cannot be read counts as zero or empty and raises no error.
 */
#include "tests/platform/web_test_support.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <glib.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace testsupport {

namespace {

// Fires once: G_SOURCE_REMOVE makes GLib drop the source, so a raised flag also tells the caller
// that the source id is no longer valid.
gboolean RaiseFlag(gpointer flag) {
  *static_cast<bool*>(flag) = true;
  return G_SOURCE_REMOVE;
}

}  // namespace

// done is called again for the return value after it has held, so it must be repeatable. A
// condition that comes true just as the timeout fires still counts as success.
bool RunLoopUntil(const std::function<bool()>& done, int timeoutMs) {
  bool timedOut = false;
  const guint timeout = g_timeout_add(static_cast<guint>(timeoutMs), RaiseFlag, &timedOut);
  while (!timedOut) {
    const gint64 started = g_get_monotonic_time();
    if (done()) {
      break;
    }
    // A costly test (a window's pixels read back) made after every event
    // would starve the loop that paints them on a loaded machine: the loop
    // runs twice as long as the test took before it is made again.
    const gint64 now = g_get_monotonic_time();
    // A test that took 30 ms gives a pause of 60,000 us and a 60 ms wake timer; one that took 100
    // us gives 200 us and no timer.
    const gint64 pauseUs = 2 * (now - started);
    const gint64 resume = now + pauseUs;
    bool resumed = false;
    // The iteration below blocks until some source is ready, so without this timer a quiet loop
    // would sleep past resume.
    const guint wake = pauseUs >= 1000 ? g_timeout_add(static_cast<guint>(pauseUs / 1000), RaiseFlag, &resumed) : 0;
    do {
      g_main_context_iteration(nullptr, TRUE);
    } while (!timedOut && g_get_monotonic_time() < resume);
    // The source points at resumed on this stack frame, so it must be gone before the scope ends;
    // if it has fired, its id must not be removed again. The same holds for timeout and timedOut
    // below.
    if (wake != 0 && !resumed) {
      g_source_remove(wake);
    }
  }
  if (!timedOut) {
    g_source_remove(timeout);
  }
  return done();
}

void RunLoopFor(int ms) {
  const gint64 end = g_get_monotonic_time() + gint64{ms} * 1000;
  // The extra 100 ms is a backstop that also ends the wait on a quiet loop, where no event prompts
  // a check at ms: RunLoopFor(50) can then last about 150 ms.
  RunLoopUntil([end] { return g_get_monotonic_time() >= end; }, ms + 100);
}

ForeignX11Window::ForeignX11Window(int width, int height) : width_(width), height_(height) {
  Display* display = XOpenDisplay(nullptr);
  display_ = display;
  // Without a display window_ stays 0 and Valid() is false, which makes the other operations
  // return early.
  if (!display) {
    return;
  }
  const int screen = DefaultScreen(display);
  window_ = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(width),
                                static_cast<unsigned>(height), 0, BlackPixel(display, screen),
                                BlackPixel(display, screen));
  XMapWindow(display, window_);
  // Waits until the server has handled the requests, so the window exists before its id is used
  // over another connection.
  XSync(display, False);
}

ForeignX11Window::~ForeignX11Window() {
  if (auto* display = static_cast<Display*>(display_)) {
    if (window_) XDestroyWindow(display, window_);
    XCloseDisplay(display);
  }
}

void ForeignX11Window::Resize(int width, int height) {
  if (!Valid()) {
    return;
  }
  // CaptureRgb and ShareOfColor take their dimensions from these fields, so they must change
  // together with the window.
  width_ = width;
  height_ = height;
  XResizeWindow(static_cast<Display*>(display_), window_, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XSync(static_cast<Display*>(display_), False);
}

std::vector<std::uint8_t> ForeignX11Window::CaptureRgb() const {
  std::vector<std::uint8_t> rgb;
  if (!Valid()) {
    return rgb;
  }
  XImage* image = XGetImage(static_cast<Display*>(display_), window_, 0, 0, static_cast<unsigned>(width_),
                            static_cast<unsigned>(height_), AllPlanes, ZPixmap);
  if (!image) {
    return rgb;
  }
  rgb.reserve(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 3);
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      // Assumes red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: a pixel of 0x3366CC is
      // stored as 0x33, 0x66, 0xCC.
      rgb.push_back(static_cast<std::uint8_t>((pixel >> 16) & 0xFF));
      rgb.push_back(static_cast<std::uint8_t>((pixel >> 8) & 0xFF));
      rgb.push_back(static_cast<std::uint8_t>(pixel & 0xFF));
    }
  }
  XDestroyImage(image);
  return rgb;
}

double ForeignX11Window::ShareOfColor(std::uint32_t rgb) const {
  const std::vector<std::uint8_t> pixels = CaptureRgb();
  if (pixels.empty()) {
    return 0;
  }
  // Takes int so that the difference of two bytes cannot wrap. A wanted channel of 51 accepts 43
  // to 59.
  const auto near = [](int a, int b) { return (a > b ? a - b : b - a) <= 8; };
  long matching = 0;
  for (std::size_t i = 0; i < pixels.size(); i += 3) {
    if (near(pixels[i], (rgb >> 16) & 0xFF) && near(pixels[i + 1], (rgb >> 8) & 0xFF) &&
        near(pixels[i + 2], rgb & 0xFF)) {
      ++matching;
    }
  }
  return static_cast<double>(matching) / (static_cast<double>(width_) * height_);
}

namespace {

// Reads the number after "name:" at the start of a line: "VmRSS:  1234 kB" gives 1234, as strtol
// skips the blanks and stops at the unit. A missing field gives 0.
long StatusField(const std::string& status, const std::string& name) {
  std::istringstream lines(status);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind(name + ":", 0) == 0) {
      return std::strtol(line.c_str() + name.size() + 1, nullptr, 10);
    }
  }
  return 0;
}

}  // namespace

namespace {

struct ProcessTable {
  std::map<long, std::string> statusOf;
  std::map<long, long> parentOf;

  ProcessTable() {
    DIR* proc = opendir("/proc");
    if (!proc) return;
    while (dirent* entry = readdir(proc)) {
      const std::string name = entry->d_name;
      if (name.find_first_not_of("0123456789") != std::string::npos) {
        continue;
      }
      // A process may exit between the listing and this read; its status text is then empty and
      // its parent 0.
      std::ifstream file("/proc/" + name + "/status");
      std::stringstream status;
      status << file.rdbuf();
      const long pid = std::strtol(name.c_str(), nullptr, 10);
      statusOf[pid] = status.str();
      parentOf[pid] = StatusField(statusOf[pid], "PPid");
    }
    closedir(proc);
  }

  bool Descends(long pid, long root) {
    // Starts at the parent, so a process does not descend from itself. With 300 under 200 under
    // 100, root 100 is found at the second step. An unknown pid is inserted with parent 0, which
    // ends the walk, and a root of 1 is never matched.
    for (long at = parentOf[pid]; at > 1; at = parentOf[at]) {
      if (at == root) return true;
    }
    return false;
  }
};

// The WebKit processes below this one, with their /proc status texts. The
// sandbox starts them through bubblewrap, so they may be grandchildren: the
// whole tree below this process counts.
std::map<long, std::string> WebProcessStatuses() {
  ProcessTable table;
  std::map<long, std::string> web;
  for (const auto& [pid, status] : table.statusOf) {
    if (table.Descends(pid, getpid()) && status.find("Name:\tWebKit") != std::string::npos) {
      web[pid] = status;
    }
  }
  return web;
}

void Add(WebProcessMemory& memory, const std::string& status) {
  memory.residentKiB += StatusField(status, "VmRSS");
  // Adds up peaks that the processes may have reached at different moments, so the sum can exceed
  // what they ever held together.
  memory.peakResidentKiB += StatusField(status, "VmHWM");
  ++memory.processes;
}

// utime + stime of /proc/<pid>/stat, in seconds.
double CpuSeconds(const std::string& pid) {
  std::ifstream file("/proc/" + pid + "/stat");
  std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The command name may hold spaces; the fields after it do not.
  const std::size_t close = stat.rfind(')');
  // No closing parenthesis means that the text could not be read, for instance because the process
  // has ended.
  if (close == std::string::npos) {
    return 0;
  }
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  double ticks = 0;
  // Fields 3 to 15: utime and stime are the 12th and 13th after the name.
  for (int i = 1; i <= 13 && fields >> field; ++i) {
    if (i >= 12) ticks += std::strtod(field.c_str(), nullptr);
  }
  // The kernel counts in clock ticks: 250 ticks at 100 per second are 2.5 seconds.
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

WebProcessMemory MeasureWebProcessMemory() {
  WebProcessMemory memory;
  for (const auto& [pid, status] : WebProcessStatuses()) Add(memory, status);
  return memory;
}

WebProcessMemory MeasureProcessTreeMemory(long root) {
  ProcessTable table;
  WebProcessMemory memory;
  for (const auto& [pid, status] : table.statusOf) {
    // Descends leaves out the root itself, so it is matched separately.
    if (pid == root || table.Descends(pid, root)) Add(memory, status);
  }
  return memory;
}

int ChildrenNamed(long parent, const std::string& name) {
  ProcessTable table;
  int count = 0;
  for (const auto& [pid, status] : table.statusOf) {
    // Counts direct children only. The newline in the pattern makes the name match whole, so "foo"
    // does not count "foobar".
    if (table.parentOf[pid] == parent && status.rfind("Name:\t" + name + "\n", 0) == 0) ++count;
  }
  return count;
}

ProcessCpuTimes MeasureProcessCpuTimes() {
  ProcessCpuTimes times;
  for (const auto& [pid, status] : WebProcessStatuses()) {
    times.webProcesses += CpuSeconds(std::to_string(pid));
  }
  times.self = CpuSeconds("self");
  return times;
}

}  // namespace testsupport
