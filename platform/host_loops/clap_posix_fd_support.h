#pragma once

#include <clap/host.h>
#include <clap/plugin.h>

#include <cstddef>
#include <cstdint>

// The CLAP extension "clap.posix-fd-support" (CLAP 1.0 and later), which
// the CLAP 1.1 headers this project builds with lack. Its records are laid
// out as CLAP defines them, in a namespace of their own so that the real
// header can stand beside this one.
namespace platform::clap_fd {

inline constexpr char kExtensionId[] = "clap.posix-fd-support";

// clap_posix_fd_flags_t
inline constexpr std::uint32_t kRead = 1 << 0;
inline constexpr std::uint32_t kWrite = 1 << 1;
inline constexpr std::uint32_t kError = 1 << 2;

// clap_plugin_posix_fd_support
struct PluginPosixFdSupport {
  // [main-thread]
  void(CLAP_ABI* on_fd)(const clap_plugin_t* plugin, int fd, std::uint32_t flags);
};

// clap_host_posix_fd_support
struct HostPosixFdSupport {
  // [main-thread]
  bool(CLAP_ABI* register_fd)(const clap_host_t* host, int fd, std::uint32_t flags);
  // [main-thread]
  bool(CLAP_ABI* modify_fd)(const clap_host_t* host, int fd, std::uint32_t flags);
  // [main-thread]
  bool(CLAP_ABI* unregister_fd)(const clap_host_t* host, int fd);
};

static_assert(sizeof(PluginPosixFdSupport) == 8 && offsetof(PluginPosixFdSupport, on_fd) == 0);
static_assert(sizeof(HostPosixFdSupport) == 24);
static_assert(offsetof(HostPosixFdSupport, register_fd) == 0);
static_assert(offsetof(HostPosixFdSupport, modify_fd) == 8);
static_assert(offsetof(HostPosixFdSupport, unregister_fd) == 16);

}  // namespace platform::clap_fd
