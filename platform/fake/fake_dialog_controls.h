#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/dialog_controls.h"

namespace platform {

// A dialog's lists in memory. A test plays the user with Choose and Click,
// which notify the events as the real dialog does.
class FakeDialogControls final : public DialogControls {
 public:
  struct List {
    std::vector<std::string> texts;
    std::vector<std::int64_t> data;
    int selected = -1;
  };

  explicit FakeDialogControls(DialogEvents& events) : events_(events) {}

  void ClearList(int id) override { lists[id] = List(); }
  int AddListItem(int id, const std::string& text, std::int64_t data) override {
    lists[id].texts.push_back(text);
    lists[id].data.push_back(data);
    return static_cast<int>(lists[id].texts.size()) - 1;
  }
  int ListItemCount(int id) const override {
    const auto found = lists.find(id);
    return found == lists.end() ? 0 : static_cast<int>(found->second.texts.size());
  }
  void SelectListItem(int id, int index) override {
    lists[id].selected = (index >= 0 && index < ListItemCount(id)) ? index : -1;
  }
  int SelectedListItem(int id) const override {
    const auto found = lists.find(id);
    return found == lists.end() ? -1 : found->second.selected;
  }
  std::string ListItemText(int id, int index) const override {
    const auto found = lists.find(id);
    if (found == lists.end() || index < 0 || index >= static_cast<int>(found->second.texts.size())) return {};
    return found->second.texts[static_cast<std::size_t>(index)];
  }
  std::int64_t ListItemData(int id, int index) const override {
    const auto found = lists.find(id);
    if (found == lists.end() || index < 0 || index >= static_cast<int>(found->second.data.size())) return 0;
    return found->second.data[static_cast<std::size_t>(index)];
  }
  void EnableControl(int id, bool enabled) override {
    if (enabled) {
      disabled.erase(id);
    } else {
      disabled.insert(id);
    }
  }
  void EndDialog(int result) override { endResult = result; }

  // Opens the dialog: OnInit.
  void Open() { events_.OnInit(*this); }
  // The user picks item index of a list.
  void Choose(int id, int index) {
    SelectListItem(id, index);
    events_.OnCommand(*this, id, ControlNotification::SelectionChanged);
  }
  // The user picks the item with that text; false when there is none.
  bool ChooseText(int id, const std::string& text) {
    for (int i = 0; i < ListItemCount(id); ++i) {
      if (ListItemText(id, i) == text) {
        Choose(id, i);
        return true;
      }
    }
    return false;
  }
  void Click(int id) { events_.OnCommand(*this, id, ControlNotification::Clicked); }
  std::vector<std::string> Texts(int id) const {
    const auto found = lists.find(id);
    return found == lists.end() ? std::vector<std::string>() : found->second.texts;
  }
  std::string SelectedText(int id) const { return ListItemText(id, SelectedListItem(id)); }

  std::map<int, List> lists;
  std::set<int> disabled;
  int endResult = -1;

 private:
  DialogEvents& events_;
};

// Runs dialogs over FakeDialogControls; `play` acts as the user while the
// dialog is open, until it ends.
class FakeDialogRunner final : public DialogRunner {
 public:
  int RunModal(NativeWindow owner, const DialogTemplate& dialog, DialogEvents& events) override {
    owners.push_back(owner);
    captions.push_back(dialog.caption);
    FakeDialogControls controls(events);
    controls.Open();
    if (play) play(controls);
    return controls.endResult;
  }

  std::function<void(FakeDialogControls&)> play;
  std::vector<NativeWindow> owners;
  std::vector<std::string> captions;
};

}  // namespace platform
