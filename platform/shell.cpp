/*
 * Keeps one process-wide pointer, null until installed; the release store and acquire load let
 * another thread use the object.
 */
#include "platform/shell.h"

#include <atomic>

namespace platform {
namespace {

std::atomic<Shell*> installedShell{nullptr};

}  // namespace

void InstallShell(Shell* shell) { installedShell.store(shell, std::memory_order_release); }

Shell* CurrentShell() { return installedShell.load(std::memory_order_acquire); }

}  // namespace platform
