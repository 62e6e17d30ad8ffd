// The drawing state of the recorder: the binding table and the state parts,
// the blocks made from them, the shader resolve, the draw operations, clears
// and copies, shader objects with several passes and the extra passes the
// engine adds to draws of the main scene sets.
//
// Index (its sections, in order):
//   State
//   Setters
//   Blocks
//   Batches
//   Clears and copies
//   Shader objects

#include <cstring>

#include "engine/render/device/DeviceStates.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/shader/rShader2.h"
#include "engine/render/shader/sShader2.h"

using nDraw::CommandTag;
using nDraw::DrawRecord;
using nDraw::OutputMergerBlock;
using nDraw::RenderStateBlock;
using nDraw::ResourceBindingRecord;
using nDraw::ShaderCombination;
using nDraw::VertexBindingBlock;

// fetch() hands out the shader system's Combination through a reinterpret_cast, and
// writeResources() then reads items and itemCount from it, so the two layouts have to stay equal.
static_assert(sizeof(ShaderCombination) == sizeof(sShader2::Combination));
static_assert(offsetof(ShaderCombination, items) == offsetof(sShader2::Combination, mpItems));
static_assert(offsetof(ShaderCombination, itemCount) == offsetof(sShader2::Combination, mItemNum));

namespace {

constexpr u32 kDefaultBlendFactor = 0xFFFFFFFFu;
// Upper twenty bits of the output-merger state word. resetState() raises them to mark the state as
// new; writeOutputMerger() strips them from the recorded copy.
constexpr u32 kOmChanged = 0xFFFFF000u;
// Value of outputEncode while no colour target is bound. setRenderTarget() turns it into 0 before
// it edits the four-bit fields, so its own bits are not mistaken for encodes.
constexpr u32 kEncodeZero = 13;
// Size of the value array writeResources() keeps on the stack; items of a combination past this
// count are not recorded.
constexpr u32 kMaxItems = 512;
// The six objects a light push keeps: view, cull, screen, scene common,
// scene extra and the raster-operation test block.
constexpr u32 kSavedObjects[6] = {cDraw::OBJ_VIEW,         cDraw::OBJ_CULL,        cDraw::OBJ_SCREEN,
                                  cDraw::OBJ_SCENE_COMMON, cDraw::OBJ_SCENE_EXTRA, cDraw::OBJ_ROP_TEST};
// Raster-operation test functions by comparison.
constexpr u32 kROPFunctions[8] = {1036, 1039, 1041, 1040, 1037, 1042, 1038, 1034};

u32 objectId(u32 index) {
    const sShader2* shader = sShader2::getInstance();
    return shader ? shader->getObjectId(index) : 0;
}

// Returns 0 for each kind that is not a draw, so it doubles as the test for what may be copied:
// recordDraw(), copyBatch() and replayPasses() leave out such records, clears and copies among
// them.
u32 recordSize(u32 kind) {
    switch (kind) {
        case nDraw::CMD_DRAW:
        case nDraw::CMD_DRAW_INDEXED: return sizeof(DrawRecord);
        case nDraw::CMD_DRAW_INSTANCED: return sizeof(nDraw::DrawInstancedRecord);
        case nDraw::CMD_DRAW_INDEXED_INSTANCED: return sizeof(nDraw::DrawIndexedInstancedRecord);
        default: return 0;
    }
}

}  // namespace

// ---- State ----

void cDraw::resetState() {
    // Bindings live outside mState, so they need their own reset from mpDefaults. The flags raised
    // below make the first resolve write its blocks and select a shader instead of relying on an
    // earlier one.
    mState = State{};
    if (mObjectNum) std::memcpy(mpBindings.get(), mpDefaults, mObjectNum * sizeof(Binding));
    mState.drawBias = 25;
    mSortWord = 12;
    mDrawModeAny = 1;
    mTechniquePass = 0;
    mState.ropFactor = 1.0f;
    mState.outputMerger.blendFactor = kDefaultBlendFactor;
    mState.outputMerger.stateWord = kOmChanged;
    mState.outputMergerChanged = true;
    mState.renderState.targetWord = nDraw::TARGET_DIRTY;
    mState.renderState.viewportCount = 1;
    mState.outputEncode = kEncodeZero;
    mState.shaderKey = KEY_CONSTANTS | KEY_SELECTION;
    mState.viewStatus = VIEW_OCCLUSION | VIEW_DEPTH_DUPLICATES;
    mState.unitVerticesChanged = true;
}

// Saves the state on a stack of fixed depth. A full push copies each binding; a light one keeps
// just the values of six objects. Returns false when the push was skipped, and popState() still
// expects its matching call in that case.
bool cDraw::pushState(bool full) {
    // Once one push is skipped, nested ones are skipped too. popState() counts those off first, so
    // each pop meets its own push and the stored frames stay untouched in between.
    if (mSkippedDepth || mSectionDepth >= kSectionDepth) {
        ++mSkippedDepth;
        ++mDroppedNum;
        return false;
    }
    Frame& f = mFrames[mSectionDepth];
    f.state = mState;
    f.fields = saveFields();
    f.name = nullptr;
    f.firstTag = mTagNum;
    f.kind = full ? 2 : 1;
    if (full) {
        if (mObjectNum)
            std::memcpy(&mpFrameBindings[mSectionDepth * kMaxObjects], mpBindings.get(), mObjectNum * sizeof(Binding));
    } else {
        // Values only: the keys are not saved, and popState() puts each value back under the key
        // bound at that moment. An object outside the table is stored as 0.
        for (u32 i = 0; i < 6; ++i)
            f.state.saved[i] = kSavedObjects[i] < mObjectNum ? mpBindings[kSavedObjects[i]].mValue : 0;
    }
    ++mSectionDepth;
    return true;
}

// Restores the frame of the matching push. The argument, not the kind stored in the frame, selects
// how bindings come back, so it must equal the one given to pushState(); a mismatch would read
// binding storage this push did not fill.
void cDraw::popState(bool full) {
    if (mSkippedDepth) {
        --mSkippedDepth;
        return;
    }
    // A pop without a push, or onto a frame of kind 0, changes nothing.
    if (mSectionDepth == 0 || mFrames[mSectionDepth - 1].kind == 0) return;
    const Frame& f = mFrames[--mSectionDepth];
    // The last written block pointers are part of this state, so blocks written inside the push
    // are forgotten and draws after it use the outer ones again.
    mState = f.state;
    restoreFields(f.fields);
    if (full) {
        if (mObjectNum)
            std::memcpy(mpBindings.get(), &mpFrameBindings[mSectionDepth * kMaxObjects], mObjectNum * sizeof(Binding));
    } else {
        // Goes through bind(), so inside an object with several passes the restore is logged like
        // any other change. The full restore above is not logged; replayPasses() resets the log
        // position itself after it.
        for (u32 i = 0; i < 6; ++i)
            if (kSavedObjects[i] < mObjectNum)
                bind(kSavedObjects[i], f.state.saved[i], mpBindings[kSavedObjects[i]].mKey);
    }
    // What was bound in between may differ: the next resolve looks again
    // (an unchanged record is kept).
    mState.shaderKey |= KEY_CONSTANTS | KEY_SELECTION;
}

// setupROPTest() does not compare word 4 when it decides whether to rewrite the block, so a new
// factor has to be written here. If no block can be had, the factor stays in the state for the
// next block setupROPTest() writes.
void cDraw::setROPTestFactor(f32 value) {
    if (value == mState.ropFactor) return;
    mState.ropFactor = value;
    if (f32* block = writeConstantBlock(OBJ_ROP_TEST)) block[4] = value;
}

// ---- Setters ----

void cDraw::setRenderTarget(u32 slot, nDraw::RenderTargetView* view, u32 encode) {
    if (slot >= 4) return;
    RenderStateBlock& rs = mState.renderState;
    rs.colour[slot] = view;
    // The count is the highest bound slot plus one, so gaps count too: slots 0 and 2 bound with
    // slot 1 empty give 3.
    u32 count = 0;
    for (u32 i = 0; i < 4; ++i)
        if (rs.colour[i]) count = i + 1;
    rs.targetWord = (rs.targetWord & ~nDraw::TARGET_COUNT_MASK) | count | nDraw::TARGET_DIRTY;
    u32 word = mState.outputEncode == kEncodeZero ? 0 : mState.outputEncode;
    // Each slot owns four bits of the encode word: encode 5 in slot 1 is stored as 0x50. A null
    // view clears its field, and when no view is left the word goes back to kEncodeZero.
    word = (word & ~(0xFu << (4 * slot))) | (view ? (encode & 0xF) << (4 * slot) : 0);
    mState.outputEncode = count ? word : kEncodeZero;
    // The encode is an argument of fetch(), so a change of target can call for another shader
    // combination.
    mState.shaderKey |= KEY_SELECTION;
}

void cDraw::setDepthTarget(nDraw::DepthStencilView* view) {
    mState.renderState.depth = view;
    mState.renderState.targetWord |= nDraw::TARGET_DIRTY;
}

void cDraw::setTargetSize(u32 width, u32 height) {
    mState.renderState.targetWidth = static_cast<u16>(width);
    mState.renderState.targetHeight = static_cast<u16>(height);
    mState.renderState.targetWord |= nDraw::TARGET_DIRTY;
    // Width in the low 16 bits and height in the 15 bits above: 1280 by 720 gives 0x02D00500. The
    // top bit stays clear.
    mTargetSize = (width & 0xFFFFu) | (height & 0x7FFFu) << 16;
}

void cDraw::setBindFlags(u32 flags) {
    u32& w = mState.renderState.targetWord;
    // The flags occupy bits 4 to 15 of the target word, and the bits outside them are kept. Flags
    // above 0xFFF are cut off.
    w = (w & ~0xFFF0u) | (flags & 0xFFF) << 4 | nDraw::TARGET_DIRTY;
}

void cDraw::setViewport(u32 index, s32 x0, s32 y0, s32 x1, s32 y1) {
    if (index >= 4) return;
    RenderStateBlock& rs = mState.renderState;
    // The rectangle is stored as two corners, not as origin and size; clearOutsideViewport()
    // relies on that.
    const s32 r[4] = {x0, y0, x1, y1};
    std::memcpy(rs.viewport[index], r, sizeof r);
    // The half-size rectangle follows viewport 0 alone. Division rounds towards zero, so a
    // coordinate of -5 becomes -2.
    if (index == 0)
        for (u32 i = 0; i < 4; ++i) rs.halfViewport[i] = r[i] / 2;
    rs.targetWord |= nDraw::TARGET_DIRTY;
}

void cDraw::setViewportCount(u32 count) {
    // Kept between 1 and 4, the number of viewport slots in the block.
    mState.renderState.viewportCount = count < 1 ? 1 : count > 4 ? 4 : count;
    mState.renderState.targetWord |= nDraw::TARGET_DIRTY;
}

// Marks nothing as changed, because the draws themselves do not use these two. They are read when
// the extra copies get their render state and when drawsOpaque() compares targets; commitState()
// drops the cached copies so that a new pair is picked up.
void cDraw::setMainTargets(nDraw::RenderTargetView* colour, nDraw::DepthStencilView* depth) {
    mState.mainColour = colour;
    mState.mainDepth = depth;
}

// This holds until a resolve finds a blend object named in the technique pass, which then replaces
// it in the state. The same goes for the depth-stencil and rasterizer states below.
void cDraw::setBlendState(nDraw::BlendState* state) {
    mState.outputMerger.blend = state;
    mState.outputMergerChanged = true;
}

void cDraw::setDepthStencilState(nDraw::DepthStencilState* state) {
    mState.outputMerger.depthStencil = state;
    mState.outputMergerChanged = true;
}

void cDraw::setRasterizerState(nDraw::RasterizerState* state) {
    mState.outputMerger.rasterizer = state;
    mState.outputMergerChanged = true;
}

void cDraw::setStencilRef(u32 ref) {
    u32& w = mState.outputMerger.stateWord;
    // The reference shares its word with other output-merger bits, so just its eight bits are
    // replaced; 0x1FF is stored as 0xFF.
    w = (w & ~nDraw::OM_STENCIL_REF_MASK) | (ref & 0xFF);
    mState.outputMergerChanged = true;
}

void cDraw::setBlendFactor(u32 rgba) {
    mState.outputMerger.blendFactor = rgba;
    mState.outputMergerChanged = true;
}

void cDraw::setTechnique(u32 id, u32 pass) {
    mState.technique = id;
    // Pass 255 is read as pass 0 wherever a shader is fetched, while the technique word keeps 255
    // as it was given.
    mTechniquePass = static_cast<u8>(pass);
    mState.techniqueWord = (id & 0xFFF) | (pass & 0xFF) << 16;
    mState.shaderKey |= KEY_CONSTANTS | KEY_SELECTION;
}

void cDraw::setVertexFormat(u32 slot, u32 id) {
    if (slot >= 4 || mState.formats[slot] == id) return;
    // The top bit of the tag tells undo() that the low two bits are a stream slot and not an
    // object index. The old id is logged before it is overwritten.
    logChange(0x80000000u | slot, mState.formats[slot], 0);
    mState.formats[slot] = id;
    mState.shaderKey |= KEY_CONSTANTS | KEY_SELECTION;
}

void cDraw::setPrimitive(u32 code) {
    // The code sits in bits 21 to 28 of the shader key. The key is part of the resource record, so
    // a new code leads writeResources() to a new record.
    mState.shaderKey = (mState.shaderKey & ~(0xFFu << 21)) | (code & 0xFF) << 21 | KEY_CONSTANTS;
}

// Packs the test into the shader key: comparison at bit 3, reference at bit 11. With comparison 4
// and reference 128, setupROPTest() later picks kROPFunctions[4], which is 1037, and a reference
// of 128 / 255, about 0.502.
void cDraw::setROPTest(bool on, u32 comparison, u32 alphaRef) {
    u32& k = mState.shaderKey;
    k &= ~(KEY_ROP_TEST | 0xFFu << 3 | 0xFFu << 11);
    k |= (on ? KEY_ROP_TEST : 0) | (comparison & 0xFF) << 3 | (alphaRef & 0xFF) << 11 | KEY_CONSTANTS;
}

// Keeps the old value of a change while an object with several passes is recorded. replayPasses()
// walks these entries backwards to regain the state of each earlier draw, so their order matters
// and none may be missing.
void cDraw::logChange(u32 tag, uintptr_t value, u32 key) {
    if (!(mStatus & STATUS_MULTI_PASS)) return;
    if (mLogPos >= kLogSize) {
        // An incomplete log cannot rebuild earlier states, so the flag makes replayPasses() give
        // up the extra passes.
        mLogOverflow = true;
        return;
    }
    mLog[mLogPos++] = LogEntry{tag, value, key};
}

// Lowest-level write to the binding table: logs the old pair, then replaces it. It does not touch
// the shader key, so callers raise the flags that their change needs.
void cDraw::bind(u32 index, uintptr_t value, u32 key) {
    if (index >= mObjectNum) return;
    Binding& b = mpBindings[index];
    if (b.mValue == value && b.mKey == key) return;
    logChange(index, b.mValue, b.mKey);
    b.mValue = value;
    b.mKey = key;
}

// Writes straight to the state so that undoing is not logged again. It also serves to put the
// changes of a pass back, since an entry is just a place and the value for it. Callers must raise
// the key flags afterwards.
void cDraw::undo(const LogEntry& e) {
    if (e.tag & 0x80000000u) {
        mState.formats[e.tag & 3] = static_cast<u32>(e.value);
    } else if (e.tag < mObjectNum) {
        mpBindings[e.tag] = Binding{e.value, e.key};
    }
}

void cDraw::setBinding(u32 index, uintptr_t value, u32 key) {
    if (index >= mObjectNum) return;
    const Binding& b = mpBindings[index];
    // An equal value and key leaves the flags alone, so repeated calls with the same binding do
    // not cause another shader fetch.
    if (b.mValue == value && b.mKey == key) return;
    bind(index, value, key);
    mState.shaderKey |= KEY_CONSTANTS | KEY_SELECTION;
}

void cDraw::setBoundValue(u32 index, uintptr_t value) {
    if (index >= mObjectNum) return;
    // The key under which the object is bound stays; just its value moves on. The next resolve
    // sees the difference in writeResources() and writes a new record.
    bind(index, value, mpBindings[index].mKey);
    mState.shaderKey |= KEY_CONSTANTS;
}

// Binds a function to a slot. Id 0, the slot's own index or an index outside the table selects the
// slot's default.
void cDraw::setFunction(u32 slot, u32 functionId) {
    if (slot >= mObjectNum) return;
    const u32 fn = functionId & 0xFFF;
    if (functionId == 0 || fn == slot || fn >= mObjectNum) {
        bind(slot, mpDefaults[slot].mValue, slot);
    } else {
        // The key joins the function index in the low 12 bits with the upper bits of both ids
        // combined by XOR: function 0xABCDE40D on a slot with id 0x12345000 gives 0xB9F9B40D.
        bind(slot, mpDefaults[fn].mValue, ((functionId ^ objectId(slot)) & 0xFFFFF000u) | fn);
    }
    // Raised even when nothing changed. setupROPTest() calls this for each resolve with
    // KEY_CONSTANTS set, which is why resolve() looks at KEY_SELECTION only after it.
    mState.shaderKey |= KEY_CONSTANTS | KEY_SELECTION;
}

u32 cDraw::objectWords(u32 index) const {
    const sShader2* shader = sShader2::getInstance();
    const rShader2* package = shader ? shader->getPackage() : nullptr;
    // Objects that are not constant blocks count as having 0 words, as does each index while no
    // shader package is there.
    if (!package || index >= mObjectNum || shader->getObjectKind(index) != rShader2::KIND_CONSTANT_BLOCK) return 0;
    return package->getObject(index).blockWords();
}

f32* cDraw::writeConstantBlock(u32 index) { return writeBlock(index, 0, false); }

// Looks up the state word of a technique pass. The word is 0 on failure but may also be 0 on
// success, so resolve() tests both the result and the word.
bool cDraw::passRecord(u32 technique, u32 pass, u32* stateWord) const {
    *stateWord = 0;
    const sShader2* shader = sShader2::getInstance();
    const rShader2* package = shader ? shader->getPackage() : nullptr;
    const u32 index = technique & 0xFFF;
    if (!package || index >= mObjectNum || shader->getObjectKind(index) != rShader2::KIND_TECHNIQUE) return false;
    const rShader2::Object t = package->getObject(index);
    if (pass >= t.passCount()) return false;
    *stateWord = t.pass(pass).stateWord();
    return true;
}

// ---- Blocks ----

const RenderStateBlock* cDraw::writeRenderState(const RenderStateBlock& block) {
    // The block is copied as it stands, so callers clear TARGET_DIRTY first. Otherwise the mark
    // would end up in the record, and quadOperation() compares whole blocks.
    auto* out = static_cast<RenderStateBlock*>(allocCommand(sizeof(RenderStateBlock)));
    if (out) *out = block;
    return out;
}

const OutputMergerBlock* cDraw::writeOutputMerger(const OutputMergerBlock& block) {
    auto* out = static_cast<OutputMergerBlock*>(allocCommand(sizeof(OutputMergerBlock)));
    if (out) {
        *out = block;
        out->stateWord &= ~kOmChanged;
    }
    return out;
}

// Records the values bound to the items of a combination. When combination, key, technique word
// and values all match the previous record, that one is returned, so callers can compare pointers
// to learn whether a new one was written. Null means the command memory ran out.
const ResourceBindingRecord* cDraw::writeResources(const ShaderCombination* c, const ResourceBindingRecord* previous) {
    const u32 n = c->itemCount < kMaxItems ? c->itemCount : kMaxItems;
    uintptr_t values[kMaxItems];
    for (u32 i = 0; i < n; ++i) {
        // The low 12 bits of an item are its object index; an index outside the table records 0.
        const u32 object = c->items[i] & 0xFFF;
        values[i] = object < mObjectNum ? mpBindings[object].mValue : 0;
    }
    // Bit 19 is left out so that it neither reaches the record nor makes two equal records differ.
    const u32 key = mState.shaderKey & ~0x80000u;
    if (previous && previous->combination == c && previous->shaderKey == key &&
        previous->second == mState.techniqueWord && std::memcmp(previous->values(), values, n * sizeof(uintptr_t)) == 0)
        return previous;
    auto* r = static_cast<ResourceBindingRecord*>(allocCommand(ResourceBindingRecord::sizeFor(n)));
    if (!r) return nullptr;
    r->shaderKey = key;
    r->second = mState.techniqueWord;
    r->combination = c;
    if (n) std::memcpy(r->values(), values, n * sizeof(uintptr_t));
    return r;
}

const ShaderCombination* cDraw::fetch(u32 technique, u32 pass, u32 encode) {
    sShader2* shader = sShader2::getInstance();
    if (!shader || !mObjectNum) return nullptr;
    // During a capture the fallback is passed as 0, whatever the state holds.
    const u32 fallback = (mStatus & STATUS_CAPTURE) ? 0 : mState.fallback;
    const sShader2::Combination* c = shader->getCombination(
        technique, pass, reinterpret_cast<sShader2::Binding*>(mpBindings.get()), mState.formats, encode, fallback);
    return reinterpret_cast<const ShaderCombination*>(c);
}

// Binds the raster-operation test slot for the shader key and, when the
// test is on, writes its block when the reference differs. stencil and
// bias go into words 1 and 2 (the depth duplicates use them).
void cDraw::setupROPTest(f32 stencil, f32 bias, bool always) {
    const u32 key = mState.shaderKey;
    const bool on = (key & KEY_ROP_TEST) != 0;
    const bool coverage = (key & KEY_ALPHA_TO_COVERAGE) != 0;
    if (!on)
        setFunction(OBJ_ROP_SLOT, 0);
    else
        setFunction(OBJ_ROP_SLOT, objectId(coverage ? OBJ_ROP_ALPHA_TO_COVERAGE : kROPFunctions[(key >> 3) & 7]));
    if (!on && !always) return;
    const f32 r = static_cast<f32>((key >> 11) & 0xFF) / 255.0f;
    // 1.001 keeps the divisor above zero at the highest reference: 255 gives r = 1 and an inverse
    // of about 1000, and 128 gives about 2.004.
    const f32 inverse = 1.0f / (1.001f - r);
    const f32* block = blockData(OBJ_ROP_TEST);
    // The inverse is compared just for alpha to coverage. Word 4 is left out because
    // setROPTestFactor() writes it when it changes.
    if (block && block[0] == r && block[1] == stencil && block[2] == bias && (!coverage || block[3] == inverse)) return;
    if (f32* b = writeConstantBlock(OBJ_ROP_TEST)) {
        b[0] = r;
        b[1] = stencil;
        b[2] = bias;
        b[3] = inverse;
        b[4] = mState.ropFactor;
    }
}

bool cDraw::resolveShader(u32 technique, u32 pass) { return resolve(technique, pass, true); }

// Turns the current state into recorded blocks and leaves them in the last* pointers, which
// newDraw() and recordDraw() attach to draws. Blocks that did not change are reused. On false the
// batch must not be drawn. Callers that set their own blend, depth and rasterizer states pass
// passStates as false.
bool cDraw::resolve(u32 technique, u32 pass, bool passStates) {
    if (!passClipRange()) return false;
    State& s = mState;
    // Per-stream flags, then the units' own vertex binding when it changed.
    for (u32 i = 0; i < 4; ++i) s.unitVertices.flags[i] = s.formats[i] != 0 ? 1 : 0;
    if (s.unitVerticesChanged) {
        // A failed allocation does not fail the resolve; the changed flag stays set and the next
        // resolve tries again.
        auto* b = static_cast<VertexBindingBlock*>(allocCommand(sizeof(VertexBindingBlock)));
        if (b) {
            *b = s.unitVertices;
            s.lastUnitVertices = b;
            s.unitVerticesChanged = false;
        }
    }
    u32 stateWord = 0;
    // The word holds object indices for blend in bits 0 to 9, rasterizer in bits 10 to 19 and
    // depth-stencil from bit 20. 0x00C02805 selects objects 5, 10 and 12.
    if (passStates && passRecord(technique, pass, &stateWord) && stateWord) {
        auto take = [&](u32 index, auto** slot) {
            // Index 0 means that the pass leaves this state as it was set. A state taken from the
            // pass stays in mState after the draw.
            if (!index || index >= mObjectNum) return;
            auto* v = reinterpret_cast<std::remove_pointer_t<decltype(slot)>>(mpBindings[index].mValue);
            // Marked as changed only on a real difference, otherwise each resolve of such a
            // technique would write a new block.
            if (v != *slot) {
                *slot = v;
                s.outputMergerChanged = true;
            }
        };
        take(stateWord & 0x3FF, &s.outputMerger.blend);
        take((stateWord >> 10) & 0x3FF, &s.outputMerger.rasterizer);
        take(stateWord >> 20, &s.outputMerger.depthStencil);
    }
    if (s.outputMergerChanged || !s.lastOutputMerger) {
        const OutputMergerBlock* om = writeOutputMerger(s.outputMerger);
        // The changed flag is still up here, so the next resolve tries to write the block again.
        if (!om) return false;
        s.lastOutputMerger = om;
        s.outputMergerChanged = false;
        s.outputMerger.stateWord &= ~kOmChanged;
        // The copies' output-merger blocks are derived from this one and would be stale now. The
        // same is done below for render state and resources.
        s.dupOutputMerger = s.backOutputMerger = nullptr;
    }
    const bool coverage = s.outputMerger.blend && (s.outputMerger.blend->mDesc.mode & 1);
    // Alpha to coverage follows bit 0 of the blend mode, not a setter, so it can be judged only
    // after the pass has put in its states. It must also precede setupROPTest(), which reads the
    // flag.
    if (coverage != ((s.shaderKey & KEY_ALPHA_TO_COVERAGE) != 0)) {
        s.shaderKey ^= KEY_ALPHA_TO_COVERAGE;
        s.shaderKey |= KEY_CONSTANTS;
    }
    // The slot is put back to its default before a shader is fetched, whatever was bound to it
    // since the last resolve.
    if (OBJ_RESOLVE_SLOT < mObjectNum && mpBindings[OBJ_RESOLVE_SLOT].mValue != mpDefaults[OBJ_RESOLVE_SLOT].mValue) {
        bind(OBJ_RESOLVE_SLOT, mpDefaults[OBJ_RESOLVE_SLOT].mValue, mpDefaults[OBJ_RESOLVE_SLOT].mKey);
        s.shaderKey |= KEY_SELECTION;
    }
    if ((s.renderState.targetWord & nDraw::TARGET_DIRTY) || !s.lastRenderState) {
        s.renderState.targetWord &= ~nDraw::TARGET_DIRTY;
        const RenderStateBlock* rs = writeRenderState(s.renderState);
        if (!rs) {
            // The mark was taken off for the copy; it goes back on because no block holds this
            // state yet.
            s.renderState.targetWord |= nDraw::TARGET_DIRTY;
            return false;
        }
        s.lastRenderState = rs;
        s.dupRenderState = s.backRenderState = nullptr;
    }
    // Must run before the selection test: its setFunction() call raises KEY_SELECTION, so a change
    // that raised just KEY_CONSTANTS still leads to a fetch.
    if (s.shaderKey & KEY_CONSTANTS) setupROPTest(0.0f, 0.0f, false);
    if (s.shaderKey & KEY_SELECTION) {
        // Cleared before the fetch, so a failed one leaves a null combination behind and later
        // resolves fail as well until the flag is raised again.
        s.shaderKey &= ~KEY_SELECTION;
        s.combination = fetch(technique, pass, s.outputEncode);
    }
    if (!s.combination) {
        s.viewStatus |= VIEW_SHADER_FAILED;
        return false;
    }
    // The key goes into the resource record, so this flag must be gone by then or equal records
    // would not match. After a failed fetch it is still set, and the next resolve runs
    // setupROPTest() and with it a new fetch.
    s.shaderKey &= ~KEY_CONSTANTS;
    const ResourceBindingRecord* r = writeResources(s.combination, s.lastResources);
    if (!r) return false;
    if (r != s.lastResources) {
        s.lastResources = r;
        s.dupResources = s.backResources = nullptr;
    }
    return true;
}

// ---- Batches ----

void cDraw::commitState() {
    if (mStatus & STATUS_NO_PASS) return;
    const u32 pass = mTechniquePass == 255 ? 0 : mTechniquePass;
    mStatus &= ~(STATUS_BATCH | STATUS_BATCH_FAILED);
    mStatus |= resolveShader(mState.technique, pass) ? STATUS_BATCH : STATUS_BATCH_FAILED;
    mBatchFirst = mTagNum;
    // The blocks of the copies also depend on the main targets, whose setter marks nothing, so
    // they are not carried over from one batch to the next.
    mState.dupRenderState = mState.backRenderState = nullptr;
    mState.dupOutputMerger = mState.backOutputMerger = nullptr;
    mState.dupResources = mState.backResources = nullptr;
}

// Returns the vertex binding for data at the given address. Allocations of equal stride share one
// binding, and their draws tell themselves apart by start vertex: 4, 4 and 6 vertices start at 0,
// 4 and 8. This needs the data to lie back to back from the offset of the binding.
const VertexBindingBlock* cDraw::frameVertexBinding(u32 stride, const u8* at) {
    if (stride == mStride && mpFrameBinding) return mpFrameBinding;
    auto* b = static_cast<VertexBindingBlock*>(allocCommand(sizeof(VertexBindingBlock)));
    if (!b) return nullptr;
    *b = mFrameVertices;
    // Stored in one byte, which is why both allocators refuse a stride above 255.
    b->strides[0] = static_cast<u8>(stride);
    b->offsets[0] = static_cast<u32>(at - mpVertexBase);
    mStride = stride;
    mVerticesSinceBinding = 0;
    mpFrameBinding = b;
    return b;
}

// The block pointers are shared and not copied, so all draws of a batch refer to the same blocks.
// The kind in the header can be an indexed draw too; fields that are not set here are zero.
DrawRecord* cDraw::newDraw(u32 kind, const VertexBindingBlock* vertices) {
    auto* d = static_cast<DrawRecord*>(allocCommand(sizeof(DrawRecord)));
    if (!d) return nullptr;
    *d = DrawRecord{};
    d->header = header(kind);
    d->renderState = mState.lastRenderState;
    d->outputMerger = mState.lastOutputMerger;
    d->resources = mState.lastResources;
    d->vertices = vertices;
    return d;
}

// Reserves vertices and records the draw for them at once; the caller fills in the returned memory
// afterwards. Null means that no draw was recorded.
void* cDraw::allocVertexData(u32 count, u32 stride) {
    if (drawsDropped() || count == 0 || stride == 0 || stride > 255) return nullptr;
    // Multiplied in 64 bits, as 0x10000000 vertices of 16 bytes would wrap to 0 in 32 bits and
    // pass the size check.
    const u64 bytes = static_cast<u64>(count) * stride;
    if (bytes > 0x7FFFFFFFu) return nullptr;
    u8* v = static_cast<u8*>(allocVertices(static_cast<u32>(bytes)));
    if (!v) return nullptr;
    const VertexBindingBlock* binding = frameVertexBinding(stride, v);
    DrawRecord* d = binding ? newDraw(nDraw::CMD_DRAW, binding) : nullptr;
    if (!d) return nullptr;
    d->count = count;
    d->start = mVerticesSinceBinding;
    if (!tagCommand(d)) return nullptr;
    mVerticesSinceBinding += count;
    return v;
}

void* cDraw::allocVertexDataFormat(s32 baseVertex, u32 vertexCount, u32 indexCount, u32 stride, u16** indices) {
    // Cleared before the first exit, so a failed call does not leave the caller with an old index
    // pointer.
    if (indices) *indices = nullptr;
    if (drawsDropped() || vertexCount == 0 || indexCount == 0 || stride == 0 || stride > 255) return nullptr;
    const u64 bytes = static_cast<u64>(vertexCount) * stride;
    if (bytes > 0x7FFFFFFFu) return nullptr;
    u8* v = static_cast<u8*>(allocVertices(static_cast<u32>(bytes)));
    u16* idx = v ? allocIndices(indexCount) : nullptr;
    if (!idx) return nullptr;
    const VertexBindingBlock* binding = frameVertexBinding(stride, v);
    DrawRecord* d = binding ? newDraw(nDraw::CMD_DRAW_INDEXED, binding) : nullptr;
    if (!d) return nullptr;
    d->count = indexCount;
    d->start = static_cast<u32>(idx - mpIndexBase);
    // Indices count from the caller's own first vertex. With 8 vertices already under the shared
    // binding and baseVertex 0, the base is 8, so index 0 reaches the ninth vertex.
    d->base = baseVertex + static_cast<s32>(mVerticesSinceBinding);
    if (!tagCommand(d)) return nullptr;
    // Advanced only after the draw has its tag and its start is fixed; the next allocation under
    // this binding begins here.
    mVerticesSinceBinding += vertexCount;
    if (indices) *indices = idx;
    return v;
}

// Records a draw the caller has filled in. Its kind has to be set in the header beforehand, as it
// is read from there; the header and the three state blocks are then overwritten.
bool cDraw::recordDraw(nDraw::DrawBlocks* record) {
    if (!record || drawsDropped()) return false;
    const u32 kind = nDraw::commandKind(record->header);
    if (recordSize(kind) == 0) return false;
    record->header = header(kind);
    record->renderState = mState.lastRenderState;
    record->outputMerger = mState.lastOutputMerger;
    record->resources = mState.lastResources;
    // A record without its own vertex binding takes the units' binding written by the last
    // resolve.
    if (!record->vertices) record->vertices = mState.lastUnitVertices;
    return tagCommand(record);
}

// Closes the batch and adds its extra copies. A batch whose resolve failed gets neither copies nor
// an entry for later passes.
void cDraw::endDraw() {
    if (mStatus & STATUS_NO_PASS) return;
    if (mStatus & STATUS_BATCH_FAILED) {
        mStatus &= ~STATUS_BATCH_FAILED;
        return;
    }
    mStatus &= ~STATUS_BATCH;
    const u32 first = mBatchFirst <= mTagNum ? mBatchFirst : mTagNum;
    // Taken before copies are added. The range kept for replayPasses() and the one given to
    // depthDuplicates() thus hold just the batch's own draws, not the back-face copies.
    const u32 end = mTagNum;
    if ((mStatus & STATUS_MULTI_PASS) && !mReplaying && end > first) {
        if (mObjectBatchNum < kMaxObjectBatches)
            mObjectBatches[mObjectBatchNum++] = Range{first, end};
        else
            mObjectBatchOverflow = true;
    }
    if (mDrawModeAny == 0x8000 || end == first) return;
    // recordBackFaceDepth() reads its start from this member, so it has to hold the limited value.
    mBatchFirst = first;
    if (getBindFlags() & BIND_BACK_FACE) recordBackFaceDepth();
    depthDuplicates(first, end);
}

// Copies every draw of [first, end) with the given blocks. Keys: with
// `full`, (set << 27) | ((bias >> 5) + (key >> 5)); else (set << 27) | the
// key's low 27 bits.
void cDraw::copyBatch(u32 first, u32 end, const RenderStateBlock* rs, const OutputMergerBlock* om,
                      const ResourceBindingRecord* rb, u32 set, u32 addBias, bool full) {
    // The end is fixed by the caller, so the tags appended in this loop are not copied in turn.
    for (u32 t = first; t < end; ++t) {
        const auto* source = static_cast<const nDraw::DrawBlocks*>(mpTags[t].record);
        const u32 size = source ? recordSize(nDraw::commandKind(source->header)) : 0;
        // Clears, copies and empty records have no draw size and get no copy.
        if (!size) continue;
        auto* copy = static_cast<nDraw::DrawBlocks*>(allocCommand(size));
        // One lost copy is counted, and the remaining draws are still tried.
        if (!copy) {
            ++mDroppedNum;
            continue;
        }
        std::memcpy(copy, source, size);
        // Just the state blocks are exchanged; vertices, counts and starts stay those of the
        // source draw.
        copy->renderState = rs;
        copy->outputMerger = om;
        copy->resources = rb;
        const u32 src = mpTags[t].key;
        // For key 0x60001000, which is set 12, copied to set 3 with bias 25, the full form gives
        // 0x1B000080: the source's set moves down into bits 22 to 26. With set 2 and not full the
        // result is 0x10001000.
        const u32 low = full ? ((addBias >> 5) + (src >> 5)) & 0x7FFFFFF : src & 0x7FFFFFF;
        tagCommand(copy, set << 27 | low);
    }
}

// The render state with the main colour and depth target as its only
// targets.
const RenderStateBlock* cDraw::writeMainTargetState() {
    RenderStateBlock rs = mState.renderState;
    rs.targetWord = (rs.targetWord & ~(nDraw::TARGET_COUNT_MASK | nDraw::TARGET_DIRTY)) | 1;
    rs.colour[0] = mState.mainColour;
    rs.colour[1] = rs.colour[2] = rs.colour[3] = nullptr;
    rs.depth = mState.mainDepth;
    return writeRenderState(rs);
}

// Records the batch a second time into set 2, against the main targets, with blending off and the
// raster variant switched. Each of the three blocks is built once and kept until a resolve or the
// next commitState() drops it.
void cDraw::recordBackFaceDepth() {
    State& s = mState;
    if (!s.mainDepth) return;
    const u32 first = mBatchFirst, end = mTagNum;
    if (!s.backRenderState) s.backRenderState = writeMainTargetState();
    if (!s.backOutputMerger) {
        OutputMergerBlock om = s.outputMerger;
        om.blend = boundAs<nDraw::BlendState>(OBJ_BLEND_NONE);
        // Toggled and not set, so the copy gets the opposite of whatever variant the draw uses.
        om.stateWord ^= nDraw::OM_RASTER_VARIANT;
        s.backOutputMerger = writeOutputMerger(om);
    }
    if (!s.backResources) {
        const u32 savedKey = s.shaderKey;
        setupROPTest(0.0f, 0.0f, false);
        // The main target state has one colour target, so just the encode of slot 0 is passed on,
        // or kEncodeZero when there is no main colour. The result stays local, leaving the state's
        // own combination in place.
        const ShaderCombination* c = fetch(s.technique, mTechniquePass == 255 ? 0 : mTechniquePass,
                                           s.mainColour ? s.outputEncode & 0xF : kEncodeZero);
        // KEY_SELECTION makes the next resolve fetch for the draw's own targets again.
        s.shaderKey = savedKey | KEY_SELECTION;
        if (!c) {
            s.viewStatus |= VIEW_SHADER_FAILED;
            return;
        }
        s.backResources = writeResources(c, nullptr);
    }
    if (!s.backRenderState || !s.backOutputMerger || !s.backResources) return;
    copyBatch(first, end, s.backRenderState, s.backOutputMerger, s.backResources, 2, 0, false);
}

// Whether the batch now recorded writes its pixels whole over whatever it
// is drawn on, wherever it is the nearest so far: no blending (its blend
// state known, not left to the draws before it), no alpha to coverage,
// every channel of the main colour target and nothing else, no alpha test,
// no stencil, depth tested less or equal and written into the main depth.
bool cDraw::drawsOpaque() const {
    const State& s = mState;
    const nDraw::BlendState* blend = s.outputMerger.blend;
    const nDraw::DepthStencilState* ds = s.outputMerger.depthStencil;
    const RenderStateBlock& rs = s.renderState;
    if (!blend || !ds || (blend->mDesc.mode & 0x1FFu) || blend->mDesc.writeMask[0] != 0xF) return false;
    constexpr u32 kLessEqual = 3;
    // Bits 0 and 1 must be set and bit 6 clear, with the comparison in bits 2 to 5. A depth word
    // of 0x0F passes; 0x4F has stencil on and does not.
    if ((ds->mDesc.depth & 0x43u) != 3u || ((ds->mDesc.depth >> 2) & 0xFu) != kLessEqual) return false;
    if (s.shaderKey & (KEY_ROP_TEST | KEY_ALPHA_TO_COVERAGE)) return false;
    // The copy goes to the main targets, so the draw has to write to those same two.
    return (rs.targetWord & nDraw::TARGET_COUNT_MASK) == 1 && rs.colour[0] && rs.colour[0] == s.mainColour &&
        rs.depth == s.mainDepth;
}

// Copies the batch into a second set chosen by its own: 12 and 13 go to 3, 16 to 16 and 17 to 18,
// each under its bind flag. Other sets get no copy.
void cDraw::depthDuplicates(u32 first, u32 end) {
    State& s = mState;
    if (!s.mainDepth) return;
    const u32 set = mSortWord & 0x1F;
    const u32 flags = getBindFlags();
    u32 dup = 0;
    if ((set == 12 || set == 13) && (flags & BIND_DEPTH_DUPLICATE))
        dup = 3;
    else if (set == 16 && (flags & BIND_DEPTH_DUPLICATE2))
        dup = 16;
    else if (set == 17 && (flags & BIND_DEPTH_DUPLICATE2))
        dup = 18;
    if (!dup || !(s.viewStatus & VIEW_DEPTH_DUPLICATES)) return;
    const nDraw::DepthStencilState* ds = s.outputMerger.depthStencil;
    // Both low bits must be set; a draw that does not test as well as write depth gets no
    // duplicate.
    if (!ds || (ds->mDesc.depth & 3) != 3) return;
    if (!s.dupRenderState) s.dupRenderState = writeMainTargetState();
    const u32 opaque = dup == 3 && drawsOpaque() ? OM_OPAQUE_SOURCE : 0u;
    // The mark is part of the block, so a cached block that carries the other value cannot be used
    // again.
    if (s.dupOutputMerger && (s.dupOutputMerger->stateWord & OM_OPAQUE_SOURCE) != opaque) s.dupOutputMerger = nullptr;
    if (!s.dupOutputMerger) {
        OutputMergerBlock om = s.outputMerger;
        om.stateWord = (om.stateWord & ~OM_OPAQUE_SOURCE) | opaque;
        u32 blend = OBJ_BLEND_NONE;
        const u32 writeMask = (ds->mDesc.depth >> 15) & 0xFF;
        // With stencil on and a write mask that is not zero, the stencil operation is imitated by
        // a blend state. Otherwise the copy is drawn with OBJ_BLEND_NONE.
        if ((ds->mDesc.depth & 0x40) && writeMask) {
            static const u32 kBlend[8] = {
                OBJ_BLEND_STENCIL_KEEP,      OBJ_BLEND_STENCIL_ZERO,      OBJ_BLEND_ALL,
                OBJ_BLEND_STENCIL_INCREMENT, OBJ_BLEND_STENCIL_DECREMENT, OBJ_BLEND_STENCIL_INVERT,
                OBJ_BLEND_STENCIL_INCREMENT, OBJ_BLEND_STENCIL_DECREMENT};
            // Reference the copy uses for each operation; -1 keeps the one in the state. Operation
            // 3, for example, takes the increment blend with reference 1, and operation 5 the
            // invert blend with 255.
            static const s32 kRef[8] = {-1, -1, -1, 1, 1, 255, 1, 1};
            const u32 op = ds->mDesc.stencil & 7;
            blend = kBlend[op];
            if (kRef[op] >= 0) om.stateWord = (om.stateWord & ~nDraw::OM_STENCIL_REF_MASK) | static_cast<u32>(kRef[op]);
        }
        om.blend = boundAs<nDraw::BlendState>(blend);
        s.dupOutputMerger = writeOutputMerger(om);
    }
    if (!s.dupResources) {
        // The duplicate's own raster-operation block, bound for the fetch
        // only.
        const Binding savedBlock = OBJ_ROP_TEST < mObjectNum ? mpBindings[OBJ_ROP_TEST] : Binding{};
        const Binding savedSlot = OBJ_ROP_SLOT < mObjectNum ? mpBindings[OBJ_ROP_SLOT] : Binding{};
        const u32 savedStatus = mStatus;
        const u32 savedKey = s.shaderKey;
        // The bindings made below are temporary and are put back by hand, so they must not enter
        // the change log.
        mStatus &= ~STATUS_MULTI_PASS;
        // Reads the reference from the state, not from the copy's block, where kRef may have
        // replaced it. Reference 128 becomes about 0.502.
        const f32 stencil = static_cast<f32>(s.outputMerger.stateWord & 0xFF) / 255.0f;
        setupROPTest(stencil, dup == 3 ? 0.00790625f : 0.0f, true);
        const ShaderCombination* c = fetch(s.technique, mTechniquePass == 255 ? 0 : mTechniquePass,
                                           s.mainColour ? s.outputEncode & 0xF : kEncodeZero);
        // Must come before the bindings are restored, because the record takes its values from the
        // table as it is now.
        if (c) s.dupResources = writeResources(c, nullptr);
        if (OBJ_ROP_TEST < mObjectNum) mpBindings[OBJ_ROP_TEST] = savedBlock;
        if (OBJ_ROP_SLOT < mObjectNum) mpBindings[OBJ_ROP_SLOT] = savedSlot;
        mStatus = savedStatus;
        s.shaderKey = savedKey | KEY_SELECTION;
        // Checked only after the bindings, status and key are back, so a failed fetch leaves
        // nothing changed for the next draw.
        if (!c) {
            s.viewStatus |= VIEW_SHADER_FAILED;
            return;
        }
    }
    if (!s.dupRenderState || !s.dupOutputMerger || !s.dupResources) return;
    copyBatch(first, end, s.dupRenderState, s.dupOutputMerger, s.dupResources, dup, s.drawBias, true);
}

// ---- Clears and copies ----

bool cDraw::quadOperation(u32 flags, const f32* colour, f32 depth, u32 stencil, nDraw::Texture* dest, u32 slot,
                          u32 subresource, const s32* box, const s32* point) {
    if (!passClipRange()) return false;
    State& s = mState;
    // Written before the push so that the block survives it. Written inside, it would be forgotten
    // by popState() and the next draw would need another one.
    if (!s.lastRenderState || std::memcmp(s.lastRenderState, &s.renderState, sizeof(RenderStateBlock)) != 0) {
        s.renderState.targetWord &= ~nDraw::TARGET_DIRTY;
        if (const RenderStateBlock* rs = writeRenderState(s.renderState)) s.lastRenderState = rs;
    }
    if (!pushState(false)) return false;
    const u32 targets = s.renderState.targetWord & nDraw::TARGET_COUNT_MASK;
    // A clear picks its pass by the number of colour targets: 14 for two, 15 for three, 16 for
    // four and 1 otherwise. A copy uses pass 1.
    const u32 pass = dest ? 1 : targets == 2 ? 14 : targets == 3 ? 15 : targets == 4 ? 16 : 1;
    s.technique = mTechniqueClear;
    s.techniqueWord = pass << 16 | (mTechniqueClear & 0xFFF);
    s.fallback = 0;
    s.shaderKey = (s.shaderKey & ~(0xFFu << 21)) | 4u << 21 | KEY_CONSTANTS | KEY_SELECTION;
    // Set directly and not through setVertexFormat(), so nothing is logged; popState() brings the
    // old formats back.
    s.formats[0] = mFormatClear;
    s.formats[1] = s.formats[2] = s.formats[3] = 0;
    s.outputEncode = 0;
    s.outputMerger.blendFactor = kDefaultBlendFactor;
    s.outputMerger.rasterizer = reinterpret_cast<nDraw::RasterizerState*>(mClearRaster);
    if (dest) {
        s.outputMerger.blend = boundAs<nDraw::BlendState>(OBJ_BLEND_ALL);
        s.outputMerger.depthStencil = boundAs<nDraw::DepthStencilState>(OBJ_DEPTH_SCREEN);
        s.outputMerger.stateWord &= ~nDraw::OM_STENCIL_REF_MASK;
    } else {
        // The low four flag bits select the blend entry and the next two the depth entry: flags
        // 0x1F give mClearBlend[15] and mClearDepth[1].
        s.outputMerger.blend = reinterpret_cast<nDraw::BlendState*>(mClearBlend[flags & 0xF]);
        s.outputMerger.depthStencil = reinterpret_cast<nDraw::DepthStencilState*>(mClearDepth[(flags >> 4) & 3]);
        s.outputMerger.stateWord = (s.outputMerger.stateWord & ~nDraw::OM_STENCIL_REF_MASK) |
            ((flags & nDraw::CLEAR_STENCIL) ? stencil & 0xFF : 0);
    }
    s.outputMergerChanged = true;
    mStatus &= ~(STATUS_BATCH | STATUS_BATCH_FAILED);
    // Takes the place of commitState(), which would let the states of the technique pass replace
    // the ones chosen above.
    mStatus |= resolve(s.technique, pass, false) ? STATUS_BATCH : STATUS_BATCH_FAILED;
    mBatchFirst = mTagNum;
    // 28 bytes are seven floats, three for the position and four for the colour. A copy leaves the
    // colour floats unwritten.
    auto* v = static_cast<f32*>(allocVertexData(4, 28));
    bool recorded = false;
    if (v) {
        static const f32 kCorner[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
        for (u32 i = 0; i < 4; ++i) {
            f32* p = v + 7 * i;
            p[0] = kCorner[i][0];
            p[1] = kCorner[i][1];
            p[2] = dest ? 0.0f : depth;
            if (!dest)
                for (u32 c = 0; c < 4; ++c) p[3 + c] = colour ? colour[c] : 0.0f;
        }
        // allocVertexData() has just tagged the quad, so it is the last tag. Exchanging the record
        // in that tag keeps the key and place of the draw, and the new record points to the quad.
        const auto* quad = static_cast<const DrawRecord*>(mpTags[mTagNum - 1].record);
        if (dest) {
            auto* c = static_cast<nDraw::CopyRecord*>(allocCommand(sizeof(nDraw::CopyRecord)));
            if (c) {
                c->header = header(nDraw::CMD_COPY);
                c->dest = dest;
                c->destSubresource = subresource;
                c->sourceSlot = slot;
                std::memcpy(c->rect, box, sizeof c->rect);
                c->destX = static_cast<u32>(point[0]);
                c->destY = static_cast<u32>(point[1]);
                c->quad = quad;
                mpTags[mTagNum - 1].record = c;
                recorded = true;
            }
        } else {
            auto* c = static_cast<nDraw::ClearRecord*>(allocCommand(sizeof(nDraw::ClearRecord)));
            if (c) {
                c->header = header(nDraw::CMD_CLEAR);
                c->flags = flags;
                c->depth = depth;
                c->stencil = static_cast<s32>(stencil);
                for (u32 i = 0; i < 4; ++i) c->colour[i] = colour ? colour[i] : 0.0f;
                c->quad = quad;
                mpTags[mTagNum - 1].record = c;
                recorded = true;
            }
        }
        // Without its own record the quad goes too: it stays a plain draw.
    }
    // The tag now holds a clear or copy record, which copyBatch() leaves out, so a wrapped quad
    // gets no duplicates.
    endDraw();
    popState(false);
    return recorded;
}

void cDraw::clear(u32 flags, const f32 colour[4], f32 depth, u32 stencil) {
    quadOperation(flags & 0x3F, colour, depth, stencil, nullptr, 0, 0, nullptr, nullptr);
}

// Clears up to four strips around viewport 0 by making each one the viewport in turn. Top and
// bottom span the whole width and the sides the whole height, so corners may be cleared twice.
void cDraw::clearOutsideViewport(u32 flags, const f32 colour[4], f32 depth, u32 stencil) {
    if (!pushState(false)) return;
    const RenderStateBlock& rs = mState.renderState;
    // Copied out before the loop, since rs refers to the live state and setViewport() overwrites
    // the rectangle.
    const s32 w = rs.targetWidth, h = rs.targetHeight;
    const s32 x0 = rs.viewport[0][0], y0 = rs.viewport[0][1], x1 = rs.viewport[0][2], y1 = rs.viewport[0][3];
    // The first value tells whether the strip exists. A 1920 by 1080 target with viewport 240, 0
    // to 1680, 1080 leaves just the sides: 0 to 240 and 1680 to 1920.
    const s32 strips[4][5] = {
        {y0 > 0, 0, 0, w, y0}, {y1 < h, 0, y1, w, h}, {x0 > 0, 0, 0, x0, h}, {x1 < w, x1, 0, w, h}};
    for (const auto& strip : strips) {
        if (!strip[0]) continue;
        setViewport(0, strip[1], strip[2], strip[3], strip[4]);
        setViewportCount(1);
        clear(flags, colour, depth, stencil);
    }
    popState(false);
}

void cDraw::copyTargetRect(const s32 box[4], const s32 point[2], nDraw::Texture* texture, u32 slot, u32 subresource) {
    if (!box || !point || !texture || box[2] <= box[0] || box[3] <= box[1]) return;
    const RenderStateBlock& rs = mState.renderState;
    // Slots 0 to 3 name a colour target, and a larger slot with bit 2 set names the depth target.
    // A copy of a target into the texture it already draws to is refused.
    if (slot < 4) {
        if (rs.colour[slot] && rs.colour[slot]->getTexture() == texture) return;
    } else if (slot & 4) {
        if (rs.depth && rs.depth->getTexture() == texture) return;
    }
    texture->markUsed();
    texture->noteBound();
    quadOperation(0, nullptr, 0.0f, 0, texture, slot, subresource, box, point);
}

void cDraw::copyTargetToTexture(nDraw::Texture* texture, u32 slot, u32 subresource) {
    if (!texture) return;
    // The box has the size of the destination texture, not that of the target, and starts at the
    // upper left corner.
    const s32 box[4] = {0, 0, static_cast<s32>(texture->getWidth()), static_cast<s32>(texture->getHeight())};
    const s32 point[2] = {0, 0};
    copyTargetRect(box, point, texture, slot, subresource);
}

bool cDraw::copyTextureToTarget(nDraw::Texture* texture) {
    const nDraw::RenderTargetView* target = mState.renderState.colour[0];
    if (!texture || !target || target->getTexture() == texture) return false;
    const s32 box[4] = {0, 0, static_cast<s32>(texture->getWidth()), static_cast<s32>(texture->getHeight())};
    const s32 point[2] = {0, 0};
    texture->markUsed();
    texture->noteBound();
    // The reverse direction uses the same record: the texture is passed as dest, and
    // kCopyIntoTarget in the slot field marks it as the source.
    return quadOperation(0, nullptr, 0.0f, 0, texture, nDraw::kCopyIntoTarget, 0, box, point);
}

// ---- Shader objects ----

void cDraw::setShaderObject(nDraw::ShaderObject* object) {
    if (!object) return;
    // Cleared before the object begins, so what it binds there is not logged. The log starts from
    // the state after beginShaderObject() returns.
    mStatus &= ~(STATUS_SINGLE_PASS | STATUS_NO_PASS | STATUS_MULTI_PASS);
    const u32 passes = object->beginShaderObject(this, mState.drawBias & 0x1F);
    mpObject = object;
    mObjectPasses = passes;
    mObjectFirst = mTagNum;
    mLogPos = 0;
    mLogOverflow = false;
    mObjectBatchNum = 0;
    mObjectBatchOverflow = false;
    mStatus |= passes == 0 ? STATUS_NO_PASS : passes == 1 ? STATUS_SINGLE_PASS : STATUS_MULTI_PASS;
}

void cDraw::endShaderObject() {
    if (mStatus & STATUS_NO_PASS) {
        mStatus &= ~STATUS_NO_PASS;
        mpObject = nullptr;
        return;
    }
    // The log and the batch ranges are needed here, so the flags are cleared and the log is
    // emptied only afterwards.
    if ((mStatus & STATUS_MULTI_PASS) && mpObject) replayPasses();
    mStatus &= ~(STATUS_SINGLE_PASS | STATUS_NO_PASS | STATUS_MULTI_PASS);
    mpObject = nullptr;
    mLogPos = 0;
}

// The object's further passes. Each starts from the state the object ended
// with; every draw of the object is copied with the state it was drawn with
// plus what the pass changed; afterwards the end state is back.
void cDraw::replayPasses() {
    if (mLogOverflow || mObjectBatchOverflow) {
        // The first pass is already recorded, so the loss is counted as the number of further
        // passes.
        mDroppedNum += mObjectPasses - 1;
        return;
    }
    const u32 logEnd = mLogPos;
    u32 draws = 0;
    // Counted in advance so that one run of tags can be reserved and filled from its end.
    for (u32 b = 0; b < mObjectBatchNum; ++b)
        for (u32 t = mObjectBatches[b].first; t < mObjectBatches[b].end; ++t)
            if (recordSize(nDraw::commandKind(*static_cast<const u32*>(mpTags[t].record)))) ++draws;
    if (!draws) return;
    // Keeps endDraw() from adding batches recorded during a replay to the object's own ranges.
    mReplaying = true;
    // Extra passes are numbered from 0, so an object with three passes gets 0 and 1.
    for (u32 pass = 0; pass + 1 < mObjectPasses; ++pass) {
        // A full push, because walking back through the log overwrites bindings that the next pass
        // needs in their end state.
        if (!pushState(true)) break;
        // Entries below logEnd belong to the object, and those after it to this pass. Each pass
        // writes over the ones of the pass before.
        mLogPos = logEnd;
        if (!mpObject->beginExtraPass(this, pass)) {
            // A pass that declines to begin gets no endExtraPass() call; just its push is taken
            // back.
            popState(true);
            mLogPos = logEnd;
            continue;
        }
        const u32 passEnd = mLogPos;
        if (mLogOverflow || !mpTags || mMaxTag - mTagNum < draws) {
            // The pass's changes or its copies do not fit.
            mDroppedNum += draws;
            // The overflow came from this pass alone, so the next one may still be tried.
            mLogOverflow = false;
        } else {
            // What the pass set, as it stands now.
            LogEntry changes[kLogSize];
            const u32 changeNum = passEnd - logEnd;
            for (u32 i = 0; i < changeNum; ++i) {
                const u32 tag = mLog[logEnd + i].tag;
                // Takes the current value and not the old one in the log. A place changed twice
                // appears twice with the same value, which does no harm.
                changes[i] = (tag & 0x80000000u) ? LogEntry{tag, mState.formats[tag & 3], 0}
                                                 : LogEntry{tag, mpBindings[tag].mValue, mpBindings[tag].mKey};
            }
            const u32 technique = mState.technique;
            const u32 techniquePass = mTechniquePass == 255 ? 0 : mTechniquePass;
            const u32 set = mSortWord & 0x1F;
            const u32 savedStatus = mStatus;
            // Resolving binds objects too. Logging that would write into the log while it is being
            // read backwards.
            mStatus &= ~STATUS_MULTI_PASS;
            // Number of log entries still in effect. Draws are visited from last to first, so it
            // only goes down and each entry is undone once.
            u32 j = logEnd;
            u32 resolvedAt = ~0u;
            bool ok = false;
            u32 k = draws;
            for (u32 b = mObjectBatchNum; b-- > 0;) {
                for (u32 t = mObjectBatches[b].end; t-- > mObjectBatches[b].first;) {
                    const CommandTag& tag = mpTags[t];
                    const u32 head = *static_cast<const u32*>(tag.record);
                    const u32 size = recordSize(nDraw::commandKind(head));
                    if (!size) continue;
                    // The top 12 bits of the header are the log position of the draw, which says
                    // how many changes had been made before it.
                    const u32 p = head >> 20;
                    if (j > p) {
                        while (j > p) undo(mLog[--j]);
                        // Undoing may have overwritten what the pass set, so its values go back on
                        // top. With five entries and draws at positions 5 and 2, the first visited
                        // needs no undo; the other takes back three entries and gets the pass's
                        // values again.
                        for (u32 i = 0; i < changeNum; ++i) undo(changes[i]);
                        mState.shaderKey |= KEY_CONSTANTS | KEY_SELECTION;
                    }
                    // Draws with the same log position have the same state and share one resolve.
                    // The start value matches no position, so the first draw is always resolved.
                    if (j != resolvedAt) {
                        ok = resolve(technique, techniquePass, true);
                        resolvedAt = j;
                    }
                    // When the resolve failed, a small empty record fills the reserved tag in
                    // place of the draw.
                    void* copy = allocCommand(ok ? size : 16);
                    if (copy && ok) {
                        std::memcpy(copy, tag.record, size);
                        auto* d = static_cast<nDraw::DrawBlocks*>(copy);
                        d->renderState = mState.lastRenderState;
                        d->outputMerger = mState.lastOutputMerger;
                        d->resources = mState.lastResources;
                    } else if (copy) {
                        std::memset(copy, 0, 16);
                        *static_cast<u32*>(copy) = nDraw::commandHeader(nDraw::CMD_EMPTY);
                    } else {
                        ++mDroppedNum;
                    }
                    // Filled from the back, so the copies end up in the order of their originals.
                    // The key takes the pass's set and the low 27 bits of the source.
                    mpTags[mTagNum + --k] = CommandTag{set << 27 | (tag.key & 0x7FFFFFF), copy};
                }
            }
            // Raised only once the reserved run is filled.
            mTagNum += draws;
            mStatus = savedStatus;
        }
        // The pass ends inside the push, so that a section it opened when
        // it began is closed before the pushed state comes back.
        mpObject->endExtraPass(this, pass);
        popState(true);
        // Drops the entries of this pass, so the object's own log is again what the next pass
        // starts from.
        mLogPos = logEnd;
    }
    mReplaying = false;
}
