// The command-list executor: walks a frame's tags and turns the records
// into immediate-context calls, skipping every call whose state is already
// set. Runs on one thread at a time (the rendering thread, or the frame
// thread when there is none); each device call is made under ImmediateContextGuard.

#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/render/device/Buffer.h"
#include "engine/render/device/DeviceStates.h"
#include "engine/render/device/ImmediateContextGuard.h"
#include "engine/render/device/Query.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/device/sRender.h"
#include "platform/gpu/Device.h"

using namespace nDraw;
namespace gpu = platform::gpu;

namespace {

// ---- Reads of a copy taken from its source ----
//
// After a whole copy of a colour target, until its source or its
// destination is bound as a target or another copy writes one of them, the
// destination holds what the source holds: a draw reading the destination
// reads the source in its place. The copy is then needed only where the
// destination is read as it is (see findUnseenCopies), so the frame's list
// can leave it out or keep it for the next list. The executor and its look
// over the list make the same calls in the same order, so both forward the
// same reads.
class CopyForwards {
public:
    // The texture read for `t`.
    const nDraw::Texture* read(const nDraw::Texture* t) const {
        for (u32 i = 0; i < mCount; ++i)
            if (mForwards[i].dest == t) return mForwards[i].source;
        return t;
    }
    // What a copy into a target copies from: the source of its texture's
    // forward, unless that is the target itself.
    const nDraw::Texture* readInto(const CopyRecord* c) const;
    // Before a draw or a clear: the forwards its targets touch end. True
    // when one did.
    bool bind(const RenderStateBlock* b);
    // After a copy, made or not: the forwards of what it writes end, and a
    // whole copy of a colour target starts its own. True when they changed.
    bool copy(const CopyRecord* c);

private:
    struct Forward {
        const nDraw::Texture* dest;
        const nDraw::Texture* source;
    };
    bool end(const nDraw::Texture* t);

    static constexpr u32 kMost = 16;
    Forward mForwards[kMost] = {};
    u32 mCount = 0;
    // The block last bound, while no forward began after it.
    const RenderStateBlock* mBound = nullptr;
};

}  // namespace

struct sRender::ExecState {
    struct Level {
        const char* name;
        const CommandTag* next;
        const CommandTag* end;
    };

    gpu::Context* context = nullptr;
    const RenderStateBlock* renderState = nullptr;
    const OutputMergerBlock* outputMerger = nullptr;
    const VertexBindingBlock* vertices = nullptr;
    const ResourceBindingRecord* resources = nullptr;

    RenderTargetView* colour[4] = {};
    DepthStencilView* depth = nullptr;
    u32 targetCount = 0;
    s32 viewports[4][4] = {};
    u32 viewportCount = 0;
    s32 scissors[4][4] = {};
    u32 scissorCount = 0;

    nDraw::BlendState* blend = nullptr;
    nDraw::DepthStencilState* depthStencil = nullptr;
    nDraw::RasterizerState* rasterizer = nullptr;
    u32 stencilRef = ~0u;
    u32 rasterVariant = ~0u;
    gpu::Buffer* indexBuffer = nullptr;
    gpu::InputLayout* layout = nullptr;
    gpu::Shader* shaders[6] = {};
    const nDraw::SamplerState* samplers[6][16] = {};
    const nDraw::Texture* textures[6][16] = {};
    gpu::Buffer* constants[6][16] = {};
    uintptr_t uploaded[4096] = {};

    Level stack[kExecStackDepth] = {};
    u32 depthLevel = 0;

    // Per copy of the list, in the order they run, what becomes of it (see
    // findUnseenCopies), and the next copy's place.
    std::vector<u8> copyFates;
    u32 copyIndex = 0;
    CopyForwards forwards;
};

namespace {

// One device call under the context lock.
class Locked {
public:
    Locked() { mLock.lock(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    ImmediateContextGuard mLock;
};

gpu::ShaderStage stageOf(u32 s) { return static_cast<gpu::ShaderStage>(s); }

gpu::Topology topologyOf(u32 code, bool tessellating) {
    static const gpu::Topology kPlain[5] = {gpu::Topology::PointList, gpu::Topology::LineList, gpu::Topology::LineStrip,
                                            gpu::Topology::TriangleList, gpu::Topology::TriangleStrip};
    static const u32 kPatch[5] = {1, 2, 2, 3, 3};
    if (code < 5)
        return tessellating ? static_cast<gpu::Topology>(static_cast<u32>(gpu::Topology::PatchList1) + kPatch[code] - 1)
                            : kPlain[code];
    if (code >= 11 && code <= 15)
        return static_cast<gpu::Topology>(static_cast<u32>(gpu::Topology::PatchList1) + code - 11);
    return gpu::Topology::PointList;
}

// The rectangle clamped to the target: an inverted one becomes empty.
void clampRect(const s32 in[4], u32 width, u32 height, s32 out[4]) {
    s32 x0 = in[0] > 0 ? in[0] : 0;
    s32 y0 = in[1] > 0 ? in[1] : 0;
    s32 x1 = in[2] < static_cast<s32>(width) ? in[2] : static_cast<s32>(width);
    s32 y1 = in[3] < static_cast<s32>(height) ? in[3] : static_cast<s32>(height);
    if (x0 > x1) x0 = x1 = 0;
    if (y0 > y1) y0 = y1 = 0;
    out[0] = x0;
    out[1] = y0;
    out[2] = x1;
    out[3] = y1;
}

// Clamps the block's rectangles (or, for a half-resolution block, the
// half-resolution one first) into out; true when they differ from the last
// sent (count included).
bool takeRects(const s32 (&rects)[4][4], const s32 half[4], bool halfResolution, u32 count, u32 width, u32 height,
               s32 (&last)[4][4], u32* lastCount) {
    static const s32 kEmpty[4] = {0, 0, 0, 0};
    s32 next[4][4];
    for (u32 i = 0; i < 4; ++i) clampRect(halfResolution ? (i == 0 ? half : kEmpty) : rects[i], width, height, next[i]);
    if (count > 4) count = 4;
    bool changed = count != *lastCount;
    for (u32 i = 0; i < count && !changed; ++i) changed = std::memcmp(next[i], last[i], sizeof next[i]) != 0;
    if (!changed) return false;
    std::memcpy(last, next, sizeof next);
    *lastCount = count;
    return true;
}

// The view a copy reads (its slot of the quad's targets), or null.
const void* copySourceView(const CopyRecord* c) {
    const RenderStateBlock* q = c->quad ? c->quad->renderState : nullptr;
    if (!q) return nullptr;
    if (c->sourceSlot < 4) return q->colour[c->sourceSlot];
    if (c->sourceSlot < 8) return q->depth;
    return nullptr;
}

bool sameCopy(const CopyRecord* a, const CopyRecord* b) {
    return a->dest == b->dest && a->sourceSlot == b->sourceSlot && std::memcmp(a->rect, b->rect, sizeof a->rect) == 0 &&
        a->destX == b->destX && a->destY == b->destY && copySourceView(a) == copySourceView(b);
}

// Whether the tag at `next` (before `end`) is the same copy as `c` again,
// which would copy the same once more: the executor runs the two as one.
bool repeatedNext(const CopyRecord* c, const CommandTag* next, const CommandTag* end) {
    return next < end && next->record && commandKind(*static_cast<const u32*>(next->record)) == CMD_COPY &&
        sameCopy(c, static_cast<const CopyRecord*>(next->record));
}

// ---- Copies nothing sees ----
//
// A copy whose destination a later copy of the same list writes over whole,
// with nothing reading it between (no draw or clear binds it, as a texture
// or a target, and no copy reads it), changes nothing anyone sees: it is
// left out. Each copy waits for the draws queued before it on some devices,
// so one left out also saves that wait. Textures are told apart by their
// device objects, so two textures over one device texture count as one.

using DeviceKey = const void*;

// A device object's next use after a place in the list; one not in the
// map is not used again in the list.
enum NextUse : u8 { kRead = 1, kWrittenWhole = 2 };

// What becomes of a copy of the list: made where it stands, left out, or
// kept for later (see sRender::settleDeferredCopies).
enum CopyFate : u8 { kCopyMade = 0, kCopyUnseen = 1, kCopyLater = 2 };

using NextUses = std::unordered_map<DeviceKey, u8>;

// The device textures a texture stands for: its own, and those of the
// texture whose levels it is over.
template <class F>
void eachDeviceTexture(const nDraw::Texture* t, F f) {
    for (u32 hops = 0; t && hops < 4; t = t->getSource(), ++hops) {
        if (t->getHandle()) f(DeviceKey(t->getHandle()));
        if (t->getDepthStencil()) f(DeviceKey(t->getDepthStencil()));
    }
}

void markRead(NextUses& next, const nDraw::Texture* t) {
    eachDeviceTexture(t, [&](DeviceKey k) { next[k] = kRead; });
}

void markTargetsRead(NextUses& next, const RenderStateBlock* b) {
    if (!b) return;
    u32 count = b->targetWord & TARGET_COUNT_MASK;
    if (count > 4) count = 4;
    for (u32 i = 0; i < count; ++i)
        if (b->colour[i]) markRead(next, b->colour[i]->getTexture());
    if (b->depth) markRead(next, b->depth->getTexture());
}

// The device textures something later in the list writes into (a copy is
// kept for later only while its source is not among them).
using Written = std::unordered_set<DeviceKey>;

void markWritten(Written& written, const nDraw::Texture* t) {
    eachDeviceTexture(t, [&](DeviceKey k) { written.insert(k); });
}

// The colour targets a draw binds, and its depth target when its depth or
// stencil state writes.
void markTargetsWritten(Written& written, const RenderStateBlock* b, const OutputMergerBlock* m) {
    if (!b) return;
    u32 count = b->targetWord & TARGET_COUNT_MASK;
    if (count > 4) count = 4;
    for (u32 i = 0; i < count; ++i)
        if (b->colour[i]) markWritten(written, b->colour[i]->getTexture());
    if (!b->depth) return;
    const nDraw::DepthStencilState* d = m ? m->depthStencil : nullptr;
    const u32 word = d ? d->mDesc.depth : ~0u;
    const bool depthWrites = (word & 3u) == 3u;
    const bool stencilWrites = (word & (1u << 6)) && ((word >> 15) & 0xFFu);
    if (!d || depthWrites || stencilWrites) markWritten(written, b->depth->getTexture());
}

// Every texture the record binds, whether or not its stage has a program.
template <class F>
void eachTextureBound(const ResourceBindingRecord* r, F f) {
    if (!r || !r->combination || !r->combination->bindingWords) return;
    const ShaderCombination& c = *r->combination;
    const uintptr_t* values = r->values();
    u32 word = 0;
    for (u32 stage = 0; stage < 6; ++stage) {
        const u32 d = c.stageDescriptor[stage];
        const u32 words = d & 0xFF, samplers = (d >> 8) & 0xFF, textures = (d >> 16) & 0xFF;
        for (u32 k = samplers; k < samplers + textures && k < words; ++k) {
            const u32 item = bindingItem(c.bindingWords[word + k]);
            if (item < c.itemCount && values[item]) f(reinterpret_cast<const nDraw::Texture*>(values[item]));
        }
        word += words;
    }
}

// A read of one record that goes to a copy's source (see CopyForwards).
struct ForwardedRead {
    size_t record;
    const nDraw::Texture* dest;
    const nDraw::Texture* source;
};

// The forwarded reads of one record at a time, from the last record back.
class ForwardedReads {
public:
    explicit ForwardedReads(const std::vector<ForwardedRead>& reads) : mReads(reads), mCursor(reads.size()) {}
    // Moves to record `i` (records are visited from the last back).
    void at(size_t i) {
        mEnd = mCursor;
        while (mCursor > 0 && mReads[mCursor - 1].record >= i) --mCursor;
        mBegin = mCursor;
    }
    const nDraw::Texture* read(const nDraw::Texture* t) const {
        for (size_t k = mBegin; k < mEnd; ++k)
            if (mReads[k].dest == t) return mReads[k].source;
        return t;
    }

private:
    const std::vector<ForwardedRead>& mReads;
    size_t mCursor, mBegin = 0, mEnd = 0;
};

void markTexturesRead(NextUses& next, const ResourceBindingRecord* r, const ForwardedReads& forwarded) {
    eachTextureBound(r, [&](const nDraw::Texture* t) { markRead(next, forwarded.read(t)); });
}

// The copy's source texture, or null.
const nDraw::Texture* copySource(const CopyRecord* c) {
    const void* view = copySourceView(c);
    if (!view) return nullptr;
    return c->sourceSlot < 4 ? static_cast<const RenderTargetView*>(view)->getTexture()
                             : static_cast<const DepthStencilView*>(view)->getTexture();
}

// Whether the copy, as executeCopy makes it, writes its whole destination
// (one level, one layer) from a source of its size and format.
bool writesWhole(const CopyRecord* c) {
    const nDraw::Texture* d = c->dest;
    const nDraw::Texture* source = copySource(c);
    if (!d || !source || !d->getHandle() || c->destSubresource != 0 || d->getLevelCount() > 1 ||
        d->getArrayCount() > 1 || d->getDepth() > 1 || d->getKind() == nDraw::Texture::KIND_2D_MS ||
        d->getKind() == nDraw::Texture::KIND_2D_MS_ARRAY || c->destX != 0 || c->destY != 0 ||
        source->getWidth() != d->getWidth() || source->getHeight() != d->getHeight() ||
        source->getFormat() != d->getFormat())
        return false;
    const RenderStateBlock* q = c->quad->renderState;
    if (c->sourceSlot >= 4) return source->getDepthStencil() && q->depth->getIndex() == 0;
    if (!source->getHandle() || q->colour[c->sourceSlot]->getIndex() != 0) return false;
    if (source->getKind() == nDraw::Texture::KIND_2D_MS || source->getKind() == nDraw::Texture::KIND_2D_MS_ARRAY)
        return true;
    return c->rect[0] == 0 && c->rect[1] == 0 && c->rect[2] == static_cast<s32>(d->getWidth()) &&
        c->rect[3] == static_cast<s32>(d->getHeight());
}

// Whether two textures share a device texture.
bool overlap(const nDraw::Texture* a, const nDraw::Texture* b) {
    bool shared = false;
    eachDeviceTexture(a, [&](DeviceKey k) { eachDeviceTexture(b, [&](DeviceKey l) { shared = shared || k == l; }); });
    return shared;
}

// Whether a draw sampling the copy's source sees what it would sampling
// its destination after it: a whole single-level copy between textures of
// one description, read through shader views alike.
bool forwardable(const CopyRecord* c) {
    if (!c->quad || !c->dest || c->sourceSlot >= 4 || !writesWhole(c)) return false;
    const nDraw::Texture* source = copySource(c);
    const nDraw::Texture* dest = c->dest;
    if (source->getKind() != dest->getKind() || source->getLevelCount() != 1 || source->getArrayCount() != 1 ||
        source->getDepth() > 1 || source->isSRGB() != dest->isSRGB())
        return false;
    gpu::ShaderView* from = source->getShaderView();
    gpu::ShaderView* into = dest->getShaderView();
    if (!from || !into || from->texture() != source->getHandle() || into->texture() != dest->getHandle()) return false;
    gpu::ViewDesc a, b;
    from->getDesc(&a);
    into->getDesc(&b);
    return a.format == b.format && a.dimension == b.dimension && a.firstMip == b.firstMip && a.mipCount == b.mipCount &&
        a.firstSlice == b.firstSlice && a.sliceCount == b.sliceCount;
}

bool CopyForwards::end(const nDraw::Texture* t) {
    if (!t) return false;
    u32 kept = 0;
    for (u32 i = 0; i < mCount; ++i)
        if (!overlap(mForwards[i].dest, t) && !overlap(mForwards[i].source, t)) mForwards[kept++] = mForwards[i];
    const bool ended = kept != mCount;
    mCount = kept;
    return ended;
}

const nDraw::Texture* CopyForwards::readInto(const CopyRecord* c) const {
    const nDraw::Texture* from = read(c->dest);
    const RenderStateBlock* q = c->quad ? c->quad->renderState : nullptr;
    const RenderTargetView* into = q ? q->colour[0] : nullptr;
    return into && overlap(from, into->getTexture()) ? c->dest : from;
}

bool CopyForwards::bind(const RenderStateBlock* b) {
    if (!b || mCount == 0 || b == mBound) return false;
    mBound = b;
    u32 count = b->targetWord & TARGET_COUNT_MASK;
    if (count > 4) count = 4;
    bool ended = false;
    for (u32 i = 0; i < count; ++i)
        if (b->colour[i]) ended |= end(b->colour[i]->getTexture());
    if (b->depth) ended |= end(b->depth->getTexture());
    return ended;
}

bool CopyForwards::copy(const CopyRecord* c) {
    if (!c->quad || !c->dest) return false;
    if (c->sourceSlot == kCopyIntoTarget) {
        const RenderStateBlock* q = c->quad->renderState;
        return q && q->colour[0] && end(q->colour[0]->getTexture());
    }
    bool changed = end(c->dest);
    if (forwardable(c) && mCount < kMost) {
        mForwards[mCount++] = Forward{c->dest, copySource(c)};
        mBound = nullptr;
        changed = true;
    }
    return changed;
}

}  // namespace

// Flags the list's copies nothing sees, in the order walk() runs them: the
// records in walk's order (sections as deep as its stack, a copy repeated
// right after itself run once); from the first on, the reads walk takes
// from copies' sources (CopyForwards, called as walk calls it); then from
// the last back to the first, what each device texture is used for next.
void sRender::findUnseenCopies(ExecState& s) {
    s.copyFates.clear();
    s.copyIndex = 0;
    std::vector<const void*> records;
    ExecState::Level stack[kExecStackDepth];
    u32 depth = 0;
    if (s.depthLevel > 0) stack[depth++] = s.stack[0];
    while (depth > 0) {
        ExecState::Level& level = stack[depth - 1];
        if (!level.next || level.next >= level.end) {
            --depth;
            continue;
        }
        const CommandTag* tag = level.next++;
        const void* record = tag->record;
        if (!record) continue;
        const u32 kind = commandKind(*static_cast<const u32*>(record));
        if (kind == CMD_SECTION) {
            const auto* sec = static_cast<const SectionRecord*>(record);
            if (depth < kExecStackDepth)
                stack[depth++] = ExecState::Level{sec->name, sec->tags, sec->tags ? sec->tags + sec->count : nullptr};
            continue;
        }
        if (kind > CMD_COPY) continue;
        records.push_back(record);
        // As executeCopy: a copy it runs at all takes the same copy right
        // after it with it.
        const auto* copy = static_cast<const CopyRecord*>(record);
        if (kind == CMD_COPY && copy->quad && copy->dest && repeatedNext(copy, level.next, level.end)) ++level.next;
    }

    std::vector<ForwardedRead> forwardedReads;
    CopyForwards forwards;
    auto forwardReads = [&](size_t i, const ResourceBindingRecord* r) {
        eachTextureBound(r, [&](const nDraw::Texture* t) {
            const nDraw::Texture* f = forwards.read(t);
            if (f != t) forwardedReads.push_back(ForwardedRead{i, t, f});
        });
    };
    for (size_t i = 0; i < records.size(); ++i) {
        const u32 kind = commandKind(*static_cast<const u32*>(records[i]));
        if (kind == CMD_CLEAR) {
            const auto* c = static_cast<const ClearRecord*>(records[i]);
            if (!c->quad) continue;
            forwards.bind(c->quad->renderState);
            forwardReads(i, c->quad->resources);
        } else if (kind == CMD_COPY) {
            const auto* c = static_cast<const CopyRecord*>(records[i]);
            if (c->sourceSlot == kCopyIntoTarget && c->dest) {
                const nDraw::Texture* from = forwards.readInto(c);
                if (from != c->dest) forwardedReads.push_back(ForwardedRead{i, c->dest, from});
            }
            forwards.copy(c);
        } else {
            const auto* d = static_cast<const DrawBlocks*>(records[i]);
            forwards.bind(d->renderState);
            forwardReads(i, d->resources);
        }
    }
    ForwardedReads forwarded(forwardedReads);

    NextUses next;
    next.reserve(256);
    Written written;
    written.reserve(256);
    std::vector<u8> unseen;
    for (size_t i = records.size(); i-- > 0;) {
        forwarded.at(i);
        const u32 kind = commandKind(*static_cast<const u32*>(records[i]));
        if (kind == CMD_CLEAR) {
            const auto* c = static_cast<const ClearRecord*>(records[i]);
            if (c->quad) {
                markTargetsRead(next, c->quad->renderState);
                markTexturesRead(next, c->quad->resources, forwarded);
                markTargetsWritten(written, c->quad->renderState, nullptr);
            }
            continue;
        }
        if (kind != CMD_COPY) {
            const auto* d = static_cast<const DrawBlocks*>(records[i]);
            markTargetsRead(next, d->renderState);
            markTexturesRead(next, d->resources, forwarded);
            markTargetsWritten(written, d->renderState, d->outputMerger);
            continue;
        }
        const auto* c = static_cast<const CopyRecord*>(records[i]);
        const RenderStateBlock* q = c->quad ? c->quad->renderState : nullptr;
        if (c->sourceSlot == kCopyIntoTarget || !c->dest || !c->dest->getHandle()) {
            // Into a target: its destination texture is the source.
            unseen.push_back(kCopyMade);
            if (c->dest) markRead(next, forwarded.read(c->dest));
            markTargetsRead(next, q);
            markTargetsWritten(written, q, nullptr);
            continue;
        }
        const DeviceKey into = c->dest->getHandle();
        const auto found = next.find(into);
        const nDraw::Texture* source = copySource(c);
        const bool fromItself = source && (source->getHandle() == into || source->getDepthStencil() == into);
        const bool left = found != next.end() && found->second == kWrittenWhole && !fromItself;
        if (left) {
            unseen.push_back(kCopyUnseen);
            continue;
        }
        // Nothing after it in the list uses its destination or its source:
        // what it copies is still there when the next list starts.
        const bool whole = writesWhole(c);
        const DeviceKey from = !source ? nullptr
            : c->sourceSlot < 4        ? DeviceKey(source->getHandle())
                                       : DeviceKey(source->getDepthStencil());
        const bool later = whole && !fromItself && from && found == next.end() && written.count(from) == 0 &&
            source->getKind() != nDraw::Texture::KIND_2D_MS && source->getKind() != nDraw::Texture::KIND_2D_MS_ARRAY;
        unseen.push_back(later ? kCopyLater : kCopyMade);
        next[into] = whole ? kWrittenWhole : kRead;
        markWritten(written, c->dest);
        markTargetsRead(next, q);
    }
    s.copyFates.assign(unseen.rbegin(), unseen.rend());
    // The copies kept from the list before: one whose destination this list
    // first writes over whole is left out, the others are made now, before
    // anything of this list changes their sources.
    for (DeferredCopy& k : takeDeferredCopies(nullptr)) {
        const auto found = next.find(DeviceKey(k.dest));
        const bool over = found != next.end() && found->second == kWrittenWhole;
        if (over) mUnseenCopies.fetch_add(1, std::memory_order_relaxed);
        endDeferredCopy(k, !over);
    }
}

void sRender::keepCopy(platform::gpu::Texture* dest, u32 destSubresource, platform::gpu::Texture* source,
                       u32 sourceSubresource) {
    dest->addRef();
    source->addRef();
    std::lock_guard<std::mutex> lock(mDeferredMutex);
    mDeferredCopies.push_back(DeferredCopy{dest, destSubresource, source, sourceSubresource});
}

std::vector<sRender::DeferredCopy> sRender::takeDeferredCopies(const platform::gpu::Texture* touching) {
    std::vector<DeferredCopy> taken;
    std::lock_guard<std::mutex> lock(mDeferredMutex);
    if (!touching) {
        taken.swap(mDeferredCopies);
        return taken;
    }
    // A copy of one list never reads what another of its list writes: those
    // of the texture go alone, in their order.
    auto keep = mDeferredCopies.begin();
    for (DeferredCopy& k : mDeferredCopies) {
        if (k.dest == touching || k.source == touching)
            taken.push_back(k);
        else
            *keep++ = k;
    }
    mDeferredCopies.erase(keep, mDeferredCopies.end());
    return taken;
}

void sRender::endDeferredCopy(DeferredCopy& k, bool make) {
    if (make && mpContext) {
        Locked l;
        mpContext->copySubresourceRegion(k.dest, k.destSubresource, 0, 0, 0, k.source, k.sourceSubresource, nullptr);
    }
    k.dest->release();
    k.source->release();
}

void sRender::settleDeferredCopies(const platform::gpu::Texture* touching) {
    for (DeferredCopy& k : takeDeferredCopies(touching)) endDeferredCopy(k, true);
}

void sRender::dropDeferredCopies() {
    for (DeferredCopy& k : takeDeferredCopies(nullptr)) endDeferredCopy(k, false);
}

namespace {

u32 nonNegative(s32 v) { return v > 0 ? static_cast<u32>(v) : 0u; }

// The source rectangle of a copy record, one slice deep.
template <class Copy>
gpu::Box copyBox(const Copy* c) {
    gpu::Box box;
    box.left = nonNegative(c->rect[0]);
    box.top = nonNegative(c->rect[1]);
    box.front = 0;
    box.right = nonNegative(c->rect[2]);
    box.bottom = nonNegative(c->rect[3]);
    box.back = 1;
    return box;
}

}  // namespace

void sRender::beginExecution(ExecState& state) {
    state = ExecState();
    state.context = mpContext;
    // The list of the frame the executing thread serves: the rendering
    // thread runs the one recorded in the last frame, the frame thread the
    // one recorded in this frame.
    const u32 parity = mRenderingThisFrame ? (mFrameParity ^ 1) : mFrameParity;
    state.stack[0] = ExecState::Level{"", mListHead[parity & 1], mListHead[parity & 1] + mListCount[parity & 1]};
    state.depthLevel = 1;
}

void sRender::executeCommandList() {
    ExecState state;
    beginExecution(state);
    walk(state);
}

void sRender::executeList(const CommandTag* tags, u32 count, bool asFrame) {
    ExecState state;
    state.context = mpContext;
    state.stack[0] = ExecState::Level{"", tags, tags ? tags + count : tags};
    state.depthLevel = 1;
    walk(state);
    // A list of its own: what it copies is there when it returns.
    if (!asFrame) settleDeferredCopies();
}

void sRender::applyRenderStateBlock(ExecState& s, const RenderStateBlock* b) {
    if (b == s.renderState || !b) return;
    u32 count = b->targetWord & TARGET_COUNT_MASK;
    if (count > 4) count = 4;
    // Fewer targets after more change the binding too: the slots past the
    // new count would stay bound otherwise.
    bool changed = count != s.targetCount || b->depth != s.depth;
    for (u32 i = 0; i < count && !changed; ++i) changed = b->colour[i] != s.colour[i];
    if (changed) {
        for (u32 i = 0; i < 4; ++i) s.colour[i] = i < count ? b->colour[i] : nullptr;
        s.depth = b->depth;
        s.targetCount = count;
        s.resources = nullptr;
        std::memset(s.textures[0], 0, sizeof s.textures[0]);
        std::memset(s.textures[1], 0, sizeof s.textures[1]);
        gpu::ShaderView* none[16] = {};
        gpu::TargetView* views[4] = {};
        for (u32 i = 0; i < count; ++i) views[i] = s.colour[i] ? s.colour[i]->getHandle() : nullptr;
        gpu::DepthView* depthView = s.depth ? s.depth->getHandle() : nullptr;
        {
            Locked l;
            s.context->setShaderViews(gpu::ShaderStage::Pixel, 0, 16, none);
        }
        {
            Locked l;
            s.context->setShaderViews(gpu::ShaderStage::Vertex, 0, 16, none);
        }
        {
            Locked l;
            s.context->setRenderTargets(0, nullptr, nullptr);
        }
        {
            Locked l;
            s.context->setRenderTargets(count, views, depthView);
        }
    }
    const bool half = (b->targetWord & TARGET_HALF_RESOLUTION) != 0;
    if (takeRects(b->viewport, b->halfViewport, half, b->viewportCount, b->targetWidth, b->targetHeight, s.viewports,
                  &s.viewportCount)) {
        gpu::Viewport vp[4];
        for (u32 i = 0; i < s.viewportCount; ++i) {
            const s32* r = s.viewports[i];
            vp[i] = gpu::Viewport{static_cast<f32>(r[0]),
                                  static_cast<f32>(r[1]),
                                  static_cast<f32>(r[2] - r[0]),
                                  static_cast<f32>(r[3] - r[1]),
                                  0.0f,
                                  1.0f};
        }
        Locked l;
        s.context->setViewports(s.viewportCount, vp);
    }
    if (takeRects(b->scissor, b->halfScissor, half, b->scissorCount, b->targetWidth, b->targetHeight, s.scissors,
                  &s.scissorCount)) {
        gpu::Rect rects[4];
        for (u32 i = 0; i < s.scissorCount; ++i)
            rects[i] = gpu::Rect{s.scissors[i][0], s.scissors[i][1], s.scissors[i][2], s.scissors[i][3]};
        Locked l;
        s.context->setScissorRects(s.scissorCount, rects);
    }
    s.renderState = b;
}

void sRender::applyOutputMergerBlock(ExecState& s, const OutputMergerBlock* b) {
    if (b == s.outputMerger || !b) return;
    if (b->blend) {
        const f32 factor[4] = {
            static_cast<f32>(b->blendFactor & 0xFF) / 255.0f, static_cast<f32>((b->blendFactor >> 8) & 0xFF) / 255.0f,
            static_cast<f32>((b->blendFactor >> 16) & 0xFF) / 255.0f, static_cast<f32>(b->blendFactor >> 24) / 255.0f};
        Locked l;
        s.context->setBlendState(b->blend->getHandle(), factor, 0xFFFFFFFFu);
        s.blend = b->blend;
    }
    const u32 ref = b->stateWord & OM_STENCIL_REF_MASK;
    if (b->depthStencil && (b->depthStencil != s.depthStencil || ref != s.stencilRef)) {
        const bool sameId = s.depthStencil && b->depthStencil->mCRC == s.depthStencil->mCRC;
        if (!(sameId && ref == s.stencilRef)) {
            Locked l;
            s.context->setDepthStencilState(b->depthStencil->getHandle(), ref);
        }
        s.depthStencil = b->depthStencil;
        s.stencilRef = ref;
    }
    const u32 variant = (b->stateWord & OM_RASTER_VARIANT) ? 1 : 0;
    if (b->rasterizer && (b->rasterizer != s.rasterizer || variant != s.rasterVariant)) {
        const bool sameId = s.rasterizer && b->rasterizer->mCRC == s.rasterizer->mCRC;
        if (!(sameId && variant == s.rasterVariant)) {
            Locked l;
            s.context->setRasterizerState(b->rasterizer->getHandle(variant));
        }
        s.rasterizer = b->rasterizer;
        s.rasterVariant = variant;
    }
    s.outputMerger = b;
}

void sRender::applyVertexBindingBlock(ExecState& s, const VertexBindingBlock* b) {
    if (b == s.vertices || !b) return;
    gpu::Buffer* index = b->indexBuffer ? b->indexBuffer->getHandle() : nullptr;
    if (index != s.indexBuffer) {
        Locked l;
        s.context->setIndexBuffer(index, gpu::Format::R16Uint, 0);
        s.indexBuffer = index;
    }
    gpu::Buffer* buffers[4];
    u32 strides[4], offsets[4];
    for (u32 i = 0; i < 4; ++i) {
        buffers[i] = b->buffers[i] ? b->buffers[i]->getHandle() : nullptr;
        strides[i] = buffers[i] ? b->strides[i] : 0;
        offsets[i] = b->offsets[i];
    }
    {
        Locked l;
        s.context->setVertexBuffers(0, 4, buffers, strides, offsets);
    }
    s.vertices = b;
}

void sRender::applyResourceBindingRecord(ExecState& s, const ResourceBindingRecord* r) {
    if (r == s.resources || !r || !r->combination) return;
    const ShaderCombination& c = *r->combination;
    const uintptr_t* values = r->values();
    const bool tessellating = c.programs[3] != nullptr && mFeatureLevel == 5;
    {
        Locked l;
        s.context->setTopology(topologyOf(primitiveCode(r->shaderKey), tessellating));
    }
    if (c.inputLayout != s.layout) {
        Locked l;
        s.context->setInputLayout(c.inputLayout);
        s.layout = c.inputLayout;
    }
    gpu::Buffer* const* table = mpConstantBuffers;
    if (table && c.items) {
        for (u32 i = 0; i < c.itemCount; ++i) {
            const u32 object = c.items[i] & 0xFFF;
            gpu::Buffer* buffer = table[object];
            const uintptr_t address = values[i] & ~static_cast<uintptr_t>(15);
            if (!buffer || address == 0 || address == s.uploaded[object]) continue;
            s.uploaded[object] = address;
            Locked l;
            s.context->updateSubresource(buffer, 0, nullptr, reinterpret_cast<const void*>(address), 4096, 0);
        }
    }

    // The pixel program runs when it writes depth or discards, or when some
    // bound colour target takes its output: a depth-only pass goes without.
    gpu::Shader* pixel = nullptr;
    if (c.outputFlags & (ShaderCombination::OUTPUT_DEPTH | ShaderCombination::OUTPUT_DISCARD)) {
        pixel = c.programs[1];
    } else {
        bool targets = false, writes = false;
        for (u32 i = 0; i < s.targetCount; ++i) {
            if (!s.colour[i]) continue;
            targets = true;
            if (!s.blend || s.blend->mDesc.writeMask[i] != 0) writes = true;
        }
        if (targets && writes) pixel = c.programs[1];
    }

    u32 word = 0;
    for (u32 stage = 0; stage < 6; ++stage) {
        const u32 d = c.stageDescriptor[stage];
        const u32 words = d & 0xFF, samplers = (d >> 8) & 0xFF, textures = (d >> 16) & 0xFF, blocks = (d >> 24) & 0xFF;
        gpu::Shader* shader = stage == 1 ? pixel : c.programs[stage];
        if (shader != s.shaders[stage]) {
            Locked l;
            s.context->setShader(stageOf(stage), shader);
            s.shaders[stage] = shader;
        }
        if (shader && c.bindingWords) {
            for (u32 k = 0; k < words; ++k) {
                const u32 w = c.bindingWords[word + k];
                const u32 point = bindingPoint(w);
                if (point >= 16) continue;
                const uintptr_t value = bindingItem(w) < c.itemCount ? values[bindingItem(w)] : 0;
                if (k < samplers) {
                    const auto* sampler = reinterpret_cast<const nDraw::SamplerState*>(value);
                    const nDraw::SamplerState* last = s.samplers[stage][point];
                    if (!sampler || sampler == last) continue;
                    if (!last || last->mCRC != sampler->mCRC) {
                        gpu::SamplerState* handle = sampler->getHandle();
                        Locked l;
                        s.context->setSamplers(stageOf(stage), point, 1, &handle);
                    }
                    s.samplers[stage][point] = sampler;
                } else if (k < samplers + textures) {
                    // A null texture unbinds the unit: a shader reading it
                    // sees no texture, not the one an earlier draw left there.
                    const auto* texture = s.forwards.read(reinterpret_cast<const nDraw::Texture*>(value));
                    if (texture == s.textures[stage][point]) continue;
                    s.textures[stage][point] = texture;
                    gpu::ShaderView* view = texture ? texture->getShaderView() : nullptr;
                    Locked l;
                    s.context->setShaderViews(stageOf(stage), point, 1, &view);
                } else if (k < samplers + textures + blocks) {
                    gpu::Buffer* buffer = table ? table[bindingObject(w)] : nullptr;
                    if (buffer == s.constants[stage][point] || point >= gpu::kConstantBufferSlots) continue;
                    s.constants[stage][point] = buffer;
                    Locked l;
                    s.context->setConstantBuffers(stageOf(stage), point, 1, &buffer);
                }
            }
        }
        word += words;
    }
    s.resources = r;
}

// A clear: the targets and the depth cleared directly when the clear
// covers them whole, else its quad drawn.
void sRender::executeClear(ExecState& s, const ClearRecord* c) {
    const DrawRecord* quad = c->quad;
    const RenderStateBlock* q = quad ? quad->renderState : nullptr;
    if (!q) return;
    if (s.forwards.bind(q)) s.resources = nullptr;
    const s32* rect = (q->targetWord & TARGET_HALF_RESOLUTION) ? q->halfViewport : q->viewport[0];
    if (rect[0] == 0 && rect[1] == 0 && rect[2] == static_cast<s32>(q->targetWidth) &&
        rect[3] == static_cast<s32>(q->targetHeight)) {
        u32 targets = q->targetWord & TARGET_COUNT_MASK;
        if (targets > 4) targets = 4;
        for (u32 i = 0; i < targets; ++i) {
            if (!(c->flags & (1u << i)) || !q->colour[i] || !q->colour[i]->getHandle()) continue;
            Locked l;
            s.context->clearTarget(q->colour[i]->getHandle(), c->colour);
        }
        if ((c->flags & (CLEAR_DEPTH | CLEAR_STENCIL)) && q->depth && q->depth->getHandle()) {
            const u32 flags = ((c->flags & CLEAR_DEPTH) ? gpu::kClearDepth : 0u) |
                ((c->flags & CLEAR_STENCIL) ? gpu::kClearStencil : 0u);
            Locked l;
            s.context->clearDepth(q->depth->getHandle(), flags, c->depth, static_cast<u8>(c->stencil & 0xFF));
        }
    } else {
        applyRenderStateBlock(s, quad->renderState);
        applyOutputMergerBlock(s, quad->outputMerger);
        applyVertexBindingBlock(s, quad->vertices);
        applyResourceBindingRecord(s, quad->resources);
        Locked l;
        s.context->draw(quad->count, quad->start);
    }
}

// A copy from a colour target (resolved when it is multisampled) or from
// the depth target; the same copy right after it is skipped.
void sRender::executeCopy(ExecState& s, const CopyRecord* c, const CommandTag** next, const CommandTag* end) {
    const u32 index = s.copyIndex++;
    if (!c->quad || !c->dest) return;
    applyRenderStateBlock(s, c->quad->renderState);
    if (repeatedNext(c, *next, end)) ++*next;
    const u8 fate = index < s.copyFates.size() ? s.copyFates[index] : u8(kCopyMade);
    if (fate == kCopyUnseen) {
        mUnseenCopies.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    if (c->sourceSlot == nDraw::kCopyIntoTarget) {
        const RenderTargetView* view = s.colour[0];
        gpu::TargetView* target = view ? view->getHandle() : nullptr;
        gpu::Texture* into = target ? target->texture() : nullptr;
        gpu::Texture* source = s.forwards.readInto(c)->getHandle();
        if (!into || !source) return;
        const gpu::Box box = copyBox(c);
        Locked l;
        s.context->copySubresourceRegion(into, view->getIndex(), c->destX, c->destY, 0, source, 0, &box);
        return;
    }
    gpu::Texture* dest = c->dest->getHandle();
    if (!dest) return;
    if (c->sourceSlot < 4) {
        const RenderTargetView* view = s.colour[c->sourceSlot];
        const nDraw::Texture* source = view ? view->getTexture() : nullptr;
        if (!source || !source->getHandle()) return;
        if (source->getKind() == nDraw::Texture::KIND_2D_MS || source->getKind() == nDraw::Texture::KIND_2D_MS_ARRAY) {
            Locked l;
            s.context->resolveSubresource(dest, c->destSubresource, source->getHandle(), view->getIndex(),
                                          static_cast<gpu::Format>(c->dest->getGPUFormat()));
        } else if (fate == kCopyLater) {
            keepCopy(dest, c->destSubresource, source->getHandle(), view->getIndex());
        } else {
            const gpu::Box box = copyBox(c);
            Locked l;
            s.context->copySubresourceRegion(dest, c->destSubresource, c->destX, c->destY, 0, source->getHandle(),
                                             view->getIndex(), &box);
        }
    } else {
        const DepthStencilView* view = s.depth;
        const nDraw::Texture* source = view ? view->getTexture() : nullptr;
        if (!source || !source->getDepthStencil()) return;
        if (fate == kCopyLater) {
            keepCopy(dest, c->destSubresource, source->getDepthStencil(), view->getIndex());
            return;
        }
        Locked l;
        s.context->copySubresourceRegion(dest, c->destSubresource, 0, 0, 0, source->getDepthStencil(), view->getIndex(),
                                         nullptr);
    }
}

void sRender::walk(ExecState& s) {
    if (!s.context) return;
    findUnseenCopies(s);

    // The indexed draw waiting to be joined with the next one.
    const DrawRecord* pending = nullptr;
    u32 firstStart = 0, lastStart = 0, lastCount = 0;
    auto issuePending = [&] {
        if (!pending) return;
        Locked l;
        s.context->drawIndexed(lastStart + lastCount - firstStart, firstStart, pending->base);
        pending = nullptr;
    };
    auto applyDraw = [&](const auto* d) {
        if (s.forwards.bind(d->renderState)) s.resources = nullptr;
        applyRenderStateBlock(s, d->renderState);
        applyOutputMergerBlock(s, d->outputMerger);
        applyVertexBindingBlock(s, d->vertices);
        applyResourceBindingRecord(s, d->resources);
    };

    while (s.depthLevel > 0) {
        ExecState::Level& level = s.stack[s.depthLevel - 1];
        if (!level.next || level.next >= level.end) {
            --s.depthLevel;
            continue;
        }
        const CommandTag* tag = level.next++;
        if (tag + 2 < level.end) __builtin_prefetch(tag[2].record);
        const void* record = tag->record;
        if (!record) continue;
        const u32 kind = commandKind(*static_cast<const u32*>(record));

        if (pending && kind == CMD_DRAW_INDEXED) {
            const auto* d = static_cast<const DrawRecord*>(record);
            if (d->renderState == pending->renderState && d->outputMerger == pending->outputMerger &&
                d->resources == pending->resources && d->vertices == pending->vertices && d->base == pending->base &&
                d->start == lastStart + lastCount + 1) {
                // One strip-cut index joins the two.
                lastStart = d->start;
                lastCount = d->count;
                continue;
            }
        }
        issuePending();

        switch (kind) {
            case CMD_DRAW: {
                const auto* d = static_cast<const DrawRecord*>(record);
                applyDraw(d);
                Locked l;
                s.context->draw(d->count, d->start);
                break;
            }
            case CMD_DRAW_INDEXED: {
                const auto* d = static_cast<const DrawRecord*>(record);
                applyDraw(d);
                if (!mConnectDrawCall) {
                    Locked l;
                    s.context->drawIndexed(d->count, d->start, d->base);
                } else {
                    pending = d;
                    firstStart = lastStart = d->start;
                    lastCount = d->count;
                }
                break;
            }
            case CMD_DRAW_INSTANCED: {
                const auto* d = static_cast<const DrawInstancedRecord*>(record);
                applyDraw(d);
                Locked l;
                s.context->drawInstanced(d->count, d->instanceCount, d->start, d->startInstance);
                break;
            }
            case CMD_DRAW_INDEXED_INSTANCED: {
                const auto* d = static_cast<const DrawIndexedInstancedRecord*>(record);
                applyDraw(d);
                Locked l;
                s.context->drawIndexedInstanced(d->count, d->instanceCount, d->start, d->base, d->startInstance);
                break;
            }
            case CMD_CLEAR: executeClear(s, static_cast<const ClearRecord*>(record)); break;
            case CMD_COPY: {
                const auto* c = static_cast<const CopyRecord*>(record);
                executeCopy(s, c, &level.next, level.end);
                if (s.forwards.copy(c)) s.resources = nullptr;
                break;
            }
            case CMD_SECTION: {
                const auto* sec = static_cast<const SectionRecord*>(record);
                if (s.depthLevel >= kExecStackDepth) {
                    // Deeper than the stack: the section is skipped.
                    mSkippedSections.fetch_add(1, std::memory_order_relaxed);
                    break;
                }
                s.stack[s.depthLevel++] =
                    ExecState::Level{sec->name, sec->tags, sec->tags ? sec->tags + sec->count : nullptr};
                break;
            }
            case CMD_QUERY: {
                const auto* q = static_cast<const QueryRecord*>(record);
                if (!q->query) break;
                if (q->mark == 0)
                    q->query->markBegin();
                else
                    q->query->markEnd();
                break;
            }
            default: break;
        }
    }
    issuePending();
    Locked l;
    s.context->clearState();
}
