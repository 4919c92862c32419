/*
 * Holds the process's current folders object as an atomic pointer that is not owned; readers get
 * null until one is installed.
 */
#include "platform/user_folders.h"

#include <atomic>

namespace platform {
namespace {

std::atomic<UserFolders*> installedFolders{nullptr};

}  // namespace

void InstallUserFolders(UserFolders* folders) { installedFolders.store(folders, std::memory_order_release); }

UserFolders* CurrentUserFolders() { return installedFolders.load(std::memory_order_acquire); }

}  // namespace platform
