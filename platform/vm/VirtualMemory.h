#pragma once

#include <stddef.h>

// Address space reserved first and backed with memory (committed) page by
// page. Every size is rounded up to whole pages; commit and decommit cover
// every page that the range [addr, addr + size) touches.
namespace platform::vm {

size_t pageSize();

// Reserves size bytes of inaccessible address space; null on failure,
// for size 0, or when rounding size up would overflow.
void* reserve(size_t size);
// Makes the pages readable and writable. Fresh pages read zero. The range
// must lie inside one live reservation; false otherwise, for null or
// size 0, or when the system (or the fault hook) refuses.
bool commit(void* addr, size_t size);
// Returns the pages' memory to the system and makes them inaccessible;
// committed again they read zero. Same range rules as commit.
bool decommit(void* addr, size_t size);
// Reserves and commits in one step.
void* reserveCommit(size_t size);
// Releases a whole reservation given its base address; false for null or
// for any pointer that is not the base of a live reservation.
bool release(void* base);

// Fault injection for tests: while set, commit() and reserveCommit() call
// refuse with the page-rounded size first and fail when it returns true.
// Null clears it.
void setCommitFaultHook(bool (*refuse)(size_t size));

}  // namespace platform::vm
