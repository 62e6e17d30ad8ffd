/*
 * Keeps property records in doubly linked lists and supplies them from one pool shared by all
 * lists. The head of a list is the newest record and mpNext leads to older ones, so registration
 * order runs from the tail along mpPrev. Records come from a free list first, then from the
 * current block, and a new block is allocated when that one is full. Releasing a list returns its
 * records to the free list, and blocks go back to their allocator only in freePoolBlocks. One
 * recursive lock guards the pool, but the links of a list in use have no lock of their own.
 */
#include "engine/core/VxPropertyList.h"

#include <cstring>
#include <new>

#include "engine/core/VxAllocator.h"
#include "engine/core/VxErrorHandler.h"
#include "engine/core/VxMemory.h"
#include "platform/sys/Mutex.h"

VX_DTI_DEFINE(VxPropertyList, VxObject, 0);

namespace {
// Header of a block of records. The first block lives in static storage;
// every further block is one allocation: the header, then its records.
struct PoolBlock {
    VxProperty* mpRecords;
    u16 mUsed;
    u16 mCapacity;
    PoolBlock* mpNext;
    PoolBlock* mpPrev;
    VxAllocator* mpAllocator;  // where a dynamic block goes back to
};

// Rounds the header up to a multiple of 16, so that records placed after it in a 16-aligned
// allocation are 16-aligned too. A header of 40 bytes, for example, takes 48.
constexpr size_t kBlockHeaderSize = (sizeof(PoolBlock) + 15) & ~size_t{15};

// The first block: zero records (no name, every field 0) in static storage.
constinit VxProperty sFirstRecords[VxPropertyList::kFirstBlockRecords] = {};
constinit PoolBlock sFirstBlock = {sFirstRecords, 0,       static_cast<u16>(VxPropertyList::kFirstBlockRecords),
                                   nullptr,       nullptr, nullptr};

// Constant initialization matters here: a list built by another file's start-up code may use the
// pool first, and no later initializer may reset this state. Null means that no record has been
// taken yet.
constinit PoolBlock* sCurrent = nullptr;
constinit VxProperty* sFreeList = nullptr;
constinit u32 sFreeCount = 0;
constinit u32 sDynamicBlocks = 0;

// The pool lock, made on first use and never destroyed, so that lists built
// by start-up and exit code find it.
platform::RecursiveMutex& poolLock() {
    static platform::RecursiveMutex* lock = new (std::nothrow) platform::RecursiveMutex();
    return *lock;
}

// The pool and its lock exist before the program entry.
[[maybe_unused]] const bool sPoolReady = (poolLock(), true);

bool inFirstBlock(const VxProperty* p) {
    return p >= sFirstRecords && p < sFirstRecords + VxPropertyList::kFirstBlockRecords;
}

PoolBlock* newBlock() {
    VxAllocator* allocator = VxPropertyList::DTI.getAllocator();
    const size_t bytes = kBlockHeaderSize + sizeof(VxProperty) * VxPropertyList::kBlockRecords;
    void* memory = allocator ? allocator->alloc(static_cast<u32>(bytes), 16, VxPropertyList::DTI.mId) : nullptr;
    if (!memory)
        VxErrorHandler::fatal("ERR08 : Memory overrun.(VxPropertyList: block of %u property records)",
                              VxPropertyList::kBlockRecords);
    auto* block = static_cast<PoolBlock*>(memory);
    block->mpRecords = reinterpret_cast<VxProperty*>(static_cast<u8*>(memory) + kBlockHeaderSize);
    block->mUsed = 0;
    block->mCapacity = static_cast<u16>(VxPropertyList::kBlockRecords);
    block->mpNext = nullptr;
    block->mpPrev = nullptr;
    block->mpAllocator = allocator;
    return block;
}
}  // namespace

// The record comes back with whatever contents it had, so add and insert assign it in full and
// then set both links.
VxProperty* VxPropertyList::allocRecord() {
    platform::ScopedLock lock(poolLock());
    if (sFreeList) {
        VxProperty* p = sFreeList;
        // Free records are chained through mpNext alone.
        sFreeList = p->mpNext;
        --sFreeCount;
        return p;
    }
    if (!sCurrent) sCurrent = &sFirstBlock;
    if (sCurrent->mUsed >= sCurrent->mCapacity) {
        PoolBlock* block = newBlock();
        block->mpPrev = sCurrent;
        sCurrent->mpNext = block;
        sCurrent = block;
        ++sDynamicBlocks;
    }
    return &sCurrent->mpRecords[sCurrent->mUsed++];
}

void VxPropertyList::freePoolBlocks() {
    platform::ScopedLock lock(poolLock());
    // Returned records of the blocks about to go must leave the free list.
    VxProperty** link = &sFreeList;
    while (*link) {
        if (inFirstBlock(*link)) {
            // `link` moves on only past a record that stays. After a removal it already refers to
            // the next candidate, so neighbouring records of dynamic blocks are all caught.
            link = &(*link)->mpNext;
        } else {
            *link = (*link)->mpNext;
            --sFreeCount;
        }
    }
    PoolBlock* block = sCurrent;
    // Lists must no longer hold records from dynamic blocks at this point, since that memory goes
    // away. The first block keeps its mUsed, so records that live lists hold from it are not
    // handed out twice.
    while (block && block != &sFirstBlock) {
        PoolBlock* prev = block->mpPrev;
        if (block->mpAllocator) block->mpAllocator->free(block);
        block = prev;
    }
    sFirstBlock.mpNext = nullptr;
    sCurrent = sCurrent ? &sFirstBlock : nullptr;
    sDynamicBlocks = 0;
}

u32 VxPropertyList::getPoolBlockCount() {
    platform::ScopedLock lock(poolLock());
    return sDynamicBlocks;
}

u32 VxPropertyList::getPoolFreeCount() {
    platform::ScopedLock lock(poolLock());
    return sFreeCount;
}

bool VxPropertyList::isFirstBlockRecord(const VxProperty* record) { return inFirstBlock(record); }

VxPropertyList::~VxPropertyList() { release(); }

void VxPropertyList::release() {
    if (!mpHead) return;
    platform::ScopedLock lock(poolLock());
    VxProperty* p = mpHead;
    while (p) {
        // Saved before mpNext is reused as the free list link, or the rest of the list would be
        // lost.
        VxProperty* older = p->mpNext;
        p->mpPrev = nullptr;
        p->mpNext = sFreeList;
        sFreeList = p;
        ++sFreeCount;
        p = older;
    }
    mpHead = nullptr;
}

VxProperty* VxPropertyList::add(const VxProperty& record) {
    VxProperty* n = allocRecord();
    *n = record;
    n->mpPrev = nullptr;
    n->mpNext = mpHead;
    if (mpHead) mpHead->mpPrev = n;
    mpHead = n;
    return n;
}

VxProperty* VxPropertyList::insert(const VxProperty& record, VxProperty* position) {
    VxProperty* n = allocRecord();
    *n = record;
    if (position) {
        // Just after `position` in registration order: between it and the
        // newer record that followed it.
        n->mpNext = position;
        n->mpPrev = position->mpPrev;
        if (position->mpPrev)
            position->mpPrev->mpNext = n;
        else
            mpHead = n;
        position->mpPrev = n;
    } else {
        // With no position the record becomes the oldest one, so it is placed before all others in
        // registration order.
        VxProperty* oldest = getLast();
        n->mpNext = nullptr;
        n->mpPrev = oldest;
        if (oldest)
            oldest->mpNext = n;
        else
            mpHead = n;
    }
    return n;
}

VxProperty* VxPropertyList::insertList(const VxPropertyList& other, VxProperty* position) {
    if (&other == this) {
        // Copy first, so that the walk does not meet its own insertions.
        VxPropertyList copy;
        copy.insertList(other, nullptr);
        return insertList(copy, position);
    }
    VxProperty* last = nullptr;
    // Walks from oldest to newest and moves `position` to each new copy, which keeps the order: A,
    // B, C inserted after X gives X, A, B, C and returns C. An empty source returns null.
    for (VxProperty* p = other.getLast(); p; p = p->mpPrev) {
        position = insert(*p, position);
        last = position;
    }
    return last;
}

VxProperty* VxPropertyList::getLast() const {
    VxProperty* p = mpHead;
    if (!p) return nullptr;
    while (p->mpNext) p = p->mpNext;
    return p;
}

// Index 0 is the oldest record, and an index past the end gives null. Each call walks the list,
// first to its tail and then back.
VxProperty* VxPropertyList::getAt(u32 i) const {
    VxProperty* p = getLast();
    while (p && i--) p = p->mpPrev;
    return p;
}

u32 VxPropertyList::getCount() const {
    u32 n = 0;
    for (VxProperty* p = mpHead; p; p = p->mpNext) ++n;
    return n;
}

VxProperty* VxPropertyList::findByName(const char* name) const {
    if (!name) return nullptr;
    // The search starts at the newest record, so among records with the same name the one added
    // last is found.
    for (VxProperty* p = mpHead; p; p = p->mpNext)
        if (p->mName && std::strcmp(p->mName, name) == 0) return p;
    return nullptr;
}

VxProperty* VxPropertyList::find(u32 type, const char* name) const {
    if (!name) return nullptr;
    for (VxProperty* p = mpHead; p; p = p->mpNext)
        if (p->getType() == type && p->mName && std::strcmp(p->mName, name) == 0) return p;
    return nullptr;
}
