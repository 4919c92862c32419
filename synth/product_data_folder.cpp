/*
 * Joins strings only, creating no folder; an empty base must not yield a root-level path.
 */
#include "synth/product_data_folder.h"

namespace {

constexpr const char* kProductFolderName = "Orrinvale";

}  // namespace

std::string ProductDataFolder(const std::string& localAppData) {
  if (localAppData.empty()) return std::string();
  return localAppData + "/" + kProductFolderName;
}
