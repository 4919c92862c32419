#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/native_window.h"

namespace platform {

enum class ControlKind { DefaultButton, Button, DropDownList, Label, GroupBox };

// One control of a dialog, placed in dialog units (a quarter of the average
// character width across, an eighth of the character height down). Labels
// and group boxes may share the id -1.
struct ControlTemplate {
  int id = -1;
  ControlKind kind = ControlKind::Label;
  std::string text;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct DialogTemplate {
  std::string caption;
  int width = 0;
  int height = 0;
  std::vector<ControlTemplate> controls;
};

enum class ControlNotification { Clicked, SelectionChanged };

// The controls of an open dialog by id. Selecting an item from the program
// reports nothing; only the user's choices are notified.
class DialogControls {
 public:
  virtual ~DialogControls() = default;
  virtual void ClearList(int id) = 0;
  // Appends an item with its data; returns its index.
  virtual int AddListItem(int id, const std::string& text, std::int64_t data) = 0;
  virtual int ListItemCount(int id) const = 0;
  // -1 selects nothing.
  virtual void SelectListItem(int id, int index) = 0;
  // -1 when nothing is selected.
  virtual int SelectedListItem(int id) const = 0;
  // Empty for an index outside the list.
  virtual std::string ListItemText(int id, int index) const = 0;
  // 0 for an index outside the list.
  virtual std::int64_t ListItemData(int id, int index) const = 0;
  virtual void EnableControl(int id, bool enabled) = 0;
  // Closes the dialog once the current notification has been handled;
  // RunModal then returns result.
  virtual void EndDialog(int result) = 0;
};

// What a dialog reports. The close box and Escape are the button with id 2
// (Cancel), Enter is the default button.
class DialogEvents {
 public:
  virtual ~DialogEvents() = default;
  // The controls exist, the dialog is not shown yet.
  virtual void OnInit(DialogControls& controls) = 0;
  virtual void OnCommand(DialogControls& controls, int id, ControlNotification notification) = 0;
};

class DialogRunner {
 public:
  virtual ~DialogRunner() = default;
  // Shows the dialog modally above owner until EndDialog; the UI thread's
  // timers keep running meanwhile. Returns EndDialog's result, or -1 when
  // the dialog could not be shown.
  virtual int RunModal(NativeWindow owner, const DialogTemplate& dialog, DialogEvents& events) = 0;
};

}  // namespace platform
