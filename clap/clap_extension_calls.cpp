/*
 * Gives a CLAP host its tables of C functions and routes each call to the ClapPluginBase behind
 * the clap_plugin pointer. The host's query reaches Offered with an extension id, and the matching
 * table is handed out only if the plugin says it offers that extension. Later calls enter through
 * the table's lambdas, which run their work inside Guarded, so a missing object or an exception
 * becomes a plain failure value. The one piece of state managed here is the plugin's guiCreated_
 * flag, which create sets, destroy clears and NeedsGui tests.
 */
#include "clap/clap_extension_calls.h"

#include <cstring>
#include <string>

#include "clap/clap_plugin_base.h"
#include "clap/ext/latency.h"
#include "clap/ext/state.h"
#include "clap/ext/timer-support.h"
#include "clap/missing_ext/tail.h"

namespace plugkit {
namespace {

// Runs body on the plugin object and returns its result, or failure if From finds no object or
// body throws. An exception must not escape into the host, which calls through a C interface.
// Result is deduced from failure alone, so 0u makes the call return an unsigned count and false a
// bool. Callers whose C function returns void pass 0, let body return a dummy 0 and drop the
// result.
template <typename Result, typename Body>
Result Guarded(const clap_plugin* plugin, Result failure, Body body) {
  ClapPluginBase* self = ClapPluginBase::From(plugin);
  if (self == nullptr) return failure;
  try {
    return body(*self);
  } catch (...) {
    return failure;
  }
}

}  // namespace

// Every function checks the host's pointers, then forwards in a no-throw
// boundary. The editor's functions past create need a created editor.
struct ClapExtensionCalls::Records {

  // Tests the flag and, when no editor exists, logs the name of the offending function. Callers
  // put it before the Gui call in an && chain, so a false result keeps that call from running.
  static bool NeedsGui(ClapPluginBase& self, const char* function) {
    if (self.guiCreated_) return true;
    self.hostProxy.LogHostMisbehaving(
        (std::string("host called clap_plugin_gui.") + function + " before create").c_str());
    return false;
  }

  // The records are static constants, so the addresses Offered hands out stay valid after it
  // returns. Their lambdas capture nothing, which lets them convert to the C function pointers of
  // the CLAP structs. They are matched to the fields by position, so their order must follow the
  // struct declarations.
  static constexpr clap_plugin_latency latency{
      [](const clap_plugin* p) { return Guarded(p, 0u, [](ClapPluginBase& s) { return s.LatencyGet(); }); }};

  static constexpr clap_plugin_tail tail{
      [](const clap_plugin* p) { return Guarded(p, 0u, [](ClapPluginBase& s) { return s.TailGet(); }); }};

  static constexpr clap_plugin_render render{
      [](const clap_plugin* p) {
        return Guarded(p, false, [](ClapPluginBase& s) { return s.RenderHasHardRealtimeRequirement(); });
      },
      [](const clap_plugin* p, clap_plugin_render_mode mode) {
        return Guarded(p, false, [mode](ClapPluginBase& s) {
          // The mode is a plain integer from the host and can hold any number. A value that is
          // neither constant is logged and refused before RenderSet sees it.
          if (mode != CLAP_RENDER_REALTIME && mode != CLAP_RENDER_OFFLINE) {
            s.hostProxy.LogHostMisbehaving(
                ("host called clap_plugin_render.set_mode with an unknown mode : " + std::to_string(mode)).c_str());
            return false;
          }
          return s.RenderSet(mode);
        });
      }};

  static constexpr clap_plugin_state state{
      [](const clap_plugin* p, const clap_ostream* stream) {
        return Guarded(p, false, [stream](ClapPluginBase& s) {
          // The stream is a host struct holding a function pointer, so both are tested before it
          // is passed on as a reference. StateSave can then call write without a null check, as
          // StateLoad can call read.
          return stream != nullptr && stream->write != nullptr && s.StateSave(*stream);
        });
      },
      [](const clap_plugin* p, const clap_istream* stream) {
        return Guarded(p, false, [stream](ClapPluginBase& s) {
          return stream != nullptr && stream->read != nullptr && s.StateLoad(*stream);
        });
      }};

  // Only pointers and the text buffer's size are checked in this table. Indexes and ids go on as
  // the host gave them, so the range check belongs to the Params methods.
  static constexpr clap_plugin_params params{
      [](const clap_plugin* p) { return Guarded(p, 0u, [](ClapPluginBase& s) { return s.ParamsCount(); }); },
      [](const clap_plugin* p, std::uint32_t index, clap_param_info* info) {
        return Guarded(p, false,
                       [=](ClapPluginBase& s) { return info != nullptr && s.ParamsGetInfo(index, *info); });
      },
      [](const clap_plugin* p, clap_id id, double* value) {
        return Guarded(p, false, [=](ClapPluginBase& s) { return value != nullptr && s.ParamsGetValue(id, *value); });
      },
      [](const clap_plugin* p, clap_id id, double value, char* display, std::uint32_t size) {
        return Guarded(p, false, [=](ClapPluginBase& s) {
          // A size of 0 is refused because it leaves no room even for the terminating zero.
          return display != nullptr && size > 0 && s.ParamsValueToText(id, value, display, size);
        });
      },
      [](const clap_plugin* p, clap_id id, const char* display, double* value) {
        return Guarded(p, false, [=](ClapPluginBase& s) {
          return display != nullptr && value != nullptr && s.ParamsTextToValue(id, display, *value);
        });
      },
      [](const clap_plugin* p, const clap_input_events* in, const clap_output_events* out) {
        Guarded(p, 0, [=](ClapPluginBase& s) {
          // The output list is passed on as a reference and must exist with its try_push. The
          // input list stays a pointer, so ParamsFlush receives a null one unchanged.
          if (out == nullptr || out->try_push == nullptr) {
            s.hostProxy.LogHostMisbehaving("host called clap_plugin_params.flush without an output list");
            return 0;
          }
          s.ParamsFlush(in, *out);
          return 0;
        });
      }};

  static constexpr clap_plugin_audio_ports audioPorts{
      [](const clap_plugin* p, bool isInput) {
        return Guarded(p, 0u, [=](ClapPluginBase& s) { return s.AudioPortsCount(isInput); });
      },
      [](const clap_plugin* p, std::uint32_t index, bool isInput, clap_audio_port_info* info) {
        return Guarded(p, false,
                       [=](ClapPluginBase& s) { return info != nullptr && s.AudioPortsGet(index, isInput, *info); });
      }};

  static constexpr clap_plugin_audio_ports_config audioPortsConfig{
      [](const clap_plugin* p) { return Guarded(p, 0u, [](ClapPluginBase& s) { return s.AudioPortsConfigCount(); }); },
      [](const clap_plugin* p, std::uint32_t index, clap_audio_ports_config* config) {
        return Guarded(p, false,
                       [=](ClapPluginBase& s) { return config != nullptr && s.AudioPortsConfigGet(index, *config); });
      },
      [](const clap_plugin* p, clap_id id) {
        return Guarded(p, false, [=](ClapPluginBase& s) {
          // Selecting a configuration can change the port layout, which CLAP allows only while the
          // plugin is deactivated. An active plugin therefore keeps its present configuration and
          // the host gets false.
          if (s.IsActive()) {
            s.hostProxy.LogHostMisbehaving("host called clap_plugin_audio_ports_config.select while active");
            return false;
          }
          return s.AudioPortsConfigSelect(id);
        });
      }};

  static constexpr clap_plugin_note_ports notePorts{
      [](const clap_plugin* p, bool isInput) {
        return Guarded(p, 0u, [=](ClapPluginBase& s) { return s.NotePortsCount(isInput); });
      },
      [](const clap_plugin* p, std::uint32_t index, bool isInput, clap_note_port_info* info) {
        return Guarded(p, false,
                       [=](ClapPluginBase& s) { return info != nullptr && s.NotePortsGet(index, isInput, *info); });
      }};

  // Several neighbours here have the same signature, such as show and hide or set_parent and
  // set_transient. Swapping two of those would still compile, so check the order against
  // clap_plugin_gui when editing.
  static constexpr clap_plugin_gui gui{
      [](const clap_plugin* p, const char* api, bool isFloating) {
        return Guarded(p, false,
                       [=](ClapPluginBase& s) { return api != nullptr && s.GuiIsApiSupported(api, isFloating); });
      },
      [](const clap_plugin* p, const char** api, bool* isFloating) {
        return Guarded(p, false, [=](ClapPluginBase& s) {
          return api != nullptr && isFloating != nullptr && s.GuiGetPreferredApi(*api, *isFloating);
        });
      },
      [](const clap_plugin* p, const char* api, bool isFloating) {
        return Guarded(p, false, [=](ClapPluginBase& s) {
          // A second create is refused without touching the editor that exists; the host has to
          // call destroy first.
          if (s.guiCreated_) {
            s.hostProxy.LogHostMisbehaving("host called clap_plugin_gui.create twice");
            return false;
          }
          // The flag follows the result. If GuiCreate returns false or throws, it stays false, so
          // the host can try create again and NeedsGui keeps refusing the calls it covers.
          s.guiCreated_ = s.GuiCreate(api, isFloating);
          return s.guiCreated_;
        });
      },
      [](const clap_plugin* p) {
        Guarded(p, 0, [](ClapPluginBase& s) {
          if (!NeedsGui(s, "destroy")) return 0;
          // Cleared before GuiDestroy, so that the editor counts as gone even if GuiDestroy
          // throws. A repeated destroy then ends in NeedsGui's log message and does not reach
          // GuiDestroy again.
          s.guiCreated_ = false;
          s.GuiDestroy();
          return 0;
        });
      },
      [](const clap_plugin* p, double scale) {
        return Guarded(p, false, [=](ClapPluginBase& s) { return NeedsGui(s, "set_scale") && s.GuiSetScale(scale); });
      },
      [](const clap_plugin* p, std::uint32_t* width, std::uint32_t* height) {
        return Guarded(p, false, [=](ClapPluginBase& s) {
          return width != nullptr && height != nullptr && s.GuiGetSize(*width, *height);
        });
      },
      [](const clap_plugin* p) { return Guarded(p, false, [](ClapPluginBase& s) { return s.GuiCanResize(); }); },
      [](const clap_plugin* p, clap_gui_resize_hints* hints) {
        return Guarded(p, false, [=](ClapPluginBase& s) { return hints != nullptr && s.GuiGetResizeHints(*hints); });
      },
      [](const clap_plugin* p, std::uint32_t* width, std::uint32_t* height) {
        return Guarded(p, false, [=](ClapPluginBase& s) {
          return width != nullptr && height != nullptr && s.GuiAdjustSize(*width, *height);
        });
      },
      [](const clap_plugin* p, std::uint32_t width, std::uint32_t height) {
        return Guarded(p, false,
                       [=](ClapPluginBase& s) { return NeedsGui(s, "set_size") && s.GuiSetSize(width, height); });
      },
      [](const clap_plugin* p, const clap_window* window) {
        return Guarded(p, false, [=](ClapPluginBase& s) {
          // The null test comes first, so a null window returns false without a log entry, even
          // before create.
          return window != nullptr && NeedsGui(s, "set_parent") && s.GuiSetParent(*window);
        });
      },
      [](const clap_plugin* p, const clap_window* window) {
        return Guarded(p, false, [=](ClapPluginBase& s) {
          return window != nullptr && NeedsGui(s, "set_transient") && s.GuiSetTransient(*window);
        });
      },
      [](const clap_plugin* p, const char* title) {
        Guarded(p, 0, [=](ClapPluginBase& s) {
          if (title != nullptr && NeedsGui(s, "suggest_title")) s.GuiSuggestTitle(title);
          return 0;
        });
      },
      [](const clap_plugin* p) {
        return Guarded(p, false, [](ClapPluginBase& s) { return NeedsGui(s, "show") && s.GuiShow(); });
      },
      [](const clap_plugin* p) {
        return Guarded(p, false, [](ClapPluginBase& s) { return NeedsGui(s, "hide") && s.GuiHide(); });
      }};

  // The timer id is forwarded unchecked, so telling timers apart is left to TimerSupportOnTimer.
  // An exception thrown there is swallowed, and the host learns nothing of it because the C
  // function returns void.
  static constexpr clap_plugin_timer_support timerSupport{[](const clap_plugin* p, clap_id timerId) {
    Guarded(p, 0, [=](ClapPluginBase& s) {
      s.TimerSupportOnTimer(timerId);
      return 0;
    });
  }};

  static constexpr clap_plugin_posix_fd_support posixFdSupport{
      [](const clap_plugin* p, int fd, clap_posix_fd_flags_t flags) {
        Guarded(p, 0, [=](ClapPluginBase& s) {
          s.PosixFdSupportOnFd(fd, flags);
          return 0;
        });
      }};
};

// Looks the id up by its text and returns the record's address, or null if the id is unknown or
// the plugin declines. The id must not be null, as strcmp reads it. For CLAP_EXT_GUI the search
// passes eight entries, then asks OffersGui: true yields the gui record, false yields null.
const void* ClapExtensionCalls::Offered(const ClapPluginBase& plugin, const char* id) {
  struct Entry {
    const char* id;
    // A pointer to a member function, so the constant table can name the question while the plugin
    // at hand answers it on each query.
    bool (ClapPluginBase::*offers)() const;
    // Untyped because every extension has its own struct. The host casts it back according to the
    // id, so the compiler cannot catch an id paired with the wrong record.
    const void* record;
  };
  static constexpr Entry kEntries[] = {
      {CLAP_EXT_LATENCY, &ClapPluginBase::OffersLatency, &Records::latency},
      {CLAP_EXT_TAIL, &ClapPluginBase::OffersTail, &Records::tail},
      {CLAP_EXT_RENDER, &ClapPluginBase::OffersRender, &Records::render},
      {CLAP_EXT_STATE, &ClapPluginBase::OffersState, &Records::state},
      {CLAP_EXT_PARAMS, &ClapPluginBase::OffersParams, &Records::params},
      {CLAP_EXT_AUDIO_PORTS, &ClapPluginBase::OffersAudioPorts, &Records::audioPorts},
      {CLAP_EXT_AUDIO_PORTS_CONFIG, &ClapPluginBase::OffersAudioPortsConfig, &Records::audioPortsConfig},
      {CLAP_EXT_NOTE_PORTS, &ClapPluginBase::OffersNotePorts, &Records::notePorts},
      {CLAP_EXT_GUI, &ClapPluginBase::OffersGui, &Records::gui},
      {CLAP_EXT_TIMER_SUPPORT, &ClapPluginBase::OffersTimerSupport, &Records::timerSupport},
      {CLAP_EXT_POSIX_FD_SUPPORT, &ClapPluginBase::OffersPosixFdSupport, &Records::posixFdSupport},
  };
  for (const Entry& entry : kEntries) {
    // The first matching id settles the answer, so a second entry with the same id would never be
    // reached.
    if (std::strcmp(entry.id, id) == 0) return (plugin.*entry.offers)() ? entry.record : nullptr;
  }
  return nullptr;
}

}  // namespace plugkit
