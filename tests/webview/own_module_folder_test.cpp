/*
 * Compares the folder reported for the running code with one found independently, first for the
 * test program and then for a shared object loaded at run time.
 */
#include "webview/own_module_folder.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

namespace plugkit {
namespace {

TEST(GetOwnModuleFolder, IsTheFolderOfTheExecutableHoldingThisCode) {
  char exe[PATH_MAX];
  // readlink writes no terminator, so the returned length bounds the string.
  const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(length, 0);
  const std::string path(exe, static_cast<std::size_t>(length));

  // Old content must be replaced, not appended to.
  std::string folder = "left over";
  ASSERT_TRUE(GetOwnModuleFolder(folder));
  EXPECT_EQ(folder, path.substr(0, path.rfind('/')));
  EXPECT_NE(folder.back(), '/');
}

TEST(GetOwnModuleFolder, IsTheFolderOfTheSharedObjectHoldingThisCode) {
  void* module = dlopen(ORRINVALE_PROBE_MODULE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  using Probe = bool (*)(char*, std::size_t);
  const auto probe = reinterpret_cast<Probe>(dlsym(module, "ProbeOwnModuleFolder"));
  ASSERT_NE(probe, nullptr);
  char folder[PATH_MAX] = {};
  ASSERT_TRUE(probe(folder, sizeof folder));
  char expected[PATH_MAX];
  // Resolves links and relative parts, so both sides compare as absolute paths.
  ASSERT_NE(realpath(ORRINVALE_PROBE_MODULE, expected), nullptr);
  const std::string path(expected);
  EXPECT_EQ(std::string(folder), path.substr(0, path.rfind('/')));
  dlclose(module);
}

}  // namespace
}  // namespace plugkit
