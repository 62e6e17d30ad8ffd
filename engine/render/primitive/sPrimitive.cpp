#include "engine/render/primitive/sPrimitive.h"

#include <cmath>
#include <cstring>
#include <new>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/app/sMain.h"
#include "engine/core/VxAllocator.h"
#include "engine/core/VxMemory.h"
#include "engine/core/VxPropertyList.h"
#include "engine/render/draw/cDraw.h"

VX_DTI_DEFINE(sPrimitive, cSystem, 0);
VX_DTI_DEFINE(cBlendState, VxObject, 0);

std::atomic<sPrimitive*> sPrimitive::sInstance{nullptr};

namespace {
constexpr u32 kTempCategory = 5;
constexpr u32 kBatchLimit = 65534;

inline bool isPatchKind(u32 kind) { return kind == 19 || kind == 20; }
// Lines (kind 1) are drawn as bands of their width: the batch holds every
// point twice, one copy for each edge, as a triangle strip.
inline bool isLineKind(u32 kind) { return kind == 1; }

u32 topologyOf(u32 kind) {
    switch (kind) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 10:
        case 11:
        case 12:
        case 13:
        case 17:
        case 18: return 4;
        case 19:
        case 20: return 13;
        default: return 2;
    }
}

// The vertices a record takes in the batch.
[[gnu::always_inline]] inline u32 vertexNumOf(const nPrim::Record& r) {
    return isLineKind(r.mHeader & 31u) ? 2 * r.mVertexNum : r.mVertexNum;
}

[[gnu::always_inline]] inline u32 indexNumOf(const nPrim::Record& r) {
    return isPatchKind(r.mHeader & 31u) ? r.mIndexNum : vertexNumOf(r) + 1;
}

// A record the batch can draw whole: within the 16-bit index range, and
// patch kinds holding whole quads (6 indices per 4 vertices).
// Asked of every entry twice a flush: kept in line.
[[gnu::always_inline]] inline bool drawable(const nPrim::Record& r) {
    if (vertexNumOf(r) > kBatchLimit || indexNumOf(r) > kBatchLimit) return false;
    if (isPatchKind(r.mHeader & 31u)) return r.mVertexNum % 4 == 0 && r.mIndexNum == r.mVertexNum / 4 * 6;
    return true;
}
}  // namespace

const u32 sPrimitive::DefaultHeader[2] = {1u << 5, 0u};

cBlendState::cBlendState() {
    static constexpr u32 kHigh[] = {500, 501, 500, 502, 487};
    static constexpr u32 kAltHigh[] = {503, 504, 503, 505, 506};
    for (u32 m = 0; m < 12; ++m) mKey[m] = 475 + m;
    for (u32 m = 0; m < 5; ++m) mKey[12 + m] = kHigh[m];
    for (u32 m = 17; m < 29; ++m) mKey[m] = m + 471;
    for (u32 m = 0; m < 5; ++m) mKey[29 + m] = kAltHigh[m];
}

sPrimitive::sPrimitive() { sInstance.store(this, std::memory_order_release); }

sPrimitive::sPrimitive(u32 arenaBytes, u32 tagBytes) : sPrimitive() { init(arenaBytes, tagBytes); }

sPrimitive::~sPrimitive() {
    release();
    sPrimitive* self = this;
    sInstance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

void sPrimitive::registerProperties(VxPropertyList* list) {
    list->addMember<VX_TYPE_BOOL>(this, "mOcclusionVTF", &mOcclusionVTF);
    list->addMember<VX_TYPE_BOOL>(this, "mDrawPrimitive", &mDrawPrimitive);
    list->addMember<VX_TYPE_U32>(this, "mDepthDiv", &mDepthDiv);
    list->addMember<VX_TYPE_F32>(this, "mIntensityScale", &mIntensityScale);
    list->addMember<VX_TYPE_U32>(this, "mSceneClampType", &mSceneClampType);
    list->addMember<VX_TYPE_F32>(this, "mSceneClampRange", &mSceneClampRange);
    list->addMember<VX_TYPE_U32>(this, "mPrimModelLtNum", &mPrimModelLtNum);
    list->addMember<VX_TYPE_F32>(this, "mPrimAlphaClip", &mPrimAlphaClip);
    list->addMember<VX_TYPE_F32>(this, "mDepthCmpLimit", &mDepthCmpLimit);
    list->addMember<VX_TYPE_S32>(this, "mPrimStencilFunc", &mPrimStencilFunc);
    list->addMember<VX_TYPE_U8>(this, "mPrimStencilRef", &mPrimStencilRef);
    list->addMember<VX_TYPE_U32>(this, "mScreenPassLayer", &mScreenPassLayer);
    list->addMember<VX_TYPE_F32>(this, "mTessDistMin", &mTessDistMin);
    list->addMember<VX_TYPE_F32>(this, "mTessDistMax", &mTessDistMax);
    list->addMember<VX_TYPE_F32>(this, "mVolumeScale", &mVolumeScale);
    list->addMember<VX_TYPE_BOOL>(this, "mVolumeEnable", &mVolumeEnable);
    list->addMember<VX_TYPE_F32>(this, "mParallaxScale", &mParallaxScale);
    list->addMember<VX_TYPE_U32>(this, "mParallaxMinLoop", &mParallaxMinLoop);
    list->addMember<VX_TYPE_U32>(this, "mParallaxMaxLoop", &mParallaxMaxLoop);
    list->addMember<VX_TYPE_F32>(this, "mParallaxFadeStart", &mParallaxFadeStart);
    list->addMember<VX_TYPE_F32>(this, "mParallaxFadeEnd", &mParallaxFadeEnd);
    list->addMember<VX_TYPE_BOOL>(this, "mParallaxEnable", &mParallaxEnable);
    list->addMember<VX_TYPE_F32>(this, "mNearStart", &mNearStart);
    list->addMember<VX_TYPE_F32>(this, "mNearEnd", &mNearEnd);
    list->addMember<VX_TYPE_F32>(this, "mFarStart", &mFarStart);
    list->addMember<VX_TYPE_F32>(this, "mFarEnd", &mFarEnd);
    list->addMember<VX_TYPE_F32>(this, "mRefractZThreshold", &mRefractZThreshold);
    list->addMember<VX_TYPE_F32>(this, "mRefractZBlur", &mRefractZBlur);
    list->addMember<VX_TYPE_U32>(this, "mReductionDist", &mReductionDist);
    list->addMember<VX_TYPE_BOOL>(this, "mAutoReduction", &mAutoReduction);
    list->addMember<VX_TYPE_U32>(this, "mScreenLayout", &mScreenLayout);
    list->addMember<VX_TYPE_U32>(this, "mVirtualScrW", &mVirtualScrW);
    list->addMember<VX_TYPE_U32>(this, "mVirtualScrH", &mVirtualScrH);
}

bool sPrimitive::init(u32 arenaBytes, u32 tagBytes) {
    if (mStatus == 1) return true;
    lock();
    bool ok = false;
    do {
        mpStateTable = new cPrimTexHandleManager();
        if (!mpStateTable || !mpStateTable->init(kStateEntries)) break;
        mpArena = new cPrimBufferManager();
        if (!mpArena || !mpArena->init(arenaBytes)) break;
        mpTagStore = new cPrimTagManager();
        if (!mpTagStore || !mpTagStore->init(tagBytes)) break;
        mContextNum = kContexts;
        u32 made = 0;
        for (; made < kContexts; ++made)
            if (!(mpContexts[made] = new cPrim())) break;
        if (made < kContexts) break;
        ok = true;
    } while (false);
    unlock();
    if (!ok) return false;
    resetContexts();
    mStatus = 1;
    return true;
}

void sPrimitive::release() {
    lock();
    for (cPrim*& c : mpContexts) {
        delete c;
        c = nullptr;
    }
    delete mpStateTable;
    delete mpArena;
    delete mpTagStore;
    mpStateTable = nullptr;
    mpArena = nullptr;
    mpTagStore = nullptr;
    mStatus = 2;
    unlock();
}

u32 sPrimitive::getLayerDepth() const { return mpContexts[0] ? mpContexts[0]->mLayerDepth : 0; }

void sPrimitive::resetContexts() {
    for (cPrim* c : mpContexts)
        if (c) c->reset();
}

void sPrimitive::beginFrame() {
    if (mStatus != 1) return;
    sMain* m = sMain::getInstance();
    u32 n = m ? m->getJobThreadNum() : 1;
    if (n == 0) n = 1;
    if (n > kContexts) n = kContexts;
    mpTagStore->split(mpContexts, n);
    for (u32 i = 0; i < kContexts; ++i) {
        cPrim* c = mpContexts[i];
        if (i >= n) {
            c->mTagList.setStorage(nullptr, nullptr, 0);
            c->mTagList.reset();
        }
        c->reset();
    }
    lock();
    mpStateTable->rewind();
    mpArena->rewind();
    unlock();
}

u8* sPrimitive::reserveVertexBytes(u32 size, u32* granted) {
    *granted = 0;
    if (!mpArena) return nullptr;
    lock();
    u8* at = mpArena->take(size, granted);
    unlock();
    return at;
}

u32 sPrimitive::reserveStateEntries(u32 want, u32* first) {
    *first = 0;
    if (!mpStateTable) return 0;
    lock();
    const u32 n = mpStateTable->take(want, first);
    unlock();
    return n;
}

const nPrim::StateEntry* sPrimitive::getStateEntry(u32 index) const {
    if (!mpStateTable || index == 0 || index >= cPrimTexHandleManager::kNameable || index >= mpStateTable->mTextureMax)
        return nullptr;
    return &mpStateTable->entries()[index];
}

cPrim* sPrimitive::beginContext(cDraw* draw, u32 targetSet, const void* object) {
    cPrim* c = getContext(draw->getWorkerIndex());
    if (!c) return nullptr;
    c->bindDrawContext(draw);
    c->mTargetSet = targetSet & 31u;
    c->mObjectId = static_cast<u32>(reinterpret_cast<uintptr_t>(object) >> 8);
    return c;
}

cPrim* sPrimitive::beginModelContext(cDraw* draw, u32 mode, const void* object) {
    return beginContext(draw, mode == 2 ? 23 : 17, object);
}

u32 sPrimitive::pushLayer(cDraw* draw, cDraw*, u32 workerCount, u32 layoutFlag) {
    const u8 value = static_cast<u8>(layoutFlag);
    if (workerCount == 0) {
        cPrim* c = getContext(draw ? draw->getWorkerIndex() : 0);
        return c ? c->pushLayer(value) : RESULT_NO_LAYER;
    }
    u32 failed = 0;
    for (u32 i = 0; i < mContextNum; ++i)
        if (!mpContexts[i] || mpContexts[i]->pushLayer(value) != RESULT_OK) failed = 1;
    return failed;
}

VxAllocator* sPrimitive::tempAllocator() const {
    VxAllocator* a = mpTempAllocator ? mpTempAllocator : getCategoryAllocator(kTempCategory);
    return a ? a : getDefaultAllocator();
}

void* sPrimitive::tempAlloc(u32 bytes) {
    VxAllocator* a = tempAllocator();
    return a ? a->alloc(bytes, 16) : nullptr;
}

void sPrimitive::tempFree(void* p) {
    VxAllocator* a = tempAllocator();
    if (p && a) a->free(p);
}

namespace prim_flush {

// Asks for the cache line holding `p`. Written as an instruction of its
// own: the compiler drops a plain prefetch whose address it reads from
// memory under a test.
inline void fetchLine(const void* p) {
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
#else
    __builtin_prefetch(p);
#endif
}

inline void prefetchRecordLines(const nPrim::Record* r) {
    // A record in the tag storage holds one cache line; one elsewhere may
    // straddle two.
    fetchLine(r);
    if ((reinterpret_cast<uintptr_t>(r) & 63u) + sizeof(nPrim::Record) > 64)
        fetchLine(reinterpret_cast<const u8*>(r) + sizeof(nPrim::Record) - 1);
}

inline void prefetchVertices(const nPrim::Record* r) {
    // The first 256 bytes: the usual quad or strip whole.
    const auto* v = static_cast<const u8*>(r->mpVertices);
    const u32 bytes = r->mVertexNum < 8 ? r->mVertexNum * nPrim::kVertexSize : 256;
    if (!v || !bytes) return;
    fetchLine(v);
    fetchLine(v + bytes - 1);
    if (bytes > 64) fetchLine(v + 64);
    if (bytes > 128) fetchLine(v + 128);
    if (bytes > 192) fetchLine(v + 192);
}

// Copies n 32-byte vertices into the batch's vertex memory, vertex by
// vertex: a fixed 32-byte copy is a pair of moves, where a call for the
// usual handful of vertices costs more than the copy.
inline void copyVertices(u8* to, const u8* from, u32 n) {
    for (u32 v = 0; v < n; ++v, to += nPrim::kVertexSize, from += nPrim::kVertexSize)
        std::memcpy(to, from, nPrim::kVertexSize);
}

// The same past the caches: the batch memory is only read again by the
// device, and written whole, so its lines need not be read in first (a
// frame of quads writes megabytes of it). `to` is 16-byte aligned.
inline void streamVertices(u8* to, const u8* from, u32 n) {
#if defined(__SSE2__)
    for (u32 v = 0; v < n; ++v, to += nPrim::kVertexSize, from += nPrim::kVertexSize) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16));
        _mm_stream_si128(reinterpret_cast<__m128i*>(to), a);
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + 16), b);
    }
#else
    copyVertices(to, from, n);
#endif
}

// The streamed stores reach memory before the batch is handed on.
inline void endStream() {
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

// A line's n points as the pairs of its band: each point twice, the copy
// of one edge and then of the other, with the line's unit direction at the
// point (from the point before to the point after; at the ends, along the
// end segment) as signed bytes 28-30 and the edge (-1 or +1) in the signed
// 16 bits at 24; the rest of the point as it was recorded. The programs
// spread each pair across the line on the screen by the line's width.
inline void writeLinePairs(u8* to, const u8* from, u32 n) {
    auto point = [&](u32 i) {
        f32 p[3];
        std::memcpy(p, from + size_t{i} * nPrim::kVertexSize, sizeof p);
        return VxVector4{p[0], p[1], p[2], 0.0f};
    };
    VxVector4 last{0.0f, 0.0f, 0.0f, 0.0f};  // the last direction of some length
    for (u32 i = 0; i < n; ++i) {
        const VxVector4 a = point(i > 0 ? i - 1 : i), b = point(i + 1 < n ? i + 1 : i);
        VxVector4 d{b.x - a.x, b.y - a.y, b.z - a.z, 0.0f};
        const f32 len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (len > 1.1920929e-7f) {
            d = {d.x / len, d.y / len, d.z / len, 0.0f};
            last = d;
        } else {
            d = last;  // a point on top of its neighbours takes the way the line came
        }
        const s8 dir[3] = {static_cast<s8>(std::lround(d.x * 127.0f)), static_cast<s8>(std::lround(d.y * 127.0f)),
                           static_cast<s8>(std::lround(d.z * 127.0f))};
        for (const s16 side : {s16{-1}, s16{1}}) {
            std::memcpy(to, from + size_t{i} * nPrim::kVertexSize, nPrim::kVertexSize);
            std::memcpy(to + 24, &side, 2);
            to[26] = to[27] = 0;
            std::memcpy(to + 28, dir, 3);
            to += nPrim::kVertexSize;
        }
    }
}

}  // namespace prim_flush

u32 sPrimitive::flush(cDraw* draw, cDraw* workers, u32 workerCount) {
    if (mStatus != 1) return 1;
    if (workerCount == 0 || !workers) {
        cPrim* ctx = getContext(draw->getWorkerIndex());
        if (!ctx) return RESULT_NO_LAYER;
        const cPrimTagList::Layer* top = ctx->mTagList.getTopLayer();
        const u32 c = ctx->mLayerDepth && top ? top->mCount : 0;
        if (c > 0) {
            auto* list = static_cast<nPrim::SortEntry*>(tempAlloc(c * u32{sizeof(nPrim::SortEntry)}));
            if (list) {
                ctx->sortTopLayer(list);
                std::memcpy(list, top->mpSort, c * sizeof(nPrim::SortEntry));
                const ChunkDesc d{0, list, c, ctx->mLayers[ctx->mLayerDepth].mValue};
                drawChunk(draw, &d);
                tempFree(list);
            }
        }
        return ctx->popLayer();
    }

    const u32 n = workerCount < kContexts ? workerCount : kContexts;
    const u8 layout = mpContexts[0]->mLayers[mpContexts[0]->mLayerDepth].mValue;
    u32 total = 0;
    for (cPrim* c : mpContexts) {
        const cPrimTagList::Layer* top = c->mTagList.getTopLayer();
        if (c->mLayerDepth && top) total += top->mCount;
    }
    sMain* m = sMain::getInstance();
    if (total > 0) {
        auto* list = static_cast<nPrim::SortEntry*>(tempAlloc(total * u32{sizeof(nPrim::SortEntry)}));
        if (list) {
            const u32 per = total / n;
            ChunkDesc desc[kContexts];
            for (u32 k = 0; k < n; ++k) desc[k] = {k, list + k * per, k + 1 == n ? total - (n - 1) * per : per, layout};
            // Chunk k draws into worker recorder k, whichever thread runs it:
            // a recorder's share of the tags is cut for one chunk, so a thread
            // that ran several chunks into its own recorder would overflow it,
            // and a thread without a recorder of its own would have none. The
            // chunk index in every draw's sort word restores the merged order
            // when the recorders are joined. Each chunk's job merges its own
            // stretch of the list first: the merge needs only the sorted
            // contexts, so it costs no round of jobs of its own, and the
            // stretch is drawn while still in the cache.
            if (mParallelFlush && m && n > 1) {
                sortContexts(list);
                mpMergeList = list;
                for (u32 k = 0; k < n; ++k)
                    m->addJob(sMain::JOB_ARG2, this, sMain::jobMethod<&sPrimitive::mergeAndDrawChunkJob>(),
                              reinterpret_cast<uintptr_t>(workers + k), reinterpret_cast<uintptr_t>(&desc[k]));
                m->runJobs(sMain::JOB_ARG2);
                mpMergeList = nullptr;
            } else {
                sortAndMerge(list, total);
                for (u32 k = 0; k < n; ++k) drawChunk(mParallelFlush ? workers + k : draw, &desc[k]);
            }
            tempFree(list);
        }
    }
    u32 failed = 0;
    for (cPrim* c : mpContexts)
        if (c->popLayer() != RESULT_OK) failed = 1;
    return failed;
}

void sPrimitive::mergeAndDrawChunkJob(uintptr_t draw, uintptr_t desc) {
    const auto* d = reinterpret_cast<const ChunkDesc*>(desc);
    const u32 from = static_cast<u32>(d->mpEntries - mpMergeList);
    mergeRange(mpMergeList, from, from + d->mCount);
    drawChunk(reinterpret_cast<cDraw*>(draw), d);
}

void sPrimitive::sortAndMerge(nPrim::SortEntry* list, u32 total) {
    sortContexts(list);
    sMain* m = sMain::getInstance();
    // The merge in one piece per job thread, each piece at least a few
    // thousand places (below that the jobs cost more than they save).
    constexpr u32 kMinPiece = 4096;
    u32 pieces = m ? m->getJobThreadNum() : 1;
    if (pieces > kContexts) pieces = kContexts;
    if (pieces > total / kMinPiece) pieces = total / kMinPiece;
    if (pieces < 2) {
        mergeRange(list, 0, total);
        return;
    }
    for (u32 k = 0; k <= pieces; ++k) mMergeCuts[k] = static_cast<u32>(u64{total} * k / pieces);
    for (u32 k = 0; k < pieces; ++k)
        m->addJob(sMain::JOB_ARG2, this, sMain::jobMethod<&sPrimitive::mergeJob>(), reinterpret_cast<uintptr_t>(list),
                  k);
    m->runJobs(sMain::JOB_ARG2);
}

void sPrimitive::sortContexts(nPrim::SortEntry* list) {
    sMain* m = sMain::getInstance();
    u32 at = 0, jobs = 0;
    for (u32 i = 0; i < kContexts; ++i) {
        cPrim* c = mpContexts[i];
        const cPrimTagList::Layer* top = c->mTagList.getTopLayer();
        const u32 count = c->mLayerDepth && top ? top->mCount : 0;
        mCursors[i] = {count ? top->mpSort : nullptr, 0, count};
        if (!count) continue;
        if (m) {
            m->addJob(sMain::JOB_ARG2, this, sMain::jobMethod<&sPrimitive::sortJob>(), reinterpret_cast<uintptr_t>(c),
                      reinterpret_cast<uintptr_t>(list + at));
            ++jobs;
        } else {
            c->sortTopLayer(list + at);
        }
        at += count;
    }
    if (jobs) m->runJobs(sMain::JOB_ARG2);
}

namespace prim_merge {

// Entries of a context's sorted run (greatest key first) whose key is above
// `key`, and at or above it.
u32 countAbove(const sPrimitive::Cursor& c, u32 key) {
    u32 lo = 0, hi = c.mCount;
    while (lo < hi) {
        const u32 mid = lo + (hi - lo) / 2;
        if (c.mpEntries[mid].mKey > key)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

u32 countAtOrAbove(const sPrimitive::Cursor& c, u32 key) { return key ? countAbove(c, key - 1) : c.mCount; }

}  // namespace prim_merge

void sPrimitive::mergeRange(nPrim::SortEntry* list, u32 from, u32 to) const {
    // The merged order: greatest key first; of equal keys the higher
    // context's first, each context's in its own (sorted, stable) order.
    // The entries before place `from` are the `from` greatest: every key
    // above the key K at that place, and of the entries holding K as many as
    // are left, taken from the highest context down.
    u32 live = 0;
    for (const Cursor& c : mCursors) live += c.mCount;
    u32 at[kContexts] = {};
    if (from >= live) {
        for (u32 i = 0; i < kContexts; ++i) at[i] = mCursors[i].mCount;
    } else if (from > 0) {
        // K: the greatest key with more than `from` entries at or above it.
        u32 lo = 0, hi = 0xFFFFFFFFu;
        while (lo < hi) {
            const u32 mid = lo + (hi - lo) / 2 + 1;
            u32 atOrAbove = 0;
            for (const Cursor& c : mCursors) atOrAbove += prim_merge::countAtOrAbove(c, mid);
            if (atOrAbove > from)
                lo = mid;
            else
                hi = mid - 1;
        }
        u32 above = 0;
        for (u32 i = 0; i < kContexts; ++i) above += at[i] = prim_merge::countAbove(mCursors[i], lo);
        u32 need = from - above;
        for (u32 i = kContexts; i-- > 0 && need;) {
            const u32 holding = prim_merge::countAtOrAbove(mCursors[i], lo) - at[i];
            const u32 take = holding < need ? holding : need;
            at[i] += take;
            need -= take;
        }
    }
    // Each context with entries left keeps its current key with its index
    // beneath it (key << 5 | 16 + context), so the largest such word names
    // the entry to take; an exhausted context holds 0, below every live one.
    u32 active[kContexts], activeNum = 0;
    u64 heads[kContexts];
    for (u32 i = 0; i < kContexts; ++i)
        if (at[i] < mCursors[i].mCount) {
            active[activeNum] = i;
            heads[activeNum++] = u64{mCursors[i].mpEntries[at[i]].mKey} << 5 | (16u + i);
        }
    for (u32 o = from; o < to; ++o) {
        u64 best = 0;
        u32 pick = 0;
        for (u32 a = 0; a < activeNum; ++a) {
            const bool higher = heads[a] > best;
            best = higher ? heads[a] : best;
            pick = higher ? a : pick;
        }
        if (best == 0) {
            list[o] = {nullptr, 0};
            continue;
        }
        const u32 i = active[pick];
        const Cursor& cu = mCursors[i];
        list[o] = cu.mpEntries[at[i]++];
        heads[pick] = at[i] < cu.mCount ? u64{cu.mpEntries[at[i]].mKey} << 5 | (16u + i) : 0;
    }
}

void sPrimitive::drawChunk(cDraw* draw, const ChunkDesc* desc) {
    if (!desc->mCount || !desc->mpEntries) return;
    draw->setRenderTargetSet(17, false);
    const f32 rf = static_cast<f32>(mReductionDist);
    s32 r = static_cast<s32>(rf);
    r = r < 0 ? 0 : r > 32767 ? 32767 : r;
    const u32 threshold = static_cast<u32>(32767 - r) << 12;
    const bool reduction = beginChunk(draw, desc->mLayout);

    nPrim::ParamCache cache = {};
    const nPrim::SortEntry* first = nullptr;
    u32 count = 0, vertices = 0, indices = 0;
    const nPrim::Record* head = nullptr;
    auto drawOpen = [&] {
        if (count && vertices && indices)
            drawBatch(draw, first, count, vertices, indices, desc->mIndex, &cache, reduction, threshold);
    };
    // The sorted entries point at records all over the tag storage: the
    // records some entries ahead are fetched while this one is looked at.
    constexpr u32 kAhead = 12;
    for (u32 i = 0; i < desc->mCount; ++i) {
        const nPrim::SortEntry& e = desc->mpEntries[i];
        if (i + kAhead < desc->mCount) prim_flush::prefetchRecordLines(desc->mpEntries[i + kAhead].mpRecord);
        const nPrim::Record* rec = e.mpRecord;
        if (!rec) continue;
        if (!drawable(*rec)) {
            mDroppedNum.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        // Its vertices are copied once the batch is complete: fetched now.
        prim_flush::prefetchVertices(rec);
        const u32 in = indexNumOf(*rec);
        const u32 vn = vertexNumOf(*rec);
        const bool fits = head && (e.mKey >> 27) == (first->mKey >> 27) && vertices + vn <= kBatchLimit &&
            indices + in <= kBatchLimit && rec->mpParams == head->mpParams &&
            (rec->mHeader & 0x3FFFFFFu) == (head->mHeader & 0x3FFFFFFu) && rec->mFlags == head->mFlags &&
            (((e.mKey >> 12) & 0x7FFFu) >> mDepthDiv) == (((first->mKey >> 12) & 0x7FFFu) >> mDepthDiv);
        if (!fits) {
            drawOpen();
            first = &e;
            head = rec;
            count = vertices = indices = 0;
        }
        // The batch spans the entries from its first to this one; entries
        // skipped in between are skipped again when it is filled.
        count = static_cast<u32>(&e - first) + 1;
        vertices += vn;
        indices += in;
    }
    drawOpen();
}

u32 sPrimitive::drawBatch(cDraw* draw, const nPrim::SortEntry* first, u32 count, u32 vertexTotal, u32 indexTotal,
                          u32 chunk, nPrim::ParamCache* cache, bool reduction, u32 threshold) {
    const nPrim::Record& head = *first->mpRecord;
    u32 set = first->mKey >> 27;
    u32 d = (first->mKey >> 12) & 0x7FFFu;
    if (d > 32766) d = 32766;
    u32 s = (((32766 - d) << 12) & 0x7FFF000u) | (chunk & 0xFFFu);
    const u32 flags = head.mFlags;
    const u32 blend = (head.mHeader >> 5) & 0x7FFu;
    if (flags & (1u | 1u << 21)) {
        set = 21;
        s = (s & ~0x7FFF000u) | ((s >> 4) & 0x7FF000u);
    } else {
        if (reduction && mAutoReduction && set != 19 && set != 23) {
            const bool keep = (flags & 2u) || blend >= 2;
            if (!keep && s > threshold) set = 19;
        }
        if (set == 23) s = (mScreenPassLayer << 20) + ((s >> 7) & 0xFFFE0u) + (chunk & 0x1Fu);
    }
    draw->setRenderTargetSet(set, false);
    draw->mSortWord = (set & 31u) | (s << 5);
    const u32 fog = selectShaders(draw, head.mHeader, flags, cache, head.mpParams);
    selectFog(draw, flags, fog, cache);
    setBlendState(draw, head.mHeader, flags, fog);
    setDepthStencilState(draw, head.mHeader, flags);
    return drawGeometry(draw, first, count, vertexTotal, indexTotal);
}

u32 sPrimitive::drawGeometry(cDraw* draw, const nPrim::SortEntry* first, u32 count, u32 vertexTotal, u32 indexTotal) {
    if (!count || !vertexTotal || !indexTotal || !mDrawPrimitive) return 0;
    const u32 topology = topologyOf(first->mpRecord->mHeader & 31u);
    if (((draw->getState().shaderKey >> 21) & 0xFFu) != topology) draw->setPrimitive(topology);
    draw->commitState();
    u16* ix = nullptr;
    auto* vx = static_cast<u8*>(draw->allocVertexDataFormat(0, vertexTotal, indexTotal, nPrim::kVertexSize, &ix));
    if (vx && ix) fillPrimBatch(first, count, vx, ix);
    draw->endDraw();
    return vx && ix ? count : 0;
}

void fillPrimBatch(const nPrim::SortEntry* first, u32 count, u8* vx, u16* ix) {
    static constexpr u16 kQuad[2][3] = {{0, 1, 2}, {2, 1, 3}};
    // The records and the vertices are all over their pools: each is
    // fetched some entries before it is copied.
    constexpr u32 kRecordAhead = 16, kVertexAhead = 8;
    const bool stream = (reinterpret_cast<uintptr_t>(vx) & 15u) == 0;
    u32 base = 0, row = 0;
    for (u32 i = 0; i < count; ++i) {
        if (i + kRecordAhead < count && first[i + kRecordAhead].mpRecord)
            prim_flush::prefetchRecordLines(first[i + kRecordAhead].mpRecord);
        if (i + kVertexAhead < count && first[i + kVertexAhead].mpRecord)
            prim_flush::prefetchVertices(first[i + kVertexAhead].mpRecord);
        if (!first[i].mpRecord || !drawable(*first[i].mpRecord)) continue;
        const nPrim::Record& r = *first[i].mpRecord;
        if (isPatchKind(r.mHeader & 31u)) {
            for (u32 t = 0; t + 3 <= r.mIndexNum; t += 3) {
                for (u32 j = 0; j < 3; ++j) *ix++ = static_cast<u16>(base + kQuad[row][j]);
                if (row == 1) base += 4;
                row ^= 1;
            }
        } else {
            const u32 n = vertexNumOf(r);
            for (u32 v = 0; v < n; ++v) *ix++ = static_cast<u16>(base + v);
            *ix++ = 0xFFFF;
            base += n;
        }
        if (isLineKind(r.mHeader & 31u)) {
            prim_flush::writeLinePairs(vx, static_cast<const u8*>(r.mpVertices), r.mVertexNum);
            vx += size_t{2} * r.mVertexNum * nPrim::kVertexSize;
            continue;
        }
        if (stream)
            prim_flush::streamVertices(vx, static_cast<const u8*>(r.mpVertices), r.mVertexNum);
        else
            prim_flush::copyVertices(vx, static_cast<const u8*>(r.mpVertices), r.mVertexNum);
        vx += size_t{r.mVertexNum} * nPrim::kVertexSize;
    }
    if (stream) prim_flush::endStream();
}

u32 primPushLayer(cDraw* draw, cDraw* workers, u32 workerCount, u32 layoutFlag) {
    sPrimitive* p = sPrimitive::getInstance();
    return p ? p->pushLayer(draw, workers, workerCount, layoutFlag) : sPrimitive::RESULT_NO_LAYER;
}

u32 primFlush(cDraw* draw, cDraw* workers, u32 workerCount) {
    sPrimitive* p = sPrimitive::getInstance();
    return p ? p->flush(draw, workers, workerCount) : 1;
}
