/*
 * Supplies the base folder for web data, the desktop folder and the program's file name. Desktop
 * takes the first usable source in a fixed order, the environment before GLib and the home
 * directory last, so it has a path to return even when no desktop is configured.
 */
#include "platform/linux/xdg_web_folders.h"

#include <glib.h>
#include <limits.h>
#include <unistd.h>

namespace platform {
namespace {

std::string WithoutTrailingSeparators(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') {
    folder.pop_back();
  }
  return folder;
}

}  // namespace

std::string XdgWebFolders::WebDataBase() const { return WithoutTrailingSeparators(g_get_user_cache_dir()); }

std::string XdgWebFolders::Desktop() const {
  // xdg-user-dirs exports the folder under this name; GLib reads only its
  // file.
  const char* fromEnvironment = g_getenv("XDG_DESKTOP_DIR");
  if (fromEnvironment && g_path_is_absolute(fromEnvironment)) {
    return WithoutTrailingSeparators(fromEnvironment);
  }
  const char* desktop = g_get_user_special_dir(G_USER_DIRECTORY_DESKTOP);
  // Covers both a null and an empty answer, which fall through to the home directory.
  if (desktop && *desktop) {
    return WithoutTrailingSeparators(desktop);
  }
  return WithoutTrailingSeparators(std::string(g_get_home_dir()) + "/Desktop");
}

std::string XdgWebFolders::ProgramFileName() const {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) {
    return std::string();
  }
  const std::string program(path, static_cast<std::size_t>(length));
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole string is kept.
  return program.substr(program.rfind('/') + 1);
}

}  // namespace platform
