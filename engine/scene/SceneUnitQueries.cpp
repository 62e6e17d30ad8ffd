// The scene system's queries over the scene's own units, which it reaches
// through its hooks (engine/render/scene/SceneHooks.h): the record each light
// and wind keeps for it, which lights and winds stand in its trees, the
// lights and winds of a sphere or a box, the lighting block and light
// records of a draw, the wind block, and the tone map of a draw's mode and
// view. The buckets and trees are the scene system's; these read them
// through its public queries, on the recording threads.

#include <cmath>
#include <cstring>
#include <memory>

#include "engine/math/VxConstants.h"
#include "engine/math/VxOverlap.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/scene/SceneHooks.h"
#include "engine/render/scene/cSceneTree.h"
#include "engine/render/scene/sScene.h"
#include "engine/render/shader/sShader2.h"
#include "engine/render/texture/rTexture.h"
#include "engine/scene/uGrassWind.h"
#include "engine/scene/uLight.h"
#include "engine/scene/uToneMapControl.h"

namespace nSceneUnitQueries {
namespace {

using Bucket = sScene::Bucket;

// ---- Lights ----

bool spheresOverlap(const VxVector4& a, const VxVector4& b) {
    VxSphere sa, sb;
    sa.pos = a;
    sb.pos = b;
    return testSphereSphere(sa, sb);
}

bool lightTouches(const uLight* light, const VxVector4& sphere) { return spheresOverlap(light->getSphere(), sphere); }

uLight* lightAt(const sScene& scene, u32 kind, u32 i) {
    cUnit* unit = scene.getBucketEntry(kind, i);
    return unit ? unit->as<uLight>() : nullptr;
}

// The light lists, the harmonics and the ambient search share this filter. The null test must come
// first, as lightAt can return null. A viewBit of 0 refuses every light, which is how
// collectLights treats a view index out of range.
bool isUsableLight(const uLight* light, u32 viewBit, u32 groupMask) {
    return light && (light->mGroup & groupMask) != 0 && (light->getDrawView() & viewBit) != 0 &&
        sScene::isDrawable(light);
}

// Handed to the tree query as its context. out belongs to the caller and must have room for
// capacity entries; count never goes above capacity.
struct LightList {
    uLight** out;
    u32 count;
    u32 capacity;
    u32 viewBit;
    u32 groupMask;
    VxVector4 sphere;
};

// Puts the light at pos, moving the ones after it down; the last falls off
// a full list.
void insertLight(LightList& list, u32 pos, uLight* light) {
    // Also covers capacity 0, so that capacity - 1 below cannot wrap. With four of four places
    // taken and pos 1, entry 2 moves to 3 and 1 to 2, and the old entry 3 is gone.
    if (pos >= list.capacity) return;
    const u32 last = list.count < list.capacity ? list.count : list.capacity - 1;
    for (u32 i = last; i > pos; --i) list.out[i] = list.out[i - 1];
    list.out[pos] = light;
    if (list.count < list.capacity) ++list.count;
}

// Equal priorities: global lights before local ones, then registration
// order (the address bits a 32-bit word holds can repeat).
u64 orderWord(const uLight* light) {
    // The local flag sits above the 32-bit sequence, so that one comparison settles both: a local
    // light registered first still comes after a global one registered later.
    return (static_cast<u64>(light->isLocal() ? 1u : 0u) << 32) | light->mTreeRecord.mSequence;
}

// Passes the entries of higher priority, and those of equal priority with a smaller order word,
// and inserts before the first other one. Against global lights of priorities 5, 3, 3 a local one
// of priority 4 lands at 1, and one of priority 3 at 3, behind both equals.
void insertByPriority(LightList& list, uLight* light) {
    const u32 priority = light->getPriority();
    const u64 word = orderWord(light);
    u32 pos = 0;
    for (; pos < list.count; ++pos) {
        const u32 other = list.out[pos]->getPriority();
        if (other > priority) continue;
        if (other < priority) break;
        if (orderWord(list.out[pos]) >= word) break;
    }
    insertLight(list, pos, light);
}

// Shared by the tree visit and the bucket walk, so that both choose alike. A tree hit still needs
// the sphere test, because the tree knows lights by their bounding boxes. An exact technique of 0
// keeps a light out of the list.
void offerLocalLight(LightList& list, uLight* light) {
    if (isUsableLight(light, list.viewBit, list.groupMask) && light->getExactTechnique() != 0 &&
        lightTouches(light, list.sphere))
        insertByPriority(list, light);
}

int lightTreeVisit(void* context, void* user) {
    offerLocalLight(*static_cast<LightList*>(context), static_cast<uLight*>(user));
    return 0;
}

// Global lights fill the list first, in bucket order and without a reach test; local ones are then
// inserted by priority and can push the last entry off a full list. With room for two, globals of
// priority 1 and 1 and a local of priority 5 leave the local and the first global.
u32 collectLights(const sScene& scene, uLight** out, u32 viewIndex, u32 groupMask, u32 capacity,
                  const VxVector4& sphere) {
    LightList list{out, 0, capacity, viewIndex < sScene::kViewCount ? 1u << viewIndex : 0u, groupMask, sphere};
    const Bucket& globals = scene.getBucket(sScene::KIND_LIGHT);
    for (u32 i = 0; i < globals.count && list.count < capacity; ++i) {
        uLight* light = lightAt(scene, sScene::KIND_LIGHT, i);
        if (isUsableLight(light, list.viewBit, groupMask) && light->getExactTechnique() != 0) out[list.count++] = light;
    }
    // The tree holds the local lights, so its query stands in for the bucket walk below; doing
    // both would list them twice.
    if (scene.mUseBVH && scene.getLightTree()) {
        VxSphere shape;
        shape.pos = sphere;
        scene.getLightTree()->querySphere(shape, &list, &lightTreeVisit);
        return list.count;
    }
    const Bucket& locals = scene.getBucket(sScene::KIND_LOCAL_LIGHT);
    for (u32 i = 0; i < locals.count; ++i) offerLocalLight(list, lightAt(scene, sScene::KIND_LOCAL_LIGHT, i));
    return list.count;
}

// Sums of the approximate lights' harmonics.
struct Approximate {
    cDraw* draw;
    u32 viewBit;
    u32 groupMask;
    VxVector4 sphere;
    f32 sum[uLight::kSHFloats];
    bool lit;

    // The first part replaces sum and later ones add to it, so sum counts only once lit is true. A
    // light that returns no harmonics changes neither.
    void add(uLight* light) {
        f32 part[uLight::kSHFloats];
        if (!light->getSphericalHarmonics(draw, sphere, part)) return;
        for (u32 i = 0; i < uLight::kSHFloats; ++i) sum[i] = lit ? sum[i] + part[i] : part[i];
        lit = true;
    }
};

bool contributes(const uLight* light) { return (light->getAttr() & uLight::ATTR_SH) != 0; }

int approxLightTreeVisit(void* context, void* user) {
    auto& a = *static_cast<Approximate*>(context);
    auto* light = static_cast<uLight*>(user);
    if (isUsableLight(light, a.viewBit, a.groupMask) && contributes(light) && lightTouches(light, a.sphere))
        a.add(light);
    return 0;
}

// Unlike collectLights this has no limit and no order: every contributing light is added, so
// priority plays no part. Global lights skip the sphere test.
void gatherApproximate(const sScene& scene, Approximate& approx) {
    const Bucket& globals = scene.getBucket(sScene::KIND_LIGHT);
    for (u32 i = 0; i < globals.count; ++i) {
        uLight* light = lightAt(scene, sScene::KIND_LIGHT, i);
        if (isUsableLight(light, approx.viewBit, approx.groupMask) && contributes(light)) approx.add(light);
    }
    if (scene.mUseBVH && scene.getLightTree()) {
        VxSphere shape;
        shape.pos = approx.sphere;
        scene.getLightTree()->querySphere(shape, &approx, &approxLightTreeVisit);
        return;
    }
    const Bucket& locals = scene.getBucket(sScene::KIND_LOCAL_LIGHT);
    for (u32 i = 0; i < locals.count; ++i) {
        uLight* light = lightAt(scene, sScene::KIND_LOCAL_LIGHT, i);
        if (isUsableLight(light, approx.viewBit, approx.groupMask) && contributes(light) &&
            lightTouches(light, approx.sphere))
            approx.add(light);
    }
}

void selectOwnDefault(cDraw* draw, u32 slot) { draw->setFunction(slot, slot); }

void selectVariant(cDraw* draw, u32 slot, u32 variant) { draw->setFunction(slot, cDraw::shaderObjectId(variant)); }

// The first usable ambient light's colour, map attenuations and cube.
struct Ambient {
    // These values stand when no ambient light is usable: black, both attenuations at 1 and no
    // cube, which gatherLights replaces by the default cube when one is wanted.
    VxVector4 color = {0.0f, 0.0f, 0.0f, 0.0f};
    f32 lightMapAtten = 1.0f;
    f32 envMapAtten = 1.0f;
    nDraw::Texture* cube = nullptr;
};

Ambient findAmbient(const sScene& scene, u32 viewBit, u32 groupMask) {
    Ambient found;
    const Bucket& ambients = scene.getBucket(sScene::KIND_AMBIENT);
    for (u32 i = 0; i < ambients.count; ++i) {
        cUnit* unit = scene.getBucketEntry(sScene::KIND_AMBIENT, i);
        auto* light = unit ? unit->as<uAmbientLight>() : nullptr;
        if (!isUsableLight(light, viewBit, groupMask)) continue;
        found.color = light->mColor;
        found.lightMapAtten = light->mLightMapAtten;
        found.envMapAtten = light->mEnvMapAtten;
        if (rTexture* t = light->getEnvCubeTexture()) found.cube = t->getTexture();
        break;
    }
    return found;
}

// The lighting block: the ambient light, the map attenuations, the shadow
// factors and the harmonics (the approximate lights' or the ambient's) as
// the shaders' polynomial coefficients.
void writeLightingBlock(f32* block, const Ambient& ambient, const f32 (&sh)[uLight::kSHFloats], f32 factorA,
                        f32 factorB) {
    const sRender* render = sRender::getInstance();
    // The usual constants for turning nine harmonics a channel into irradiance: c0 = 0.2821, c1 =
    // 0.3257, c2 = 0.2731, c3 = 0.0788, c4 = 0.1366. Each channel has a linear vector at 8 + 4 *
    // ch and a quadratic one at 20 + 4 * ch; the ninth terms of all three share the vector at 32.
    const f32 s = std::sqrt(kVxPi);
    const f32 c0 = 1.0f / (2.0f * s), c1 = std::sqrt(3.0f) / (3.0f * s), c2 = std::sqrt(15.0f) / (8.0f * s),
              c3 = std::sqrt(5.0f) / (16.0f * s), c4 = c2 / 2.0f;
    block[0] = ambient.color.x;
    block[1] = ambient.color.y;
    block[2] = ambient.color.z;
    block[3] = ambient.lightMapAtten;
    block[4] = ambient.envMapAtten;
    block[5] = factorA;
    block[6] = factorB;
    block[7] = render ? render->mDeferredLightingDiffuseLuminanceThreshold : 0.125f;
    for (u32 ch = 0; ch < 3; ++ch) {
        const f32* r = sh + ch * uLight::kSHSlot;
        f32* a = block + 8 + 4 * ch;
        a[0] = -c1 * r[3];
        a[1] = -c1 * r[1];
        a[2] = c1 * r[2];
        // Harmonic 6 goes with 3 * z * z - 1: its constant part is taken off here, its z * z part
        // is b[2] with the factor 3 * c3.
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

// Sets one draw's light state apart from the light list: shadow factors, the approximate switch,
// the environment cube and the lighting block. The harmonics are gathered before the block is
// written, because they decide both the switch and where the block's coefficients come from.
void gatherLights(const sScene& scene, cDraw* draw, u32 groupMask, u32 flags, const VxVector4& sphere) {
    const u32 viewBit = sScene::getViewBit(draw);

    // Shadow regions: group 0 and the others.
    f32 factorA = 0.0f, factorB = 0.0f;
    if (flags & sScene::GATHER_SHADOW_REGIONS) {
        if (const auto factors = nSceneHooks::shadows().regionFactors)
            factors(scene, viewBit, sphere, &factorA, &factorB);
    }

    Approximate approx{draw, viewBit, groupMask, sphere, {}, false};
    if (flags & sScene::GATHER_APPROXIMATE) gatherApproximate(scene, approx);
    // Decided by whether a light added something, not by the flag: with GATHER_APPROXIMATE set but
    // no light in reach, the unlit variant is chosen.
    if (approx.lit)
        selectOwnDefault(draw, sScene::OBJ_APPROXIMATE_LIT);
    else
        selectVariant(draw, sScene::OBJ_APPROXIMATE_LIT, sScene::OBJ_APPROXIMATE_UNLIT);

    const Ambient ambient = findAmbient(scene, viewBit, groupMask);
    if (flags & sScene::GATHER_ENV_CUBE)
        draw->bindTexture(sScene::OBJ_ENV_CUBE,
                          ambient.cube ? ambient.cube : scene.getSystemTexture(sScene::TEX_DEFAULT_CUBE));
    else
        draw->bindTexture(sScene::OBJ_ENV_CUBE, nullptr);

    f32* block = draw->writeConstantBlock(sScene::OBJ_LIGHTING);
    if (!block) return;
    f32 sh[uLight::kSHFloats] = {};
    if (approx.lit) {
        std::memcpy(sh, approx.sum, sizeof sh);
    } else {
        // The ambient colour takes the place of the constant harmonic, so that it lights every
        // direction alike: red 1 gives 0.2821 in red's a[3] and 0 in its other coefficients.
        sh[0] = ambient.color.x;
        sh[uLight::kSHSlot] = ambient.color.y;
        sh[2 * uLight::kSHSlot] = ambient.color.z;
    }
    writeLightingBlock(block, ambient, sh, factorA, factorB);
}

// The five classes of light shaders, by object index.
constexpr u32 kClassFirst[5] = {1300, 1304, 1312, 1320, 1321};
// Both ends belong to the class: index 1304 is class 1, and 1320 alone is class 3.
constexpr u32 kClassLast[5] = {1303, 1311, 1319, 1320, 1324};

// Only the low 12 bits of a handle are the index. A handle outside the five ranges, such as 0,
// gives -1.
s32 lightClassOf(u32 handle) {
    const u32 index = handle & 0xFFFu;
    for (u32 c = 0; c < 5; ++c)
        if (index >= kClassFirst[c] && index <= kClassLast[c]) return static_cast<s32>(c);
    return -1;
}

// Lights of one shader together, so that repeated draws bind alike.
void sortByShader(const sScene& scene, uLight** lights, u32 n) {
    // n must not be above kLightSlots, the size of keys. The upper half of a key is the sum of two
    // 12-bit indices, at most 8190, so it cannot overflow. Exact index 1304 without approximate
    // lighting or a projection texture gives 0x05181000.
    u32 keys[sScene::kLightSlots] = {};
    for (u32 i = 0; i < n; ++i) {
        const uLight* l = lights[i];
        u32 x = 0;
        if (scene.mUseApproximateLighting)
            x = l->getApproximateDisable() ? l->getExactTechnique() : l->getApproximateTechnique();
        const nDraw::Texture* projected = l->getProjectionTexture() ? l->getProjectionTexture()->getTexture() : nullptr;
        keys[i] = (((l->getExactTechnique() & 0xFFFu) + (x & 0xFFFu)) << 16) |
            (projected ? projected->getMiscFlags() & nDraw::Texture::MISC_DECODE_BYTE : 0x1000u);
    }
    // A selection sort that swaps keys and lights together. Equal keys may change places, so
    // nothing after this can rely on priority order in the slots.
    for (u32 i = 0; i + 1 < n; ++i) {
        u32 best = i;
        for (u32 j = i + 1; j < n; ++j)
            if (keys[j] < keys[best]) best = j;
        std::swap(keys[i], keys[best]);
        std::swap(lights[i], lights[best]);
    }
}

// The first and last slot of each light-shader class, for the reference
// and brute-force shaders.
void writeLightClasses(const sScene& scene, cDraw* draw, uLight* const* lights, u32 n) {
    // A class without lights keeps first above last, which marks its range as empty. Classes 0, 1,
    // 1 in three slots give 0 to 0 for class 0 and 1 to 2 for class 1.
    u32 first[5], last[5];
    for (u32 c = 0; c < 5; ++c) first[c] = sScene::kLightSlots, last[c] = 0;
    for (u32 i = 0; i < n; ++i) {
        const u32 handle =
            scene.mUseApproximateLighting ? lights[i]->getApproximateTechnique() : lights[i]->getExactTechnique();
        const s32 c = lightClassOf(handle);
        if (c < 0) continue;
        if (i < first[c]) first[c] = i;
        last[c] = i;
    }
    if (auto* ranges = reinterpret_cast<u32*>(draw->writeConstantBlock(sScene::OBJ_LIGHT_CLASSES))) {
        for (u32 c = 0; c < 5; ++c) {
            ranges[2 * c] = first[c];
            ranges[2 * c + 1] = last[c];
        }
    }
}

// Fills a draw's light slots: chooses the lights by priority, sorts the chosen ones by shader,
// gathers their records into one block and resets the slots left over. Choosing comes first,
// because the sort would otherwise decide which lights are cut at maximum.
void writeLightParams(const sScene& scene, cDraw* draw, u32 groupMask, u32 maximum, const VxVector4& sphere) {
    constexpr u32 kFloats = sScene::kLightRecordFloats;
    uLight* lights[sScene::kLightSlots] = {};
    const u32 n = maximum ? scene.collectLights(lights, draw->mView, groupMask, maximum, sphere) : 0;
    sortByShader(scene, lights, n);

    const sRender* render = sRender::getInstance();
    const nDraw::Scene* targets = draw->getScene();
    const bool shadows =
        !(render && render->mDeferredLightingForcedForwardRendering) && targets && (targets->getFlags() & 0x4000u) != 0;

    // The common blocks are made before the loop, because writeLightRecord may bind a block of its
    // own for a light, whose record is then copied into place i here.
    f32* records = sScene::newDefaultBlock(draw, sScene::OBJ_LIGHT_RECORDS);
    f32* shadowRecords = shadows ? sScene::newDefaultBlock(draw, sScene::OBJ_SHADOW_RECORDS) : nullptr;
    for (u32 i = 0; i < n; ++i) {
        uLight* l = lights[i];
        // Brute-force shading takes the approximate technique of every light, so a light's own
        // refusal is lifted for this one call and put back after it.
        if (scene.mUseBruteForceLighting) {
            const bool saved = l->getApproximateDisable();
            l->setApproximateDisable(false);
            l->writeLightRecord(draw, i, true);
            l->setApproximateDisable(saved);
        } else {
            l->writeLightRecord(draw, i, scene.mUseApproximateLighting);
        }
        // A light whose block could not be made leaves nothing to copy.
        const f32* from = sScene::getBoundBlock(draw, sScene::OBJ_LIGHT_RECORDS);
        // A light's record stands at the start of the block it bound. If the bound block is
        // records itself there is nothing to move, and memcpy must not get overlapping ranges.
        if (records && from && from != records) std::memcpy(records + kFloats * i, from, kFloats * sizeof(f32));
        const f32* shadowFrom = shadowRecords ? sScene::getBoundBlock(draw, sScene::OBJ_SHADOW_RECORDS) : nullptr;
        if (shadowRecords && shadowFrom && shadowFrom != shadowRecords)
            std::memcpy(shadowRecords + kFloats * i, shadowFrom, kFloats * sizeof(f32));
    }
    // The loop can leave a single light's block bound, so the common block is bound again; without
    // one the slot goes back to its default.
    if (records)
        draw->setBoundValue(sScene::OBJ_LIGHT_RECORDS, reinterpret_cast<uintptr_t>(records));
    else
        draw->bindDefault(sScene::OBJ_LIGHT_RECORDS, sScene::OBJ_LIGHT_RECORDS);
    if (shadowRecords) draw->setBoundValue(sScene::OBJ_SHADOW_RECORDS, reinterpret_cast<uintptr_t>(shadowRecords));

    if (scene.mUseBruteForceLighting || (sShader2::getInstance() && sShader2::getInstance()->mUseReferenceShader))
        writeLightClasses(scene, draw, lights, n);

    // Slots from n on get their default switch and no texture, so that nothing chosen for them
    // before reaches this draw.
    for (u32 j = n; j < sScene::kLightSlots; ++j) {
        selectOwnDefault(draw, sScene::OBJ_LIGHT_SLOT_SWITCH + j);
        draw->bindTexture(sScene::OBJ_LIGHT_TEXTURE + j, nullptr);
        draw->bindTexture(sScene::OBJ_LIGHT_TEXTURE_SECOND + j, nullptr);
    }
    for (u32 j = n; j < sScene::kLightSlots; ++j) selectOwnDefault(draw, sScene::OBJ_LIGHT_SLOT_SWITCH_SECOND + j);

    sScene::setLightGroupParam(draw, groupMask & 0xFFu);
}

// ---- Winds ----

struct WindList {
    // Entries below firstLocal are directional winds, which insertWind neither moves nor drops;
    // the local ones after them are kept in order.
    uGrassWind** out;
    u32 count;
    u32 capacity;
    u32 firstLocal;
    u32 typeMask;
    u32 groupMask;
};

bool eligibleWind(const uGrassWind* wind, const WindList& list) {
    return wind && (wind->getWindType() & list.typeMask) != 0 && (wind->mWindGroup & list.groupMask) != 0 &&
        sScene::isDrawable(wind);
}

u32 windSequence(const uGrassWind* wind) { return wind->mTreeRecord.mSequence; }

// Higher priority first; equal priorities in registration order.
void insertWind(WindList& list, uGrassWind* wind) {
    // A wind offered twice is kept once, so that it cannot take a second slot.
    for (u32 i = list.firstLocal; i < list.count; ++i)
        if (list.out[i] == wind) return;
    const u32 sequence = windSequence(wind);
    // The search starts after the directional winds, so no local priority can pass them. With one
    // directional wind and locals of priority 5 and 3, a new one of priority 4 lands at 2 and
    // moves the last to 3.
    u32 pos = list.firstLocal;
    for (; pos < list.count; ++pos) {
        uGrassWind* other = list.out[pos];
        if (other->Priority > wind->Priority) continue;
        if (other->Priority == wind->Priority && windSequence(other) < sequence) continue;
        break;
    }
    if (pos >= list.capacity) return;
    const u32 last = list.count < list.capacity ? list.count : list.capacity - 1;
    for (u32 i = last; i > pos; --i) list.out[i] = list.out[i - 1];
    list.out[pos] = wind;
    if (list.count < list.capacity) ++list.count;
}

bool boxesTouch(const VxAABB& a, const VxAABB& b) {
    return a.minpos.x <= b.maxpos.x && b.minpos.x <= a.maxpos.x && a.minpos.y <= b.maxpos.y &&
        b.minpos.y <= a.maxpos.y && a.minpos.z <= b.maxpos.z && b.minpos.z <= a.maxpos.z;
}

int windTreeVisit(void* context, void* user) {
    auto& list = *static_cast<WindList*>(context);
    auto* wind = static_cast<uGrassWind*>(user);
    if (eligibleWind(wind, list)) insertWind(list, wind);
    return 0;
}

// Rearranges the local part of a list: the winds `front` picks next after
// the directional ones, the others from the end backwards.
template <class Front>
void frontAndBack(uGrassWind** list, u32 first, u32 count, Front front) {
    // Picked winds keep their order and the others come out reversed: P1 L1 P2 L2 becomes P1 P2 L2
    // L1. The result is built aside, because writing in place would overwrite entries not yet
    // read. first must not be above count, or n would wrap.
    uGrassWind* local[32];
    uGrassWind** sorted = local;
    std::unique_ptr<uGrassWind*[]> heap;
    const u32 n = count - first;
    if (n > sizeof local / sizeof local[0]) {
        heap.reset(new uGrassWind*[n]);
        sorted = heap.get();
    }
    u32 head = 0, back = n;
    for (u32 i = 0; i < n; ++i) {
        uGrassWind* wind = list[first + i];
        if (front(wind))
            sorted[head++] = wind;
        else
            sorted[--back] = wind;
    }
    for (u32 i = 0; i < n; ++i) list[first + i] = sorted[i];
}

uGrassWind* windAt(const sScene& scene, u32 kind, u32 i) {
    cUnit* unit = scene.getBucketEntry(kind, i);
    return unit ? unit->as<uGrassWind>() : nullptr;
}

// Adds the point and line winds that reach the box to a wind list.
void collectLocalWinds(const sScene& scene, WindList& list, const VxAABB& box) {
    // Fixes the border between directional and local winds, so the directional ones must all be in
    // the list before this call.
    list.firstLocal = list.count;
    if (scene.mUseBVH && scene.getWindTree()) {
        scene.getWindTree()->queryBox(box, &list, &windTreeVisit);
        return;
    }
    const Bucket& local = scene.getBucket(sScene::KIND_WIND);
    for (u32 i = 0; i < local.count; ++i) {
        uGrassWind* wind = windAt(scene, sScene::KIND_WIND, i);
        VxAABB bounds;
        if (eligibleWind(wind, list) && wind->getBounds(&bounds) && boxesTouch(bounds, box)) insertWind(list, wind);
    }
}

// Directional winds go first and need no box; point and line winds follow by priority up to
// capacity and are then grouped with the point winds in front. Priority thus decides which winds
// stay, not their final order.
u32 collectWinds(const sScene& scene, u32 capacity, const VxAABB& box, uGrassWind** out, u32 typeMask, u32 groupMask) {
    WindList list{out, 0, capacity, 0, typeMask, groupMask};
    const Bucket& directional = scene.getBucket(sScene::KIND_DIRECTIONAL_WIND);
    for (u32 i = 0; i < directional.count && list.count < capacity; ++i) {
        cUnit* unit = scene.getBucketEntry(sScene::KIND_DIRECTIONAL_WIND, i);
        auto* wind = unit ? unit->as<uGrassWindDirection>() : nullptr;
        if (eligibleWind(wind, list)) out[list.count++] = wind;
    }
    collectLocalWinds(scene, list, box);
    frontAndBack(out, list.firstLocal, list.count,
                 [](uGrassWind* wind) { return wind->as<uGrassWindPoint>() != nullptr; });
    return list.count;
}

void writeWindParams(const sScene& scene, cDraw* draw, u32 capacity, const VxAABB& box, u32 typeMask, u32 groupMask,
                     f32 frequencyScale, f32 directionalScale, f32 localScale) {
    auto select = [draw](u32 slot, u32 variant) { draw->setFunction(slot, cDraw::shaderObjectId(variant)); };
    // capacity must not go above kWindSlots, as the list writes straight into this array.
    uGrassWind* winds[sScene::kWindSlots] = {};
    WindList list{winds, 0, capacity, 0, typeMask, groupMask};
    const Bucket& directional = scene.getBucket(sScene::KIND_DIRECTIONAL_WIND);
    for (u32 i = 0; i < directional.count && list.count < capacity; ++i) {
        uGrassWind* wind = windAt(scene, sScene::KIND_DIRECTIONAL_WIND, i);
        if (eligibleWind(wind, list) && wind->getWindType() == 1) winds[list.count++] = wind;
    }
    collectLocalWinds(scene, list, box);
    frontAndBack(winds, list.firstLocal, list.count, [](uGrassWind* wind) { return wind->getWindType() == 2; });
    const u32 nD = list.firstLocal, nT = list.count;
    // Relies on frontAndBack having put the type 2 winds right after the directional ones;
    // counting stops at the first other type.
    u32 nP = 0;
    while (nD + nP < nT && winds[nD + nP]->getWindType() == 2) ++nP;

    if (f32* block = draw->writeConstantBlock(sScene::OBJ_WIND_BLOCK)) {
        std::memset(block, 0, sScene::kWindBlockFloats * sizeof(f32));
        // The three numbers are ends, not counts: one directional, two type 2 and one other wind
        // give 1, 3, 4.
        block[0] = static_cast<f32>(nD);
        block[1] = static_cast<f32>(nD + nP);
        block[2] = static_cast<f32>(nT);
        // The three tables of four floats a wind start at 4, 36 and 68, so the spacing leaves room
        // for eight winds in each.
        for (u32 i = 0; i < nT; ++i) {
            const uGrassWind* w = winds[i];
            f32* motion = block + 4 + 4 * i;
            motion[0] = w->mAmplification * (i < nD ? directionalScale : localScale);
            motion[1] = w->mFrequency * frequencyScale;
            motion[2] = w->mElapsedPhase;
            const VxVector4 a = w->getShapeA(), b = w->getShapeB();
            std::memcpy(block + 36 + 4 * i, &a, 4 * sizeof(f32));
            std::memcpy(block + 68 + 4 * i, &b, 4 * sizeof(f32));
        }
    }
    // Above the threshold all three kinds are switched on whatever their counts. The signed 64-bit
    // comparison keeps a negative threshold below every count; next to an unsigned 32-bit count,
    // -1 would become 4294967295.
    const bool uber = static_cast<s64>(nT) > static_cast<s64>(scene.mUberWindThreshold);
    auto choose = [&](u32 slot, u32 variant, bool on) {
        if (on)
            select(slot, variant);
        else
            draw->setFunction(slot, slot);
    };
    choose(sScene::OBJ_WIND_DIRECTIONAL, sScene::OBJ_WIND_DIRECTIONAL_ON, uber || nD > 0);
    choose(sScene::OBJ_WIND_POINT, sScene::OBJ_WIND_POINT_ON, uber || nP > 0);
    choose(sScene::OBJ_WIND_LINE, sScene::OBJ_WIND_LINE_ON, uber || nT > nD + nP);
    draw->setFunction(sScene::OBJ_WIND_SWITCH, sScene::OBJ_WIND_SWITCH);
}

// ---- Tone maps ----

bool applyToneMap(const sScene& scene, cDraw* draw) {
    const u32 viewBit = sScene::getViewBit(draw);
    // The loop runs to the end, so the last fitting control in bucket order is used, unlike
    // findAmbient, which takes the first. Without one the draw is left as it was and the result is
    // false.
    uToneMapControl* candidate = nullptr;
    const Bucket& controls = scene.getBucket(sScene::KIND_TONE_MAP);
    for (u32 i = 0; i < controls.count; ++i) {
        cUnit* unit = scene.getBucketEntry(sScene::KIND_TONE_MAP, i);
        auto* control = unit ? unit->as<uToneMapControl>() : nullptr;
        if (control && sScene::isDrawable(control) && (control->getDrawMode() & draw->mDrawModeAny) != 0 &&
            (control->getDrawView() & viewBit) != 0)
            candidate = control;
    }
    if (!candidate) return false;
    candidate->applyToneMap(draw);
    return true;
}

// ---- The hooks ----

[[maybe_unused]] const bool kFilled = [] {
    // The lambda is there for its effect, not its value: it fills the hook tables during static
    // initialisation, so the nSceneHooks functions must be callable that early, when other files'
    // globals may not be set up yet.
    nSceneHooks::units().record = [](cUnit* unit) -> SceneTreeRecord* {
        if (uLight* light = unit->as<uLight>()) return &light->mTreeRecord;
        if (uGrassWind* wind = unit->as<uGrassWind>()) return &wind->mTreeRecord;
        return nullptr;
    };
    // A light stands in the light tree while local; a point or line wind in
    // the wind tree while it has a box.
    nSceneHooks::TreeUnits& lightTree = nSceneHooks::lightTreeUnits();
    lightTree.record = [](cUnit* unit) -> SceneTreeRecord* {
        uLight* light = unit->as<uLight>();
        return light ? &light->mTreeRecord : nullptr;
    };
    // False keeps a unit out of the tree. Global lights are refused because the light queries walk
    // their bucket separately; in the tree too they could be taken twice.
    lightTree.bounds = [](cUnit* unit, VxAABB* box) {
        uLight* light = unit->as<uLight>();
        if (!light || !light->isLocal()) return false;
        light->getBoundingBox(box);
        return true;
    };
    nSceneHooks::TreeUnits& windTree = nSceneHooks::windTreeUnits();
    windTree.record = [](cUnit* unit) -> SceneTreeRecord* {
        uGrassWind* wind = unit->as<uGrassWind>();
        return wind ? wind->getSceneProxy() : nullptr;
    };
    windTree.bounds = [](cUnit* unit, VxAABB* box) {
        if (!unit->as<uGrassWindPoint>() && !unit->as<uGrassWindLine>()) return false;
        return static_cast<uGrassWind*>(unit)->getBounds(box);
    };
    nSceneHooks::Lights& lights = nSceneHooks::lights();
    lights.collect = &collectLights;
    lights.gather = &gatherLights;
    lights.writeParams = &writeLightParams;
    nSceneHooks::Winds& winds = nSceneHooks::winds();
    winds.collect = &collectWinds;
    winds.writeParams = &writeWindParams;
    nSceneHooks::toneMaps().apply = &applyToneMap;
    return true;
}();

}  // namespace
}  // namespace nSceneUnitQueries
