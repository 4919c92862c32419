/*
 * Holds one process-wide poster, null until installed; release and acquire make its setup visible
 * to the thread that loads it.
 */
#include "platform/key_poster.h"

#include <atomic>

namespace platform {
namespace {

std::atomic<KeyPoster*> installedPoster{nullptr};

}  // namespace

void InstallKeyPoster(KeyPoster* poster) { installedPoster.store(poster, std::memory_order_release); }

KeyPoster* CurrentKeyPoster() { return installedPoster.load(std::memory_order_acquire); }

}  // namespace platform
