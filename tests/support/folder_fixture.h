#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/temporary_folder.h"

namespace testsupport {

// A test on real files in a folder of its own, with whole-file writes and
// reads by name within it.
class FolderFixture : public testing::Test {
 protected:
  // `prefix` names the folder, as for TemporaryFolder.
  explicit FolderFixture(const std::string& prefix) : temporary(prefix) {}

  void SetUp() override { ASSERT_FALSE(folder.empty()); }

  std::string PathOf(const std::string& name) const { return (folder / name).string(); }
  void Put(const std::string& name, const std::string& content) const {
    std::ofstream(folder / name, std::ios::binary) << content;
  }
  std::string Content(const std::string& name) const {
    std::ifstream in(folder / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  TemporaryFolder temporary;
  const std::filesystem::path folder{temporary.Path()};
};

}  // namespace testsupport
