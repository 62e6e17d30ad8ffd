// The recorder's render targets: single and multiple colour targets, and
// the render-target sets of the current scene.

#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/shader/sShader2.h"

using nDraw::DepthStencilView;
using nDraw::RenderStateBlock;
using nDraw::RenderTargetView;

namespace {

// Stored in outputEncode when no colour target is bound, which keeps that case apart from a colour
// target whose own encode is 0.
constexpr u32 kNoTargetEncode = 13;
// Objects reset when colour target 0 changes, and the alternates they take
// for a scene texture.
constexpr u32 kTargetObjects[8] = {374, 380, 404, 476, 475, 489, 488, 372};
// Entry i pairs with entry i of kTargetObjects, so both tables must keep the same length and
// order. Object 380 takes default 418 for a scene texture and its own default 380 otherwise.
constexpr u32 kSceneAlternates[8] = {417, 418, 417, 417, 418, 417, 418, 373};
constexpr u32 kSceneTexture = 0x80000000u;

// A null view, or a view without a texture, reads as encode 0. Misc flags of 0x00500000 give 5.
u32 targetEncode(const RenderTargetView* view) {
    const nDraw::Texture* t = view ? view->getTexture() : nullptr;
    return t ? (t->getMiscFlags() >> 20) & 0xF : 0;
}

void stamp(const RenderTargetView* colour, const DepthStencilView* depth) {
    if (nDraw::Texture* t = colour ? colour->getTexture() : nullptr) {
        t->markUsed();
        t->noteBound();
    }
    if (nDraw::Texture* t = depth ? depth->getTexture() : nullptr) {
        t->markUsed();
        t->noteBound();
    }
}

}  // namespace

// The view must not be null; both callers test it first. Whatever was bound to the eight objects
// is lost, so callers run this only when the view in a slot changes.
void cDraw::resetTargetObjects(const RenderTargetView* colour) {
    const nDraw::Texture* t = colour->getTexture();
    const bool scene = t && (t->getMiscFlags() & kSceneTexture) != 0;
    for (u32 i = 0; i < 8; ++i) {
        const u32 from = scene ? kSceneAlternates[i] : kTargetObjects[i];
        if (kTargetObjects[i] < mObjectNum && from < mObjectNum)
            bind(kTargetObjects[i], mpDefaults[from].mValue, mpDefaults[from].mKey);
    }
    mState.shaderKey |= KEY_CONSTANTS;
}

// With the size unchanged only the size words are rewritten and the rest carries over from the
// bound screen block. Otherwise the block starts from the package's defaults and gets its
// rectangle words too, since two of them are divided by the target size.
void cDraw::takeTargetSize(u32 width, u32 height, bool fromDefaults) {
    RenderStateBlock& rs = mState.renderState;
    const bool same = !fromDefaults && rs.targetWidth == width && rs.targetHeight == height;
    rs.targetWidth = static_cast<u16>(width);
    rs.targetHeight = static_cast<u16>(height);
    // 1280 by 720 packs to 0x02D00500.
    mTargetSize = (width & 0xFFFFu) | (height & 0x7FFFu) << 16;
    if (same)
        writeScreenBlock(false, false, true);
    else
        writeScreenBlock(true, true, true);
}

void cDraw::setRenderTarget(RenderTargetView* colour, DepthStencilView* depth, u32 flags) {
    RenderStateBlock& rs = mState.renderState;
    // The count is compared as well: after a binding of several targets that begins with the same
    // view, slots 1 to 3 must still be emptied.
    if (rs.colour[0] == colour && rs.depth == depth && getBindFlags() == (flags & 0xFFF) &&
        (rs.targetWord & nDraw::TARGET_COUNT_MASK) == 1)
        return;
    if (depth && (flags & BIND_DEPTH_DUPLICATE)) setMainTargets(colour, depth);
    rs.depth = depth;
    rs.targetWord = (flags & 0xFFF) << 4 | 1 | nDraw::TARGET_DIRTY;
    const u32 encode = colour ? targetEncode(colour) : kNoTargetEncode;
    // The shader key is computed with the encode, so a new selection is asked for only when it
    // differs.
    if (encode != mState.outputEncode) {
        mState.outputEncode = encode;
        mState.shaderKey |= KEY_CONSTANTS | KEY_SELECTION;
    }
    stamp(colour, depth);
    // The slot still holds the old view here; storing the new one first would hide the change.
    if (colour && colour != rs.colour[0]) resetTargetObjects(colour);
    rs.colour[0] = colour;
    rs.colour[1] = rs.colour[2] = rs.colour[3] = nullptr;
    u32 w = 1, h = 1;
    if (colour) {
        w = colour->getWidth();
        h = colour->getHeight();
    } else if (depth) {
        w = depth->getWidth();
        h = depth->getHeight();
    }
    takeTargetSize(w, h, false);
}

void cDraw::setRenderTargets(u32 count, RenderTargetView* const* colours, DepthStencilView* depth, u32 flags) {
    RenderStateBlock& rs = mState.renderState;
    if (count > 4) count = 4;
    if (!colours) count = 0;
    rs.depth = depth;
    rs.targetWord = (flags & 0xFFF) << 4 | count | nDraw::TARGET_DIRTY;
    if (depth && depth->getTexture() && (depth->getTexture()->getMiscFlags() & nDraw::Texture::MISC_DEPTH_READABLE))
        setMainTargets(depth->getTexture()->getRenderTargetView(0), depth);
    u32 encode = 0;
    for (u32 i = 0; i < count; ++i) {
        RenderTargetView* view = colours[i];
        stamp(view, nullptr);
        // Four bits per target: encodes 3 and 5 in slots 0 and 1 give 0x53.
        encode |= targetEncode(view) << (4 * i);
        if (view && view != rs.colour[i]) resetTargetObjects(view);
        rs.colour[i] = view;
    }
    for (u32 i = count; i < 4; ++i) rs.colour[i] = nullptr;
    // Without a first view the earlier target size and screen block stay as they are, even when
    // depth is bound.
    if (count && colours[0]) takeTargetSize(colours[0]->getWidth(), colours[0]->getHeight(), true);
    stamp(nullptr, depth);
    if (!count) encode = kNoTargetEncode;
    if (encode != mState.outputEncode) {
        mState.outputEncode = encode;
        mState.shaderKey |= KEY_CONSTANTS | KEY_SELECTION;
    }
}

u32 cDraw::setBindFlagsFor(const nDraw::Scene& scene, u32 set) {
    const u32 f = scene.getFlags();
    u32 flags = 0;
    if (set == 12 || set == 13) {
        flags |= BIND_DEPTH_DUPLICATE;
        if (f & nDraw::Scene::FLAG_BACK_FACE_DEPTH) flags |= BIND_BACK_FACE;
    }
    if (set == 17 && scene.getAntiAliasMode() != 0) flags |= BIND_DEPTH_DUPLICATE2;
    if ((set == 8 || set == 9) && (f & nDraw::Scene::FLAG_DEFERRED) && (f & nDraw::Scene::FLAG_TRANSLUCENT) &&
        scene.getTranslucentSizeMode() != 2)
        flags |= BIND_HALF_RESOLUTION;
    if (set == 19 && scene.getReduction()) flags |= BIND_HALF_RESOLUTION;
    return flags;
}

// The low five bits of mSortWord hold the set. They change even when no targets get bound, so the
// set of later commands follows this call in any case.
void cDraw::setRenderTargetSet(u32 set, bool force) {
    set &= 0x1F;
    if ((mSortWord & 0x1F) == set && !force) return;
    mSortWord = (mSortWord & ~0x1Fu) | set;
    const nDraw::Scene* scene = mState.scene;
    // Sets past the scene's table (25-31) bind nothing.
    if (!scene || !nDraw::Scene::isSetInTable(set)) return;
    RenderTargetView* colours[4] = {};
    // The run ends at the first null target: A, null, C binds A alone.
    u32 count = 0;
    while (count < 4 && (colours[count] = scene->getTargetTexture(set, count)) != nullptr) ++count;
    DepthStencilView* depth = scene->getDepthTarget(set);
    if (!count && !depth) return;
    const u32 flags = setBindFlagsFor(*scene, set);
    // With no colour target the failed lookup left colours[0] null, so a depth-only set takes the
    // single-target path.
    if (count < 2)
        setRenderTarget(colours[0], depth, flags);
    else
        setRenderTargets(count, colours, depth, flags);
    // A forced selection binds the targets again even when they are current.
    if (force) mState.renderState.targetWord |= nDraw::TARGET_DIRTY;
}

u32 cDraw::shaderObjectId(u32 index) {
    const sShader2* shader = sShader2::getInstance();
    return shader ? shader->getObjectId(index) : 0;
}

void cDraw::bindTexture(u32 index, nDraw::Texture* texture) {
    if (index >= mObjectNum) return;
    if (texture) {
        texture->markUsed();
        texture->noteBound();
    }
    // The upper 20 bits come from the object's id and the low 6 from the texture's decode mode, or
    // 0 for a null texture. A decode mode of 0x5000 gives 5.
    const u32 key = (shaderObjectId(index) & 0xFFFFF000u) | (texture ? (texture->getDecodeMode() >> 12) & 0x3F : 0);
    bind(index, reinterpret_cast<uintptr_t>(texture), key);
    mState.shaderKey |= KEY_CONSTANTS;
}

void cDraw::bindDefault(u32 index, u32 from) {
    if (index >= mObjectNum || from >= mObjectNum) return;
    bind(index, mpDefaults[from].mValue, mpDefaults[from].mKey);
    mState.shaderKey |= KEY_CONSTANTS;
}

// A null blend state is passed on, while the depth-stencil and rasterizer versions keep the
// current state when nothing is bound.
void cDraw::useBlendObject(u32 index) {
    setBlendState(boundAs<nDraw::BlendState>(index));
    setBlendFactor(0xFFFFFFFFu);
}

void cDraw::useDepthStencilObject(u32 index) {
    if (auto* state = boundAs<nDraw::DepthStencilState>(index)) setDepthStencilState(state);
}

void cDraw::useRasterizerObject(u32 index) {
    if (auto* state = boundAs<nDraw::RasterizerState>(index)) setRasterizerState(state);
}
