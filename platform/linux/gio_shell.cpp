/*
 * Hands web addresses and local files to the desktop's default handler, after checking that an
 * address is a web one and that a path names an existing regular file.
 */
#include "platform/linux/gio_shell.h"

#include <gio/gio.h>

namespace platform {

bool IsOpenableWebAddress(const char* uri) {
  if (!uri) {
    return false;
  }
  // Blanks and control characters never belong in an address; GLib's
  // parser lets some of them through.
  for (const char* c = uri; *c; ++c) {
    // Where char is signed, a UTF-8 byte such as 0xC3 would compare as -61 and be refused as a
    // control character; the cast makes it 195.
    if (static_cast<unsigned char>(*c) <= 0x20 || *c == 0x7F) {
      return false;
    }
  }
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  if (!parsed) {
    return false;
  }
  const char* scheme = g_uri_get_scheme(parsed);
  const char* host = g_uri_get_host(parsed);
  const bool web = (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0) && host &&
                   *host != '\0';
  g_uri_unref(parsed);
  return web;
}

bool GioShell::OpenWebAddress(const char* uri) {
  if (!IsOpenableWebAddress(uri)) {
    return false;
  }
  GError* error = nullptr;
  const gboolean launched = g_app_info_launch_default_for_uri(uri, nullptr, &error);
  if (error) {
    g_error_free(error);
  }
  return launched;
}

bool GioShell::OpenLocalFile(const char* path) {
  if (!path || !g_path_is_absolute(path) || !g_file_test(path, G_FILE_TEST_IS_REGULAR)) {
    return false;
  }
  GError* error = nullptr;
  gchar* uri = g_filename_to_uri(path, nullptr, &error);
  // A failed conversion leaves uri null and error set; the launch is then skipped.
  const gboolean launched = uri && g_app_info_launch_default_for_uri(uri, nullptr, &error);
  g_free(uri);
  if (error) {
    g_error_free(error);
  }
  return launched;
}

}  // namespace platform
