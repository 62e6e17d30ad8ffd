/*
 * Serves requests by cutting units from the free tail of an existing block and takes them back by
 * giving them to the block before. alloc() searches the class chain, places a header and files the
 * new block with the rest of the tail; free() reverses this once liveBlock() has accepted the
 * pointer. Memory links and class chain describe the same blocks, so unfile() has to run before a
 * block's mFree changes and file() after it. Nothing can be handed out until setup() has
 * succeeded.
 */
#include "engine/core/VxHeapAllocator.h"

#include <cstring>
#include <vector>

#include "engine/base/VxAssert.h"
#include "engine/core/VxMemory.h"
#include "engine/core/VxPropertyList.h"

VX_DTI_DEFINE(VxHeapAllocator, VxAllocator, 0);

// The chain is complete even without a pool: 17 class sentinels and, at index 17, an end entry
// whose id is kEnd, so linking at either end of a list needs no special case. Sentinel ids cannot
// clash with unit offsets, as a 32-bit pool size gives at most 0x0FFFFFFF units.
VxHeapAllocator::VxHeapAllocator() {
    for (u32 i = 0; i <= kClasses; ++i) {
        mSentinels[i].mClassNext = i < kClasses ? kSentinel + i + 1 : kEnd;
        mSentinels[i].mClassPrev = i > 0 ? kSentinel + i - 1 : kSentinel;
    }
}

VxHeapAllocator::~VxHeapAllocator() { releasePool(); }

void VxHeapAllocator::registerProperties(VxPropertyList* list) {
    VxAllocator::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mRealSize", &mRealSize, VxProperty::ATTR_READONLY);
    list->addMember<VX_TYPE_U32>(this, "mBreakNo", &mBreakNo);
    list->addAccessor<VX_TYPE_U32, &VxHeapAllocator::getCalledNo>(this, "CalledNo", VxProperty::ATTR_READONLY);
}

void VxHeapAllocator::releasePool() {
    if (mpPool && mOwnsMemory) freeSystemMemory(mType, mpPool);
    mpPool = nullptr;
    mPoolUnits = 0;
    for (u32 i = 0; i <= kClasses; ++i) {
        mSentinels[i].mClassNext = i < kClasses ? kSentinel + i + 1 : kEnd;
        mSentinels[i].mClassPrev = i > 0 ? kSentinel + i - 1 : kSentinel;
    }
}

bool VxHeapAllocator::init(const char* name, u16 type, u32 size, u16 attr) {
    return setup(name, type, size, attr, nullptr);
}

bool VxHeapAllocator::initWithMemory(const char* name, u16 type, u32 size, void* memory) {
    return setup(name, type, size, ATTR_LOCK_MULTITHREAD, memory);
}

bool VxHeapAllocator::setup(const char* name, u16 type, u32 size, u16 attr, void* memory) {
    releasePool();
    if (!initCommon(name, type, attr)) return false;
    mRealSize = 0;
    mBreakNo = 0;
    u32 usable = size & ~(kUnit - 1);
    if (usable < 2 * kHeaderSize) return false;
    u8* pool = static_cast<u8*>(memory);
    if (pool) {
        if (reinterpret_cast<uintptr_t>(pool) % kUnit != 0) return false;
        mOwnsMemory = 0;
    } else {
        pool = static_cast<u8*>(allocSystemMemory(type, usable));
        if (!pool) return false;
    }
    mpPool = pool;
    mPoolUnits = usable / kUnit;
    mTotalSize = usable;
    // The heap header: two used units and everything else free.
    Block* first = at(0);
    // The first block is a permanent anchor without user memory. liveBlock() refuses its address,
    // so a block that can be freed has a predecessor to take its units.
    std::memset(first, 0, sizeof(Block));
    first->mPrev = first->mNext = kEnd;
    first->mUsed = kHeaderSize / kUnit;
    first->mFree = (usable - kHeaderSize) / kUnit;
    file(first);
    return true;
}

u32& VxHeapAllocator::nextOf(u32 id) {
    return id >= kSentinel ? mSentinels[id - kSentinel].mClassNext : at(id)->mClassNext;
}

u32& VxHeapAllocator::prevOf(u32 id) {
    return id >= kSentinel ? mSentinels[id - kSentinel].mClassPrev : at(id)->mClassPrev;
}

// Class n holds 2^n to 2^(n+1)-1 free units, so 9 units fall in class 3 and 32 in class 5; class
// 16 takes everything from 65536 up. Zero must not be passed, as __builtin_clz is undefined for
// it.
u32 VxHeapAllocator::classOf(u32 freeUnits) {
    if (freeUnits >= 0x10000) return 16;
    return 31 - static_cast<u32>(__builtin_clz(freeUnits));
}

// Puts a block with free units into its class list: in address order above
// class 4, at the list's front below.
void VxHeapAllocator::file(Block* b) {
    if (b->mFree == 0) return;
    u32 cls = classOf(b->mFree);
    u32 self = offsetOf(b);
    VX_ASSERT(cls < kClasses && self < mPoolUnits);
    // This ends as the first block to follow the new one, or as the next class's sentinel when
    // there is none, which also covers an empty list.
    u32 before = nextOf(kSentinel + cls);
    if (cls > 4) {
        while (before < kSentinel && before < self) before = at(before)->mClassNext;
    }
    u32 after = prevOf(before);
    b->mClassNext = before;
    b->mClassPrev = after;
    nextOf(after) = self;
    prevOf(before) = self;
}

void VxHeapAllocator::unfile(Block* b) {
    // A block without free units is in no list, so mFree decides whether there is anything to
    // unlink. It must still have the value the block was filed with.
    if (b->mFree == 0) return;
    nextOf(b->mClassPrev) = b->mClassNext;
    prevOf(b->mClassNext) = b->mClassPrev;
    b->mClassNext = b->mClassPrev = kEnd;
}

void* VxHeapAllocator::alloc(u32 size, u32 align, u32, u32) {
    if (align == 0) align = 1;
    if ((align & (align - 1)) != 0 || align > kMaxAlign) return nullptr;
    // The 47 is the 32-byte header plus 15 for rounding up to units; align covers the worst
    // padding. For 100 bytes at alignment 1 this gives 148 / 16 = 9 units, or 144 bytes, with a
    // slack of 44. The 64-bit sum keeps a size near 4 GiB from wrapping.
    u64 units64 = (static_cast<u64>(size) + align + 47) / kUnit;
    if (units64 > 0xFFFFFFFFull) return nullptr;
    u32 units = static_cast<u32>(units64);
    uintptr_t place = align < kUnit ? kUnit : align;
    u8* user = nullptr;
    {
        Guard guard(*this);
        if (!mpPool || units > mPoolUnits) return nullptr;
        u32 start = units > 0xFFFF ? 16 : classOf(units);
        Block* from = nullptr;
        // The chain runs on from one class into the next, so larger classes are tried without a
        // second loop. The size test is needed in the starting class: 9 units start in class 3,
        // which may also hold a block with 8.
        for (u32 id = nextOf(kSentinel + start); id != kEnd; id = nextOf(id)) {
            if (id >= kSentinel) continue;
            if (at(id)->mFree >= units) {
                from = at(id);
                break;
            }
        }
        if (!from) return nullptr;
        // The new block starts where the used part of `from` ends; its user
        // pointer is the first multiple of the alignment 32 bytes on.
        uintptr_t base = reinterpret_cast<uintptr_t>(from) - from->mPad + static_cast<uintptr_t>(from->mUsed) * kUnit;
        // For example, with base at pool + 32, a pool aligned to 128 and an alignment of 128, u is
        // pool + 128, the header sits at pool + 96 and the padding is 64.
        uintptr_t u = (base + kHeaderSize + place - 1) & ~(place - 1);
        Block* b = reinterpret_cast<Block*>(u - kHeaderSize);
        // Block starts are 16-byte steps, so the padding stays below the
        // alignment and the header and the request fit the units counted.
        VX_ASSERT(u - kHeaderSize - base < kMaxAlign && u - base + size <= static_cast<u64>(units) * kUnit);
        unfile(from);
        b->mPad = static_cast<u16>(u - kHeaderSize - base);
        b->mUsed = units;
        // The new block takes over the whole remaining tail, which leaves the old one out of the
        // lists until a later free gives it units.
        b->mFree = from->mFree - units;
        // This fits 16 bits because the slack is at most align + 47, and align is at most 0x8000.
        b->mSlack = static_cast<u16>(units * kUnit - size);
        b->mCounter = 0;
        b->mPrev = offsetOf(from);
        b->mNext = from->mNext;
        if (b->mNext != kEnd) at(b->mNext)->mPrev = offsetOf(b);
        from->mNext = offsetOf(b);
        from->mFree = 0;
        file(b);
        mUsedSize += units * kUnit;
        user = reinterpret_cast<u8*>(u);
    }
    if (mAttr & ATTR_ZERO_FILL) std::memset(user, 0, size);
    return user;
}

VxHeapAllocator::Block* VxHeapAllocator::liveBlock(const void* p) const {
    uintptr_t u = reinterpret_cast<uintptr_t>(p);
    uintptr_t pool = reinterpret_cast<uintptr_t>(mpPool);
    if (!mpPool || (u & (kUnit - 1)) != 0 || u < pool + 2 * kHeaderSize ||
        u >= pool + static_cast<uintptr_t>(mPoolUnits) * kUnit)
        return nullptr;
    Block* b = reinterpret_cast<Block*>(u - kHeaderSize);
    u32 self = static_cast<u32>((u - kHeaderSize - pool) / kUnit);
    // A live block is linked both ways with its neighbours.
    if (b->mPrev >= mPoolUnits || at(b->mPrev)->mNext != self) return nullptr;
    if (b->mNext != kEnd && (b->mNext >= mPoolUnits || at(b->mNext)->mPrev != self)) return nullptr;
    if (b->mUsed < kHeaderSize / kUnit || b->mSlack > static_cast<u64>(b->mUsed) * kUnit) return nullptr;
    return b;
}

void VxHeapAllocator::free(void* p) {
    if (!p) return;
    Guard guard(*this);
    Block* b = liveBlock(p);
    if (!b) return;
    // The predecessor takes over the block's used and free units.
    Block* prev = at(b->mPrev);
    // Both blocks leave their lists while mFree still tells their state. If prev has no free units
    // and b has 9 used and 20 free, prev ends with 29; b's padding is counted in mUsed and goes
    // back with it.
    unfile(prev);
    unfile(b);
    prev->mFree += b->mUsed + b->mFree;
    prev->mNext = b->mNext;
    if (b->mNext != kEnd) at(b->mNext)->mPrev = b->mPrev;
    VX_ASSERT(mUsedSize >= b->mUsed * kUnit);
    mUsedSize -= b->mUsed * kUnit;
    // With kEnd in mPrev the range test in liveBlock() fails, so a second free of the same pointer
    // is refused until the memory is reused.
    b->mPrev = b->mNext = kEnd;  // no longer a block
    file(prev);
    VX_ASSERT(validate());
}

u32 VxHeapAllocator::getSize(const void* p) {
    Guard guard(*this);
    const Block* b = liveBlock(p);
    return b ? b->mUsed * kUnit - b->mSlack : 0;
}

const VxHeapAllocator::Block* VxHeapAllocator::getBlock(const void* p) const { return liveBlock(p); }

u32 VxHeapAllocator::getCalledNo() const { return mpPool ? at(0)->mCounter : 0; }

u32 VxHeapAllocator::getFirstBlockFree() const { return mpPool ? at(0)->mFree : 0; }

bool VxHeapAllocator::validate() {
    Guard guard(*this);
    if (!mpPool) return nextOf(kSentinel) == kSentinel + 1;
    std::vector<bool> isBlock(mPoolUnits, false);
    u32 withFree = 0;
    u64 used = 0;
    // Memory order: byte offsets of each block's used part.
    u64 start = 0;
    u32 prev = kEnd;
    u32 steps = 0;
    for (u32 id = 0; id != kEnd; id = at(id)->mNext) {
        if (id >= mPoolUnits || ++steps > mPoolUnits) return false;
        const Block* b = at(id);
        if (b->mPrev != prev || isBlock[id]) return false;
        // Here start is where the previous block's units end. After a first block of 2 used units
        // and no free ones it is 32, so a block with 64 bytes of padding must have id 6.
        if (static_cast<u64>(id) * kUnit != start + b->mPad) return false;
        if (b->mPad + static_cast<u64>(kHeaderSize) > static_cast<u64>(b->mUsed) * kUnit) return false;
        isBlock[id] = true;
        if (b->mFree) ++withFree;
        if (id != 0) used += static_cast<u64>(b->mUsed) * kUnit;
        start += (static_cast<u64>(b->mUsed) + b->mFree) * kUnit;
        prev = id;
    }
    if (start != static_cast<u64>(mPoolUnits) * kUnit || used != mUsedSize) return false;
    // The class chain: sentinel 0, its blocks, sentinel 1, ..., the end.
    u32 cls = 0;
    u32 filed = 0;
    u32 last = kSentinel;  // the previous block of this class (a sentinel: none yet)
    steps = 0;
    for (u32 id = kSentinel; id != kEnd;) {
        if (++steps > mPoolUnits + kClasses + 2) return false;
        const u32 next = nextOf(id);
        if (next != kEnd && next < kSentinel && next >= mPoolUnits) return false;
        if (next > kEnd || prevOf(next) != id) return false;
        if (next >= kSentinel) {
            if (next != kSentinel + cls + 1) return false;
            ++cls;
            last = kSentinel;
        } else {
            const Block* b = at(next);
            if (!isBlock[next] || b->mFree == 0 || classOf(b->mFree) != cls) return false;
            if (cls > 4 && last < kSentinel && last > next) return false;
            last = next;
            ++filed;
        }
        id = next;
    }
    // Each filed block was found in the memory walk, and the back links let none be visited twice,
    // so equal counts mean that no block with free units is missing from the lists.
    return filed == withFree;
}
