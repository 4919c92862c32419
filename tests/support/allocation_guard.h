#pragma once

namespace testsupport {

// Counts the calls of the global operator new and delete (every form) made
// on the constructing thread while the guard lives, and the bytes asked
// for: to show that code meant for the audio thread allocates nothing, and
// how much a decoder reserves. Linking this library replaces the global
// operators of the test program. Guards on one thread may nest.
class AllocationGuard {
 public:
  AllocationGuard();
  ~AllocationGuard();
  AllocationGuard(const AllocationGuard&) = delete;
  AllocationGuard& operator=(const AllocationGuard&) = delete;

  long Allocations() const;
  long Deallocations() const;
  // What the allocations asked for together.
  long BytesAllocated() const;

 private:
  long allocationsAtStart_;
  long deallocationsAtStart_;
  long bytesAtStart_;
};

}  // namespace testsupport
