/*
 * Records draw commands as tags, pairs of a sort key and a record pointer, and closes them into
 * key-sorted lists. beginFrame splits one tag array into a recording half and a scratch half. In
 * the recording half, loose tags grow upwards while closed sections are stacked downwards from the
 * top. Closing a section first applies the drops registered on it, which null the records of tags
 * that turned out not to be needed. fork lends the scratch half to recorders, join copies their
 * tags and sections back into the context, and finish then uses the scratch half for sorting, so
 * the calls must come in that order.
 */
#include "engine/render/draw/cDraw.h"

#include <cstring>

#include "engine/app/sMain.h"
#include "engine/base/VxAssert.h"
#include "engine/core/VxPropertyList.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/device/DeviceStates.h"
#include "engine/render/device/Query.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/device/sRender.h"
#include "engine/render/material/CommandCache.h"
#include "engine/render/shader/sShader2.h"

VX_DTI_DEFINE(cDraw, VxObject, 0);

using nDraw::CommandTag;
using nDraw::SectionRecord;

// loadShaderLinks views the shader system's defaults as an array of this class's Binding, so a
// difference in size would make the lookups by index land between entries.
static_assert(sizeof(cDraw::Binding) == sizeof(sShader2::Binding));

// The second array holds one full copy of the bindings per section level. Level d starts at d *
// kMaxObjects, whatever number of objects is in use.
cDraw::cDraw() : mpBindings(new Binding[kMaxObjects]()), mpFrameBindings(new Binding[kMaxObjects * kSectionDepth]()) {}

cDraw::~cDraw() = default;

void cDraw::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mTagNum", &mTagNum, VxProperty::ATTR_READONLY);
    list->addMember<VX_TYPE_U32>(this, "mMaxTag", &mMaxTag, VxProperty::ATTR_READONLY);
    list->addMember<VX_TYPE_U32>(this, "mBranchNum", &mBranchNum, VxProperty::ATTR_READONLY);
}

// The initialiser is positional: a field added to Fields must take the same place here and be
// written back in restoreFields, or sections and forked recorders lose it.
cDraw::Fields cDraw::saveFields() const {
    return Fields{mView, mSortWord, mDrawModeAny, mDrawModeMask, mDrawModeValue, mViewKey, mTargetSize, mTechniquePass};
}

void cDraw::restoreFields(const Fields& f) {
    mView = f.view;
    mSortWord = f.sortWord;
    mDrawModeAny = f.any;
    mDrawModeMask = f.mask;
    mDrawModeValue = f.value;
    mViewKey = f.viewKey;
    mTargetSize = f.targetSize;
    mTechniquePass = f.pass;
}

// ---- Frame and memory ----

void cDraw::loadShaderLinks() {
    const sShader2* shader = sShader2::getInstance();
    mObjectNum = shader ? shader->getObjectCount() : 0;
    // The binding arrays hold kMaxObjects entries, and this count drives the copies between them,
    // so it must not go above that.
    if (mObjectNum > kMaxObjects) mObjectNum = kMaxObjects;
    mpDefaults = shader ? reinterpret_cast<const Binding*>(shader->getDefaults()) : nullptr;
    // Without defaults the object count is zero too, which turns the binding copies of
    // beginSection, endSection and fork into no-ops.
    if (!mpDefaults) mObjectNum = 0;
    mTechniqueClear = shader ? shader->findObjectByName("TClear") : 0;
    mFormatClear = shader ? shader->findObjectByName("VFPositionColour") : 0;
    // The clear's states: one blend state per colour mask, one depth-stencil
    // state per depth and stencil choice.
    static const char* const kDepth[4] = {"DSClearNone", "DSClearDepth", "DSClearStencil", "DSClearBoth"};
    // The mask that writes every channel is the fixed blend state, addressed
    // by its index (its name carries the package's suffix).
    for (u32 m = 0; m < 16; ++m) {
        char name[32];
        if (m == 0)
            std::strcpy(name, "BSColourMaskNone");
        else
            std::snprintf(name, sizeof name, "BSColourMask%u", m);
        // An id of 0 stands for "not found". The cached value is then 0, as it is when there are
        // no defaults.
        u32 id = 0;
        if (shader && m == 15)
            id = OBJ_BLEND_ALL < mObjectNum ? shader->getObjectId(OBJ_BLEND_ALL) : 0;
        else if (shader)
            id = shader->findObjectByName(name);
        // The low 12 bits of an object id are its index in the defaults table. An id of 0x12345,
        // for instance, reads entry 0x345.
        mClearBlend[m] = id && mpDefaults ? mpDefaults[id & 0xFFF].mValue : 0;
    }
    for (u32 d = 0; d < 4; ++d) {
        const u32 id = shader ? shader->findObjectByName(kDepth[d]) : 0;
        mClearDepth[d] = id && mpDefaults ? mpDefaults[id & 0xFFF].mValue : 0;
    }
    const u32 raster = shader ? shader->findObjectByName("RSClear") : 0;
    mClearRaster = raster && mpDefaults ? mpDefaults[raster & 0xFFF].mValue : 0;
}

// Points the frame's vertex block at the dynamic buffers that belong to the current frame counter.
// Zeroing the stride and the cached binding means that no binding from an earlier frame or chunk
// is taken for the current one.
void cDraw::rebuildFrameVertices() {
    mFrameVertices = nDraw::VertexBindingBlock{};
    const sRender* render = sRender::getInstance();
    if (render) {
        const u32 slot = render->getFrameCounter();
        mFrameVertices.buffers[0] = render->getDynamicVertexBuffer(slot);
        mFrameVertices.indexBuffer = render->getDynamicIndexBuffer(slot);
    }
    mStride = 0;
    mVertexOffset = 0;
    mVerticesSinceBinding = 0;
    mpFrameBinding = nullptr;
}

// A recorder forked from a context takes the context's links: the same
// shader system's, looked up when the context began its frame.
void cDraw::copyShaderLinks(const cDraw& from) {
    mObjectNum = from.mObjectNum;
    mpDefaults = from.mpDefaults;
    mTechniqueClear = from.mTechniqueClear;
    mFormatClear = from.mFormatClear;
    std::memcpy(mClearBlend, from.mClearBlend, sizeof mClearBlend);
    std::memcpy(mClearDepth, from.mClearDepth, sizeof mClearDepth);
    mClearRaster = from.mClearRaster;
}

void cDraw::resetRecording() {
    loadShaderLinks();
    resetWindows();
}

// Forgets the recording windows, tags and counters but leaves mState and the object bindings
// alone; beginFrame and fork set those afterwards. The windows are only dropped here, not
// released, since their memory comes from the renderer's frame allocators.
void cDraw::resetWindows() {
    const sRender* render = sRender::getInstance();
    mpVertexBase = render ? render->getMappedVertices() : nullptr;
    mpIndexBase = render ? render->getMappedIndices() : nullptr;
    mpCommandPt = mpCommandEnd = nullptr;
    mpVertexPt = mpVertexEnd = nullptr;
    mpIndexPt = mpIndexEnd = nullptr;
    mpTags = nullptr;
    mTagNum = 0;
    mMaxTag = 0;
    mScratchSize = 0;
    mpScratch = nullptr;
    mWorkerIndex = 0;
    mStatus = 0;
    mSequence = 0;
    mSectionDepth = 0;
    mSkippedDepth = 0;
    mBranchNum = 0;
    mTotalTagNum = 0;
    mDroppedNum = 0;
    mPieceNum = 0;
    mpObject = nullptr;
    mLogPos = 0;
    mLogOverflow = false;
    mObjectBatchNum = 0;
    rebuildFrameVertices();
}

// With n = 1000, tags 0 to 499 take the recording and 500 to 999 are the scratch half. A null
// array gives a recorder that has no room for tags, so tagCommand counts each command as dropped.
void cDraw::beginFrame(CommandTag* tags, u32 n) {
    // This must come before the tag fields are set, because resetWindows clears them.
    resetRecording();
    mpTags = tags;
    mMaxTag = tags ? n / 2 : 0;
    mScratchSize = tags ? n / 2 : 0;
    mpScratch = tags ? tags + n / 2 : nullptr;
    mTagNum = 0;
    resetState();
}

// Bump allocation from the current window, in steps of 16 bytes: a request of 20 takes 32. When
// the rest of the window is too small it is abandoned and a new one is fetched. Returns null when
// no memory can be had, so callers must test the result.
void* cDraw::allocCommand(u32 size) {
    size = (size + 15u) & ~15u;
    if (!mpCommandPt || static_cast<size_t>(mpCommandEnd - mpCommandPt) < size) {
        // The mask rounds up to whole windows, which needs kCommandWindow to be a power of two. A
        // size near the 32-bit limit wraps to 0 here, and the test of window below then refuses
        // it.
        const u32 window = (size + kCommandWindow - 1) & ~(kCommandWindow - 1);
        sRender* render = sRender::getInstance();
        u8* block = render && window ? static_cast<u8*>(render->allocFrameMemory(window)) : nullptr;
        mpCommandPt = block;
        mpCommandEnd = block ? block + window : nullptr;
        if (!block) return nullptr;
    }
    void* out = mpCommandPt;
    mpCommandPt += size;
    return out;
}

// Works like allocCommand but without alignment, so successive requests lie back to back. With no
// chunk open, a request of 0 bytes rounds to an empty chunk and returns null.
void* cDraw::allocVertices(u32 bytes) {
    if (!mpVertexPt || static_cast<size_t>(mpVertexEnd - mpVertexPt) < bytes) {
        // Computed in 64 bits so that rounding up cannot wrap; a chunk too large for the 32-bit
        // allocator is refused instead. Division rather than a mask lets the chunk size be any
        // number.
        const u64 chunk = (static_cast<u64>(bytes) + kVertexChunk - 1) / kVertexChunk * kVertexChunk;
        sRender* render = sRender::getInstance();
        u8* block = render && chunk && chunk <= 0xFFFFFFFFu && mpVertexBase
            ? static_cast<u8*>(render->allocTempVertices(static_cast<u32>(chunk)))
            : nullptr;
        mpVertexPt = block;
        mpVertexEnd = block ? block + chunk : nullptr;
        // A new chunk needs a binding of its own.
        mStride = 0;
        if (!block) return nullptr;
    }
    void* out = mpVertexPt;
    mpVertexPt += bytes;
    return out;
}

u16* cDraw::allocIndices(u32 count) {
    if (!mpIndexPt || static_cast<size_t>(mpIndexEnd - mpIndexPt) < count) {
        const u64 chunk = (static_cast<u64>(count) + kIndexChunk - 1) / kIndexChunk * kIndexChunk;
        sRender* render = sRender::getInstance();
        // Indices are two bytes each, so the limit of 0x7FFFFFFF keeps the chunk's size in bytes
        // within 32 bits.
        u16* block = render && chunk && chunk <= 0x7FFFFFFFu && mpIndexBase
            ? render->allocTempIndices(static_cast<u32>(chunk))
            : nullptr;
        mpIndexPt = block;
        mpIndexEnd = block ? block + chunk : nullptr;
        if (!block) return nullptr;
    }
    u16* out = mpIndexPt;
    mpIndexPt += count;
    return out;
}

// Each call takes the next sequence number, even if the record is dropped later. In a multi-pass
// recording the low 12 bits of the log position go into bits 20 to 31; otherwise those bits get
// nothing from here.
u32 cDraw::header(u32 kind) {
    const u32 log = (mStatus & STATUS_MULTI_PASS) ? mLogPos : 0;
    return nDraw::commandHeader(kind, mSequence++) | (log & 0xFFF) << 20;
}

bool cDraw::tagCommand(const void* record) { return tagCommand(record, getSortKey()); }

// A record that finds no room, or a null one from a failed allocation, is counted in mDroppedNum
// and not recorded. Callers may therefore pass the result of an allocation without testing it
// first.
bool cDraw::tagCommand(const void* record, u32 key) {
    // Tags grow from the bottom of the recorder's half, closed sections come
    // down from its top: the two never cross.
    VX_ASSERT(mTagNum <= mMaxTag);
    if (!record || !mpTags || mTagNum >= mMaxTag) {
        ++mDroppedNum;
        return false;
    }
    mpTags[mTagNum++] = CommandTag{key, record};
    return true;
}

// ---- Sections ----

void cDraw::beginSection(u16 viewMask, const char* name) {
    // Sections nested too deep are only counted, so that each endSection still pairs with its own
    // beginSection. While one is open, its commands go into the innermost section that did open.
    if (mSkippedDepth || mSectionDepth >= kSectionDepth) {
        ++mSkippedDepth;
        ++mDroppedNum;
        return;
    }
    Frame& f = mFrames[mSectionDepth];
    f.state = mState;
    f.fields = saveFields();
    f.name = name;
    // The section's tags are those from here up to mTagNum at its close. The runs passed to the
    // drop methods are indices into the same list.
    f.firstTag = mTagNum;
    f.kind = 0;
    f.dropSet = kNoDropSet;
    f.unboundNum = 0;
    f.prepassOn = false;
    f.compositeOn = false;
    f.readScene = nullptr;
    // Only the first mObjectNum bindings are in use, so only those are saved; endSection copies
    // the same number back.
    if (mObjectNum)
        std::memcpy(&mpFrameBindings[mSectionDepth * kMaxObjects], mpBindings.get(), mObjectNum * sizeof(Binding));
    ++mSectionDepth;
    mDrawModeAny = viewMask;
    mState.scene = nullptr;
    mState.mainColour = nullptr;
    mState.mainDepth = nullptr;
}

// Returns the index of the closed section in mBranches, or -1 when it was skipped, was not the
// innermost frame, or could not be recorded.
s32 cDraw::endSection() {
    if (mSkippedDepth) {
        --mSkippedDepth;
        return -1;
    }
    // A frame of another kind on top means that the innermost open frame is not a section, so it
    // is left in place.
    if (mSectionDepth == 0 || mFrames[mSectionDepth - 1].kind != 0) return -1;
    const Frame& s = mFrames[--mSectionDepth];
    VX_ASSERT(s.firstTag <= mTagNum && mTagNum <= mMaxTag);
    // The outer state comes back before the section's own tag is made, so tagCommand below keys
    // the section by the state around it and not by the state inside it.
    mState = s.state;
    restoreFields(s.fields);
    if (mObjectNum)
        std::memcpy(mpBindings.get(), &mpFrameBindings[mSectionDepth * kMaxObjects], mObjectNum * sizeof(Binding));
    // The drops run while the tags still lie where they were recorded, because their runs are
    // absolute tag indices. The move below would make those indices wrong. The order matters too:
    // a later check no longer sees records that an earlier one nulled.
    if (s.dropSet != kNoDropSet) dropUnusedSet(s);
    if (s.unboundNum) dropUnboundRuns(s);
    if (s.prepassOn) dropUnreadPrepass(s);
    if (s.compositeOn) dropUndrawnComposite(s);
    if (s.readScene) holdDrawsToReadRect(s);
    const u32 c = mTagNum - s.firstTag;
    // Gives the section's tags back to the open list even if the record fails below; they are then
    // counted as dropped, together with the section itself.
    mTagNum = s.firstTag;
    auto* record = static_cast<SectionRecord*>(allocCommand(sizeof(SectionRecord)));
    if (!record || mBranchNum >= kMaxBranches) {
        mDroppedNum += c + 1;
        return -1;
    }
    // The section's tags move to the top of the recorder's half, below the
    // sections closed before it.
    mMaxTag -= c;
    if (c) std::memmove(mpTags + mMaxTag, mpTags + s.firstTag, c * sizeof(CommandTag));
    record->header = header(nDraw::CMD_SECTION);
    record->name = s.name;
    record->tags = mpTags ? mpTags + mMaxTag : nullptr;
    record->count = c;
    tagCommand(record);
    mBranches[mBranchNum] = record;
    return static_cast<s32>(mBranchNum++);
}

// Only registers the request on the innermost open section; dropUnusedSet decides when the section
// closes, once all its draws are known. The two runs are half-open, and a second call in the same
// section replaces the first.
bool cDraw::dropSetUnlessDrawn(u32 set, u32 first, u32 end, u32 readFirst, u32 readEnd) {
    if (mSkippedDepth || mSectionDepth == 0 || set >= kNoDropSet) return false;
    Frame& f = mFrames[mSectionDepth - 1];
    if (f.kind != 0) return false;
    f.dropSet = set;
    f.dropRuns[0][0] = first;
    f.dropRuns[0][1] = end;
    f.dropRuns[1][0] = readFirst;
    f.dropRuns[1][1] = readEnd;
    return true;
}

// Registers a run of tags that is kept only if one of the textures is bound after this call. The
// bind counts are noted now and compared at the close, so the call must come after any binding
// that should not count. Up to kUnboundRuns runs can wait in one section.
bool cDraw::dropUnlessBound(nDraw::Texture* const* textures, u32 count, u32 first, u32 end) {
    if (mSkippedDepth || mSectionDepth == 0 || !textures || count == 0 || count > 2) return false;
    Frame& f = mFrames[mSectionDepth - 1];
    if (f.kind != 0 || f.unboundNum >= kUnboundRuns) return false;
    Frame::UnboundRun& r = f.unbound[f.unboundNum++];
    for (u32 i = 0; i < 2; ++i) {
        r.textures[i] = i < count ? textures[i] : nullptr;
        r.counts[i] = r.textures[i] ? r.textures[i]->getBindCount() : 0;
    }
    r.tags[0] = first;
    r.tags[1] = end;
    return true;
}

// Registers the removal of the opaque depth duplicates, decided by dropUnreadPrepass at the close.
// The own run holds tags that the check ignores and leaves in place, and the copy run goes
// together with the duplicates. A count of 0 is allowed: then no copy can stand in the way.
bool cDraw::dropOpaquePrepass(u32 ownFirst, u32 ownEnd, u32 copyFirst, u32 copyEnd, nDraw::Texture* const* copies,
                              u32 count) {
    if (mSkippedDepth || mSectionDepth == 0 || count > 2 || (count && !copies)) return false;
    Frame& f = mFrames[mSectionDepth - 1];
    if (f.kind != 0) return false;
    f.prepassOn = true;
    f.prepassOwn[0] = ownFirst;
    f.prepassOwn[1] = ownEnd;
    f.prepassCopy[0] = copyFirst;
    f.prepassCopy[1] = copyEnd;
    for (u32 i = 0; i < 2; ++i) {
        f.prepassCopies[i] = i < count ? copies[i] : nullptr;
        f.prepassCounts[i] = f.prepassCopies[i] ? f.prepassCopies[i]->getBindCount() : 0;
    }
    return true;
}

// Registers three half-open runs for dropUndrawnComposite: tags to ignore while looking for
// writes, the clear, and the composite. At the close either the clear or the composite is dropped,
// depending on whether anything else wrote the textures.
bool cDraw::dropCompositeUnlessDrawn(const nDraw::Texture* const* written, u32 count, u32 ownFirst, u32 ownEnd,
                                     u32 clearFirst, u32 clearEnd, u32 compositeFirst, u32 compositeEnd) {
    if (mSkippedDepth || mSectionDepth == 0 || !written || count == 0 || count > 2) return false;
    Frame& f = mFrames[mSectionDepth - 1];
    if (f.kind != 0) return false;
    f.compositeOn = true;
    for (u32 i = 0; i < 2; ++i) f.compositeWritten[i] = i < count ? written[i] : nullptr;
    const u32 runs[3][2] = {{ownFirst, ownEnd}, {clearFirst, clearEnd}, {compositeFirst, compositeEnd}};
    std::memcpy(f.compositeRuns, runs, sizeof runs);
    return true;
}

// Registers the narrowing of the section's draws to a part of the view. An empty or inverted
// rectangle is refused here, so holdDrawsToReadRect can rely on a positive width and height.
bool cDraw::holdToReadRect(const nDraw::Scene* scene, const s32 rect[4], const s32 view[4], const ReadRuns& runs) {
    if (mSkippedDepth || mSectionDepth == 0 || !scene || !rect || !view) return false;
    if (rect[2] <= rect[0] || rect[3] <= rect[1]) return false;
    Frame& f = mFrames[mSectionDepth - 1];
    if (f.kind != 0) return false;
    f.readScene = scene;
    std::memcpy(f.readRect, rect, sizeof f.readRect);
    std::memcpy(f.readView, view, sizeof f.readView);
    f.readRuns = runs;
    return true;
}

// A bind count that differs from the noted one means that the texture was bound in the meantime,
// and one such texture keeps the run. Dropped tags stay in the list with a null record, so the
// indices of the other runs remain valid.
void cDraw::dropUnboundRuns(const Frame& s) {
    if (!mpTags) return;
    for (u32 n = 0; n < s.unboundNum; ++n) {
        const Frame::UnboundRun& r = s.unbound[n];
        bool bound = false;
        for (u32 i = 0; i < 2; ++i)
            if (r.textures[i] && r.textures[i]->getBindCount() != r.counts[i]) bound = true;
        if (bound) continue;
        for (u32 i = r.tags[0] < s.firstTag ? s.firstTag : r.tags[0]; i < r.tags[1] && i < mTagNum; ++i)
            mpTags[i].record = nullptr;
    }
}

namespace {

// Whether a tag of `tags` (or of a section among them, as deep as the
// executor goes) is keyed to render-target set `set`.
bool namesSet(const nDraw::CommandTag* tags, u32 count, u32 set, u32 depth) {
    for (u32 i = 0; tags && i < count; ++i) {
        const auto* header = static_cast<const u32*>(tags[i].record);
        if (!header) continue;
        if ((tags[i].key >> 27) == set) return true;
        if (nDraw::commandKind(*header) != nDraw::CMD_SECTION) continue;
        // Too deep to look into: it may draw there.
        if (depth + 1 >= sRender::kExecStackDepth) return true;
        const auto* section = static_cast<const SectionRecord*>(tags[i].record);
        if (namesSet(section->tags, section->count, set, depth + 1)) return true;
    }
    return false;
}

// The sets of the depth pre-pass, of what reads its depth before the main
// pass, and of the main pass.
constexpr u32 kPrepassSet = 3, kFirstReader = 4, kLastReader = 11, kLastMain = 13;

// Whether a tag of `tags` (or of a section among them) is keyed to one of
// the sets `first` to `last`.
bool namesSets(const nDraw::CommandTag* tags, u32 count, u32 first, u32 last) {
    for (u32 set = first; set <= last; ++set)
        if (namesSet(tags, count, set, 0)) return true;
    return false;
}

// Whether the records of `tags` (every one, whatever its key, and those of
// the sections among them) leave the picture the same over a depth that
// lacks some opaque batches' duplicates: they neither query, copy nor clear
// depth or stencil, and what of them tests `depth` tests it less (or equal)
// without stencil, drawing into `colour` alone or into no colour target.
bool seesNoPrepass(const nDraw::CommandTag* tags, u32 count, const nDraw::DepthStencilView* depth,
                   const nDraw::RenderTargetView* colour, u32 level) {
    for (u32 i = 0; tags && i < count; ++i) {
        const auto* header = static_cast<const u32*>(tags[i].record);
        if (!header) continue;
        const u32 kind = nDraw::commandKind(*header);
        if (kind == nDraw::CMD_QUERY || kind == nDraw::CMD_COPY) return false;
        if (kind == nDraw::CMD_CLEAR) {
            if (static_cast<const nDraw::ClearRecord*>(tags[i].record)->flags &
                (nDraw::CLEAR_DEPTH | nDraw::CLEAR_STENCIL))
                return false;
            continue;
        }
        if (kind == nDraw::CMD_SECTION) {
            if (level + 1 >= sRender::kExecStackDepth) return false;
            const auto* section = static_cast<const SectionRecord*>(tags[i].record);
            if (!seesNoPrepass(section->tags, section->count, depth, colour, level + 1)) return false;
            continue;
        }
        // The kinds up to this one are draws, whose records begin with the DrawBlocks read below.
        if (kind > nDraw::CMD_DRAW_INDEXED_INSTANCED) continue;
        const auto* d = static_cast<const nDraw::DrawBlocks*>(tags[i].record);
        const nDraw::RenderStateBlock* rs = d->renderState;
        const nDraw::OutputMergerBlock* om = d->outputMerger;
        if (!rs || !om || !om->depthStencil) return false;
        // A draw on another depth buffer cannot notice the missing duplicates.
        if (rs->depth != depth) continue;
        const u32 word = om->depthStencil->mDesc.depth;
        // Stencil use is refused before the depth test is looked at, so a draw that has the depth
        // test off but stencil on still keeps the pre-pass.
        if (word & 0x40u) return false;
        if (!(word & 1u)) continue;
        // A word of 0x0D has bit 0 set and 3 in bits 2 to 5, so it is a less-or-equal test and
        // passes. An equal test would find no matching depth without the duplicates and lose its
        // pixels, so it does not pass.
        const u32 func = (word >> 2) & 0xFu;
        constexpr u32 kLess = 1, kLessEqual = 3;
        if (func != kLess && func != kLessEqual) return false;
        const u32 targets = rs->targetWord & nDraw::TARGET_COUNT_MASK;
        if (targets > 1 || (targets == 1 && rs->colour[0] != colour)) return false;
    }
    return true;
}

// A depth duplicate of a batch drawn opaque: the recorder's mark on its
// output-merger block.
bool isOpaqueDuplicate(const nDraw::CommandTag& tag) {
    const auto* header = static_cast<const u32*>(tag.record);
    if (!header || (tag.key >> 27) != kPrepassSet || nDraw::commandKind(*header) > nDraw::CMD_DRAW_INDEXED_INSTANCED)
        return false;
    const nDraw::OutputMergerBlock* om = static_cast<const nDraw::DrawBlocks*>(tag.record)->outputMerger;
    return om && (om->stateWord & cDraw::OM_OPAQUE_SOURCE);
}

}  // namespace

// Removes the opaque duplicates only after every condition holds, and changes nothing before that.
// The copies must be unbound, the duplicates must share one depth and one first colour target, no
// reader set may be used, and the remaining main-pass records must pass seesNoPrepass.
void cDraw::dropUnreadPrepass(const Frame& s) {
    if (!mpTags) return;
    for (u32 i = 0; i < 2; ++i)
        if (s.prepassCopies[i] && s.prepassCopies[i]->getBindCount() != s.prepassCounts[i]) return;
    const u32 begin = s.firstTag, end = mTagNum;
    auto own = [&s](u32 i) { return i >= s.prepassOwn[0] && i < s.prepassOwn[1]; };
    // The main targets, as the duplicates to go hold them.
    const nDraw::DepthStencilView* depth = nullptr;
    const nDraw::RenderTargetView* colour = nullptr;
    u32 cut = 0;
    for (u32 i = begin; i < end; ++i) {
        if (own(i) || !isOpaqueDuplicate(mpTags[i])) continue;
        const nDraw::RenderStateBlock* rs = static_cast<const nDraw::DrawBlocks*>(mpTags[i].record)->renderState;
        if (!rs) return;
        // The first duplicate fixes the targets; another with different ones means there is no
        // single main target to check against, so nothing is dropped.
        if (cut++ == 0) {
            depth = rs->depth;
            colour = rs->colour[0];
        } else if (rs->depth != depth || rs->colour[0] != colour) {
            return;
        }
    }
    if (cut == 0 || !depth) return;
    for (u32 i = begin; i < end; ++i) {
        if (own(i) || !mpTags[i].record) continue;
        // A single record that is keyed to one of the sets 4 to 11 is enough to keep the pre-pass,
        // even when it lies inside a section.
        if (namesSets(&mpTags[i], 1, kFirstReader, kLastReader)) return;
        const u32 set = mpTags[i].key >> 27;
        // The remaining check covers sets 3 to 13 by the tag's own key. Duplicates are skipped,
        // since they are what is to be removed.
        if (set < kPrepassSet || set > kLastMain || isOpaqueDuplicate(mpTags[i])) continue;
        if (!seesNoPrepass(&mpTags[i], 1, depth, colour, 0)) return;
    }
    for (u32 i = begin; i < end; ++i)
        if (!own(i) && isOpaqueDuplicate(mpTags[i])) mpTags[i].record = nullptr;
    for (u32 i = s.prepassCopy[0] < begin ? begin : s.prepassCopy[0]; i < s.prepassCopy[1] && i < end; ++i)
        mpTags[i].record = nullptr;
}

namespace {

// A null entry in the pair matches nothing, because a view without a texture is turned away first.
bool isOneOf(const nDraw::RenderTargetView* view, const nDraw::Texture* const* textures) {
    const nDraw::Texture* t = view ? view->getTexture() : nullptr;
    return t && (t == textures[0] || t == textures[1]);
}

// Whether a record of `tags` (or of a section among them, as deep as the
// executor goes) writes one of `textures` (two, null ones skipped): draws or
// clears into it as a colour target, or copies into it.
bool writesInto(const nDraw::CommandTag* tags, u32 count, const nDraw::Texture* const* textures, u32 level) {
    for (u32 i = 0; tags && i < count; ++i) {
        const auto* header = static_cast<const u32*>(tags[i].record);
        if (!header) continue;
        const u32 kind = nDraw::commandKind(*header);
        const nDraw::RenderStateBlock* rs = nullptr;
        if (kind == nDraw::CMD_SECTION) {
            if (level + 1 >= sRender::kExecStackDepth) return true;
            const auto* section = static_cast<const SectionRecord*>(tags[i].record);
            if (writesInto(section->tags, section->count, textures, level + 1)) return true;
            continue;
        }
        if (kind == nDraw::CMD_COPY) {
            const auto* copy = static_cast<const nDraw::CopyRecord*>(tags[i].record);
            const nDraw::Texture* dest = copy->dest;
            if (dest && (dest == textures[0] || dest == textures[1])) return true;
            // A plain copy is settled by its destination above. One that goes into the bound
            // target names it through its quad's render state instead.
            if (copy->sourceSlot != nDraw::kCopyIntoTarget) continue;
            if (!copy->quad || !copy->quad->renderState) return true;
            if (isOneOf(copy->quad->renderState->colour[0], textures)) return true;
            continue;
        }
        if (kind == nDraw::CMD_CLEAR) {
            const auto* clear = static_cast<const nDraw::ClearRecord*>(tags[i].record);
            // The low four flag bits select colour targets; a clear with none of them set touches
            // depth or stencil alone and writes neither texture.
            if (!(clear->flags & 0xFu)) continue;
            if (!clear->quad) return true;
            rs = clear->quad->renderState;
        } else if (kind <= nDraw::CMD_DRAW_INDEXED_INSTANCED) {
            rs = static_cast<const nDraw::DrawBlocks*>(tags[i].record)->renderState;
        } else {
            continue;
        }
        if (!rs) return true;
        const u32 targets = rs->targetWord & nDraw::TARGET_COUNT_MASK;
        for (u32 t = 0; t < targets && t < 4; ++t)
            if (isOneOf(rs->colour[t], textures)) return true;
    }
    return false;
}

}  // namespace

// If something outside the own run wrote the textures, the clear run is dropped and the composite
// stays. If nothing did, the composite is dropped and the clear stays.
void cDraw::dropUndrawnComposite(const Frame& s) {
    if (!mpTags) return;
    const u32 begin = s.firstTag, end = mTagNum;
    const auto& own = s.compositeRuns[0];
    bool drawn = false;
    for (u32 i = begin; i < end && !drawn; ++i) {
        if (i >= own[0] && i < own[1]) continue;
        drawn = writesInto(&mpTags[i], 1, s.compositeWritten, 0);
    }
    const auto& run = s.compositeRuns[drawn ? 1 : 2];
    for (u32 i = run[0] < begin ? begin : run[0]; i < run[1] && i < end; ++i) mpTags[i].record = nullptr;
}

namespace {

// The distinct textures of a scene's targets: every set's colour slots,
// depth and resolve, and the targets it keeps outside the set table.
class SceneTextures {
public:
    explicit SceneTextures(const nDraw::Scene& scene) {
        for (u32 set = 0; set < nDraw::Scene::kSetCount; ++set) {
            for (u32 slot = 0; slot < nDraw::Scene::kSlotCount; ++slot) add(scene.getSetTexture(set, slot));
            add(scene.getSetDepth(set));
            add(scene.getSetResolve(set));
        }
        for (u32 i = 0; i < nDraw::Scene::kTargetFieldCount; ++i) add(scene.*nDraw::Scene::kTargetFields[i]);
    }
    // False when the scene has more targets than the list holds.
    bool isComplete() const { return mComplete; }
    bool has(const nDraw::Texture* t) const {
        for (u32 i = 0; t && i < mCount; ++i)
            if (mList[i] == t) return true;
        return false;
    }
    bool hasView(const nDraw::RenderTargetView* v) const { return v && has(v->getTexture()); }
    bool hasView(const nDraw::DepthStencilView* v) const { return v && has(v->getTexture()); }

private:
    // A full list gives up its completeness rather than failing. A lookup could then miss a
    // target, so holdDrawsToReadRect does not narrow anything with such a list.
    void add(const nDraw::Texture* t) {
        if (!t || has(t)) return;
        if (mCount == kMax) {
            mComplete = false;
            return;
        }
        mList[mCount++] = t;
    }
    static constexpr u32 kMax = 64;
    const nDraw::Texture* mList[kMax] = {};
    u32 mCount = 0;
    bool mComplete = true;
};

// Whether a draw's render state draws into one of the scene's targets.
bool drawsIntoScene(const nDraw::RenderStateBlock& rs, const SceneTextures& scene) {
    const u32 targets = rs.targetWord & nDraw::TARGET_COUNT_MASK;
    for (u32 t = 0; t < targets && t < 4; ++t)
        if (scene.hasView(rs.colour[t])) return true;
    return scene.hasView(rs.depth);
}

// Whether the records of `tags` (every one, and those of the sections
// among them) keep each pixel of the scene's targets inside the read
// rectangle free of what lies outside it: they neither query nor copy (but
// into `output`), no draw samples one of the scene's targets, and every
// draw into them has the one viewport `view`, at full resolution, with a
// scissor rectangle.
bool keepsToReadRect(const nDraw::CommandTag* tags, u32 count, const SceneTextures& scene, const nDraw::Texture* output,
                     const s32 view[4], u32 level) {
    for (u32 i = 0; tags && i < count; ++i) {
        const auto* header = static_cast<const u32*>(tags[i].record);
        if (!header) continue;
        const u32 kind = nDraw::commandKind(*header);
        if (kind == nDraw::CMD_QUERY) return false;
        if (kind == nDraw::CMD_COPY) {
            const auto* copy = static_cast<const nDraw::CopyRecord*>(tags[i].record);
            if (!output || copy->dest != output || copy->sourceSlot == nDraw::kCopyIntoTarget) return false;
            continue;
        }
        if (kind == nDraw::CMD_SECTION) {
            if (level + 1 >= sRender::kExecStackDepth) return false;
            const auto* section = static_cast<const SectionRecord*>(tags[i].record);
            if (!keepsToReadRect(section->tags, section->count, scene, output, view, level + 1)) return false;
            continue;
        }
        if (kind > nDraw::CMD_DRAW_INDEXED_INSTANCED) continue;
        const auto* d = static_cast<const nDraw::DrawBlocks*>(tags[i].record);
        const nDraw::RenderStateBlock* rs = d->renderState;
        if (!rs) return false;
        if (const nDraw::ResourceBindingRecord* r = d->resources; r && r->combination) {
            const uintptr_t* values = r->values();
            // The bound values are only compared as addresses and not dereferenced, so items that
            // are not textures simply fail to match.
            for (u32 k = 0; k < r->combination->itemCount; ++k)
                if (scene.has(reinterpret_cast<const nDraw::Texture*>(values[k]))) return false;
        }
        if (!drawsIntoScene(*rs, scene)) continue;
        if (rs->viewportCount != 1 || std::memcmp(rs->viewport[0], view, sizeof rs->viewport[0]) != 0) return false;
        // The scissor is what gets narrowed later, so a draw without one could not be held to the
        // rectangle.
        if ((rs->targetWord & nDraw::TARGET_HALF_RESOLUTION) || rs->scissorCount == 0) return false;
    }
    return true;
}

// A render state's scissor rectangles held to `rect`.
void holdScissor(nDraw::RenderStateBlock* rs, const s32 rect[4]) {
    const u32 n = rs->scissorCount < 4 ? rs->scissorCount : 4;
    for (u32 i = 0; i < n; ++i) {
        s32* s = rs->scissor[i];
        s[0] = s[0] > rect[0] ? s[0] : rect[0];
        s[1] = s[1] > rect[1] ? s[1] : rect[1];
        s[2] = s[2] < rect[2] ? s[2] : rect[2];
        s[3] = s[3] < rect[3] ? s[3] : rect[3];
    }
    for (u32 i = 0; i < 4; ++i) rs->halfScissor[i] = rs->scissor[0][i] / 2;
}

}  // namespace

// First decides whether the whole section can be narrowed, without changing anything, and only
// then edits records. On refusal the band run is dropped and the draws stay whole; on success the
// whole run is dropped, so one of these alternative runs goes in either case.
void cDraw::holdDrawsToReadRect(const Frame& s) {
    if (!mpTags) return;
    const u32 begin = s.firstTag, end = mTagNum;
    // Runs may reach beyond the section, so both ends are held to the section's own tags.
    const auto clamped = [begin, end](const u32(&run)[2], u32* first, u32* last) {
        *first = run[0] < begin ? begin : run[0];
        *last = run[1] < end ? run[1] : end;
    };
    const auto dropRun = [&](const u32(&run)[2]) {
        u32 first, last;
        clamped(run, &first, &last);
        for (u32 k = first; k < last; ++k) mpTags[k].record = nullptr;
    };
    const SceneTextures scene(*s.readScene);
    bool keeps = scene.isComplete();
    u32 aroundFirst, aroundEnd;
    clamped(s.readRuns.around, &aroundFirst, &aroundEnd);
    // The commands of this run must all have been dropped already. One that is still alive refuses
    // the narrowing, so this depends on the other drops having run earlier in endSection.
    for (u32 k = aroundFirst; k < aroundEnd && keeps; ++k) keeps = mpTags[k].record == nullptr;
    const auto& own = s.readRuns.own;
    // The resolve texture of the scene's last set is the one destination that copies may have.
    const nDraw::Texture* output = s.readScene->getSetResolve(nDraw::Scene::kSetCount - 1);
    for (u32 i = begin; i < end && keeps; ++i)
        if (i < own[0] || i >= own[1]) keeps = keepsToReadRect(&mpTags[i], 1, scene, output, s.readView, 0);
    if (!keeps) {
        dropRun(s.readRuns.band);
        return;
    }
    // Each render state the draws share is held once; the blocks are this
    // frame's, and a block left out (no room) keeps its draws whole.
    struct Held {
        const nDraw::RenderStateBlock* from;
        const nDraw::RenderStateBlock* to;
    };
    Held held[32];
    u32 heldNum = 0;
    // Recurses into sections by passing itself along, since a lambda has no name of its own to
    // call.
    auto holdIn = [&](auto& self, const CommandTag* tags, u32 count) -> void {
        for (u32 i = 0; tags && i < count; ++i) {
            const auto* header = static_cast<const u32*>(tags[i].record);
            if (!header) continue;
            const u32 kind = nDraw::commandKind(*header);
            if (kind == nDraw::CMD_SECTION) {
                const auto* section = static_cast<const SectionRecord*>(tags[i].record);
                self(self, section->tags, section->count);
                continue;
            }
            if (kind > nDraw::CMD_DRAW_INDEXED_INSTANCED) continue;
            // The records are this frame's (a command cache's replay copies
            // its records into the frame's memory).
            auto* d = const_cast<nDraw::DrawBlocks*>(static_cast<const nDraw::DrawBlocks*>(tags[i].record));
            if (!d->renderState || !drawsIntoScene(*d->renderState, scene)) continue;
            const nDraw::RenderStateBlock* to = nullptr;
            // Draws that shared a state block go on sharing the narrowed one. After 32 distinct
            // blocks further ones are not remembered and are copied for each draw, which costs
            // memory but gives the same result.
            for (u32 h = 0; h < heldNum && !to; ++h)
                if (held[h].from == d->renderState) to = held[h].to;
            if (!to) {
                auto* block = static_cast<nDraw::RenderStateBlock*>(allocCommand(sizeof(nDraw::RenderStateBlock)));
                if (!block) continue;
                *block = *d->renderState;
                holdScissor(block, s.readRect);
                if (heldNum < 32) held[heldNum++] = Held{d->renderState, block};
                to = block;
            }
            d->renderState = to;
        }
    };
    for (u32 i = begin; i < end; ++i)
        if (i < own[0] || i >= own[1]) holdIn(holdIn, &mpTags[i], 1);
    // The copies of the whole view (the passes' copies between the sets and
    // into the output) copy texel for texel: what is read of their
    // destinations is what they copy of the rectangle.
    for (u32 i = begin; i < end; ++i) {
        const auto* header = static_cast<const u32*>(mpTags[i].record);
        if (!header || nDraw::commandKind(*header) != nDraw::CMD_COPY) continue;
        auto* copy = const_cast<nDraw::CopyRecord*>(static_cast<const nDraw::CopyRecord*>(mpTags[i].record));
        if (copy->sourceSlot == nDraw::kCopyIntoTarget || std::memcmp(copy->rect, s.readView, sizeof copy->rect) != 0 ||
            copy->destX != static_cast<u32>(s.readView[0]) || copy->destY != static_cast<u32>(s.readView[1]))
            continue;
        // Source rectangle and destination move together. For a view at (0, 0) and a rectangle
        // starting at (100, 50), the copy now lands at (100, 50), so each texel ends up where the
        // full copy would have put it.
        std::memcpy(copy->rect, s.readRect, sizeof copy->rect);
        copy->destX = static_cast<u32>(s.readRect[0]);
        copy->destY = static_cast<u32>(s.readRect[1]);
    }
    dropRun(s.readRuns.whole);
}

// One tag outside the two runs that is keyed to the set keeps both of them; otherwise both are
// dropped.
void cDraw::dropUnusedSet(const Frame& s) {
    if (!mpTags) return;
    auto inRun = [&s](u32 i) {
        for (const auto& run : s.dropRuns)
            if (i >= run[0] && i < run[1]) return true;
        return false;
    };
    const u32 begin = s.firstTag, end = mTagNum;
    for (u32 i = begin; i < end; ++i) {
        if (inRun(i)) continue;
        if (namesSet(&mpTags[i], 1, s.dropSet, 0)) return;
    }
    for (const auto& run : s.dropRuns)
        for (u32 i = run[0] < begin ? begin : run[0]; i < run[1] && i < end; ++i) mpTags[i].record = nullptr;
}

// ---- Parallel recording ----

void cDraw::fork(cDraw& context, cDraw* recorders, u32 n) {
    if (!recorders || n == 0) return;
    if (n > kMaxWorkers) n = kMaxWorkers;
    const u32 share = context.mpScratch ? context.mMaxTag / n : 0;
    for (u32 k = 0; k < n; ++k) {
        cDraw& r = recorders[k];
        // The context may be among the recorders; it keeps its own window, and the share at its
        // index stays unused.
        if (&r == &context) continue;
        // The context's links, when it has them, spare each recorder the
        // lookups by name.
        if (context.mpDefaults)
            r.copyShaderLinks(context);
        else
            r.loadShaderLinks();
        // Clears the tag window and counters, so it has to come before the share is assigned.
        r.resetWindows();
        r.mpTags = share ? context.mpScratch + static_cast<size_t>(k) * share : nullptr;
        r.mMaxTag = share;
        r.mScratchSize = share;
        r.mWorkerIndex = k;
        r.mState = context.mState;
        r.restoreFields(context.saveFields());
        if (r.mObjectNum) std::memcpy(r.mpBindings.get(), context.mpBindings.get(), r.mObjectNum * sizeof(Binding));
        r.mCommands.clear();
    }
}

// Takes the recorders in index order. Since the sort is stable, commands with equal keys keep that
// order, whichever thread finished first.
void cDraw::join(cDraw& context, cDraw* recorders, u32 n) {
    if (!recorders) return;
    if (n > kMaxWorkers) n = kMaxWorkers;
    for (u32 k = 0; k < n; ++k) {
        cDraw& r = recorders[k];
        if (&r == &context) continue;
        context.mCommands.insert(context.mCommands.end(), r.mCommands.begin(), r.mCommands.end());
        r.mCommands.clear();
        // The keys were computed while recording, so they are passed along instead of being
        // derived from the context's current state.
        for (u32 t = 0; t < r.mTagNum; ++t) context.tagCommand(r.mpTags[t].record, r.mpTags[t].key);
        for (u32 b = 0; b < r.mBranchNum; ++b) {
            SectionRecord* branch = r.mBranches[b];
            const u32 c = branch->count;
            // The comparison by subtraction cannot wrap, because mTagNum stays at or below
            // mMaxTag.
            if (!context.mpTags || context.mMaxTag - context.mTagNum < c || context.mBranchNum >= kMaxBranches) {
                // No room left in the context: the section runs empty.
                branch->count = 0;
                context.mDroppedNum += c;
                continue;
            }
            context.mMaxTag -= c;
            // The section's tags leave the scratch half, which finish overwrites. The record
            // itself stays where it is and is pointed at the new place, so the section tag copied
            // above remains right.
            if (c) std::memmove(context.mpTags + context.mMaxTag, branch->tags, c * sizeof(CommandTag));
            branch->tags = context.mpTags + context.mMaxTag;
            context.mBranches[context.mBranchNum++] = branch;
        }
        context.mDroppedNum += r.mDroppedNum;
        // The recorder's tags now belong to the context. Clearing the counters keeps a second join
        // from adding them again; the lowered mMaxTag stays until the next fork.
        r.mTagNum = 0;
        r.mBranchNum = 0;
        r.mDroppedNum = 0;
    }
}

// ---- Queries ----

void cDraw::beginQuery(nDraw::Query* query) { recordQuery(query, 0); }

void cDraw::endQuery(nDraw::Query* query) { recordQuery(query, 1); }

void cDraw::recordQuery(nDraw::Query* query, u32 mark) {
    if (!query) return;
    query->markUsed();
    auto* q = static_cast<nDraw::QueryRecord*>(allocCommand(sizeof(nDraw::QueryRecord)));
    if (!q) return;
    // Keeps only bits 16 to 19 of the header. Unlike header(), this takes no sequence number, so
    // queries do not shift the numbers of the draws around them.
    q->header = nDraw::commandHeader(nDraw::CMD_QUERY) & 0xF0000u;
    q->mark = mark;
    q->query = query;
    tagCommand(q);
}

// ---- Command-cache capture ----

void cDraw::beginCommandCache() {
    VX_ASSERT(!(mStatus & STATUS_CAPTURE));  // captures do not nest
    mStatus |= STATUS_CAPTURE;
    mState.viewStatus &= ~VIEW_SHADER_FAILED;
    mCaptureFirst = mTagNum;
    mSequence = 0;
}

// Takes the captured tags off the list again and hands them to the caller. The count is written
// even when null is returned, as after a shader failure, so callers must test the pointer and not
// the count.
const CommandTag* cDraw::endCommandCache(u32* count) {
    VX_ASSERT(mStatus & STATUS_CAPTURE);  // paired with beginCommandCache
    const u32 first = mCaptureFirst <= mTagNum ? mCaptureFirst : mTagNum;
    const u32 c = mTagNum - first;
    if (count) *count = c;
    mTagNum = first;
    mStatus &= ~STATUS_CAPTURE;
    if (c == 0 || (mState.viewStatus & VIEW_SHADER_FAILED) || !mpTags) return nullptr;
    // The tags stay where they were until the next command is tagged.
    return mpTags + first;
}

bool cDraw::drawCommandCache(nDraw::CommandCache* cache) { return cache && cache->replay(*this); }

// ---- Clip range ----

void cDraw::setClipRange(u32 loSet, u32 loPriority, u32 hiSet, u32 hiPriority) {
    mState.clipLow = loSet << 27 | (loPriority & 0x7FFFFFF);
    mState.clipHigh = hiSet << 27 | (hiPriority & 0x7FFFFFF);
    mState.clipActive = 1;
    mState.viewStatus &= ~VIEW_CLIP_DROPPED;
}

// Returns whether passClipRange turned anything away since setClipRange.
bool cDraw::endClipRange() {
    mState.clipActive = 0;
    return (mState.viewStatus & VIEW_CLIP_DROPPED) != 0;
}

bool cDraw::passClipRange() {
    if (!mState.clipActive) return true;
    // Rotates the sort word right by five, bringing its low five bits, the set, to the top.
    // Priority 10 in set 3 is stored as 323 and becomes 3 << 27 | 10, the layout of the bounds.
    // The lower bound is inside the range, the upper one outside.
    const u32 v = mSortWord >> 5 | mSortWord << 27;
    if (v < mState.clipLow || v >= mState.clipHigh) {
        mState.viewStatus |= VIEW_CLIP_DROPPED;
        return false;
    }
    return true;
}

// ---- Closing the list ----

CommandTag* cDraw::sortTags(CommandTag* tags, u32 n, CommandTag* scratch) {
    if (n < 2 || !tags || !scratch) return tags;
    // First pass: pairs into the scratch area in key order.
    for (u32 i = 0; i + 1 < n; i += 2) {
        if (tags[i + 1].key < tags[i].key) {
            scratch[i] = tags[i + 1];
            scratch[i + 1] = tags[i];
        } else {
            scratch[i] = tags[i];
            scratch[i + 1] = tags[i + 1];
        }
    }
    // The odd tag out has no partner but must still reach the scratch area, which the next pass
    // reads.
    if (n & 1) scratch[n - 1] = tags[n - 1];
    CommandTag* from = scratch;
    CommandTag* to = tags;
    // With 5 tags, the pass at w = 4 merges pairs into tags and the one at w = 8 merges 4 with 1
    // back into scratch. Then 8 < 5 fails and scratch is returned. The 64-bit width cannot wrap
    // for a large n.
    for (u64 w = 4; w / 2 < n; w *= 2) {
        const u64 half = w / 2;
        for (u64 start = 0; start < n; start += w) {
            u64 l = start, lEnd = start + half < n ? start + half : n;
            u64 r = lEnd, rEnd = start + w < n ? start + w : n;
            u64 o = start;
            while (l < lEnd && r < rEnd) to[o++] = from[r].key < from[l].key ? from[r++] : from[l++];
            while (l < lEnd) to[o++] = from[l++];
            while (r < rEnd) to[o++] = from[r++];
        }
        CommandTag* t = from;
        from = to;
        to = t;
    }
    return from;
}

// Reorders draws of equal key by ascending depth, which works because the stable sort leaves equal
// keys in list order. It must therefore run before the tags are sorted, while the indices in draws
// still hold.
void cDraw::orderOpaqueRuns(CommandTag* tags, u32 tagNum, OpaqueDraw* draws, u32 n) {
    if (!tags || !draws) return;
    for (u32 first = 0; first < n;) {
        u32 end = first + 1;
        const bool run = draws[first].opaque && draws[first].tag < tagNum;
        const u32 key = run ? tags[draws[first].tag].key : 0;
        // A tag of the run's key between two of its draws (another pass
        // of a draw before it) ends the run: the draws change places only
        // among themselves.
        auto between = [&](u32 from, u32 to) {
            for (u32 t = from + 1; t < to; ++t)
                if (tags[t].key == key) return true;
            return false;
        };
        if (run)
            while (end < n && draws[end].opaque && draws[end].tag < tagNum && tags[draws[end].tag].key == key &&
                   draws[end].tag > draws[end - 1].tag && !between(draws[end - 1].tag, draws[end].tag))
                ++end;
        if (run && end - first > 1) {
            // Insertion by depth, stable: the runs are a unit's few draws.
            for (u32 i = first + 1; i < end; ++i) {
                // Tag contents and depths move, while the slots in draws[].tag stay. Slots 4, 5
                // and 7 with depths 9, 3 and 6 end up holding the draws of depth 3, 6 and 9. Draws
                // of equal depth keep their order.
                const OpaqueDraw d = draws[i];
                const CommandTag t = tags[d.tag];
                u32 j = i;
                for (; j > first && draws[j - 1].depth > d.depth; --j) {
                    tags[draws[j].tag] = tags[draws[j - 1].tag];
                    draws[j].depth = draws[j - 1].depth;
                }
                tags[draws[j].tag] = t;
                draws[j].depth = d.depth;
            }
        }
        first = end;
    }
}

// Leaves the sorted piece in scratch whichever buffer the sort ended in, because mergeBranchJob
// reads the pieces from there and writes over the original tags.
void cDraw::sortChunk(uintptr_t piece) {
    const Piece& p = *reinterpret_cast<const Piece*>(piece);
    CommandTag* result = sortTags(p.tags, p.count, p.scratch);
    if (result != p.scratch && p.count) std::memcpy(p.scratch, result, p.count * sizeof(CommandTag));
}

// Repeatedly takes the smallest head among the pieces. On equal keys the earliest piece wins,
// which keeps the whole sort stable. The destination can be the branch's own tags, since every
// piece was moved to scratch before.
void cDraw::mergeBranchJob(uintptr_t branch) {
    const Merge& m = *reinterpret_cast<const Merge*>(branch);
    const Piece* pieces = &mPieces[m.first];
    u32 at[kMaxSortJobs] = {};
    CommandTag* out = m.dest;
    for (;;) {
        s32 best = -1;
        for (u32 i = 0; i < m.pieces; ++i) {
            if (at[i] >= pieces[i].count) continue;
            if (best < 0 || pieces[i].scratch[at[i]].key < pieces[best].scratch[at[best]].key)
                best = static_cast<s32>(i);
        }
        if (best < 0) break;
        *out++ = pieces[best].scratch[at[best]++];
    }
}

// Sorts each closed section in pieces, merges them back in place and sorts the loose tags last.
// Returns the number of loose tags; mTotalTagNum also counts those in the sections.
u32 cDraw::finish() {
    sMain* main = sMain::getInstance();
    mPieceNum = 0;
    u32 mergeNum = 0;
    u32 total = mTagNum;
    for (u32 b = 0; b < mBranchNum; ++b) {
        SectionRecord* branch = mBranches[b];
        const u32 n = branch->count;
        total += n;
        if (n == 0 || !mpScratch) continue;
        auto* tags = const_cast<CommandTag*>(branch->tags);
        // A section uses the scratch tags at the same offset as its own, so the jobs of different
        // sections do not touch each other's memory. The offset is taken from mpTags, which is why
        // the loose tags, whose sort may move mpTags, come last.
        CommandTag* scratch = mpScratch + (tags - mpTags);
        u32 k = n / 1024;
        if (k < 1) k = 1;
        if (k > 7) k = 7;
        const u32 length = n / k;
        // 500 tags make 1 piece. 10000 tags give k = 7 with 1428 tags each, and the 4 left over
        // form an eighth piece.
        const u32 pieces = k + (n - k * length ? 1 : 0);
        if (mPieceNum + pieces > kMaxSortJobs) {
            // More jobs than the list holds: this branch sorts here.
            ++mDroppedNum;
            CommandTag* result = sortTags(tags, n, scratch);
            if (result != tags) std::memcpy(tags, result, n * sizeof(CommandTag));
            continue;
        }
        mMerges[mergeNum++] = Merge{mPieceNum, pieces, tags};
        for (u32 i = 0; i < pieces; ++i) {
            const u32 at = i * length;
            const u32 count = i < k ? length : n - at;
            mPieces[mPieceNum++] = Piece{this, tags + at, count, scratch + at};
        }
    }
    // Spreads the calls over the job system when there is more than one, and otherwise runs them
    // here. The jobs receive pointers into mPieces and mMerges, which stay unchanged while they
    // run.
    auto run = [&](auto method, u32 count, auto argument) {
        if (count == 0) return;
        if (main && count > 1) {
            for (u32 i = 0; i < count; ++i)
                main->addJob(sMain::JOB_ARG_B, this, method, reinterpret_cast<uintptr_t>(argument(i)));
            main->runJobs(sMain::JOB_ARG_B);
        } else {
            for (u32 i = 0; i < count; ++i) method(this, reinterpret_cast<uintptr_t>(argument(i)), 0);
        }
    };
    run(sMain::jobMethod<&cDraw::sortChunk>(), mPieceNum, [&](u32 i) { return &mPieces[i]; });
    // Merging reads what sortChunk left in scratch, so it is a second round after all the pieces
    // and not part of the same one.
    run(sMain::jobMethod<&cDraw::mergeBranchJob>(), mergeNum, [&](u32 i) { return &mMerges[i]; });
    // The sorted list may now lie in the scratch half, and mpTags follows it there. Without a
    // scratch area the tags stay in recording order.
    if (mpScratch && mTagNum <= mScratchSize) mpTags = sortTags(mpTags, mTagNum, mpScratch);
    mTotalTagNum = total;
    return mTagNum;
}
