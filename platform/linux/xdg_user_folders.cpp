/*
 * Finds the user's folders from environment variables, GLib and the home directory, and the
 * program's file name from the kernel's link to the running executable. Folder paths are returned
 * without trailing slashes, and nothing here creates a folder or checks that it exists.
 */
#include "platform/linux/xdg_user_folders.h"

#include <glib.h>
#include <limits.h>
#include <unistd.h>

namespace platform {
namespace {

// The size check keeps the root: "/" stays "/", while "/data//" becomes "/data".
std::string WithoutTrailingSeparators(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') {
    folder.pop_back();
  }
  return folder;
}

std::string SpecialFolder(GUserDirectory which) {
  // GLib returns null for a folder that is not set, and a std::string must not be built from null.
  const char* folder = g_get_user_special_dir(which);
  return folder ? WithoutTrailingSeparators(folder) : std::string();
}

}  // namespace

std::string XdgUserFolders::LocalAppData() const {
  // Read on every call, not through GLib's cache, so a changed environment
  // counts; the XDG rules ignore a relative path.
  const char* fromEnvironment = g_getenv("XDG_DATA_HOME");
  if (fromEnvironment && g_path_is_absolute(fromEnvironment)) {
    return WithoutTrailingSeparators(fromEnvironment);
  }
  return WithoutTrailingSeparators(std::string(g_get_home_dir()) + "/.local/share");
}

std::string XdgUserFolders::Music() const { return SpecialFolder(G_USER_DIRECTORY_MUSIC); }

std::string XdgUserFolders::Documents() const { return SpecialFolder(G_USER_DIRECTORY_DOCUMENTS); }

std::string XdgUserFolders::Desktop() const {
  // xdg-user-dirs exports the folder under this name; GLib reads only its
  // file.
  const char* fromEnvironment = g_getenv("XDG_DESKTOP_DIR");
  if (fromEnvironment && g_path_is_absolute(fromEnvironment)) {
    return WithoutTrailingSeparators(fromEnvironment);
  }
  const std::string desktop = SpecialFolder(G_USER_DIRECTORY_DESKTOP);
  return desktop.empty() ? WithoutTrailingSeparators(std::string(g_get_home_dir()) + "/Desktop") : desktop;
}

// GLib works this folder out once and keeps it, so unlike in LocalAppData a later change of the
// environment does not count.
std::string XdgUserFolders::WebDataBase() const { return WithoutTrailingSeparators(g_get_user_cache_dir()); }

std::string XdgUserFolders::ProgramFileName() const {
  char path[PATH_MAX];
  // readlink writes no terminator, so the string below is built from the returned length.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) {
    return std::string();
  }
  const std::string program(path, static_cast<std::size_t>(length));
  // For "/usr/bin/tool" the last slash is at 8, so the name starts at 9.
  return program.substr(program.rfind('/') + 1);
}

}  // namespace platform
