/*
 * Replaces the program's global operator new and delete with versions built on malloc and free
 * that count calls on threads where a guard is alive. Every operator form forwards to the helpers
 * in the unnamed namespace, which update thread-local counters. A guard notes the counters when it
 * is made and reports the difference since then, so the counters are never reset and guards can
 * nest.
 */
#include "tests/support/allocation_guard.h"

#include <cstdlib>
#include <new>

namespace testsupport {
namespace {

// Plain thread-locals without dynamic initialisation, so that reading them
// inside operator new allocates nothing itself.
constinit thread_local int activeGuards = 0;
constinit thread_local long allocations = 0;
constinit thread_local long deallocations = 0;
constinit thread_local long bytesAllocated = 0;

void Count(std::size_t bytes) {
  // Both the guard count and the counters belong to the calling thread, so other threads neither
  // add to a guard's result nor need locking.
  if (activeGuards == 0) return;
  ++allocations;
  // Adds the size asked for, before any rounding and whether or not the allocation then succeeds.
  bytesAllocated += static_cast<long>(bytes);
}

void* Allocate(std::size_t bytes) {
  Count(bytes);
  // malloc(0) may return null, which the callers would take for a failure, while operator new must
  // give a real pointer even for size 0.
  return std::malloc(bytes == 0 ? 1 : bytes);
}

void* AllocateAligned(std::size_t bytes, std::align_val_t alignment) {
  Count(bytes);
  const auto align = static_cast<std::size_t>(alignment);
  // aligned_alloc wants a size that is a multiple of the alignment.
  const std::size_t rounded = (bytes + align - 1) / align * align;
  // 100 bytes at alignment 64 become (100 + 63) / 64 * 64 = 128. Size 0 stays 0 after rounding, so
  // one full alignment unit is asked for instead.
  return std::aligned_alloc(align, rounded == 0 ? align : rounded);
}

void Release(void* block) {
  // Deleting null is allowed and frees nothing, so it is not counted.
  if (block == nullptr) return;
  if (activeGuards > 0) ++deallocations;
  // free takes blocks from malloc and aligned_alloc alike, which is why one function serves all
  // forms of delete.
  std::free(block);
}

void* AllocateOrThrow(std::size_t bytes) {
  if (void* block = Allocate(bytes)) return block;
  throw std::bad_alloc();
}

void* AllocateAlignedOrThrow(std::size_t bytes, std::align_val_t alignment) {
  if (void* block = AllocateAligned(bytes, alignment)) return block;
  throw std::bad_alloc();
}

}  // namespace

AllocationGuard::AllocationGuard()
    : allocationsAtStart_(allocations), deallocationsAtStart_(deallocations), bytesAtStart_(bytesAllocated) {
  // If an outer guard has seen 4 allocations when an inner one starts, one more makes the inner
  // report 1 and the outer 5.
  ++activeGuards;
}

// Must run on the constructing thread, because activeGuards is that thread's own.
AllocationGuard::~AllocationGuard() { --activeGuards; }

long AllocationGuard::Allocations() const { return allocations - allocationsAtStart_; }

long AllocationGuard::Deallocations() const { return deallocations - deallocationsAtStart_; }

long AllocationGuard::BytesAllocated() const { return bytesAllocated - bytesAtStart_; }

}  // namespace testsupport

void* operator new(std::size_t bytes) { return testsupport::AllocateOrThrow(bytes); }
void* operator new[](std::size_t bytes) { return testsupport::AllocateOrThrow(bytes); }
// The nothrow forms hand a null from malloc back to the caller instead of throwing.
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept { return testsupport::Allocate(bytes); }
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept { return testsupport::Allocate(bytes); }
void* operator new(std::size_t bytes, std::align_val_t alignment) {
  return testsupport::AllocateAlignedOrThrow(bytes, alignment);
}
void* operator new[](std::size_t bytes, std::align_val_t alignment) {
  return testsupport::AllocateAlignedOrThrow(bytes, alignment);
}
void* operator new(std::size_t bytes, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return testsupport::AllocateAligned(bytes, alignment);
}
void* operator new[](std::size_t bytes, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return testsupport::AllocateAligned(bytes, alignment);
}

void operator delete(void* block) noexcept { testsupport::Release(block); }
void operator delete[](void* block) noexcept { testsupport::Release(block); }
// The size, like the alignment in later forms, is ignored, since free needs only the pointer.
void operator delete(void* block, std::size_t) noexcept { testsupport::Release(block); }
void operator delete[](void* block, std::size_t) noexcept { testsupport::Release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { testsupport::Release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { testsupport::Release(block); }
void operator delete(void* block, std::align_val_t) noexcept { testsupport::Release(block); }
void operator delete[](void* block, std::align_val_t) noexcept { testsupport::Release(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { testsupport::Release(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { testsupport::Release(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { testsupport::Release(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  testsupport::Release(block);
}
