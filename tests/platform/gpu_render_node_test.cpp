/*
 * Fills a temporary folder step by step and checks that HasGpuRenderNode turns true only once a
 * renderD128 entry joins card0. Plain files take the place of device nodes, so the test needs no
 * GPU.
 */
#include "platform/linux/gpu_render_node.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "tests/support/temporary_folder.h"

namespace platform {
namespace {

TEST(GpuRenderNodeTest, OnlyARenderNodeCountsAsAGpu) {
  const testsupport::TemporaryFolder folder("gpu-render-node-");
  ASSERT_FALSE(folder.Path().empty());
  const std::string dri = folder.Path() + "/dri";
  EXPECT_FALSE(HasGpuRenderNode(dri)) << "no folder";
  std::filesystem::create_directories(dri + "/by-path");
  std::ofstream(dri + "/card0");
  EXPECT_FALSE(HasGpuRenderNode(dri)) << "a display card alone renders nothing here";
  std::ofstream(dri + "/renderD128");
  EXPECT_TRUE(HasGpuRenderNode(dri));
}

}  // namespace
}  // namespace platform
