#pragma once

namespace platform {
class FileDialog;
class KeyPoster;
class LogSink;
class MessageBox;
class Shell;
class UiScheduler;
class UserFolders;
}  // namespace platform

namespace plugkit {

// The services one plug-in object reaches its host and desktop through,
// given by the deliverable when it creates the object and kept by the
// object. Two objects in one process may have different ones. Each is
// absent (nullptr) when the deliverable has none; what needs it then does
// nothing. The deliverable keeps each alive while the object may use it.
// The object calls them on the UI thread, where dialogs, boxes and the
// shell must run; only the log sink is reached from other threads too,
// through the object's log, and never from the audio step's.
struct HostServices {
  // The UI thread's ticks. May also arrive (or change, or go) after
  // creation: PluginAPIBase::BindUiScheduler.
  platform::UiScheduler* uiScheduler = nullptr;
  // Passes keys the editor does not use on to the host's window.
  platform::KeyPoster* keyPoster = nullptr;
  platform::FileDialog* fileDialog = nullptr;
  platform::Shell* shell = nullptr;
  const platform::UserFolders* userFolders = nullptr;
  // Where the object's log starts; PluginAPIBase::PointLogAt moves it.
  platform::LogSink* logSink = nullptr;
  // Tells the user what failed that they asked for (a project that did not
  // save or open): the standalone's own boxes, the editor helper's in the
  // plug-ins.
  platform::MessageBox* messageBox = nullptr;
};

}  // namespace plugkit
