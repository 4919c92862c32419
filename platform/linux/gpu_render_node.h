#pragma once

#include <string>

namespace platform {

// Whether the system has a GPU that programs may render with: a DRM render
// node (renderD*) in driFolder. Without one, OpenGL falls back to a
// software rasterizer.
bool HasGpuRenderNode(const std::string& driFolder = "/dev/dri");

}  // namespace platform
