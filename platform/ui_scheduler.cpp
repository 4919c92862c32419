/*
 * Publishes one scheduler pointer for the process by release store and acquire load; ownership
 * stays with the installer, and null means none.
 */
#include "platform/ui_scheduler.h"

#include <atomic>

namespace platform {
namespace {

std::atomic<UiScheduler*> installedScheduler{nullptr};

}  // namespace

void InstallUiScheduler(UiScheduler* scheduler) { installedScheduler.store(scheduler, std::memory_order_release); }

UiScheduler* CurrentUiScheduler() { return installedScheduler.load(std::memory_order_acquire); }

}  // namespace platform
