/*
 * Renders irradiance into a texture and blurs it through a chain of diffuse levels that the
 * material's draws have bound. update reads the texture size and level count from the constant
 * data and rebuilds the textures when either changes. setupDraw binds the levels, normalises the
 * blur weights and returns the pass count; beginPass then opens a section for an extra pass and
 * endPass closes it, running the blur chain after the irradiance pass. These methods share the
 * texture pointers, and a missing light mask, distortion or first level texture turns the extra
 * passes off.
 */
#include "engine/render/material/MaterialSSS.h"

#include <cmath>
#include <cstring>

#include "engine/core/VxPropertyList.h"
#include "engine/math/VxVector.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/material/MaterialSetupHelpers.h"
#include "engine/render/shader/sShader2.h"

VX_DTI_DEFINE_NAMED(nDraw::MaterialSSS, "nDraw::MaterialSSS", nDraw::Material, 0);

namespace nDraw {

using namespace setup;

namespace {

// One object id per diffuse level. The low 12 bits are the object index, so 0x47A6437D is index
// 893 and the six levels take 893 to 898.
constexpr u32 kLevelObjects[MaterialSSS::kMaxLevels] = {0x47A6437Du, 0x34AF237Eu, 0xA1B4837Fu,
                                                        0xD2BDE380u, 0x9BE7D381u, 0xE8EEB382u};
constexpr u32 kBlurTechnique = 0xA583BA86u;
constexpr u32 kScreenFormat = 0xABEE5001u;
constexpr u32 kTargetMisc = 0x408000u;
constexpr u32 kFormat = 7;  // R8G8B8A8_UNORM
constexpr u32 kRenderTarget = 2;

// A settings float truncated to an integer in [0, limit]; no number gives 0.
s32 truncated(f32 v, s32 limit) {
    // Written as a negated test so that NaN, for which every comparison is false, also ends here.
    // The limit check comes before the cast because converting a float too large for s32 is
    // undefined.
    if (!(v > 0.0f)) return 0;
    return v >= static_cast<f32>(limit) ? limit : static_cast<s32>(v);
}

// The caller owns the returned reference; releaseTextures gives it back.
Texture* pooled(const char* name, u32 size, u32 misc) {
    Texture::PoolDesc d{"nDraw::MaterialSSS", name, size, size, 1, 1, kFormat, kRenderTarget, misc};
    return new Texture(d);
}

}  // namespace

MaterialSSS::MaterialSSS() {
    mKindId = kKindId;
    // The default flags 0xB2002800 have the pass-skip bit 25 set; clearing it leaves 0xB0002800.
    mFlags1 &= ~(1u << 25);
    for (f32(&v)[4] : mVectors) v[3] = 0.0f;
}

MaterialSSS::~MaterialSSS() { releaseTextures(); }

void MaterialSSS::registerProperties(VxPropertyList* list) {
    Material::registerProperties(list);
    list->addMemberArray<VX_TYPE_CLASSREF>(this, "mpDiffuseTexture", mpDiffuseTexture);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpDistortionTexture", &mpDistortionTexture);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpLightMaskTexture", &mpLightMaskTexture);
}

void MaterialSSS::update(f32 dt) {
    Material::update(dt);
    u32 size = 0;
    const u8* data = getConstantData(kSettingsId, &size);
    if (!data || size < 20) return;
    f32 words[5];
    std::memcpy(words, data, sizeof words);
    // The limit is one past the largest size, so an oversized setting becomes kMaxTextureSize + 1,
    // which createTextures refuses, rather than being clamped to a size that works.
    const s32 side = truncated(words[4], kMaxTextureSize + 1);
    if (side != mTextureSize) {
        mTextureSize = side;
        releaseTextures();
        createTextures();
    }
    // Handled after the size, so a rebuild here already uses the new side length. A level count
    // above kMaxLevels is clamped, which keeps the loop in createTextures inside mpDiffuseTexture.
    const s32 levels = truncated(words[3], static_cast<s32>(kMaxLevels));
    if (levels != mLevelNum) {
        mLevelNum = levels;
        releaseTextures();
        createTextures();
    }
}

// Expects the pointers to be null already, since it overwrites them without releasing; update
// calls releaseTextures first for that reason. A refused size leaves them all null.
void MaterialSSS::createTextures() {
    if (mTextureSize <= 0 || mTextureSize > kMaxTextureSize) return;
    const auto a = static_cast<u32>(mTextureSize);
    mpLightMaskTexture = new Texture(a, a, 1, 1, kFormat, kRenderTarget, 0, nullptr, nullptr);
    mpDistortionTexture = pooled("Distortion texture", a, 0);
    mpTempTexture = pooled("Temp texture", a, kTargetMisc);
    for (s32 i = 0; i < mLevelNum; ++i)
        mpDiffuseTexture[i] = new Texture(a, a, 1, 1, kFormat, kRenderTarget, kTargetMisc, nullptr, nullptr);
}

// Nulling each pointer makes a repeated call harmless and lets the draw methods test for missing
// textures.
void MaterialSSS::releaseTextures() {
    for (Texture** t : {&mpLightMaskTexture, &mpDistortionTexture, &mpTempTexture}) {
        if (*t) (*t)->release();
        *t = nullptr;
    }
    for (Texture*& t : mpDiffuseTexture) {
        if (t) t->release();
        t = nullptr;
    }
}

u32 MaterialSSS::setupDraw(cDraw* draw, u32 passKind) {
    const u32 c = Material::setupDraw(draw, passKind);
    if (mLevelNum == 0) return 0;
    const sShader2* shader = sShader2::getInstance();
    // Runs over all kMaxLevels slots, not just mLevelNum, so that a slot without a texture is
    // bound to null and keeps nothing from an earlier draw.
    for (u32 i = 0; i < kMaxLevels; ++i) {
        const u32 index = kLevelObjects[i] & 0xFFFu;
        Texture* t = mpDiffuseTexture[i];
        if (t) {
            t->markUsed();
            const u32 id = shader ? shader->getObjectId(index) : 0;
            bindIfChanged(draw, index, reinterpret_cast<uintptr_t>(t), (id & ~0xFFFu) | t->mCRC);
        } else {
            bindIfChanged(draw, index, 0, 0);
        }
    }
    const u32 mask = draw->mDrawModeAny;
    const auto n = static_cast<u32>(mLevelNum);
    if (mask & 1u) {
        // The six weights (float3 at words 0, 4, ... 20), normalised per
        // channel; the weights from level n - 1 on go to the last level.
        f32 w[kMaxLevels][3] = {};
        // The weights are copied out before the block is written, because both the sum and the
        // folded tail need the values from before normalisation.
        for (u32 j = 0; j < kMaxLevels; ++j)
            for (u32 ch = 0; ch < 3; ++ch) w[j][ch] = boundFloat(draw, kKernelIndex, 4 * j + ch);
        if (f32* block = draw->writeConstantBlock(kKernelIndex)) {
            for (u32 ch = 0; ch < 3; ++ch) {
                f32 sum = 0.0f;
                for (const auto& wj : w) sum += wj[ch];
                // A channel whose weights sum to zero gets scale 0 instead of a division by zero.
                const f32 s = sum != 0.0f && std::isfinite(sum) ? 1.0f / sum : 0.0f;
                for (u32 j = 0; j < kMaxLevels; ++j) {
                    f32 v = 0.0f;
                    // With n = 3, levels 0 and 1 keep their own weights, level 2 takes w[2] + w[3]
                    // + w[4] + w[5], and levels 3 to 5 become 0. The total per channel is
                    // therefore the same for any level count.
                    if (j + 1 < n) {
                        v = w[j][ch];
                    } else if (j + 1 == n) {
                        for (u32 k = j; k < kMaxLevels; ++k) v += w[k][ch];
                    }
                    block[4 * j + ch] = v * s;
                }
            }
        }
    }
    if (c == 0) return 0;
    // Without its textures only the ordinary passes draw.
    if (!mpLightMaskTexture || !mpDistortionTexture || !mpTempTexture || !mpDiffuseTexture[0]) return c;
    // With c = 1 and only bit 0 set the result is 3, so the recorder runs extra passes 0 and 1.
    return c + ((mask & 0x104u) ? 1 : 0) + ((mask & 1u) ? 2 : 0);
}

// The viewport follows the texture's size, so each change of target goes through here. A null
// texture gives no target and an empty viewport.
void MaterialSSS::target(cDraw* draw, Texture* texture) {
    draw->setRenderTarget(texture ? texture->getRenderTargetView(0) : nullptr, nullptr, 0);
    const s32 w = texture ? static_cast<s32>(texture->getWidth()) : 0;
    const s32 h = texture ? static_cast<s32>(texture->getHeight()) : 0;
    draw->setViewport(0, 0, 0, w, h);
    draw->setViewportCount(1);
}

bool MaterialSSS::beginPass(cDraw* draw, u32 pass) {
    if (!mpLightMaskTexture || !mpDistortionTexture || !mpDiffuseTexture[0]) return false;
    const u32 mask = draw->mDrawModeAny;
    const f32 transparent[4] = {0, 0, 0, 0};
    auto fixedStates = [&] {
        setDepthStencil(draw, bound(draw, 422), 0);
        setRasterizer(draw, bound(draw, 431));
    };
    auto open = [&](u32 priority, u16 viewMask, const char* name) {
        draw->setRenderTargetSet(0, false);
        setPriority(draw, priority);
        draw->beginSection(viewMask, name);
        draw->setRenderTargetSet(1, false);
    };
    // Views without bit 0 add to the light mask. The priorities rise in the order the results are
    // needed: mask clear 0, mask 20, distortion 30, irradiance 40.
    if (!(mask & 1u)) {
        draw->setRenderTargetSet(0, false);
        setPriority(draw, 20);
        draw->beginSection(static_cast<u16>(mask), "SSSLightMask");
        draw->setRenderTargetSet(12, false);
        bindDefaultOf(draw, 988, 988, 0xA03703DCu);
        target(draw, mpLightMaskTexture);
        fixedStates();
        return true;
    }
    if (pass == 0) {
        // The clear has a section of its own, closed at once; the distortion section opened next
        // stays open until endPass.
        open(0, 1, "SSSLightMaskClear");
        target(draw, mpLightMaskTexture);
        draw->clear(15, transparent, 1.0f, 0);
        draw->endSection();
        open(30, 1, "SSSDist");
        // applyState sets the material's own output-merger states, so the fixed states and the
        // blend state must follow it to take effect.
        applyState(draw, 2);
        bindDefaultOf(draw, 988, 988, 0xA03703DCu);
        target(draw, mpDistortionTexture);
        fixedStates();
        setBlend(draw, bound(draw, 371), 0xFFFFFFFFu);
        draw->clear(15, transparent, 1.0f, 0);
        return true;
    }
    if (pass == 1) {
        open(40, 1, "SSSIrradiance");
        // The irradiance pass reads the light mask, which is bound here only when the slot holds
        // something else.
        if (bound(draw, 853) != reinterpret_cast<uintptr_t>(mpLightMaskTexture))
            draw->setBinding(853, reinterpret_cast<uintptr_t>(mpLightMaskTexture),
                             mpLightMaskTexture->mCRC | 0xC496E000u);
        applyState(draw, 1);
        bindDefaultOf(draw, 988, 988, 0xA03703DCu);
        target(draw, mpDiffuseTexture[0]);
        fixedStates();
        setBlend(draw, bound(draw, 371), 0xFFFFFFFFu);
        const f32 black[4] = {0, 0, 0, 1};
        draw->clear(15, black, 1.0f, 0);
        return true;
    }
    return true;
}

void MaterialSSS::endPass(cDraw* draw, u32 pass) {
    // Same test as in beginPass, so no section is closed when none was opened.
    if (!mpLightMaskTexture || !mpDistortionTexture || !mpDiffuseTexture[0]) return;
    if (!(draw->mDrawModeAny & 1u)) {
        draw->setRenderTargetSet(24, false);
        draw->endSection();
        return;
    }
    // Passes above 1 open no section in beginPass, so there is none to end.
    if (pass > 1) return;
    draw->setRenderTargetSet(22, false);
    if (pass == 1) {
        // Level 0 is blurred in place, then each level is made from the one before: with three
        // levels the steps are 0 to 0, 0 to 1 and 1 to 2. The order matters because each step
        // reads the previous result.
        blur(draw, mpDiffuseTexture[0], mpDiffuseTexture[0], true);
        for (s32 k = 1; k < mLevelNum; ++k) blur(draw, mpDiffuseTexture[k - 1], mpDiffuseTexture[k], false);
    }
    draw->endSection();
}

// Source and dest may be the same texture, since the first quad writes only to the temporary
// texture and the second reads only from it. The first blur uses its own pair of functions and
// does not bind the distortion texture.
void MaterialSSS::blur(cDraw* draw, Texture* source, Texture* dest, bool first) {
    if (!source || !dest || !mpTempTexture) return;
    const VxMatrix identity = vxIdentity();
    const s32 viewport[4] = {0, 0, static_cast<s32>(dest->getWidth()), static_cast<s32>(dest->getHeight())};
    draw->setView(identity, identity, viewport, 100.0f);
    setBlend(draw, bound(draw, 371), 0xFFFFFFFFu);
    setRasterizer(draw, bound(draw, 431));
    setDepthStencil(draw, bound(draw, 422), 0);
    draw->setVertexFormat(0, kScreenFormat);
    draw->setPrimitive(4);
    draw->setTechnique(kBlurTechnique, 0);
    // Four vertices of 16 bytes, each x, y, u, v; v runs downwards, so the top left corner (-1, 1)
    // has texture coordinate (0, 0).
    static constexpr f32 kQuad[16] = {-1, 1, 0, 0, -1, -1, 0, 1, 1, 1, 1, 0, 1, -1, 1, 1};
    auto quad = [&] {
        draw->commitState();
        if (void* v = draw->allocVertexData(4, 16)) std::memcpy(v, kQuad, sizeof kQuad);
        draw->endDraw();
    };
    // Across into the temporary texture, then down into the level.
    target(draw, mpTempTexture);
    bindDefaultOf(draw, 996, first ? 1814 : 1816, first ? 0xFCF33716u : 0xF7868718u);
    bindTexture(draw, 789, source, 0x0AF34000u);
    if (!first) bindTexture(draw, 811, mpDistortionTexture, 0x931B7000u);
    quad();
    target(draw, dest);
    bindDefaultOf(draw, 996, first ? 1815 : 1817, first ? 0x0F250717u : 0x0450B719u);
    bindTexture(draw, 789, mpTempTexture, 0x0AF34000u);
    quad();
}

}  // namespace nDraw
