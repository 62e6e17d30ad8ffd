/*
 * Hands out private anonymous mappings and changes their page protection to commit and decommit
 * them. Each mapping is entered in a table by base address, and later calls act only on ranges or
 * bases found there, so a foreign pointer is refused before any system call. The table lock is
 * held over both the lookup and the system call, so that another thread's release cannot unmap a
 * range in between.
 */
#include "platform/vm/VirtualMemory.h"

#include <stdint.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>

namespace platform::vm {

namespace {

using FaultHook = bool (*)(size_t);

// Called before the table lock is taken, so a hook may itself reserve or release memory without
// deadlock.
std::atomic<FaultHook> gFaultHook{nullptr};

// Live reservations: base address -> size in bytes (whole pages). Never
// destroyed, so static destructors running late may still release memory.
std::mutex& tableMutex() {
    static std::mutex* m = new std::mutex;
    return *m;
}

std::map<uintptr_t, size_t>& table() {
    static std::map<uintptr_t, size_t>* t = new std::map<uintptr_t, size_t>;
    return *t;
}

// Rounds size up to whole pages; false when that would overflow.
bool roundUp(size_t size, size_t& rounded) {
    const size_t page = pageSize();
    if (size > SIZE_MAX - (page - 1)) return false;
    // The mask needs a power-of-two page size. With 4096, 5000 + 4095 = 9095 is cut to 8192.
    rounded = (size + page - 1) & ~(page - 1);
    return true;
}

bool commitRefused(size_t size) {
    const FaultHook hook = gFaultHook.load(std::memory_order_acquire);
    return hook && hook(size);
}

// The whole pages that [addr, addr + size) touches; false for null, size 0
// or a range that runs past the top of the address space.
bool pageSpan(void* addr, size_t size, uintptr_t& first, size_t& length) {
    if (!addr || size == 0) return false;
    const uintptr_t a = reinterpret_cast<uintptr_t>(addr);
    const uintptr_t page = pageSize();
    if (size - 1 > UINTPTR_MAX - a) return false;
    const uintptr_t last = a + (size - 1);
    // Keeps last + page below from wrapping, which also refuses a range that ends in the topmost
    // page.
    if (last > UINTPTR_MAX - page) return false;
    first = a & ~(page - 1);
    // With 4096-byte pages, address 0x1800 and size 0x1000 give last 0x27FF, first 0x1000 and
    // length 0x2000: two pages.
    length = ((last + page) & ~(page - 1)) - first;
    return true;
}

// Whether the span lies inside a single live reservation (table lock held).
bool insideReservationLocked(uintptr_t first, size_t length) {
    auto& t = table();
    // The entry before the first base above the address is the only one that can contain it.
    auto it = t.upper_bound(first);
    if (it == t.begin()) return false;
    --it;
    const uintptr_t offset = first - it->first;
    // Compares by subtraction, so nothing can overflow; the first test keeps the second from going
    // below zero.
    return offset < it->second && length <= it->second - offset;
}

void* mapAndRecord(size_t size, int protection) {
    size_t rounded = 0;
    if (size == 0 || !roundUp(size, rounded)) return nullptr;
    std::lock_guard<std::mutex> lock(tableMutex());
    // Mapped under the same lock as release's unmap and erase. Otherwise the system could hand out
    // a just unmapped address whose old entry is still to be erased, and that erase would remove
    // the new one.
    void* p = mmap(nullptr, rounded, protection, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    table()[reinterpret_cast<uintptr_t>(p)] = rounded;
    return p;
}

}  // namespace

size_t pageSize() {
    static const size_t page = [] {
        const long p = sysconf(_SC_PAGESIZE);
        return p > 0 ? static_cast<size_t>(p) : size_t(4096);
    }();
    return page;
}

void* reserve(size_t size) { return mapAndRecord(size, PROT_NONE); }

void* reserveCommit(size_t size) {
    size_t rounded = 0;
    if (size == 0 || !roundUp(size, rounded) || commitRefused(rounded)) return nullptr;
    return mapAndRecord(size, PROT_READ | PROT_WRITE);
}

bool commit(void* addr, size_t size) {
    uintptr_t first = 0;
    size_t length = 0;
    if (!pageSpan(addr, size, first, length) || commitRefused(length)) return false;
    std::lock_guard<std::mutex> lock(tableMutex());
    if (!insideReservationLocked(first, length)) return false;
    return mprotect(reinterpret_cast<void*>(first), length, PROT_READ | PROT_WRITE) == 0;
}

bool decommit(void* addr, size_t size) {
    uintptr_t first = 0;
    size_t length = 0;
    if (!pageSpan(addr, size, first, length)) return false;
    std::lock_guard<std::mutex> lock(tableMutex());
    if (!insideReservationLocked(first, length)) return false;
    void* p = reinterpret_cast<void*>(first);
    return madvise(p, length, MADV_DONTNEED) == 0 && mprotect(p, length, PROT_NONE) == 0;
}

bool release(void* base) {
    if (!base) return false;
    std::lock_guard<std::mutex> lock(tableMutex());
    auto& t = table();
    const auto it = t.find(reinterpret_cast<uintptr_t>(base));
    if (it == t.end()) return false;
    // On failure the entry stays, so the reservation still counts as live.
    if (munmap(base, it->second) != 0) return false;
    t.erase(it);
    return true;
}

void setCommitFaultHook(bool (*refuse)(size_t size)) { gFaultHook.store(refuse, std::memory_order_release); }

}  // namespace platform::vm
