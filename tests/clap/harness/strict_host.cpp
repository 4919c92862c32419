/*
 * Plays a CLAP host that drives one plug-in through its life and notes each rule broken on the
 * way. Calls into the plug-in move state_ along, with process, reset and start/stop handed to the
 * audio thread, and the host's callbacks check that state and the calling thread. Calls, logs and
 * violations go into fixed-size records under one mutex. Broken rules are recorded, not stopped,
 * so a test reads them at the end. Callbacks, timers and descriptors are served only when the test
 * pumps them.
 */
#include "tests/clap/harness/strict_host.h"

#include <poll.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "tests/support/allocation_guard.h"

namespace clapharness {
namespace {

const char* StateName(PluginState state) {
  switch (state) {
    case PluginState::None: return "none";
    case PluginState::Creating: return "creating";
    case PluginState::Created: return "created";
    case PluginState::Initializing: return "initializing";
    case PluginState::Initialized: return "initialized";
    case PluginState::Activating: return "activating";
    case PluginState::Active: return "active";
    case PluginState::Processing: return "processing";
    case PluginState::Destroyed: return "destroyed";
  }
  return "?";
}

// Any offer but Complete leaves the function null. get_extension still hands out the record unless
// the offer is Absent, so an offer in between gives the plug-in a record with a hole in it.
// Callers write + before the lambda to turn it into a plain function pointer, a type that can be
// null.
template <typename Function>
Function OfferedOrNull(Offer offer, Function function) {
  return offer == Offer::Complete ? function : nullptr;
}

}  // namespace

StrictHost& StrictHost::Self(const clap_host* host) { return *static_cast<StrictHost*>(host->host_data); }

// The thread that builds the host counts as the main thread from then on.
StrictHost::StrictHost(HostOptions hostOptions) : options(hostOptions), mainThread_(std::this_thread::get_id()) {
  // Room is reserved here because Add never grows a list. The plug-in calls back from inside
  // process, and an allocation made there by the host would be counted against it.
  calls_.entries.reserve(kRecordCapacity);
  logs_.entries.reserve(kRecordCapacity);
  violations_.entries.reserve(kRecordCapacity);

  host_.clap_version = CLAP_VERSION;
  host_.host_data = this;
  host_.name = options.name;
  host_.vendor = "Orrinvale tests";
  host_.url = "";
  host_.version = options.version;
  host_.get_extension = [](const clap_host* host, const char* id) -> const void* {
    StrictHost& self = Self(host);
    self.Called("get_extension", false);
    // Gives the record only if the id matches and the extension is not absent. The loop below
    // returns the first match, and an unknown id ends in null.
    auto offered = [id](const char* name, Offer offer, const void* record) -> const void* {
      return std::strcmp(id, name) == 0 && offer != Offer::Absent ? record : nullptr;
    };
    const HostOptions& o = self.options;
    for (const void* record :
         {offered(CLAP_EXT_LOG, o.log, &self.log_), offered(CLAP_EXT_THREAD_CHECK, o.threadCheck, &self.threadCheck_),
          offered(CLAP_EXT_LATENCY, o.latency, &self.latency_), offered(CLAP_EXT_TAIL, o.tail, &self.tail_),
          offered(CLAP_EXT_PARAMS, o.params, &self.params_), offered(CLAP_EXT_GUI, o.gui, &self.gui_),
          offered(CLAP_EXT_TRACK_INFO, o.trackInfo, &self.trackInfo_),
          offered(CLAP_EXT_TIMER_SUPPORT, o.timerSupport, &self.timerSupport_),
          offered(CLAP_EXT_POSIX_FD_SUPPORT, o.posixFdSupport, &self.posixFdSupport_)}) {
      if (record != nullptr) return record;
    }
    return nullptr;
  };
  host_.request_restart = [](const clap_host* host) { Self(host).Called("request_restart", false); };
  host_.request_process = [](const clap_host* host) { Self(host).Called("request_process", false); };
  host_.request_callback = [](const clap_host* host) {
    StrictHost& self = Self(host);
    self.Called("request_callback", false);
    // Set before the pump below, which does nothing unless it finds the flag up.
    self.callbackRequested_.store(true);
    // With callbackAtOnce, on_main_thread runs nested inside the plug-in's own request, but only
    // if that came from the main thread. Otherwise the request waits for PumpMainThread.
    if (self.options.callbackAtOnce && self.IsMainThread()) self.PumpMainThread();
  };

  log_.log = OfferedOrNull(options.log, +[](const clap_host* host, clap_log_severity severity, const char* message) {
    StrictHost& self = Self(host);
    self.Called("log", false);
    // Called has already let go of the mutex here. It must not be called with the lock held, as
    // std::mutex cannot be locked twice by one thread.
    std::lock_guard<std::mutex> lock(self.mutex_);
    self.Add(self.logs_, "%d %s", severity, message != nullptr ? message : "(null)");
  });
  // The two thread questions do not go through Called, so they leave no record and are not checked
  // against the state.
  threadCheck_.is_main_thread = [](const clap_host* host) { return Self(host).IsMainThread(); };
  threadCheck_.is_audio_thread =
      OfferedOrNull(options.threadCheck, +[](const clap_host* host) { return Self(host).IsAudioThread(); });
  latency_.changed = OfferedOrNull(options.latency, +[](const clap_host* host) {
    StrictHost& self = Self(host);
    self.Called("latency.changed", true);
    // Checked apart from the main-thread rule in Called, so one call can leave two violations.
    if (self.State() != PluginState::Activating) {
      std::lock_guard<std::mutex> lock(self.mutex_);
      self.Add(self.violations_, "latency.changed while %s, allowed only inside activate", StateName(self.State()));
    }
  });
  tail_.changed = OfferedOrNull(options.tail, +[](const clap_host* host) {
    StrictHost& self = Self(host);
    self.Called("tail.changed", false);
    if (!self.IsMainThread() && !self.IsAudioThread()) {
      std::lock_guard<std::mutex> lock(self.mutex_);
      self.Add(self.violations_, "tail.changed off the main and audio threads");
    }
  });
  params_.rescan = [](const clap_host* host, clap_param_rescan_flags) { Self(host).Called("params.rescan", true); };
  params_.clear = [](const clap_host* host, clap_id, clap_param_clear_flags) { Self(host).Called("params.clear", true); };
  // The last argument bars the audio thread; other threads besides the main one may ask for a
  // flush.
  params_.request_flush = OfferedOrNull(
      options.params, +[](const clap_host* host) { Self(host).Called("params.request_flush", false, true); });
  gui_.resize_hints_changed = [](const clap_host* host) { Self(host).Called("gui.resize_hints_changed", false); };
  gui_.request_resize = OfferedOrNull(options.gui, +[](const clap_host* host, std::uint32_t width, std::uint32_t height) {
    StrictHost& self = Self(host);
    char call[64];
    // The size is part of the recorded text, so a test has to look for the whole of it, as in
    // "gui.request_resize 640x480".
    std::snprintf(call, sizeof call, "gui.request_resize %ux%u", width, height);
    self.Called(call, false);
    return true;
  });
  gui_.request_show = [](const clap_host* host) {
    Self(host).Called("gui.request_show", false);
    return true;
  };
  gui_.request_hide = [](const clap_host* host) {
    Self(host).Called("gui.request_hide", false);
    return true;
  };
  gui_.closed = [](const clap_host* host, bool) { Self(host).Called("gui.closed", true); };
  trackInfo_.get = OfferedOrNull(options.trackInfo, +[](const clap_host* host, clap_track_info* info) {
    StrictHost& self = Self(host);
    self.Called("track_info.get", true);
    // A refusal leaves the plug-in's record untouched.
    if (!self.options.trackInfoAnswers) return false;
    *info = clap_track_info{};
    info->flags = self.options.trackInfoFlags;
    info->audio_channel_count = self.options.trackChannels;
    return true;
  });
  timerSupport_.register_timer = [](const clap_host* host, std::uint32_t period, clap_id* id) {
    StrictHost& self = Self(host);
    self.Called("timer.register", true);
    std::lock_guard<std::mutex> lock(self.mutex_);
    *id = self.nextTimer_++;
    self.timers_[*id] = period;
    return true;
  };
  timerSupport_.unregister_timer = OfferedOrNull(options.timerSupport, +[](const clap_host* host, clap_id id) {
    StrictHost& self = Self(host);
    self.Called("timer.unregister", true);
    std::lock_guard<std::mutex> lock(self.mutex_);
    // True only if the id was registered; a second unregister of the same timer gives false.
    return self.timers_.erase(id) == 1;
  });
  posixFdSupport_.register_fd = [](const clap_host* host, int fd, clap_posix_fd_flags_t flags) {
    StrictHost& self = Self(host);
    self.Called("fd.register", true);
    std::lock_guard<std::mutex> lock(self.mutex_);
    // A descriptor that is already registered is refused and keeps its old flags; modify_fd is the
    // way to change them.
    return self.fds_.emplace(fd, flags).second;
  };
  posixFdSupport_.modify_fd =
      OfferedOrNull(options.posixFdSupport, +[](const clap_host* host, int fd, clap_posix_fd_flags_t flags) {
        StrictHost& self = Self(host);
        self.Called("fd.modify", true);
        std::lock_guard<std::mutex> lock(self.mutex_);
        auto found = self.fds_.find(fd);
        if (found == self.fds_.end()) return false;
        found->second = flags;
        return true;
      });
  posixFdSupport_.unregister_fd = [](const clap_host* host, int fd) {
    StrictHost& self = Self(host);
    self.Called("fd.unregister", true);
    std::lock_guard<std::mutex> lock(self.mutex_);
    return self.fds_.erase(fd) == 1;
  };
}

StrictHost::~StrictHost() {
  if (plugin_ != nullptr && State() != PluginState::Destroyed) Destroy();
}

// The caller must hold mutex_. When the list is full the entry is dropped and the overflow noted,
// because growing would allocate, perhaps on the audio thread. Text too long for a record is cut
// off.
void StrictHost::Add(Records& records, const char* format, ...) {
  if (records.entries.size() == records.entries.capacity()) {
    records.overflowed = true;
    return;
  }
  Record& record = records.entries.emplace_back();
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(record.text, sizeof record.text, format, arguments);
  va_end(arguments);
}

std::vector<std::string> StrictHost::Read(const Records& records) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> texts;
  for (const Record& record : records.entries) texts.emplace_back(record.text);
  // The extra line makes an overflow visible, and a violations list that overflowed can never
  // compare equal to an empty one.
  if (records.overflowed) texts.emplace_back("(records overflowed)");
  return texts;
}

std::vector<std::string> StrictHost::Calls() const { return Read(calls_); }
std::vector<std::string> StrictHost::Logs() const { return Read(logs_); }
std::vector<std::string> StrictHost::Violations() const { return Read(violations_); }

int StrictHost::CountOf(const std::string& call) const {
  int count = 0;
  for (const std::string& text : Calls()) count += text == call ? 1 : 0;
  return count;
}

// Violations are kept, so clearing in mid-test does not hide them from a check at the end. The
// cleared lists keep their capacity, which Add depends on.
void StrictHost::ClearCalls() {
  std::lock_guard<std::mutex> lock(mutex_);
  calls_.entries.clear();
  logs_.entries.clear();
}

// Notes the call and then tests each rule on its own, so one call can add several violations. A
// call made while the plug-in is still being created, for example, reads "request_callback while
// creating: ...". The lock covers the whole, which keeps a call and its violations together.
void StrictHost::Called(const char* call, bool mainOnly, bool notAudio) {
  std::lock_guard<std::mutex> lock(mutex_);
  Add(calls_, "%s", call);
  const PluginState state = State();
  const bool initStarted = state != PluginState::None && state != PluginState::Creating && state != PluginState::Created;
  if (!initStarted) Add(violations_, "%s while %s: the host may be called only from init on", call, StateName(state));
  // Destroyed passes the test for init above, so it needs a check of its own.
  if (state == PluginState::Destroyed) Add(violations_, "%s after destroy", call);
  if (mainOnly && !IsMainThread()) Add(violations_, "%s off the main thread", call);
  if (notAudio && IsAudioThread()) Add(violations_, "%s on the audio thread", call);
}

// Catches mistakes in the test itself, such as process before start_processing. It only records
// them; the call to the plug-in goes ahead regardless.
void StrictHost::CheckHostCallsInOrder(const char* call, PluginState expected) {
  if (State() == expected) return;
  std::lock_guard<std::mutex> lock(mutex_);
  Add(violations_, "harness called %s while %s", call, StateName(State()));
}

const clap_plugin* StrictHost::Create(const clap_plugin_factory& factory, const char* pluginId) {
  CheckHostCallsInOrder("create_plugin", PluginState::None);
  // Set before the call, so that a callback from inside the factory is caught as too early. A null
  // plug-in puts the state back to None.
  state_ = PluginState::Creating;
  plugin_ = factory.create_plugin(&factory, &host_, pluginId);
  state_ = plugin_ != nullptr ? PluginState::Created : PluginState::None;
  return plugin_;
}

// Takes the same steps as Create with a function in place of a factory, for tests that need their
// own hold on the plug-in object.
const clap_plugin* StrictHost::CreateWith(const std::function<const clap_plugin*(const clap_host*)>& make) {
  CheckHostCallsInOrder("create", PluginState::None);
  state_ = PluginState::Creating;
  plugin_ = make(&host_);
  state_ = plugin_ != nullptr ? PluginState::Created : PluginState::None;
  return plugin_;
}

bool StrictHost::Init() {
  CheckHostCallsInOrder("init", PluginState::Created);
  // From this state on Called accepts calls from the plug-in, so it has to be set before init
  // runs. A failed init goes back to Created.
  state_ = PluginState::Initializing;
  const bool ok = plugin_->init(plugin_);
  state_ = ok ? PluginState::Initialized : PluginState::Created;
  return ok;
}

bool StrictHost::Activate(double sampleRate, std::uint32_t minFrames, std::uint32_t maxFrames) {
  CheckHostCallsInOrder("activate", PluginState::Initialized);
  // latency.changed is accepted in this state only, so it must be set before activate and replaced
  // as soon as that returns.
  state_ = PluginState::Activating;
  const bool ok = plugin_->activate(plugin_, sampleRate, minFrames, maxFrames);
  state_ = ok ? PluginState::Active : PluginState::Initialized;
  return ok;
}

void StrictHost::Deactivate() {
  CheckHostCallsInOrder("deactivate", PluginState::Active);
  plugin_->deactivate(plugin_);
  state_ = PluginState::Initialized;
}

bool StrictHost::StartProcessing() {
  CheckHostCallsInOrder("start_processing", PluginState::Active);
  bool ok = false;
  // Run blocks until the call is done, so capturing ok by reference is sound and it can be read on
  // the next line.
  audio_.Run([&] { ok = plugin_->start_processing(plugin_); });
  if (ok) state_ = PluginState::Processing;
  return ok;
}

void StrictHost::StopProcessing() {
  CheckHostCallsInOrder("stop_processing", PluginState::Processing);
  audio_.Run([&] { plugin_->stop_processing(plugin_); });
  state_ = PluginState::Active;
}

void StrictHost::Reset() {
  // Reset is allowed in two states while the check knows only one, so it is called just to record
  // a violation when neither holds.
  if (State() != PluginState::Active && State() != PluginState::Processing) {
    CheckHostCallsInOrder("reset", PluginState::Active);
  }
  audio_.Run([&] { plugin_->reset(plugin_); });
}

clap_process_status StrictHost::Process(const clap_process& process, long* allocations) {
  CheckHostCallsInOrder("process", PluginState::Processing);
  clap_process_status status = CLAP_PROCESS_ERROR;
  // The guard lives inside the call on the audio thread and is read right after process returns,
  // which leaves the hand-over between the threads out of the count.
  audio_.Run([&] {
    testsupport::AllocationGuard guard;
    status = plugin_->process(plugin_, &process);
    if (allocations != nullptr) *allocations = guard.Allocations();
  });
  return status;
}

// CLAP wants flush on the audio thread while the plug-in is active and on the main thread
// otherwise, so the state picks the thread. Needs a plug-in that has the params extension.
void StrictHost::Flush(const clap_input_events* in, const clap_output_events* out) {
  const auto* params = PluginExtension<clap_plugin_params>(CLAP_EXT_PARAMS);
  if (State() == PluginState::Active || State() == PluginState::Processing) {
    audio_.Run([&] { params->flush(plugin_, in, out); });
  } else {
    params->flush(plugin_, in, out);
  }
}

// Walks back step by step, and each test reads the state the step before left: from Processing it
// stops, is then Active, deactivates, and is Initialized when destroyed.
void StrictHost::Destroy() {
  if (State() == PluginState::Processing) StopProcessing();
  if (State() == PluginState::Active) Deactivate();
  plugin_->destroy(plugin_);
  state_ = PluginState::Destroyed;
}

// Skips the steps back that Destroy takes, so a test can destroy a plug-in that is still active or
// processing.
void StrictHost::DestroyAsIs() {
  plugin_->destroy(plugin_);
  state_ = PluginState::Destroyed;
}

bool StrictHost::PumpMainThread() {
  // The flag is taken down before the callback runs, so a request made from inside on_main_thread
  // stays up for the next pump.
  if (!callbackRequested_.exchange(false) || plugin_ == nullptr || State() == PluginState::Destroyed) return false;
  plugin_->on_main_thread(plugin_);
  return true;
}

// Returns a copy, as Fds does. The loops below run over it without the lock, so a plug-in may
// register or unregister from inside its callback.
std::map<clap_id, std::uint32_t> StrictHost::Timers() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return timers_;
}

std::map<int, clap_posix_fd_flags_t> StrictHost::Fds() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return fds_;
}

// Fires each registered timer once, whatever its period, so tests need not wait for the clock.
void StrictHost::FireTimers() {
  const auto* timers = PluginExtension<clap_plugin_timer_support>(CLAP_EXT_TIMER_SUPPORT);
  if (timers == nullptr) return;
  for (const auto& [id, period] : Timers()) timers->on_timer(plugin_, id);
}

// Runs timers, callbacks and descriptors on the calling thread until done() holds. The condition
// is tested before the deadline, so one that is already true succeeds even with no time left.
bool StrictHost::RunLoopUntil(const std::function<bool()>& done, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::map<clap_id, Clock::time_point> due;
  const auto* timers = PluginExtension<clap_plugin_timer_support>(CLAP_EXT_TIMER_SUPPORT);
  while (!done()) {
    const auto now = Clock::now();
    if (now >= deadline) return false;
    for (const auto& [id, period] : Timers()) {
      // The first sight of a timer only sets its due time. With a period of 30 ms seen at 0 it is
      // due at 30; if the loop comes round at 32 it fires once and is next due at 62, so missed
      // periods are not made up.
      auto [entry, added] = due.emplace(id, now + std::chrono::milliseconds(period));
      if (added || now < entry->second || timers == nullptr) continue;
      entry->second = now + std::chrono::milliseconds(period);
      timers->on_timer(plugin_, id);
    }
    PumpMainThread();
    // Waits at most 2 ms for a descriptor, so that due timers are looked at again soon.
    ServeFds(2);
  }
  return true;
}

// Returns how many descriptors were reported to the plug-in, 0 if it lacks the extension or none
// was ready in time.
int StrictHost::ServeFds(int timeoutMs) {
  const auto* fdSupport = PluginExtension<clap_plugin_posix_fd_support>(CLAP_EXT_POSIX_FD_SUPPORT);
  if (fdSupport == nullptr) return 0;
  std::vector<pollfd> polled;
  for (const auto& [fd, flags] : Fds()) {
    short events = 0;
    if (flags & CLAP_POSIX_FD_READ) events |= POLLIN;
    if (flags & CLAP_POSIX_FD_WRITE) events |= POLLOUT;
    polled.push_back(pollfd{fd, events, 0});
  }
  // Without descriptors the wait is slept out instead, so a caller's loop keeps its pace.
  if (polled.empty()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
    return 0;
  }
  // A timeout (0) and a failed poll (-1) both count as nothing ready.
  if (poll(polled.data(), polled.size(), timeoutMs) <= 0) return 0;
  int ready = 0;
  for (const pollfd& entry : polled) {
    if (entry.revents == 0) continue;
    clap_posix_fd_flags_t flags = 0;
    if (entry.revents & POLLIN) flags |= CLAP_POSIX_FD_READ;
    if (entry.revents & POLLOUT) flags |= CLAP_POSIX_FD_WRITE;
    // poll reports these three without being asked. They join the other flags, so data together
    // with a hang-up arrives as READ and ERROR in one call.
    if (entry.revents & (POLLERR | POLLHUP | POLLNVAL)) flags |= CLAP_POSIX_FD_ERROR;
    fdSupport->on_fd(plugin_, entry.fd, flags);
    ++ready;
  }
  return ready;
}

}  // namespace clapharness
