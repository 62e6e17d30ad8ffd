/*
 * Captures recorded draws into one movable block and replays them into a recorder later. Builder
 * copies each draw with its state blocks and notes three things: pointers to relocate, values to
 * take from the recorder at replay (holes), and shader functions whose bindings form the key.
 * build packs these lists behind the data in a single allocation and takes over the references.
 * replay copies the data into command memory, rebases the pointers, fills the holes and tags the
 * visible draws. It does not compare the key, so callers ask isValid first.
 */
#include "engine/render/material/CommandCache.h"

#include <bitset>
#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/core/VxCrc.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/device/DeviceStates.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/shader/rShader2.h"
#include "engine/render/shader/sShader2.h"

VX_DTI_DEFINE_NAMED(nDraw::CommandCache, "nDraw::CommandCache", nDraw::Resource, 0);

namespace nDraw {

namespace {

// Objects without a second name that still are kept as captured.
constexpr u32 kKeptObjects[8] = {348, 358, 533, 619, 838, 839, 887, 889};
// Functions the key leaves out (by id).
constexpr u32 kUnlistedFunctions[8] = {0xEA1AC55Fu, 0x828154DDu, 0x4ACD74E5u, 0x9E0225EDu,
                                       0xD88B43D9u, 0x84F1140Au, 0x055E34C6u, 0xB37AD4B2u};
// A function whose record has this flag is not listed.
constexpr u32 kUnlistedFlag = 0x40000;
// The word of a function's record that, when set, keeps it off the list.
constexpr u32 kUnlistedWord = 0x44;
// The recorder writes at most this many values per resource-binding record.
constexpr u32 kMaxItems = 512;
// The sequence number is the low 15 bits of a record's header and is the index into the visibility
// mask.
constexpr u32 kSequenceMask = 0x7FFF;
constexpr u32 kDirectWriteBit = 0x8000;

// Zero means the kind is not captured; record passes over such commands.
u32 drawRecordSize(u32 kind) {
    switch (kind) {
        case CMD_DRAW:
        case CMD_DRAW_INDEXED: return sizeof(DrawRecord);
        case CMD_DRAW_INSTANCED: return sizeof(DrawInstancedRecord);
        case CMD_DRAW_INDEXED_INSTANCED: return sizeof(DrawIndexedInstancedRecord);
        default: return 0;
    }
}

// Rounds up to a multiple of 16, for example 33 to 48. The sum is done in 64 bits so that adding
// 15 cannot wrap.
u32 align16(u64 n) { return static_cast<u32>((n + 15u) & ~u64{15}); }

// Collects a capture into growing lists; offsets stand for addresses.
struct Builder {
    // Blocks of one type already copied: source address and offset.
    struct Ring {
        // Empty slots hold null, so looking up a null source would falsely match offset 0. record
        // only asks for blocks that exist.
        const void* source[4] = {};
        u32 at[4] = {};
        u32 next = 0;
    };
    // One object and the byte offsets in data where its value has to be written.
    struct HoleList {
        u32 object;
        std::vector<u32> positions;
    };

    const cDraw& draw;
    const sShader2* shader = sShader2::getInstance();
    const rShader2* package = shader ? shader->getPackage() : nullptr;
    const sRender* render = sRender::getInstance();
    // Grows by reallocation, so everything refers to it by offset rather than by pointer.
    std::vector<u8> data;
    std::vector<u32> relocations;
    std::vector<HoleList> holes;
    std::vector<u16> functions;
    std::vector<u32> tags;  // key, record offset
    std::vector<Resource*> references;
    u32 maxSequence = 0;
    bool failed = false;
    // One ring each for render-state, output-merger and vertex blocks.
    Ring rings[3];
    const ResourceBindingRecord* lastResources = nullptr;
    u32 lastResourcesAt = 0;
    // Shared by all draws of the capture, so a function is listed once however many draws reach
    // it. Its size covers every 12-bit index.
    std::bitset<4096> visited;

    explicit Builder(const cDraw& d) : draw(d) {}

    u32 objectNum() const { return shader ? shader->getObjectCount() : 0; }

    // Appends a copy at the next 16-byte boundary and returns its offset. Offset 0 is also a valid
    // result, so failure is told by the failed flag alone.
    u32 put(const void* source, u32 size) {
        const u32 at = align16(data.size());
        if (static_cast<u64>(at) + size > 0x7FFFFFF0u) {
            failed = true;
            return 0;
        }
        data.resize(at + size);
        std::memcpy(data.data() + at, source, size);
        return at;
    }

    // Stores the offset `target` in the pointer field at `field`.
    void link(u32 field, u32 target) {
        // Widened to pointer size, because replay adds the base address to the whole field.
        const uintptr_t value = target;
        std::memcpy(data.data() + field, &value, sizeof value);
        relocations.push_back(field);
    }

    // Takes one reference per distinct object and ignores null. An object that refuses a reference
    // fails the whole capture.
    void hold(Resource* object) {
        if (!object) return;
        for (const Resource* r : references)
            if (r == object) return;
        if (!object->addRef()) {
            failed = true;
            return;
        }
        references.push_back(object);
    }

    template <class T>
    u32 block(Ring& ring, const T* source) {
        // Consecutive draws often share blocks, so the last four sources are remembered. The fifth
        // distinct one overwrites the first slot; if the first comes back it is merely copied
        // again.
        for (u32 i = 0; i < 4; ++i)
            if (ring.source[i] == source) return ring.at[i];
        const u32 at = put(source, sizeof(T));
        ring.source[ring.next] = source;
        ring.at[ring.next] = at;
        ring.next = (ring.next + 1) & 3;
        return at;
    }

    void holdBlock(const RenderStateBlock& b) {
        for (RenderTargetView* v : b.colour) hold(v);
        hold(b.depth);
    }
    void holdBlock(const OutputMergerBlock& b) {
        hold(b.blend);
        hold(b.depthStencil);
        hold(b.rasterizer);
    }
    void holdBlock(const VertexBindingBlock& b) {
        for (VertexBuffer* v : b.buffers) hold(v);
        hold(b.indexBuffer);
    }

    // Decides whether a value is fixed at capture or read from the recorder at each replay.
    // Objects with a non-empty second name, and those in kKeptObjects, stay as captured.
    bool isHole(u32 object) const {
        for (u32 k : kKeptObjects)
            if (k == object) return false;
        const rShader2::Object o = package ? package->getObject(object) : rShader2::Object();
        const char* second = o ? o.secondName() : nullptr;
        return !second || !*second;
    }

    void addHole(u32 object, u32 position) {
        for (HoleList& h : holes)
            if (h.object == object) {
                h.positions.push_back(position);
                return;
            }
        // replay gathers hole values in an array of kMaxHoles, so more distinct objects than that
        // cannot be captured. Repeated use of one object only adds a position.
        if (holes.size() >= CommandCache::kMaxHoles) {
            failed = true;
            return;
        }
        holes.push_back(HoleList{object, {position}});
    }

    bool unlisted(u32 index) const {
        // findObject can give 0 for an id the package lacks. That matches nothing here, since
        // collect drops index 0 beforehand.
        for (u32 id : kUnlistedFunctions)
            if ((shader->findObject(id) & 0xFFF) == index) return true;
        return false;
    }

    // The functions an entry function reaches through what its function
    // dependencies are bound to.
    void collect(u32 entry) {
        const u32 n = objectNum();
        const sShader2::NameHash* names = shader->getNameHashTable();
        std::vector<u32> stack{entry};
        while (!stack.empty() && !failed) {
            const u32 index = stack.back();
            stack.pop_back();
            // The visited test also ends cycles among dependencies.
            if (index == 0 || index >= n || visited[index]) continue;
            visited[index] = true;
            // Functions left out by id end the walk here, whereas those left out below by flag or
            // word are still followed to what they are bound to.
            if (unlisted(index) || shader->getObjectKind(index) != rShader2::KIND_FUNCTION) continue;
            const rShader2::Object o = package->getObject(index);
            if (readLE32(o.address() + kUnlistedWord) == 0 && !(o.flags() & kUnlistedFlag)) {
                if (functions.size() >= CommandCache::kMaxFunctions) {
                    failed = true;
                    return;
                }
                functions.push_back(static_cast<u16>(index));
            }
            // The low 12 bits of a binding's key are the index of the bound object; the bits above
            // them go into the cache key.
            const u32 bound = draw.getBinding(index).mKey & 0xFFF;
            if (bound >= n || !names) continue;
            const sShader2::NameHash& h = names[bound];
            // Pushed last to first, so that they are popped in their stored order.
            for (u32 k = h.mFunctionDeps; k-- > 0;) stack.push_back(h.mpDependencies[k]);
        }
    }

    void collectPass(u32 techniqueWord) {
        // The low 12 bits name the technique and the upper half the pass: 0x00020051 is pass 2 of
        // object 0x51.
        const u32 technique = techniqueWord & 0xFFF, pass = techniqueWord >> 16;
        // A package is only found through the shader system, so testing it covers shader as well.
        if (!package || shader->getObjectKind(technique) != rShader2::KIND_TECHNIQUE) return;
        const rShader2::Object t = package->getObject(technique);
        if (pass >= t.passCount()) return;
        for (u32 stage = 0; stage < 2; ++stage)
            if (const u32 id = t.pass(pass).stageFunction(stage)) collect(id & 0xFFF);
    }

    u32 resources(const ResourceBindingRecord* r) {
        // Draws in a row that share a binding record share its copy. Only the latest record is
        // remembered.
        if (r == lastResources) return lastResourcesAt;
        const ShaderCombination* c = r->combination;
        const u32 n = !c ? 0 : c->itemCount < kMaxItems ? c->itemCount : kMaxItems;
        const u32 at = put(r, ResourceBindingRecord::sizeFor(n));
        if (failed) return 0;
        lastResources = r;
        lastResourcesAt = at;
        collectPass(r->second);
        for (u32 i = 0; i < n && !failed; ++i) {
            const u32 object = c->items[i] & 0xFFF;
            // The values follow the fixed part of the record, so the size for i values is also the
            // offset of value i.
            const u32 field = at + ResourceBindingRecord::sizeFor(i);
            const uintptr_t value = r->values()[i];
            if (isHole(object)) {
                // Cleared so that the captured value does not linger; replay writes the recorder's
                // current one here.
                const uintptr_t zero = 0;
                std::memcpy(data.data() + field, &zero, sizeof zero);
                addHole(object, field);
                continue;
            }
            if (!value) continue;
            switch (shader ? shader->getObjectKind(object) : rShader2::KIND_NONE) {
                case rShader2::KIND_CONSTANT_BLOCK: {
                    const auto* address = reinterpret_cast<const void*>(value & ~uintptr_t{15});
                    // Only blocks in frame memory are copied into the capture. A block elsewhere
                    // keeps its captured address, and no reference is taken for it.
                    if (!render || !render->isFrameMemory(address)) break;
                    const u32 copy = put(address, package->getObject(object).blockWords() * 4);
                    // The low four bits of the value are carried over. The copy starts on a
                    // 16-byte boundary, so they fit beneath its offset: a copy at 0x140 with low
                    // bits 3 is stored as 0x143.
                    link(field, copy | static_cast<u32>(value & 15));
                    break;
                }
                case rShader2::KIND_TEXTURE: hold(reinterpret_cast<Texture*>(value)); break;
                case rShader2::KIND_SAMPLER:
                case rShader2::KIND_SAMPLER2: hold(reinterpret_cast<SamplerState*>(value)); break;
                default: break;
            }
        }
        return at;
    }

    // Copies one draw, its blocks first, so that their offsets are known when the record's pointer
    // fields are linked. Direct writes and commands that are not draws are skipped without failing
    // the capture.
    void record(const CommandTag& tag) {
        const auto* d = static_cast<const DrawBlocks*>(tag.record);
        if (!d || (d->header & kDirectWriteBit)) return;
        const u32 size = drawRecordSize(commandKind(d->header));
        if (!size) return;
        if (tags.size() / 2 >= CommandCache::kMaxDraws) {
            failed = true;
            return;
        }
        u32 at[4] = {};
        const bool present[4] = {d->renderState != nullptr, d->outputMerger != nullptr, d->resources != nullptr,
                                 d->vertices != nullptr};
        if (present[0]) {
            at[0] = block(rings[0], d->renderState);
            holdBlock(*d->renderState);
        }
        if (present[1]) {
            at[1] = block(rings[1], d->outputMerger);
            holdBlock(*d->outputMerger);
        }
        if (present[2]) at[2] = resources(d->resources);
        if (present[3]) {
            at[3] = block(rings[2], d->vertices);
            holdBlock(*d->vertices);
        }
        const u32 copy = put(d, size);
        // Must come before the linking, since after a failure the offsets are meaningless.
        if (failed) return;
        static constexpr u32 kFields[4] = {offsetof(DrawBlocks, renderState), offsetof(DrawBlocks, outputMerger),
                                           offsetof(DrawBlocks, resources), offsetof(DrawBlocks, vertices)};
        // Absent blocks keep the null pointer copied with the record. Linking them would turn null
        // into the base address at replay.
        for (u32 i = 0; i < 4; ++i)
            if (present[i]) link(copy + kFields[i], at[i]);
        tags.push_back(tag.key);
        tags.push_back(copy);
        const u32 sequence = d->header & kSequenceMask;
        if (sequence > maxSequence) maxSequence = sequence;
    }
};

// Hashes the upper 20 bits of each listed function's binding key. The bytes are laid out low
// first, so 0x00012034 contributes 00 20 01 00 whatever the machine's byte order.
u32 keyOf(const cDraw& recorder, const u16* functions, u32 count) {
    u8 bytes[4 * CommandCache::kMaxFunctions];
    for (u32 i = 0; i < count; ++i) {
        const u32 word = recorder.getBinding(functions[i]).mKey & ~0xFFFu;
        for (u32 b = 0; b < 4; ++b) bytes[4 * i + b] = static_cast<u8>(word >> (8 * b));
    }
    return crc32(bytes, 4 * count, 0xFFFFFFFFu);
}

// The recorder's render-state part as a block, written now when it changed.
const RenderStateBlock* currentRenderState(cDraw& recorder) {
    cDraw::State& s = recorder.editState();
    // An unchanged state reuses the block already written, which spares command memory.
    if (!(s.renderState.targetWord & TARGET_DIRTY) && s.lastRenderState) return s.lastRenderState;
    auto* b = static_cast<RenderStateBlock*>(recorder.allocCommand(sizeof(RenderStateBlock)));
    if (!b) return nullptr;
    // Cleared before the copy below, so the written block does not carry the dirty mark. If the
    // allocation failed, the mark stays and the next call tries again.
    s.renderState.targetWord &= ~TARGET_DIRTY;
    *b = s.renderState;
    s.lastRenderState = b;
    s.dupRenderState = s.backRenderState = nullptr;
    return b;
}

}  // namespace

CommandCache::~CommandCache() { clear(); }

CommandCache* CommandCache::create(const CommandTag* tags, u32 count, const cDraw& recorder) {
    auto* cache = new CommandCache();
    if (cache->build(tags, count, recorder)) return cache;
    cache->release();
    return nullptr;
}

void CommandCache::clear() {
    // The tags, mask, relocations and hole positions all lie inside this one block, so they are
    // reset but not freed separately.
    if (mpBlock) vxObjectFree(&DTI, mpBlock);
    mpBlock = nullptr;
    mDataSize = 0;
    mpTags = nullptr;
    mDrawNum = 0;
    mpMask = nullptr;
    mMaskWords = 0;
    mpRelocations = nullptr;
    mRelocationNum = 0;
    mpHolePositions = nullptr;
    mHoleNum = 0;
    mFunctionNum = 0;
    mKey = 0;
    for (Resource* r : mReferences) r->release();
    mReferences.clear();
}

// The recorder must still have the bindings the draws were captured with, because both the
// function list and the key are read from it here.
bool CommandCache::build(const CommandTag* tags, u32 count, const cDraw& recorder) {
    clear();
    if (!tags || count == 0) return false;
    Builder b(recorder);
    for (u32 t = 0; t < count && !b.failed; ++t) b.record(tags[t]);
    const u32 draws = static_cast<u32>(b.tags.size() / 2);
    u64 holePositions = 0;
    for (const Builder::HoleList& h : b.holes) holePositions += h.positions.size();
    // One bit per sequence number from 0 to the highest: a maximum of 31 needs one word, 32 needs
    // two.
    const u32 maskWords = (b.maxSequence + 32) / 32;
    const u64 total =
        u64{align16(b.data.size())} + 4 * (u64{draws} * 2 + maskWords + b.relocations.size() + holePositions);
    u8* block = b.failed || draws == 0 || total > 0x7FFFFFFFu
        ? nullptr
        : static_cast<u8*>(vxObjectTryAlloc(&DTI, static_cast<size_t>(total), 16));
    if (!block) {
        // Builder does not release what it holds, so a failed build has to do it here.
        for (Resource* r : b.references) r->release();
        return false;
    }
    mpBlock = block;
    mDataSize = align16(b.data.size());
    std::memcpy(block, b.data.data(), b.data.size());
    u8* at = block + mDataSize;
    // Hands out consecutive pieces behind the data. The pieces taken below must add up to the
    // words counted in total.
    auto take = [&](u32 words) {
        auto* p = reinterpret_cast<u32*>(at);
        at += 4 * static_cast<size_t>(words);
        return p;
    };
    mDrawNum = draws;
    mpTags = reinterpret_cast<CachedTag*>(take(2 * draws));
    std::memcpy(mpTags, b.tags.data(), 8 * static_cast<size_t>(draws));
    mMaskWords = maskWords;
    mpMask = take(maskWords);
    showAll();
    mRelocationNum = static_cast<u32>(b.relocations.size());
    mpRelocations = take(mRelocationNum);
    if (mRelocationNum) std::memcpy(mpRelocations, b.relocations.data(), 4 * static_cast<size_t>(mRelocationNum));
    mpHolePositions = take(static_cast<u32>(holePositions));
    u32 first = 0;
    for (const Builder::HoleList& h : b.holes) {
        const u32 n = static_cast<u32>(h.positions.size());
        // Each hole owns a run of mpHolePositions, given by its start and count.
        mHoles[mHoleNum++] = Hole{h.object, first, n};
        std::memcpy(mpHolePositions + first, h.positions.data(), 4 * static_cast<size_t>(n));
        first += n;
    }
    mFunctionNum = static_cast<u32>(b.functions.size());
    for (u32 i = 0; i < mFunctionNum; ++i) mFunctions[i] = b.functions[i];
    mReferences = std::move(b.references);
    // Computed last, as it reads the function list just stored.
    mKey = computeKey(recorder);
    return true;
}

u32 CommandCache::computeKey(const cDraw& recorder) const { return keyOf(recorder, mFunctions, mFunctionNum); }

bool CommandCache::isValid(const cDraw& recorder) const { return mpBlock && computeKey(recorder) == mKey; }

// Sequence 37 is bit 5 of word 1. Numbers beyond the mask are ignored here and count as hidden in
// isVisible.
void CommandCache::setVisible(u32 sequence, bool visible) {
    if (sequence / 32 >= mMaskWords) return;
    const u32 bit = 1u << (sequence & 31);
    mpMask[sequence / 32] = visible ? mpMask[sequence / 32] | bit : mpMask[sequence / 32] & ~bit;
}

bool CommandCache::isVisible(u32 sequence) const {
    return sequence / 32 < mMaskWords && (mpMask[sequence / 32] >> (sequence & 31) & 1u) != 0;
}

void CommandCache::showAll() {
    for (u32 i = 0; i < mMaskWords; ++i) mpMask[i] = 0xFFFFFFFFu;
}

// Makes each check that can fail before the first draw is tagged, so a false result leaves no part
// of the capture among the recorder's tags.
bool CommandCache::replay(cDraw& recorder) {
    if (!mpBlock) return false;
    markUsed();
    uintptr_t values[kMaxHoles];
    for (u32 h = 0; h < mHoleNum; ++h) {
        values[h] = recorder.getBinding(mHoles[h].object).mValue;
        // An object with nothing bound would leave a null in the draw, so the replay is refused.
        if (!values[h]) return false;
    }
    // Asks for room for every captured draw, hidden ones included.
    if (!recorder.getTags() || recorder.getMaxTag() - recorder.getTagNum() < mDrawNum) return false;
    const RenderStateBlock* renderState = currentRenderState(recorder);
    // With a scene set, the draws keep their captured targets; otherwise each gets the recorder's
    // current render state.
    const bool ownTargets = recorder.getScene() != nullptr;
    if (!renderState && !ownTargets) return false;
    auto* q = static_cast<u8*>(recorder.allocCommand(mDataSize));
    if (!q) return false;
    // The cached block itself keeps plain offsets, so it can be replayed any number of times.
    std::memcpy(q, mpBlock, mDataSize);
    const auto base = reinterpret_cast<uintptr_t>(q);
    for (u32 i = 0; i < mRelocationNum; ++i) {
        uintptr_t v;
        std::memcpy(&v, q + mpRelocations[i], sizeof v);
        // The field holds an offset: with base 0x10000, 0x140 becomes 0x10140.
        v += base;
        std::memcpy(q + mpRelocations[i], &v, sizeof v);
    }
    for (u32 h = 0; h < mHoleNum; ++h)
        for (u32 i = 0; i < mHoles[h].count; ++i)
            std::memcpy(q + mpHolePositions[mHoles[h].first + i], &values[h], sizeof values[h]);
    for (Resource* r : mReferences) r->markUsed();
    for (u32 t = 0; t < mDrawNum; ++t) {
        auto* d = reinterpret_cast<DrawBlocks*>(q + mpTags[t].record);
        // Hidden draws are copied with the rest but never tagged.
        if (!isVisible(d->header & kSequenceMask)) continue;
        if (!ownTargets) d->renderState = renderState;
        recorder.tagCommand(d, mpTags[t].key);
    }
    return true;
}

}  // namespace nDraw
