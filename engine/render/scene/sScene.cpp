#include "engine/render/scene/sScene.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "engine/app/sApp.h"
#include "engine/collision/VxGeometry.h"
#include "engine/collision/cDynamicBVHCollision.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxSystemLock.h"
#include "engine/math/VxOverlap.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/texture/rTexture.h"
#include "engine/scene/sUnit.h"
#include "engine/scene/uGrassWind.h"
#include "engine/scene/uLight.h"

VX_DTI_DEFINE(sScene, cSystem, 0);
VX_DTI_DEFINE_NAMED(sScene::TextureInfo, "sScene::TextureInfo", VxObject, 0);

std::atomic<sScene*> sScene::sInstance{nullptr};

namespace {

const sApp::EnumValue kDetailValues[] = {{"HIGHEST", 0}, {"HIGH", 1},   {"MEDIUM", 2},
                                         {"LOW", 3},     {"LOWEST", 4}, {nullptr, 0}};
const sApp::EnumValue kMipLimitValues[] = {{"1", 0},  {"2", 1},  {"4", 2},   {"8", 3},   {"16", 4},
                                           {"32", 5}, {"64", 6}, {"128", 7}, {"256", 8}, {nullptr, 0}};

}  // namespace

sScene::sScene(u32 capacity) : mCapacity(capacity) {
    sInstance.store(this, std::memory_order_release);
    mpEntries = new (std::nothrow) Entry[capacity];
    if (!mpEntries) mCapacity = 0;
    createPalette();
    createSystemTextures();
    createMeshes();
    fillTextureInfos();
    registerOptions();
    mpLightTree = new cDynamicBVHCollision;
    mpWindTree = new cDynamicBVHCollision;
}

void sScene::registerOptions() {
    sApp* app = sApp::getInstance();
    if (!app) return;
    auto accessor = [this](const char* name, VxProperty::GetFn get, VxProperty::SetFn set) {
        VxProperty p{};
        p.initAccessor(this, VX_TYPE_U32, name, get, set, 0, nullptr, nullptr);
        return p;
    };
    app->addEnumOption(sApp::GROUP_GRAPHICS,
                       accessor(
                           "TextureDetail",
                           [](VxObject* o, void* scratch, u32) -> const void* {
                               *static_cast<u32*>(scratch) = static_cast<sScene*>(o)->getTextureDetail(nullptr);
                               return scratch;
                           },
                           [](VxObject* o, const void* v, u32) {
                               static_cast<sScene*>(o)->setTextureDetail(*static_cast<const u32*>(v));
                           }),
                       kDetailValues, nullptr, nullptr, 1);
    app->addEnumOption(sApp::GROUP_GRAPHICS,
                       accessor(
                           "TextureMipLimite",
                           [](VxObject* o, void* scratch, u32) -> const void* {
                               *static_cast<u32*>(scratch) = static_cast<sScene*>(o)->getTextureMipLimite(nullptr);
                               return scratch;
                           },
                           [](VxObject* o, const void* v, u32) {
                               static_cast<sScene*>(o)->setTextureMipLimite(*static_cast<const u32*>(v));
                           }),
                       kMipLimitValues, nullptr, nullptr, 1);
}

void sScene::registerProperties(VxPropertyList* list) {
    cSystem::registerProperties(list);
    list->addMember<VX_TYPE_BOOL>(this, "mUseBalanceSimulatedLighting", &mUseBalanceSimulatedLighting, 0x08000000u);
    list->addMember<VX_TYPE_BOOL>(this, "mUseApproximateLighting", &mUseApproximateLighting, 0x08000000u);
    list->addMember<VX_TYPE_BOOL>(this, "mUseBruteForceLighting", &mUseBruteForceLighting, 0x08000000u);
    list->addMember<VX_TYPE_S32>(this, "mUberWindThreshold", &mUberWindThreshold, 0x08000000u);
    list->addAccessor<VX_TYPE_U32, &sScene::getUnitNum>(this, "mUnitNum", 0x00030000u);
    list->addMember<VX_TYPE_BOOL>(this, "mUseBVH", &mUseBVH);
    list->addMember<VX_TYPE_BOOL>(this, "mShowLightTree", &mShowLightTree);
    list->addMember<VX_TYPE_BOOL>(this, "mShowWindTree", &mShowWindTree);
    list->addMember<VX_TYPE_S32>(this, "mDebugView", &mDebugView);
    list->addMember<VX_TYPE_VECTOR4>(this, "mTestParam", &mTestParam);
    list->addMember<VX_TYPE_VECTOR3>(this, "mTestPosition", &mTestPosition);
    list->addMember<VX_TYPE_VECTOR3>(this, "mTestDirection", &mTestDirection);
    list->addMember<VX_TYPE_VECTOR4>(this, "mTestColor", &mTestColor);
    list->addMember<VX_TYPE_F32>(this, "mTestType", &mTestType);
    list->addMember<VX_TYPE_VECTOR4>(this, "mDummyColor", &mDummyColor);
    list->addAccessorCustom<&sScene::getTestTextureProperty, &sScene::setTestTextureProperty>(this, "mpTestTexture",
                                                                                              "resource");
    list->addMember<VX_TYPE_BOOL>(this, "mWireFrame", &mWireFrame);
    list->addIndexedAccessor<VX_TYPE_CLASS, &sScene::getTextureInfoProperty, nullptr, &sScene::getTextureInfoNum>(
        this, "mTextureInfos", 0x00200000u);
}

cResource* sScene::getTestTextureProperty() const { return mpTestTexture; }

void sScene::setTestTextureProperty(cResource* const* resource) {
    setTestTexture(resource && *resource ? (*resource)->as<rTexture>() : nullptr);
}

sScene::TextureInfo* sScene::getTextureInfoProperty(u32 index) {
    return index < mTextureInfoNum ? &mTextureInfos[index] : nullptr;
}

u32 sScene::getTextureDetail(const char*) const { return mTextureDetail.load(std::memory_order_relaxed); }

u32 sScene::getTextureMipLimite(const char*) const { return mTextureMipLimite.load(std::memory_order_relaxed); }

sScene::~sScene() {
    // Units that outlive the scene only lose their tree nodes; units that
    // left without unregistering are not touched.
    clearPaletteAllocation();
    if (mpLightTree) mpLightTree->collisionTreeClear();
    if (mpWindTree) mpWindTree->collisionTreeClear();
    mUnitNum = 0;
    delete mpLightTree;
    delete mpWindTree;
    mpLightTree = mpWindTree = nullptr;
    delete[] mpEntries;
    mpEntries = nullptr;
    releasePalette();
    releaseSystemObjects();
    setTestTexture(nullptr);
    for (u32 i = 0; i < kShadowTextureSlots; ++i) setShadowTexture(i, nullptr);
    sScene* self = this;
    sInstance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

void sScene::setShadowTexture(u32 slot, nDraw::Texture* texture) {
    if (slot >= kShadowTextureSlots || mpShadowTextures[slot] == texture) return;
    if (texture && !texture->addRef()) texture = nullptr;
    if (mpShadowTextures[slot]) mpShadowTextures[slot]->release();
    mpShadowTextures[slot] = texture;
}

nDraw::Texture* sScene::getAmbientMap(const nDraw::Scene* scene) { return scene ? scene->mpAmbientMask : nullptr; }

nDraw::Texture* sScene::getReadOnlyDepth(const nDraw::Scene* scene) {
    return scene ? scene->mpDepthStencilRO : nullptr;
}

void sScene::clearPaletteAllocation() { std::memset(mPaletteMasks, 0, sizeof mPaletteMasks); }

void sScene::clearFrameMarks() { std::memset(mFrameMarks, 0, sizeof mFrameMarks); }

// ---- Registry ----

namespace {

sScene::GroupName sLightGroups[33];
sScene::GroupName sWindGroups[9];
char sGroupNameText[32][10];

void fillGroupNames() {
    static const bool filled = [] {
        for (u32 i = 0; i < 32; ++i) {
            std::snprintf(sGroupNameText[i], sizeof sGroupNameText[i], "GROUP_%u", i);
            sLightGroups[i] = {sGroupNameText[i], 1u << i};
            if (i < 8) sWindGroups[i] = {sGroupNameText[i], 1u << i};
        }
        sLightGroups[32] = {nullptr, 0};
        sWindGroups[8] = {nullptr, 0};
        return true;
    }();
    (void)filled;
}

bool sameBox(const VxAABB& a, const VxAABB& b) {
    return a.minpos.x == b.minpos.x && a.minpos.y == b.minpos.y && a.minpos.z == b.minpos.z &&
        a.maxpos.x == b.maxpos.x && a.maxpos.y == b.maxpos.y && a.maxpos.z == b.maxpos.z;
}

}  // namespace

const sScene::GroupName* sScene::getLightGroupNames() {
    fillGroupNames();
    return sLightGroups;
}

const sScene::GroupName* sScene::getWindGroupNames() {
    fillGroupNames();
    return sWindGroups;
}

bool sScene::isDrawable(const cUnit* unit) {
    if (!unit) return false;
    if (sUnit* units = sUnit::getInstance()) return units->isUnitDrawable(unit);
    return unit->isActiveAndDrawOn();
}

u32 sScene::kindOf(cUnit* unit, u32* rank) {
    u32 kind = KIND_OTHER, value = 0;
    if (unit->isActive()) unit->getSortKey(&kind, &value);
    if (kind >= kKindCount) kind = KIND_OTHER;
    *rank = value & 0xFFu;
    return kind;
}

void sScene::addEntry(cUnit* unit) {
    if (!unit) return;
    VxSystemLock::Guard hold(getLock());
    if (mUnitNum >= mCapacity) return;
    const u32 sequence = mNextSequence++;
    mpEntries[mUnitNum++] = {unit, sequence, 0};
    if (uLight* light = unit->as<uLight>()) light->mTreeRecord.mSequence = sequence;
    if (uGrassWind* wind = unit->as<uGrassWind>()) wind->mTreeRecord.mSequence = sequence;
}

void sScene::removeEntry(cUnit* unit) {
    if (!unit) return;
    VxSystemLock::Guard hold(getLock());
    for (u32 i = 0; i < mUnitNum; ++i) {
        if (mpEntries[i].unit != unit) continue;
        mpEntries[i] = mpEntries[--mUnitNum];
        return;
    }
}

SceneTreeRecord* sScene::windRecord(cUnit* unit) {
    uGrassWind* wind = unit ? unit->as<uGrassWind>() : nullptr;
    return wind ? wind->getSceneProxy() : nullptr;
}

bool sScene::insertLightNode(uLight* light, SceneTreeRecord* record) {
    if (!light || !record || !light->isLocal() || !mpLightTree) return false;
    VxAABB box;
    light->getBoundingBox(&box);
    return insertNode(TREE_LIGHT, box, light, record);
}

bool sScene::insertNode(u32 tree, const VxAABB& box, void* user, SceneTreeRecord* record) {
    VxSystemLock::Guard hold(getLock());
    ++mTreeLockCount;
    cDynamicBVHCollision::Node* node = (tree == TREE_LIGHT ? mpLightTree : mpWindTree)->collisionTreeInsert(box, user);
    if (!node) return false;
    record->mTree = tree;
    record->mpNode = node;
    return true;
}

bool sScene::insertWindNode(uGrassWind* wind, SceneTreeRecord* record) {
    if (!wind || !record || !mpWindTree) return false;
    if (!wind->as<uGrassWindPoint>() && !wind->as<uGrassWindLine>()) return false;
    VxAABB box;
    if (!wind->getBounds(&box)) return false;
    return insertNode(TREE_WIND, box, wind, record);
}

void sScene::moveNode(const VxAABB& box, SceneTreeRecord* record) {
    if (!record || !record->mpNode) return;
    const u32 tree = record->mTree & 0xFu;
    cDynamicBVHCollision* t = tree == TREE_LIGHT ? mpLightTree : tree == TREE_WIND ? mpWindTree : nullptr;
    if (!t) return;
    auto* node = static_cast<cDynamicBVHCollision::Node*>(record->mpNode);
    if (sameBox(box, node->mAABB)) return;
    VxSystemLock::Guard hold(getLock());
    ++mTreeLockCount;
    t->collisionTreeMove(box, node, cDynamicBVHCollision::MOVE_REINSERT);
}

void sScene::removeBounds(SceneTreeRecord* record) {
    if (!record || !record->mpNode) return;
    const u32 tree = record->mTree & 0xFu;
    if (tree > TREE_WIND) return;
    cDynamicBVHCollision* t = tree == TREE_LIGHT ? mpLightTree : mpWindTree;
    if (t && t->collisionTreeHasRoot()) {
        VxSystemLock::Guard hold(getLock());
        ++mTreeLockCount;
        const u32 leaves = t->getLeafNum();
        t->collisionTreeRemove(static_cast<cDynamicBVHCollision::Node*>(record->mpNode));
        if (leaves != 0 && !t->collisionTreeHasRoot()) t->collisionTreeClear();
    }
    record->mTree = 0;
    record->mpNode = nullptr;
}

void sScene::sortEntries() {
    for (u32 i = 0; i < mUnitNum; ++i) {
        Entry& e = mpEntries[i];
        u32 rank = 0;
        const u32 kind = kindOf(e.unit, &rank);
        e.key = (static_cast<u64>(kind << 28 | rank << 20) << 32) | e.sequence;
    }
    std::sort(mpEntries, mpEntries + mUnitNum, [](const Entry& a, const Entry& b) { return a.key < b.key; });
    for (Bucket& b : mBuckets) b = {};
    for (u32 i = 0; i < mUnitNum; ++i) {
        const u32 kind = static_cast<u32>(mpEntries[i].key >> 60);
        if (mBuckets[kind].count == 0) mBuckets[kind].start = i;
        ++mBuckets[kind].count;
    }
}

void sScene::updateTrees() {
    const Bucket& lights = mBuckets[KIND_LOCAL_LIGHT];
    for (u32 i = 0; i < lights.count; ++i) {
        uLight* light = mpEntries[lights.start + i].unit->as<uLight>();
        if (!light) continue;
        SceneTreeRecord* record = &light->mTreeRecord;
        const bool wanted = isDrawable(light) && light->isLocal();
        if (record->mpNode) {
            if (wanted) {
                VxAABB box;
                light->getBoundingBox(&box);
                moveNode(box, record);
            } else {
                removeBounds(record);
            }
        } else if (wanted) {
            insertLightNode(light, record);
        }
    }
    const Bucket& winds = mBuckets[KIND_WIND];
    for (u32 i = 0; i < winds.count; ++i) {
        cUnit* unit = mpEntries[winds.start + i].unit;
        SceneTreeRecord* record = windRecord(unit);
        if (!record) continue;
        auto* wind = static_cast<uGrassWind*>(unit);
        const bool drawable = isDrawable(unit);
        if (record->mpNode) {
            VxAABB box;
            if (!drawable) {
                removeBounds(record);
            } else if (wind->getBounds(&box)) {
                moveNode(box, record);
            }
        } else if (drawable) {
            insertWindNode(wind, record);
        }
    }
}

void sScene::update() {
    sortEntries();
    if (!mUseBVH) return;
    updateTrees();
}

void sScene::reset() {
    clearPaletteAllocation();
    clearFrameMarks();
    sortEntries();
    const Bucket& lights = mBuckets[KIND_LOCAL_LIGHT];
    for (u32 i = 0; i < lights.count; ++i) {
        if (uLight* light = mpEntries[lights.start + i].unit->as<uLight>()) removeBounds(&light->mTreeRecord);
    }
    const Bucket& winds = mBuckets[KIND_WIND];
    for (u32 i = 0; i < winds.count; ++i) {
        if (SceneTreeRecord* record = windRecord(mpEntries[winds.start + i].unit)) removeBounds(record);
    }
    if (mpLightTree) mpLightTree->collisionTreeClear();
    if (mpWindTree) mpWindTree->collisionTreeClear();
    mUnitNum = 0;
}

void sScene::shiftOrigin(const VxVector4& offset, u32) {
    if (mpLightTree) mpLightTree->collisionTreeShiftOrigin(offset);
    if (mpWindTree) mpWindTree->collisionTreeShiftOrigin(offset);
}

// ---- Lights ----

namespace {

struct LightList {
    uLight** out;
    u32 count;
    u32 capacity;
    u32 viewBit;
    u32 groupMask;
    VxSphere sphere;
    const sScene* scene;
};

bool overlaps(const uLight* light, const VxSphere& sphere) {
    VxSphere own;
    own.pos = light->getSphere();
    return testSphereSphere(own, sphere);
}

// Puts the light at pos, moving the ones after it down; the last falls off
// a full list.
void insertLight(LightList& list, u32 pos, uLight* light) {
    if (pos >= list.capacity) return;
    const u32 last = list.count < list.capacity ? list.count : list.capacity - 1;
    for (u32 i = last; i > pos; --i) list.out[i] = list.out[i - 1];
    list.out[pos] = light;
    if (list.count < list.capacity) ++list.count;
}

// Equal priorities: global lights before local ones, then registration
// order (the address bits a 32-bit word holds can repeat).
u64 orderWord(const uLight* light) {
    return (static_cast<u64>(light->isLocal() ? 1u : 0u) << 32) | light->mTreeRecord.mSequence;
}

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

}  // namespace

bool sScene::isUsableLight(const uLight* light, u32 viewBit, u32 groupMask) {
    return light && (light->mGroup & groupMask) != 0 && (light->getDrawView() & viewBit) != 0 && isDrawable(light);
}

int sScene::lightTreeCallback(void* context, const VxGeometry*, void* user, void*) {
    auto& list = *static_cast<LightList*>(context);
    auto* light = static_cast<uLight*>(user);
    if (isUsableLight(light, list.viewBit, list.groupMask) && light->getExactTechnique() != 0 &&
        overlaps(light, list.sphere))
        insertByPriority(list, light);
    return 0;
}

u32 sScene::collectLights(uLight** out, u32 viewIndex, u32 groupMask, u32 capacity, const VxVector4& sphere) const {
    if (!out || capacity == 0) return 0;
    LightList list{out, 0, capacity, viewIndex < 14 ? 1u << viewIndex : 0u, groupMask, {}, this};
    list.sphere.pos = sphere;
    const Bucket& globals = mBuckets[KIND_LIGHT];
    for (u32 i = 0; i < globals.count && list.count < capacity; ++i) {
        uLight* light = mpEntries[globals.start + i].unit->as<uLight>();
        if (isUsableLight(light, list.viewBit, groupMask) && light->getExactTechnique() != 0) out[list.count++] = light;
    }
    if (mUseBVH && mpLightTree) {
        VxGeomSphere shape;
        shape.mSphere = list.sphere;
        mpLightTree->collisionTreeQuery(&shape, &list, &lightTreeCallback, nullptr, false);
        return list.count;
    }
    const Bucket& locals = mBuckets[KIND_LOCAL_LIGHT];
    for (u32 i = 0; i < locals.count; ++i) {
        uLight* light = mpEntries[locals.start + i].unit->as<uLight>();
        if (isUsableLight(light, list.viewBit, groupMask) && light->getExactTechnique() != 0 &&
            overlaps(light, list.sphere))
            insertByPriority(list, light);
    }
    return list.count;
}

// ---- Winds ----

namespace {

struct WindList {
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
    for (u32 i = list.firstLocal; i < list.count; ++i)
        if (list.out[i] == wind) return;
    const u32 sequence = windSequence(wind);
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

}  // namespace

int sScene::windTreeCallback(void* context, const VxGeometry*, void* user, void*) {
    auto& list = *static_cast<WindList*>(context);
    auto* wind = static_cast<uGrassWind*>(user);
    if (eligibleWind(wind, list)) insertWind(list, wind);
    return 0;
}

namespace {

// Rearranges the local part of a list: the winds `front` picks next after
// the directional ones, the others from the end backwards.
template <class Front>
void frontAndBack(uGrassWind** list, u32 first, u32 count, Front front) {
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

}  // namespace

void sScene::collectLocalWinds(void* windList, const VxAABB& box) const {
    WindList& list = *static_cast<WindList*>(windList);
    list.firstLocal = list.count;
    if (mUseBVH && mpWindTree) {
        VxGeomAABB shape;
        shape.mAABB = box;
        mpWindTree->collisionTreeQuery(&shape, &list, &windTreeCallback, nullptr, false);
        return;
    }
    const Bucket& local = mBuckets[KIND_WIND];
    for (u32 i = 0; i < local.count; ++i) {
        auto* wind = mpEntries[local.start + i].unit->as<uGrassWind>();
        VxAABB bounds;
        if (eligibleWind(wind, list) && wind->getBounds(&bounds) && boxesTouch(bounds, box)) insertWind(list, wind);
    }
}

u32 sScene::collectWinds(u32 capacity, const VxAABB& box, uGrassWind** out, u32 typeMask, u32 groupMask) const {
    if (!out || capacity == 0) return 0;
    WindList list{out, 0, capacity, 0, typeMask, groupMask};
    const Bucket& directional = mBuckets[KIND_DIRECTIONAL_WIND];
    for (u32 i = 0; i < directional.count && list.count < capacity; ++i) {
        auto* wind = mpEntries[directional.start + i].unit->as<uGrassWindDirection>();
        if (eligibleWind(wind, list)) out[list.count++] = wind;
    }
    collectLocalWinds(&list, box);
    frontAndBack(out, list.firstLocal, list.count,
                 [](uGrassWind* wind) { return wind->as<uGrassWindPoint>() != nullptr; });
    return list.count;
}

void sScene::writeWindParams(cDraw* draw, u32 capacity, const VxAABB& box, u32 typeMask, u32 groupMask,
                             f32 frequencyScale, f32 directionalScale, f32 localScale) const {
    if (!draw) return;
    auto select = [draw](u32 slot, u32 variant) { draw->setFunction(slot, cDraw::shaderObjectId(variant)); };
    if (capacity == 0 || typeMask == 0 || groupMask == 0) {
        select(OBJ_WIND_SWITCH, OBJ_WIND_OFF);
        return;
    }
    if (capacity > kWindSlots) capacity = kWindSlots;
    uGrassWind* winds[kWindSlots] = {};
    WindList list{winds, 0, capacity, 0, typeMask, groupMask};
    const Bucket& directional = mBuckets[KIND_DIRECTIONAL_WIND];
    for (u32 i = 0; i < directional.count && list.count < capacity; ++i) {
        auto* wind = mpEntries[directional.start + i].unit->as<uGrassWind>();
        if (eligibleWind(wind, list) && wind->getWindType() == 1) winds[list.count++] = wind;
    }
    collectLocalWinds(&list, box);
    frontAndBack(winds, list.firstLocal, list.count, [](uGrassWind* wind) { return wind->getWindType() == 2; });
    const u32 nD = list.firstLocal, nT = list.count;
    u32 nP = 0;
    while (nD + nP < nT && winds[nD + nP]->getWindType() == 2) ++nP;

    if (f32* block = draw->writeConstantBlock(OBJ_WIND_BLOCK)) {
        std::memset(block, 0, kWindBlockFloats * sizeof(f32));
        block[0] = static_cast<f32>(nD);
        block[1] = static_cast<f32>(nD + nP);
        block[2] = static_cast<f32>(nT);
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
    const bool uber = static_cast<s64>(nT) > static_cast<s64>(mUberWindThreshold);
    auto choose = [&](u32 slot, u32 variant, bool on) {
        if (on)
            select(slot, variant);
        else
            draw->setFunction(slot, slot);
    };
    choose(OBJ_WIND_DIRECTIONAL, OBJ_WIND_DIRECTIONAL_ON, uber || nD > 0);
    choose(OBJ_WIND_POINT, OBJ_WIND_POINT_ON, uber || nP > 0);
    choose(OBJ_WIND_LINE, OBJ_WIND_LINE_ON, uber || nT > nD + nP);
    draw->setFunction(OBJ_WIND_SWITCH, OBJ_WIND_SWITCH);
}

// ---- Joint-matrix palette ----

u32 sScene::allocPaletteRows(u32 matrixCount) {
    const u64 blocks = (static_cast<u64>(matrixCount) + 7) >> 3;
    if (blocks > 32) return kPaletteNone;
    const u32 c = static_cast<u32>(blocks);
    VxSystemLock::Guard hold(getLock());
    for (u32 row = 0; row < kPaletteRows; ++row) {
        if (mPaletteMasks[row] == 0xFFFFFFFFu) continue;
        for (u32 first = 0; first + c <= 32; ++first) {
            const u32 run = c == 32 ? 0xFFFFFFFFu : ((1u << c) - 1u) << first;
            if ((mPaletteMasks[row] & run) != 0) continue;
            mPaletteMasks[row] |= run;
            return (first << 12) | row | (c << 24);
        }
    }
    return kPaletteNone;
}

void sScene::freePaletteRows(u32 handle) {
    if (handle == kPaletteNone) return;
    const u32 row = handle & 0xFFFu, first = (handle >> 12) & 0xFFFu, count = handle >> 24;
    if (row >= kPaletteRows || first >= 32 || count > 32 || first + count > 32) return;
    const u32 run = count == 32 ? 0xFFFFFFFFu : ((1u << count) - 1u) << first;
    VxSystemLock::Guard hold(getLock());
    mPaletteMasks[row] &= ~run;
}
