#pragma once

#include <string>

namespace platform {

// The per-user folders the program keeps files in, opens dialogs at and
// gives the web view.
// Texts are UTF-8, without a trailing separator; empty when the folder is
// not known. None of them is created here.
class UserFolders {
 public:
  virtual ~UserFolders() = default;
  // Base of the per-user application data, under which each product keeps
  // its own folder (the product's name is added by the caller).
  virtual std::string LocalAppData() const = 0;
  // The user's music folder.
  virtual std::string Music() const = 0;
  // The user's documents folder.
  virtual std::string Documents() const = 0;
  // The user's desktop folder, where downloads from the page go.
  virtual std::string Desktop() const = 0;
  // Base folder for the web view's data and caches.
  virtual std::string WebDataBase() const = 0;
  // File name of the running program (not of a plug-in module), without
  // its folder; empty when it cannot be found.
  virtual std::string ProgramFileName() const = 0;
};

}  // namespace platform
