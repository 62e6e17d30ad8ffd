// Per-draw lighting, shadows, fog, tone map and the scene-wide values a
// frame's recording starts with: everything here writes into the given
// recorder's binding table and reads the buckets and the light tree.

#include <cmath>
#include <cstring>

#include "engine/app/sMain.h"
#include "engine/collision/VxGeometry.h"
#include "engine/collision/cDynamicBVHCollision.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxOverlap.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/scene/sScene.h"
#include "engine/render/shader/sShader2.h"
#include "engine/render/texture/rTexture.h"
#include "engine/scene/uLight.h"
#include "engine/scene/uToneMapControl.h"
#include "engine/shadow/uShadow.h"
#include "engine/world/uFog.h"

namespace {

constexpr u32 kViews = 14;

u32 viewBitOf(const cDraw* draw) { return draw->mView < kViews ? 1u << draw->mView : 0u; }

// The block bound to an object: the package's default data as it is, a
// block of frame memory without the flag bits; null when nothing is bound.
const f32* boundBlock(const cDraw* draw, u32 index) {
    const uintptr_t value = draw->getBinding(index).mValue;
    if (value == 0) return nullptr;
    const sShader2* shader = sShader2::getInstance();
    if (shader && index < sShader2::kMaxObjects && value == shader->getDefaults()[index].mValue)
        return reinterpret_cast<const f32*>(value);
    return reinterpret_cast<const f32*>(value & ~static_cast<uintptr_t>(15));
}

// A new block for the object filled with the package's defaults first.
f32* newDefaultBlock(cDraw* draw, u32 index) {
    draw->bindDefault(index, index);
    return draw->writeConstantBlock(index);
}

void selectOwnDefault(cDraw* draw, u32 slot) { draw->setFunction(slot, slot); }

void selectVariant(cDraw* draw, u32 slot, u32 variant) { draw->setFunction(slot, cDraw::shaderObjectId(variant)); }

bool spheresOverlap(const VxVector4& a, const VxVector4& b) {
    VxSphere sa, sb;
    sa.pos = a;
    sb.pos = b;
    return testSphereSphere(sa, sb);
}

bool lightTouches(const uLight* light, const VxVector4& sphere) { return spheresOverlap(light->getSphere(), sphere); }

// Sums of the approximate lights' harmonics.
struct Approximate {
    const sScene* scene;
    cDraw* draw;
    u32 viewBit;
    u32 groupMask;
    VxVector4 sphere;
    f32 sum[uLight::kSHFloats];
    bool lit;

    void add(uLight* light) {
        f32 part[uLight::kSHFloats];
        if (!light->getSphericalHarmonics(draw, sphere, part)) return;
        for (u32 i = 0; i < uLight::kSHFloats; ++i) sum[i] = lit ? sum[i] + part[i] : part[i];
        lit = true;
    }
};

bool contributes(const uLight* light) { return (light->getAttr() & uLight::ATTR_SH) != 0; }

// The five classes of light shaders, by object index.
constexpr u32 kClassFirst[5] = {1300, 1304, 1312, 1320, 1321};
constexpr u32 kClassLast[5] = {1303, 1311, 1319, 1320, 1324};

s32 lightClassOf(u32 handle) {
    const u32 index = handle & 0xFFFu;
    for (u32 c = 0; c < 5; ++c)
        if (index >= kClassFirst[c] && index <= kClassLast[c]) return static_cast<s32>(c);
    return -1;
}

}  // namespace

int sScene::approxLightTreeCallback(void* context, const VxGeometry*, void* user, void*) {
    auto& a = *static_cast<Approximate*>(context);
    auto* light = static_cast<uLight*>(user);
    if (isUsableLight(light, a.viewBit, a.groupMask) && contributes(light) && lightTouches(light, a.sphere))
        a.add(light);
    return 0;
}

void sScene::gatherLights(cDraw* draw, u32 groupMask, u32 flags, const VxVector4& sphere) const {
    if (!draw) return;
    const u32 viewBit = viewBitOf(draw);

    // Shadow regions: group 0 and the others.
    f32 factorA = 0.0f, factorB = 0.0f;
    if (flags & GATHER_SHADOW_REGIONS) {
        const Bucket& regions = mBuckets[KIND_SHADOW_REGION];
        for (u32 i = 0; i < regions.count; ++i) {
            auto* region = mpEntries[regions.start + i].unit->as<uShadowRegion>();
            VxVector4 own;
            if (!region || !isDrawable(region) || !(region->getDrawView() & viewBit) ||
                !region->getBoundingSphere(&own) || !spheresOverlap(own, sphere))
                continue;
            const f32 v = region->getShadowFactor(sphere);
            f32& factor = region->mShadowGroup == 0 ? factorA : factorB;
            if (v > factor) factor = v;
        }
    }

    Approximate approx{this, draw, viewBit, groupMask, sphere, {}, false};
    if (flags & GATHER_APPROXIMATE) {
        const Bucket& globals = mBuckets[KIND_LIGHT];
        for (u32 i = 0; i < globals.count; ++i) {
            uLight* light = mpEntries[globals.start + i].unit->as<uLight>();
            if (isUsableLight(light, viewBit, groupMask) && contributes(light)) approx.add(light);
        }
        if (mUseBVH && mpLightTree) {
            VxGeomSphere shape;
            shape.mSphere.pos = sphere;
            mpLightTree->collisionTreeQuery(&shape, &approx, &approxLightTreeCallback, nullptr, false);
        } else {
            const Bucket& locals = mBuckets[KIND_LOCAL_LIGHT];
            for (u32 i = 0; i < locals.count; ++i) {
                uLight* light = mpEntries[locals.start + i].unit->as<uLight>();
                if (isUsableLight(light, viewBit, groupMask) && contributes(light) && lightTouches(light, sphere))
                    approx.add(light);
            }
        }
    }
    if (approx.lit)
        selectOwnDefault(draw, OBJ_APPROXIMATE_LIT);
    else
        selectVariant(draw, OBJ_APPROXIMATE_LIT, OBJ_APPROXIMATE_UNLIT);

    // The first usable ambient light.
    VxVector4 ambient = {0.0f, 0.0f, 0.0f, 0.0f};
    f32 lightMapAtten = 1.0f, envMapAtten = 1.0f;
    nDraw::Texture* cube = nullptr;
    const Bucket& ambients = mBuckets[KIND_AMBIENT];
    for (u32 i = 0; i < ambients.count; ++i) {
        auto* light = mpEntries[ambients.start + i].unit->as<uAmbientLight>();
        if (!isUsableLight(light, viewBit, groupMask)) continue;
        ambient = light->mColor;
        lightMapAtten = light->mLightMapAtten;
        envMapAtten = light->mEnvMapAtten;
        if (rTexture* t = light->getEnvCubeTexture()) cube = t->getTexture();
        break;
    }

    if (flags & GATHER_ENV_CUBE)
        draw->bindTexture(OBJ_ENV_CUBE, cube ? cube : mpSystemTextures[TEX_DEFAULT_CUBE]);
    else
        draw->bindTexture(OBJ_ENV_CUBE, nullptr);

    f32* block = draw->writeConstantBlock(OBJ_LIGHTING);
    if (!block) return;
    f32 sh[uLight::kSHFloats] = {};
    if (approx.lit) {
        std::memcpy(sh, approx.sum, sizeof sh);
    } else {
        sh[0] = ambient.x;
        sh[uLight::kSHSlot] = ambient.y;
        sh[2 * uLight::kSHSlot] = ambient.z;
    }
    const sRender* render = sRender::getInstance();
    const f32 s = std::sqrt(kVxPi);
    const f32 c0 = 1.0f / (2.0f * s), c1 = std::sqrt(3.0f) / (3.0f * s), c2 = std::sqrt(15.0f) / (8.0f * s),
              c3 = std::sqrt(5.0f) / (16.0f * s), c4 = c2 / 2.0f;
    block[0] = ambient.x;
    block[1] = ambient.y;
    block[2] = ambient.z;
    block[3] = lightMapAtten;
    block[4] = envMapAtten;
    block[5] = factorA;
    block[6] = factorB;
    block[7] = render ? render->mDeferredLightingDiffuseLuminanceThreshold : 0.125f;
    for (u32 ch = 0; ch < 3; ++ch) {
        const f32* r = sh + ch * uLight::kSHSlot;
        f32* a = block + 8 + 4 * ch;
        a[0] = -c1 * r[3];
        a[1] = -c1 * r[1];
        a[2] = c1 * r[2];
        a[3] = c0 * r[0] - c3 * r[6];
        f32* b = block + 20 + 4 * ch;
        b[0] = c2 * r[4];
        b[1] = -c2 * r[5];
        b[2] = 3.0f * c3 * r[6];
        b[3] = -c2 * r[7];
    }
    block[32] = c4 * sh[8];
    block[33] = c4 * sh[uLight::kSHSlot + 8];
    block[34] = c4 * sh[2 * uLight::kSHSlot + 8];
    block[35] = 1.0f;
    block[36] = 1.0f;  // the inverse of the renderer's lighting scale, 1 until it has one
    block[37] = render ? render->getHalfLambertBlendCoeff() : 1.0f;
}

void sScene::writeLightParams(cDraw* draw, u32 groupMask, u32 maximum, const VxVector4& sphere) const {
    if (!draw) return;
    if (maximum > kLightSlots) maximum = kLightSlots;
    uLight* lights[kLightSlots] = {};
    const u32 n = maximum ? collectLights(lights, draw->mView, groupMask, maximum, sphere) : 0;

    // Lights of one shader together, so that repeated draws bind alike.
    u32 keys[kLightSlots] = {};
    for (u32 i = 0; i < n; ++i) {
        const uLight* l = lights[i];
        u32 x = 0;
        if (mUseApproximateLighting)
            x = l->getApproximateDisable() ? l->getExactTechnique() : l->getApproximateTechnique();
        const nDraw::Texture* projected = l->getProjectionTexture() ? l->getProjectionTexture()->getTexture() : nullptr;
        keys[i] = (((l->getExactTechnique() & 0xFFFu) + (x & 0xFFFu)) << 16) |
            (projected ? projected->getMiscFlags() & nDraw::Texture::MISC_DECODE_BYTE : 0x1000u);
    }
    for (u32 i = 0; i + 1 < n; ++i) {
        u32 best = i;
        for (u32 j = i + 1; j < n; ++j)
            if (keys[j] < keys[best]) best = j;
        std::swap(keys[i], keys[best]);
        std::swap(lights[i], lights[best]);
    }

    const sRender* render = sRender::getInstance();
    const nDraw::Scene* targets = draw->getScene();
    const bool shadows =
        !(render && render->mDeferredLightingForcedForwardRendering) && targets && (targets->getFlags() & 0x4000u) != 0;

    f32* records = newDefaultBlock(draw, OBJ_LIGHT_RECORDS);
    f32* shadowRecords = shadows ? newDefaultBlock(draw, OBJ_SHADOW_RECORDS) : nullptr;
    for (u32 i = 0; i < n; ++i) {
        uLight* l = lights[i];
        if (mUseBruteForceLighting) {
            const bool saved = l->getApproximateDisable();
            l->setApproximateDisable(false);
            l->writeLightRecord(draw, i, true);
            l->setApproximateDisable(saved);
        } else {
            l->writeLightRecord(draw, i, mUseApproximateLighting);
        }
        // A light whose block could not be made leaves nothing to copy.
        const f32* from = boundBlock(draw, OBJ_LIGHT_RECORDS);
        if (records && from && from != records)
            std::memcpy(records + kLightRecordFloats * i, from, kLightRecordFloats * sizeof(f32));
        const f32* shadowFrom = shadowRecords ? boundBlock(draw, OBJ_SHADOW_RECORDS) : nullptr;
        if (shadowRecords && shadowFrom && shadowFrom != shadowRecords)
            std::memcpy(shadowRecords + kLightRecordFloats * i, shadowFrom, kLightRecordFloats * sizeof(f32));
    }
    if (records)
        draw->setBoundValue(OBJ_LIGHT_RECORDS, reinterpret_cast<uintptr_t>(records));
    else
        draw->bindDefault(OBJ_LIGHT_RECORDS, OBJ_LIGHT_RECORDS);
    if (shadowRecords) draw->setBoundValue(OBJ_SHADOW_RECORDS, reinterpret_cast<uintptr_t>(shadowRecords));

    if (mUseBruteForceLighting || (sShader2::getInstance() && sShader2::getInstance()->mUseReferenceShader)) {
        u32 first[5], last[5];
        for (u32 c = 0; c < 5; ++c) first[c] = kLightSlots, last[c] = 0;
        for (u32 i = 0; i < n; ++i) {
            const u32 handle =
                mUseApproximateLighting ? lights[i]->getApproximateTechnique() : lights[i]->getExactTechnique();
            const s32 c = lightClassOf(handle);
            if (c < 0) continue;
            if (i < first[c]) first[c] = i;
            last[c] = i;
        }
        if (auto* ranges = reinterpret_cast<u32*>(draw->writeConstantBlock(OBJ_LIGHT_CLASSES))) {
            for (u32 c = 0; c < 5; ++c) {
                ranges[2 * c] = first[c];
                ranges[2 * c + 1] = last[c];
            }
        }
    }

    for (u32 j = n; j < kLightSlots; ++j) {
        selectOwnDefault(draw, OBJ_LIGHT_SLOT_SWITCH + j);
        draw->bindTexture(OBJ_LIGHT_TEXTURE + j, nullptr);
        draw->bindTexture(OBJ_LIGHT_TEXTURE_SECOND + j, nullptr);
    }
    for (u32 j = n; j < kLightSlots; ++j) selectOwnDefault(draw, OBJ_LIGHT_SLOT_SWITCH_SECOND + j);

    setLightGroupParam(draw, groupMask & 0xFFu);
}

void sScene::setLightGroupParam(cDraw* draw, u32 value) {
    if (!draw) return;
    const f32* bound = boundBlock(draw, OBJ_LIGHT_GROUP);
    const u32 current = bound ? static_cast<u32>(255.0f * bound[0]) : 0u;
    if (current == value) return;
    if (f32* block = draw->writeConstantBlock(OBJ_LIGHT_GROUP)) block[0] = static_cast<f32>(value) * 0.003921569f;
}

uintptr_t sScene::findEnvEntry(cDraw* draw, u32 classMask) const {
    if (!draw) return 0;
    const u32 viewBit = viewBitOf(draw);
    uFog* candidate = nullptr;
    const Bucket& fogs = mBuckets[KIND_FOG];
    for (u32 i = 0; i < fogs.count; ++i) {
        auto* fog = mpEntries[fogs.start + i].unit->as<uFog>();
        if (fog && isDrawable(fog) && (fog->getDrawMode() & draw->mDrawModeAny) != 0 &&
            (fog->getDrawView() & viewBit) != 0 && (fog->mClassMask & classMask) != 0)
            candidate = fog;
    }
    if (candidate) return candidate->writeFogParameters(draw);
    selectOwnDefault(draw, OBJ_FOG_SECOND);
    selectOwnDefault(draw, OBJ_FOG_THIRD);
    selectOwnDefault(draw, OBJ_FOG);
    const sShader2* shader = sShader2::getInstance();
    return shader ? shader->getDefaults()[OBJ_FOG].mValue : 0;
}

void sScene::applyToneMap(cDraw* draw) const {
    if (!draw) return;
    const u32 viewBit = viewBitOf(draw);
    uToneMapControl* candidate = nullptr;
    const Bucket& controls = mBuckets[KIND_TONE_MAP];
    for (u32 i = 0; i < controls.count; ++i) {
        auto* control = mpEntries[controls.start + i].unit->as<uToneMapControl>();
        if (control && isDrawable(control) && (control->getDrawMode() & draw->mDrawModeAny) != 0 &&
            (control->getDrawView() & viewBit) != 0)
            candidate = control;
    }
    if (candidate) {
        candidate->applyToneMap(draw);
        return;
    }
    if (f32* block = newDefaultBlock(draw, OBJ_TONE_MAP)) {
        block[0] = 0.5f;
        block[1] = 2.0f;
        block[2] = 1.0f;
        block[3] = 1.0f;
    }
    draw->bindDefault(OBJ_TONE_MAP_TEXTURE, OBJ_TONE_MAP_TEXTURE);
}

// ---- Shadows ----

namespace {

// A shadow the scene's receivers may take: drawable in this view, not
// disabled, and not one that only its target light's draw binds.
bool usableShadow(const uShadow* shadow, u32 viewBit) {
    return shadow && sScene::isDrawable(shadow) && (shadow->getDrawView() & viewBit) != 0 && !shadow->mDisable &&
        !shadow->mMappedToLight;
}

}  // namespace

bool sScene::findShadow(cDraw* draw, u32 id) const {
    if (!draw) return false;
    const u32 viewBit = viewBitOf(draw);
    const Bucket& shadows = mBuckets[KIND_SHADOW];
    for (u32 i = 0; i < shadows.count; ++i) {
        auto* shadow = mpEntries[shadows.start + i].unit->as<uShadow>();
        if (!usableShadow(shadow, viewBit) || shadow->mShadowGroup != id) continue;
        shadow->setupShadowReceiving(draw, 1, 1);
        return true;
    }
    return false;
}

void sScene::bindShadows(cDraw* draw, u32 idMask, u32 limit0, u32 limit1, const VxVector4& sphere) const {
    if (!draw) return;
    const u32 viewBit = viewBitOf(draw);
    const u32 limits[2] = {limit0 < 2 ? limit0 : 2, limit1 < 2 ? limit1 : 2};
    uShadow* lists[2][2] = {};
    u32 counts[2] = {};
    const Bucket& shadows = mBuckets[KIND_SHADOW];
    for (u32 i = 0; i < shadows.count; ++i) {
        auto* shadow = mpEntries[shadows.start + i].unit->as<uShadow>();
        // Each group's list in ascending kind code.
        if (!shadow || shadow->mShadowGroup > 1 || !(idMask & (1u << shadow->mShadowGroup))) continue;
        if (!usableShadow(shadow, viewBit) || !shadow->covers(sphere)) continue;
        const u32 id = shadow->mShadowGroup;
        if (limits[id] == 0) continue;
        uShadow** list = lists[id];
        const u32 kind = shadow->getShadowKind();
        u32 pos = 0;
        while (pos < counts[id] && list[pos]->getShadowKind() <= kind) ++pos;
        if (pos >= limits[id]) continue;
        const u32 last = counts[id] < limits[id] ? counts[id] : limits[id] - 1;
        for (u32 k = last; k > pos; --k) list[k] = list[k - 1];
        list[pos] = shadow;
        if (counts[id] < limits[id]) ++counts[id];
    }
    for (u32 s = 0; s < 4; ++s) {
        const u32 id = s / 2, k = s % 2;
        if (k < counts[id])
            lists[id][k]->bindShadowSlot(draw, s);
        else
            uShadow::clearShadowSlot(draw, s);
    }
}

void sScene::clearShadows(cDraw* draw) {
    if (!draw) return;
    for (u32 s = 0; s < 4; ++s) uShadow::clearShadowSlot(draw, s);
}

uShadow* sScene::findShadowFor(cUnit* object) const {
    if (!object) return nullptr;
    const Bucket& shadows = mBuckets[KIND_SHADOW];
    for (u32 i = 0; i < shadows.count; ++i) {
        auto* shadow = mpEntries[shadows.start + i].unit->as<uShadow>();
        if (shadow && isDrawable(shadow) && shadow->accepts(object)) return shadow;
    }
    return nullptr;
}

// ---- Scene-wide values ----

void sScene::setupSceneParams(cDraw* draw) {
    if (!draw) return;
    if (f32* block = newDefaultBlock(draw, OBJ_TEST_BLOCK)) {
        std::memcpy(block, &mTestParam, 4 * sizeof(f32));
        block[4] = mTestDirection.x;
        block[5] = mTestDirection.y;
        block[6] = mTestDirection.z;
        block[7] = mTestType;
        std::memcpy(block + 8, &mTestColor, 4 * sizeof(f32));
        std::memcpy(block + 12, &mDummyColor, 4 * sizeof(f32));
    }
    draw->bindTexture(OBJ_TEST_TEXTURE, mpTestTexture ? mpTestTexture->getTexture() : nullptr);
    if (auto* flags = reinterpret_cast<u32*>(newDefaultBlock(draw, OBJ_SCENE_FLAGS))) flags[0] = 0xFFFFFFFFu;
    draw->bindTexture(OBJ_ENV_CUBE, mpSystemTextures[TEX_DEFAULT_CUBE]);
    const sRender* render = sRender::getInstance();
    if (render && render->mSRGBEnable)
        selectVariant(draw, OBJ_ENCODE_SWITCH, OBJ_ENCODE_SRGB);
    else
        selectOwnDefault(draw, OBJ_ENCODE_SWITCH);
}
