/*
 * Pools for draw records, vertices and state entries, and the recording that fills them. Each
 * context gets a slice of the tag storage through cPrimTagManager::split, which has to run before
 * recording, and refills its vertex and state windows through sPrimitive. pushDrawCommands writes
 * each draw as a record plus a small sort entry pointing at it, and sortTopLayer reorders only the
 * entries, so records stay where they were written. Layers stack in the same storage, and a pop
 * drops what its layer recorded.
 */
#include "engine/render/primitive/cPrim.h"

#include <cstring>
#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "engine/core/VxPropertyList.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/primitive/sPrimitive.h"

VX_DTI_DEFINE(cPrimObj, VxObject, 0);
VX_DTI_DEFINE(cPrim, cPrimObj, 0);
VX_DTI_DEFINE(cPrimTagList, cPrimObj, 0);
VX_DTI_DEFINE(cPrimTagManager, cPrimObj, 0);
VX_DTI_DEFINE(cPrimBuffer, cPrimObj, 0);
VX_DTI_DEFINE(cPrimBufferManager, cPrimObj, 0);
VX_DTI_DEFINE(cPrimTexHandle, cPrimObj, 0);
VX_DTI_DEFINE(cPrimTexHandleManager, cPrimObj, 0);
VX_DTI_DEFINE_NAMED(nPrim::PrimVertex, "nPrim::PrimVertex", VxObject, 0);

namespace {
// Storage the pools own, aligned to the cache line: a record, and the
// vertices of a quad, then span as few lines as they can (the flush reads
// them in sorted order, one cache miss per line).
constexpr size_t kPoolAlign = 64;
// Pools of a few megabytes are read in sorted order, all over, every frame:
// they stand on large pages where the system has them (one translation
// where small pages would need hundreds, each a miss of its own).
constexpr size_t kLargePage = size_t{2} << 20;
// Returns raw storage with no constructor run. Null means either n = 0 or a failed allocation, so
// callers test the count along with the pointer.
template <class T>
T* allocArray(size_t n) {
    if (n == 0) return nullptr;
    const size_t bytes = n * sizeof(T);
    if (bytes < kLargePage) return static_cast<T*>(::operator new[](bytes, std::align_val_t{kPoolAlign}, std::nothrow));
    const size_t rounded = (bytes + kLargePage - 1) & ~(kLargePage - 1);
    void* p = ::operator new[](rounded, std::align_val_t{kLargePage}, std::nothrow);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (p) madvise(p, rounded, MADV_HUGEPAGE);
#endif
    return static_cast<T*>(p);
}
// n must be the count given to allocArray: the size decides which alignment was used, and aligned
// delete has to be given the same one.
template <class T>
void freeArray(T* p, size_t n) {
    if (!p) return;
    if (n * sizeof(T) < kLargePage)
        ::operator delete[](p, std::align_val_t{kPoolAlign});
    else
        ::operator delete[](p, std::align_val_t{kLargePage});
}
}  // namespace

// ---- PrimVertex ----

void nPrim::PrimVertex::registerProperties(VxPropertyList* list) {
    if (mMask & 1) list->addMember<VX_TYPE_FLOAT3>(this, "mPos", &mPos);
    if (mMask & 2) list->addMember<VX_TYPE_COLOR>(this, "mColor", &mColor);
    if (mMask & 4) list->addMember<VX_TYPE_F32>(this, "mScale", &mScale);
    if (mMask & 8) list->addMember<VX_TYPE_U32>(this, "mHdrIntensity", &mHdrIntensity);
    if (mMask & 16) list->addMember<VX_TYPE_U32>(this, "mBinormal", &mBinormal);
    if (mMask & 32) {
        list->addMember<VX_TYPE_F32>(this, "mTexCoordU", &mTexCoordU);
        list->addMember<VX_TYPE_F32>(this, "mTexCoordV", &mTexCoordV);
    }
    if (mMask & 64) list->addMember<VX_TYPE_VECTOR3>(this, "mNormal", &mNormal);
    if (mMask & 128) list->addMember<VX_TYPE_VECTOR3>(this, "mTangent", &mTangent);
}

// ---- Tag list ----

void cPrimTagList::registerProperties(VxPropertyList* list) {
    list->addMember<VX_TYPE_U32>(this, "mTagSize", &mTagSize);
}

void cPrimTagList::setStorage(nPrim::Record* records, nPrim::SortEntry* sort, u32 capacity) {
    mpRecordBase = records;
    mpSortBase = sort;
    mTagSize = capacity;
}

void cPrimTagList::reset() {
    for (Layer& l : mLayers) l = {};
    mLayers[0] = {mpRecordBase, mpSortBase, 0, 0};
    mLayerNum = 1;
    mpRecordWrite = mpRecordBase;
    mpSortWrite = mpSortBase;
    mTotal = 0;
}

u32 cPrimTagList::pushLayer() {
    if (mLayerNum >= kLayers) return sPrimitive::RESULT_LAYER_FULL;
    mLayers[mLayerNum++] = {mpRecordWrite, mpSortWrite, 0, 0};
    return sPrimitive::RESULT_OK;
}

// Drops the layer's records by moving the cursors back to its start. With 10 records below and 4
// on top, mTotal goes from 14 to 10 and the next record overwrites the first of the 4.
u32 cPrimTagList::popLayer() {
    if (mLayerNum == 0) return sPrimitive::RESULT_NO_LAYER;
    const Layer& l = mLayers[--mLayerNum];
    mpRecordWrite = l.mpRecords;
    mpSortWrite = l.mpSort;
    mTotal -= l.mCount;
    return sPrimitive::RESULT_OK;
}

// ---- Tag storage ----

cPrimTagManager::~cPrimTagManager() {
    freeArray(mpRecords, mTotalBytes / nPrim::kTagSize);
    freeArray(mpSort, mTotalBytes / nPrim::kTagSize);
}

bool cPrimTagManager::init(u32 totalBytes) {
    const u32 n = totalBytes / nPrim::kTagSize;
    mTotalBytes = totalBytes;  // what the destructor frees by
    mpRecords = allocArray<nPrim::Record>(n);
    mpSort = allocArray<nPrim::SortEntry>(n);
    if (n && (!mpRecords || !mpSort)) return false;
    mTagNum = static_cast<s32>(n);
    return true;
}

void cPrimTagManager::split(cPrim* const* contexts, u32 n) {
    if (n == 0) return;
    // The division rounds down: 1000 tags over 3 contexts give 333 each, starting at 0, 333 and
    // 666, and the last tag goes unused. The share of a null context stays unused too.
    const u32 per = static_cast<u32>(mTagNum) / n;
    for (u32 i = 0; i < n; ++i) {
        if (!contexts[i]) continue;
        contexts[i]->mTagList.setStorage(mpRecords + size_t{i} * per, mpSort + size_t{i} * per, per);
        contexts[i]->mTagList.reset();
    }
}

// ---- Vertex window and arena ----

void cPrimBuffer::registerProperties(VxPropertyList* list) {
    list->addMember<VX_TYPE_U32>(this, "mCapacity", &mCapacity);
}

void cPrimBuffer::clear() {
    mPending = mCapacity = mUsed = 0;
    mpBegin = mpWrite = nullptr;
}

void cPrimBuffer::reserve(u32 size) {
    sPrimitive* p = sPrimitive::getInstance();
    u32 granted = 0;
    u8* at = p ? p->reserveVertexBytes(size, &granted) : nullptr;
    mpBegin = mpWrite = granted ? at : nullptr;
    mCapacity = granted;
    mUsed = 0;
}

cPrimBufferManager::~cPrimBufferManager() { freeArray(mpBase, mTotalSize); }

void cPrimBufferManager::registerProperties(VxPropertyList* list) {
    list->addMember<VX_TYPE_U32>(this, "mTotalSize", &mTotalSize);
}

bool cPrimBufferManager::init(u32 totalBytes) {
    mTotalSize = totalBytes;  // what the destructor frees by
    mpBase = allocArray<u8>(totalBytes);
    if (totalBytes && !mpBase) {
        mTotalSize = 0;
        return false;
    }
    rewind();
    return true;
}

u8* cPrimBufferManager::take(u32 size, u32* granted) {
    // Grants what is left when that is less: with 1000 in total and 900 used, a request for 200
    // gets 100. Comparing with the remainder avoids an overflow in mUsed + size.
    const u32 n = size < mTotalSize - mUsed ? size : mTotalSize - mUsed;
    *granted = n;
    if (n == 0) return nullptr;
    u8* at = mpWrite;
    mpWrite += n;
    mUsed += n;
    return at;
}

// ---- State window and table ----

bool cPrimTexHandle::refill() {
    sPrimitive* p = sPrimitive::getInstance();
    u32 first = 0;
    const u32 n = p ? p->reserveStateEntries(kWindow, &first) : 0;
    mUsed = 0;
    mCapacity = n;
    mFirst = first;
    mpEntries = nullptr;
    if (n == 0) return false;
    mpEntries = const_cast<nPrim::StateEntry*>(p->getStateEntry(first));
    return mpEntries != nullptr;
}

cPrimTexHandleManager::~cPrimTexHandleManager() { freeArray(mpEntries, mTextureMax); }

void cPrimTexHandleManager::registerProperties(VxPropertyList* list) {
    list->addMember<VX_TYPE_U32>(this, "mTextureMax", &mTextureMax);
}

bool cPrimTexHandleManager::init(u32 count) {
    mTextureMax = count;  // what the destructor frees by
    mpEntries = allocArray<nPrim::StateEntry>(count);
    if (count && !mpEntries) {
        mTextureMax = 0;
        return false;
    }
    for (u32 i = 0; i < count; ++i) mpEntries[i] = {};
    // Entry 0 is held back, which lets findPrimStateEntry and addPrimStateEntry return 0 for no
    // entry.
    mUsed = 1;
    return true;
}

u32 cPrimTexHandleManager::take(u32 want, u32* first) {
    // Index 1024 and beyond would wrap in the header's ten-bit field.
    const u32 limit = mUsedLimit();
    *first = mUsed;
    const u32 n = mUsed >= limit ? 0 : (want < limit - mUsed ? want : limit - mUsed);
    // The count advances by the whole request even if less was granted: with a limit and a maximum
    // of 1024 and 1020 used, asking for 16 grants 4 and leaves 1036. Later calls then get 0, and
    // this test stops the count from growing on.
    if (mUsed < mTextureMax) mUsed += want;
    return n;
}

// ---- Context ----

void cPrim::registerProperties(VxPropertyList* list) {
    mTagList.registerProperties(list);
    mVertexWindow.registerProperties(list);
}

// Leaves the tag list's storage and layers alone; cPrimTagManager::split resets those.
void cPrim::reset() {
    mVertexWindow.clear();
    mParams = {};
    mStateWindow.clear();
    mStateIndex = 0;
    mStateRecord = {};
    mLayerDepth = 0;
    mpModel = nullptr;
}

u32 cPrim::pushLayer(u8 value) {
    if (mLayerDepth >= kLayerDepth) return sPrimitive::RESULT_LAYER_FULL;
    // A level without a tag layer of its own would lose its records with
    // the level below: refuse it.
    const u32 r = mTagList.pushLayer();
    if (r != sPrimitive::RESULT_OK) return r;
    ++mLayerDepth;
    // Level 0 is the base, so the index reaches kLayerDepth itself and the array needs one more
    // element than that. The new level has no draw context until bindDrawContext is called.
    mLayers[mLayerDepth] = {value, 0, nullptr};
    return sPrimitive::RESULT_OK;
}

u32 cPrim::popLayer() {
    if (mLayerDepth == 0) return sPrimitive::RESULT_NO_LAYER;
    mTagList.popLayer();
    --mLayerDepth;
    return sPrimitive::RESULT_OK;
}

void cPrim::bindDrawContext(cDraw* draw) {
    mLayers[mLayerDepth].mpDraw = draw;
    mpModel = nullptr;
    const VxMatrix* v = draw->getViewMatrix();
    std::memcpy(mView, v->m, sizeof(mView));
    // The third column is negated so that points in front of a camera looking down -z get positive
    // depths, and computeViewDepth can use the row as it is.
    for (u32 r = 0; r < 4; ++r) mDepthRow[r] = -v->m[r][2];
}

namespace prim_sort {

// Entries are put in descending key order by sorting the complemented keys
// ascending, eleven bits at a time from the lowest (a stable counting sort
// per digit, so equal keys keep their recording order). A digit that is the
// same in every key is skipped.
constexpr u32 kInsertionLimit = 48;
constexpr u32 kDigitBits = 11, kDigits = 3, kBuckets = 1u << kDigitBits;

void insertionSort(nPrim::SortEntry* e, u32 n) {
    for (u32 i = 1; i < n; ++i) {
        const nPrim::SortEntry v = e[i];
        u32 j = i;
        // The strict comparison stops at equal keys, which keeps their recording order.
        for (; j > 0 && v.mKey > e[j - 1].mKey; --j) e[j] = e[j - 1];
        e[j] = v;
    }
}

// Complementing turns the order round: key 0xFFFFFFFF has digit 0 and comes first, while key 0 has
// 2047 in the two lower digits.
inline u32 digitOf(u32 key, u32 pass) { return (~key >> (pass * kDigitBits)) & (kBuckets - 1); }

// scratch must hold n entries and not overlap the input, and n must be at least 1, since the first
// entry is read to test each digit. One read fills all three counts, as they don't depend on the
// order.
void radixSort(nPrim::SortEntry* entries, nPrim::SortEntry* scratch, u32 n) {
    u32 counts[kDigits][kBuckets] = {};
    for (u32 i = 0; i < n; ++i) {
        const u32 k = ~entries[i].mKey;
        ++counts[0][k & (kBuckets - 1)];
        ++counts[1][(k >> kDigitBits) & (kBuckets - 1)];
        ++counts[2][k >> (2 * kDigitBits)];
    }
    nPrim::SortEntry* from = entries;
    nPrim::SortEntry* to = scratch;
    for (u32 pass = 0; pass < kDigits; ++pass) {
        u32* c = counts[pass];
        if (c[digitOf(from[0].mKey, pass)] == n) continue;
        u32 at = 0;
        for (u32 b = 0; b < kBuckets; ++b) {
            const u32 m = c[b];
            c[b] = at;
            at += m;
        }
        for (u32 i = 0; i < n; ++i) {
            const nPrim::SortEntry v = from[i];
            to[c[digitOf(v.mKey, pass)]++] = v;
        }
        nPrim::SortEntry* t = from;
        from = to;
        to = t;
    }
    // An odd number of passes that ran leaves the result in scratch.
    if (from != entries) std::memcpy(entries, from, size_t{n} * sizeof(nPrim::SortEntry));
}

}  // namespace prim_sort

// Layers below the top stay as they are. scratch is touched only above 48 entries and then needs
// room for the whole layer.
void cPrim::sortTopLayer(nPrim::SortEntry* scratch) {
    cPrimTagList::Layer* top = mTagList.editTopLayer();
    if (!top || top->mCount < 2) return;
    if (top->mCount <= prim_sort::kInsertionLimit)
        prim_sort::insertionSort(top->mpSort, top->mCount);
    else
        prim_sort::radixSort(top->mpSort, scratch, top->mCount);
}

// ---- Recording ----

u32 findPrimStateEntry(const cPrimTexHandle* window, const nPrim::StateEntry& entry) {
    for (u32 i = 0; i < window->mUsed; ++i)
        if (window->mpEntries[i] == entry) return window->mFirst + i;
    return 0;
}

u32 addPrimStateEntry(cPrimTexHandle* window, const nPrim::StateEntry& entry) {
    if (window->mUsed >= window->mCapacity && !window->refill()) return 0;
    window->mpEntries[window->mUsed] = entry;
    return window->mFirst + window->mUsed++;
}

// Hands out the write position without moving it; mPending notes the size. A request that doesn't
// fit takes a new window, so the vertices of one request lie in one piece.
void* reservePrimVertices(cPrimBuffer* window, u32 bytes) {
    window->mPending = 0;
    if (window->mUsed + u64{bytes} > window->mCapacity) window->reserve(cPrimBuffer::kWindow);
    // Even a new window can be too small, when the request exceeds kWindow or the pool is nearly
    // used up.
    if (bytes > window->mCapacity) return nullptr;
    window->mPending = bytes;
    return window->mpWrite;
}

s32 computeViewDepth(const VxVector4& p, const f32 row[4], f32 scale) {
    const f32 d = (p.x * row[0] + p.y * row[1] + p.z * row[2] + row[3]) * scale;
    if (d > 32765.0f) return 32765;
    // This bound is the float next above -2^31; casting a value below the s32 range would be
    // undefined.
    if (d < -2147483520.0f) return -2147483520;  // keeps the conversion defined
    return static_cast<s32>(d);
}

s32 computeDrawDepthKey(const cPrim* context, const VxVector4& p) {
    if (context->mTargetSet == 17 || context->mTargetSet == 21) {
        const f32* m = context->mView;
        const f32 d = -(p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]);
        // Written as a negation so that NaN gives 0 too, as do points behind the camera. These two
        // sets use 0 to 32767, with no negative keys.
        if (!(d > 0.0f)) return 0;
        if (d >= 32767.0f) return 32767;
        return static_cast<s32>(d);
    }
    return computeViewDepth(p, context->mDepthRow, 1.0f);
}

void initPrimDrawRecord(nPrim::Record* r, u32 kind, u32 headerRest, u32 flags, u32 key, cPrimBuffer* buffer,
                        const nPrim::ParamSet* params, const void* vertices, uintptr_t word6, u32 vertexNum,
                        u32 indexNum) {
    // kind takes the low five bits over whatever headerRest has there: kind 3 with 0xE5 gives
    // 0xE3.
    r->mHeader = (kind & 31u) | (headerRest & ~31u);
    r->mFlags = flags;
    r->mKey = key;
    r->mpBuffer = buffer;
    // Parameters and vertices are kept by address, so both must live until the record is read.
    r->mpParams = params;
    r->mpVertices = vertices;
    r->mWord6 = word6;
    r->mVertexNum = vertexNum;
    r->mIndexNum = indexNum;
}

void copyPrimTextureSet(nPrim::ParamSet* to, const nPrim::ParamSet& from) { *to = from; }

namespace prim_record {

// Asks for the cache line `ahead` bytes past `p` to be written (only a
// hint: past the end of the storage it does nothing).
inline void fetchForWrite(const void* p, uintptr_t ahead) {
    // Added as an integer, because pointer arithmetic past the end of the array would be
    // undefined.
    const auto* at = reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(p) + ahead);
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("prefetchw %0" : : "m"(*at));
#else
    __builtin_prefetch(at, 1);
#endif
}

}  // namespace prim_record

// Appends all n records or none. The limit is the list's total over its layers, since they share
// the storage; the sum is taken in 64 bits so that it can't wrap.
u32 pushDrawCommands(cPrimTagList* list, const nPrim::Record* records, u32 n) {
    cPrimTagList::Layer* top = list->editTopLayer();
    if (!top || u64{list->mTotal} + n > list->mTagSize) return sPrimitive::RESULT_LIST_FULL;
    for (u32 i = 0; i < n; ++i) {
        // The storage ahead is asked for with the intent to write: it was
        // last written a frame ago and is long out of the caches.
        prim_record::fetchForWrite(list->mpRecordWrite, 8 * sizeof(nPrim::Record));
        prim_record::fetchForWrite(list->mpSortWrite, 32 * sizeof(nPrim::SortEntry));
        nPrim::Record* slot = list->mpRecordWrite++;
        *slot = records[i];
        // Clears the top two header bits in the copy only; the caller's record keeps them. The
        // sort entry points at this copy and takes its key now, so a later change to the record's
        // key doesn't move it.
        slot->mHeader &= 0x3FFFFFFFu;
        *list->mpSortWrite++ = {slot, slot->mKey};
    }
    // Both counts rise together, because popLayer takes the layer's count off the total.
    list->mTotal += n;
    top->mCount += n;
    return sPrimitive::RESULT_OK;
}
