#pragma once

#include <string>

#include "platform/user_folders.h"

namespace platform {

// Folders a test chooses; usually below a temporary folder of its own.
class FakeUserFolders final : public UserFolders {
 public:
  std::string LocalAppData() const override { return localAppData; }
  std::string Music() const override { return music; }
  std::string Documents() const override { return documents; }
  std::string Desktop() const override { return desktop; }
  std::string WebDataBase() const override { return webDataBase; }
  std::string ProgramFileName() const override { return programFileName; }

  std::string localAppData;
  std::string music;
  std::string documents;
  std::string desktop;
  std::string webDataBase;
  std::string programFileName;
};

}  // namespace platform
