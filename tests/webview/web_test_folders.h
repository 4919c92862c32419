#pragma once

#include "platform/fake/fake_user_folders.h"

// The folders the host tests run with: a made-up home, nothing on disk.
inline platform::FakeUserFolders WebTestFolders() {
  platform::FakeUserFolders folders;
  folders.webDataBase = "/home/u/.cache";
  folders.desktop = "/home/u/Desktop";
  folders.programFileName = "Host";
  return folders;
}
