/*
 * Joins one fixed folder name to the caller's path, so its callers share one location.
 */
#include "synth/product_data_folder.h"

#include "platform/path_in_folder.h"

namespace {

constexpr const char* kProductFolderName = "Orrinvale";

}  // namespace

std::string ProductDataFolder(const std::string& localAppData) {
  return platform::PathInFolder(localAppData, kProductFolderName);
}
