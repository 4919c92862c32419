#pragma once

// "clap.posix-fd-support", missing from the CLAP 1.1 headers the build uses;
// laid out as CLAP 1.2 declares it, so its own header can replace this one.
// It lives here rather than with the CLAP wrapper's other missing
// declarations because the UI scheduler over a CLAP host's loop needs it too.
#include <cstddef>
#include <cstdint>

#include <clap/host.h>
#include <clap/plugin.h>

static CLAP_CONSTEXPR const char CLAP_EXT_POSIX_FD_SUPPORT[] = "clap.posix-fd-support";

extern "C" {

enum {
  CLAP_POSIX_FD_READ = 1 << 0,
  CLAP_POSIX_FD_WRITE = 1 << 1,
  CLAP_POSIX_FD_ERROR = 1 << 2,
};
typedef uint32_t clap_posix_fd_flags_t;

typedef struct clap_plugin_posix_fd_support {
  void(CLAP_ABI* on_fd)(const clap_plugin_t* plugin, int fd, clap_posix_fd_flags_t flags);
} clap_plugin_posix_fd_support_t;

typedef struct clap_host_posix_fd_support {
  bool(CLAP_ABI* register_fd)(const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
  bool(CLAP_ABI* modify_fd)(const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
  bool(CLAP_ABI* unregister_fd)(const clap_host_t* host, int fd);
} clap_host_posix_fd_support_t;

}  // extern "C"

static_assert(sizeof(clap_posix_fd_flags_t) == 4);
static_assert(sizeof(clap_plugin_posix_fd_support_t) == 8);
static_assert(sizeof(clap_host_posix_fd_support_t) == 24 && offsetof(clap_host_posix_fd_support_t, modify_fd) == 8 &&
              offsetof(clap_host_posix_fd_support_t, unregister_fd) == 16);
