/*
 * Holds the units registered with the scene and derives the frame's order from them. addEntry and
 * removeEntry change an unsorted array under the system lock; update sorts it, cuts it into one
 * bucket per kind, and then brings the light and wind trees into line with two of the buckets.
 * Whether a unit can be drawn, how it ranks and what box it has are asked through nSceneHooks, as
 * are the light and wind queries. Buckets are index ranges into the array, so they hold only until
 * the array next changes. The joint-matrix palette is a separate allocator under the same lock.
 */
#include "engine/render/scene/sScene.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/app/sApp.h"
#include "engine/base/VxAssert.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxSystemLock.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/scene/SceneHooks.h"
#include "engine/render/scene/cSceneTree.h"
#include "engine/render/texture/rTexture.h"

VX_DTI_DEFINE(sScene, cSystem, 0);
VX_DTI_DEFINE_NAMED(sScene::TextureInfo, "sScene::TextureInfo", VxObject, 0);

// The current scene, which is the one constructed last; null when there is none.
std::atomic<sScene*> sScene::sInstance{nullptr};

namespace {

// The entry with a null name ends the list.
const sApp::EnumValue kDetailValues[] = {{"HIGHEST", 0}, {"HIGH", 1},   {"MEDIUM", 2},
                                         {"LOW", 3},     {"LOWEST", 4}, {nullptr, 0}};
// Each label is two to the power of its value, so "16" stands for 4.
const sApp::EnumValue kMipLimitValues[] = {{"1", 0},  {"2", 1},  {"4", 2},   {"8", 3},   {"16", 4},
                                           {"32", 5}, {"64", 6}, {"128", 7}, {"256", 8}, {nullptr, 0}};

}  // namespace

// Makes itself the current scene, then builds its own objects and registers its options. The hooks
// for the trees must be filled by then, since they are read here and not again.
sScene::sScene(u32 capacity) : mCapacity(capacity) {
    sInstance.store(this, std::memory_order_release);
    mpEntries = new (std::nothrow) Entry[capacity];
    // When the allocation fails the capacity becomes zero, so addEntry turns each unit away and
    // never touches the null array.
    if (!mpEntries) mCapacity = 0;
    createPalette();
    createSystemTextures();
    createMeshes();
    fillTextureInfos();
    registerOptions();
    // With an empty hook both trees stay unset, and the code below tests for that before using
    // them.
    if (const auto create = nSceneHooks::trees().create) {
        mpLightTree = create();
        mpWindTree = create();
    }
}

void sScene::registerOptions() {
    sApp* app = sApp::getInstance();
    // Without an application there is no option list to add to; the scene works with its defaults.
    if (!app) return;
    // Wraps a getter and a setter as a property bound to this scene. The getters write into the
    // caller's scratch word and return it, because the values are atomics that cannot be handed
    // out by address.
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

// A null pointer and a pointer to a null resource both clear the test texture.
void sScene::setTestTextureProperty(cResource* const* resource) {
    setTestTexture(resource && *resource ? (*resource)->as<rTexture>() : nullptr);
}

// Null beyond the last entry, so an index from outside cannot run off the array.
sScene::TextureInfo* sScene::getTextureInfoProperty(u32 index) {
    return index < mTextureInfoNum ? &mTextureInfos[index] : nullptr;
}

// Relaxed order is enough, as the value stands alone and no other data is published with it.
u32 sScene::getTextureDetail(const char*) const { return mTextureDetail.load(std::memory_order_relaxed); }

u32 sScene::getTextureMipLimite(const char*) const { return mTextureMipLimite.load(std::memory_order_relaxed); }

sScene::~sScene() {
    // Units that outlive the scene only lose their tree nodes; units that
    // left without unregistering are not touched.
    clearPaletteAllocation();
    // The trees are emptied while the units may still exist, and no unit is called: its record
    // keeps what it had.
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
    // Clears the current scene only if it is still this one. If scene B was made after scene A,
    // destroying A leaves B in place.
    sInstance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

// The slot owns a reference to its texture. The new reference is taken before the old one is
// released, and a texture that refuses a reference leaves the slot empty. Setting the same texture
// again changes no count.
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

// Frees the whole palette at once. Handles given out earlier no longer own their blocks and must
// not be freed afterwards.
void sScene::clearPaletteAllocation() { std::memset(mPaletteMasks, 0, sizeof mPaletteMasks); }

void sScene::clearFrameMarks() { std::memset(mFrameMarks, 0, sizeof mFrameMarks); }

// ---- Registry ----

namespace {

// One entry more than there are groups, for the null name that ends the list.
sScene::GroupName sLightGroups[33];
sScene::GroupName sWindGroups[9];
// The longest name, GROUP_31, takes nine characters with its terminator.
char sGroupNameText[32][10];

void fillGroupNames() {
    // A static initialiser runs once even when several threads arrive together, so the tables can
    // be read without a lock afterwards.
    static const bool filled = [] {
        for (u32 i = 0; i < 32; ++i) {
            std::snprintf(sGroupNameText[i], sizeof sGroupNameText[i], "GROUP_%u", i);
            sLightGroups[i] = {sGroupNameText[i], 1u << i};
            // The first eight wind groups share text and bits with the light groups.
            if (i < 8) sWindGroups[i] = {sGroupNameText[i], 1u << i};
        }
        sLightGroups[32] = {nullptr, 0};
        sWindGroups[8] = {nullptr, 0};
        return true;
    }();
    (void)filled;
}

// Compares exactly, with no tolerance, so the smallest change of a box counts as a move.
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

// A null unit or an empty hook gives false, which keeps the unit out of the trees.
bool sScene::isDrawable(const cUnit* unit) {
    const auto drawable = nSceneHooks::units().isDrawable;
    return unit && drawable && drawable(unit);
}

u32 sScene::kindOf(cUnit* unit, u32* rank) {
    u32 kind = KIND_OTHER, value = 0;
    const auto sortKey = nSceneHooks::units().sortKey;
    // The hook may have written its outputs before it returned false, so both are set back.
    if (!sortKey || !sortKey(unit, &kind, &value)) kind = KIND_OTHER, value = 0;
    // The kind becomes an index into mBuckets, so a value outside the range is put with the other
    // units.
    if (kind >= kKindCount) kind = KIND_OTHER;
    *rank = value & 0xFFu;
    return kind;
}

// Appends the unit with a zero key; it gets its place and bucket at the next sortEntries. When the
// array is full the unit is dropped without a report.
void sScene::addEntry(cUnit* unit) {
    if (!unit) return;
    VxSystemLock::Guard hold(getLock());
    if (mUnitNum >= mCapacity) return;
    const u32 sequence = mNextSequence++;
    mpEntries[mUnitNum++] = {unit, sequence, 0};
    const auto record = nSceneHooks::units().record;
    // The unit's own record gets the same number as its entry, so that both order equal priorities
    // alike.
    if (SceneTreeRecord* own = record ? record(unit) : nullptr) own->mSequence = sequence;
}

// Fills the gap with the last entry, which breaks the sorted order and the buckets until the next
// sort. One entry goes per call: a unit added twice stays in once.
void sScene::removeEntry(cUnit* unit) {
    if (!unit) return;
    VxSystemLock::Guard hold(getLock());
    for (u32 i = 0; i < mUnitNum; ++i) {
        if (mpEntries[i].unit != unit) continue;
        mpEntries[i] = mpEntries[--mUnitNum];
        return;
    }
}

namespace {

SceneTreeRecord* treeRecord(const nSceneHooks::TreeUnits& tree, cUnit* unit) {
    return unit && tree.record ? tree.record(unit) : nullptr;
}

bool treeBounds(const nSceneHooks::TreeUnits& tree, cUnit* unit, VxAABB* box) {
    return unit && tree.bounds && tree.bounds(unit, box);
}

}  // namespace

SceneTreeRecord* sScene::windRecord(cUnit* unit) { return treeRecord(nSceneHooks::windTreeUnits(), unit); }

// Returns false without touching the record when the tree, the record or a box is lacking.
bool sScene::insertLightNode(cUnit* light, SceneTreeRecord* record) {
    VxAABB box;
    if (!record || !mpLightTree || !treeBounds(nSceneHooks::lightTreeUnits(), light, &box)) return false;
    return insertNode(TREE_LIGHT, box, light, record);
}

// The callers have already checked that the chosen tree exists. The record is written only after
// the leaf was made, so after a failure its node is still null and the next update tries again.
bool sScene::insertNode(u32 tree, const VxAABB& box, void* user, SceneTreeRecord* record) {
    VxSystemLock::Guard hold(getLock());
    ++mTreeLockCount;
    void* node = (tree == TREE_LIGHT ? mpLightTree : mpWindTree)->insertLeaf(box, user);
    if (!node) return false;
    record->mTree = tree;
    record->mpNode = node;
    return true;
}

bool sScene::insertWindNode(cUnit* wind, SceneTreeRecord* record) {
    VxAABB box;
    if (!record || !mpWindTree || !treeBounds(nSceneHooks::windTreeUnits(), wind, &box)) return false;
    return insertNode(TREE_WIND, box, wind, record);
}

// Does nothing for a record that is in no tree.
void sScene::moveNode(const VxAABB& box, SceneTreeRecord* record) {
    if (!record || !record->mpNode) return;
    // Just the low four bits of the word name the tree.
    const u32 tree = record->mTree & 0xFu;
    cSceneTree* t = tree == TREE_LIGHT ? mpLightTree : tree == TREE_WIND ? mpWindTree : nullptr;
    if (!t) return;
    // A unit that has not moved costs neither the lock nor a re-insertion from the root.
    if (sameBox(box, t->getLeafBox(record->mpNode))) return;
    VxSystemLock::Guard hold(getLock());
    ++mTreeLockCount;
    t->moveLeaf(box, record->mpNode);
}

// Takes the leaf out of its tree and resets the record. A tree without a root has no leaf to
// remove, but the record is still reset so that it keeps no stale pointer.
void sScene::removeBounds(SceneTreeRecord* record) {
    if (!record || !record->mpNode) return;
    const u32 tree = record->mTree & 0xFu;
    if (tree > TREE_WIND) return;
    cSceneTree* t = tree == TREE_LIGHT ? mpLightTree : mpWindTree;
    if (t && t->collisionTreeHasRoot()) {
        VxSystemLock::Guard hold(getLock());
        ++mTreeLockCount;
        const u32 leaves = t->getLeafNum();
        t->removeLeaf(record->mpNode);
        // Taking out the last leaf leaves the tree without a root; it is then cleared completely.
        if (leaves != 0 && !t->collisionTreeHasRoot()) t->collisionTreeClear();
    }
    record->mTree = 0;
    record->mpNode = nullptr;
}

// Asks each unit for its kind and rank anew, so a change of priority takes effect here.
void sScene::sortEntries() {
    for (u32 i = 0; i < mUnitNum; ++i) {
        Entry& e = mpEntries[i];
        u32 rank = 0;
        const u32 kind = kindOf(e.unit, &rank);
        // Kind goes to bits 60 to 63, rank to bits 52 to 59 and the registration number to the low
        // 32 bits. Kind 2, rank 5 and number 9 give 0x2050000000000009.
        e.key = (static_cast<u64>(kind << 28 | rank << 20) << 32) | e.sequence;
    }
    // std::sort does not keep equal elements in order; the registration number in the key settles
    // ties by age.
    std::sort(mpEntries, mpEntries + mUnitNum, [](const Entry& a, const Entry& b) { return a.key < b.key; });
    for (Bucket& b : mBuckets) b = {};
    for (u32 i = 0; i < mUnitNum; ++i) {
        const u32 kind = static_cast<u32>(mpEntries[i].key >> 60);
        // A count of zero marks the first entry of a kind. Entries of one kind are adjacent after
        // the sort, so start and count describe them fully.
        if (mBuckets[kind].count == 0) mBuckets[kind].start = i;
        ++mBuckets[kind].count;
    }
}

void sScene::updateTrees() {
    // A light stands in its tree while drawable and local; a wind while
    // drawable, keeping its leaf while it has no box to move it to.
    const nSceneHooks::TreeUnits& lightUnits = nSceneHooks::lightTreeUnits();
    const Bucket& lights = mBuckets[KIND_LOCAL_LIGHT];
    for (u32 i = 0; i < lights.count; ++i) {
        cUnit* light = mpEntries[lights.start + i].unit;
        SceneTreeRecord* record = treeRecord(lightUnits, light);
        // No record means that this light never stands in the tree.
        if (!record) continue;
        VxAABB box;
        // The box is filled in only when this comes out true, which is also the only case in which
        // moveNode reads it.
        const bool wanted = isDrawable(light) && treeBounds(lightUnits, light, &box);
        if (record->mpNode) {
            if (wanted)
                moveNode(box, record);
            else
                removeBounds(record);
        } else if (wanted) {
            // Asks for the box a second time inside; the result is not checked, since a failed
            // insertion is tried again at the next update.
            insertLightNode(light, record);
        }
    }
    const nSceneHooks::TreeUnits& windUnits = nSceneHooks::windTreeUnits();
    const Bucket& winds = mBuckets[KIND_WIND];
    for (u32 i = 0; i < winds.count; ++i) {
        cUnit* wind = mpEntries[winds.start + i].unit;
        SceneTreeRecord* record = treeRecord(windUnits, wind);
        if (!record) continue;
        const bool drawable = isDrawable(wind);
        if (record->mpNode) {
            VxAABB box;
            if (!drawable) {
                // Differs from the lights here: a wind leaves the tree only when it stops being
                // drawable, not when it merely has no box.
                removeBounds(record);
            } else if (treeBounds(windUnits, wind, &box)) {
                moveNode(box, record);
            }
        } else if (drawable) {
            insertWindNode(wind, record);
        }
    }
}

void sScene::update() {
    sortEntries();
    // The buckets are up to date even with the trees switched off; the trees then stay as they
    // were.
    if (!mUseBVH) return;
    updateTrees();
    VX_ASSERT(validateTrees());
}

// A tree that was never made counts as valid.
bool sScene::validateTrees() {
    VxSystemLock::Guard hold(getLock());
    return (!mpLightTree || mpLightTree->validate()) && (!mpWindTree || mpWindTree->validate());
}

// Empties the registry for a new start. The records have to be reset while the entries still lead
// to their units; otherwise units that live on would point to leaves the trees have forgotten.
void sScene::reset() {
    clearPaletteAllocation();
    clearFrameMarks();
    // Units may have come or gone since the last update, and the buckets used below must cover the
    // present array.
    sortEntries();
    const Bucket& lights = mBuckets[KIND_LOCAL_LIGHT];
    for (u32 i = 0; i < lights.count; ++i) {
        if (SceneTreeRecord* record = treeRecord(nSceneHooks::lightTreeUnits(), mpEntries[lights.start + i].unit))
            removeBounds(record);
    }
    const Bucket& winds = mBuckets[KIND_WIND];
    for (u32 i = 0; i < winds.count; ++i) {
        if (SceneTreeRecord* record = windRecord(mpEntries[winds.start + i].unit)) removeBounds(record);
    }
    if (mpLightTree) mpLightTree->collisionTreeClear();
    if (mpWindTree) mpWindTree->collisionTreeClear();
    mUnitNum = 0;
}

// Both trees move as a whole, so the leaves and the records pointing to them are kept.
void sScene::shiftOrigin(const VxVector4& offset, u32) {
    if (mpLightTree) mpLightTree->collisionTreeShiftOrigin(offset);
    if (mpWindTree) mpWindTree->collisionTreeShiftOrigin(offset);
    VX_ASSERT(validateTrees());
}

// ---- Lights and winds (the scene's units answer) ----

u32 sScene::collectLights(uLight** out, u32 viewIndex, u32 groupMask, u32 capacity, const VxVector4& sphere) const {
    const auto collect = nSceneHooks::lights().collect;
    // Without room for results, or with no hook, the answer is zero and the output is left
    // untouched.
    if (!out || capacity == 0 || !collect) return 0;
    return collect(*this, out, viewIndex, groupMask, capacity, sphere);
}

u32 sScene::collectWinds(u32 capacity, const VxAABB& box, uGrassWind** out, u32 typeMask, u32 groupMask) const {
    const auto collect = nSceneHooks::winds().collect;
    if (!out || capacity == 0 || !collect) return 0;
    return collect(*this, capacity, box, out, typeMask, groupMask);
}

void sScene::writeWindParams(cDraw* draw, u32 capacity, const VxAABB& box, u32 typeMask, u32 groupMask,
                             f32 frequencyScale, f32 directionalScale, f32 localScale) const {
    if (!draw) return;
    const auto write = nSceneHooks::winds().writeParams;
    if (capacity == 0 || typeMask == 0 || groupMask == 0 || !write) {
        // The switch is set to off explicitly, because otherwise the draw would keep the wind set
        // for it earlier.
        draw->setFunction(OBJ_WIND_SWITCH, cDraw::shaderObjectId(OBJ_WIND_OFF));
        return;
    }
    // The caller may ask for more winds than there are slots; the surplus is cut off here.
    write(*this, draw, capacity < kWindSlots ? capacity : kWindSlots, box, typeMask, groupMask, frequencyScale,
          directionalScale, localScale);
}

// ---- Joint-matrix palette ----

u32 sScene::allocPaletteRows(u32 matrixCount) {
    // Rounds up to blocks of eight matrices, so 9 matrices take 2 blocks. The sum is made in 64
    // bits because adding 7 to a count near the 32-bit limit would wrap.
    const u64 blocks = (static_cast<u64>(matrixCount) + 7) >> 3;
    // A run has to fit in one row, whose mask has 32 bits, so 256 matrices are the most one call
    // can get.
    if (blocks > 32) return kPaletteNone;
    const u32 c = static_cast<u32>(blocks);
    VxSystemLock::Guard hold(getLock());
    for (u32 row = 0; row < kPaletteRows; ++row) {
        // A full row is passed over without trying its 32 positions.
        if (mPaletteMasks[row] == 0xFFFFFFFFu) continue;
        for (u32 first = 0; first + c <= 32; ++first) {
            // A shift by 32 is undefined in C++, hence the separate case. Two blocks from position
            // 3 give binary 11 shifted by 3, which is 0x18.
            const u32 run = c == 32 ? 0xFFFFFFFFu : ((1u << c) - 1u) << first;
            if ((mPaletteMasks[row] & run) != 0) continue;
            mPaletteMasks[row] |= run;
            // The row is in the low 12 bits, the first block in the next 12 and the block count on
            // top. Row 5, first block 3 and 2 blocks give 0x02003005.
            return (first << 12) | row | (c << 24);
        }
    }
    return kPaletteNone;
}

// Gives back the blocks named by a handle from allocPaletteRows. A handle may be freed once; later
// its blocks may belong to another caller.
void sScene::freePaletteRows(u32 handle) {
    if (handle == kPaletteNone) return;
    const u32 row = handle & 0xFFFu, first = (handle >> 12) & 0xFFFu, count = handle >> 24;
    // Values that cannot come from the allocator are ignored before they are used as an index or a
    // shift.
    if (row >= kPaletteRows || first >= 32 || count > 32 || first + count > 32) return;
    const u32 run = count == 32 ? 0xFFFFFFFFu : ((1u << count) - 1u) << first;
    VxSystemLock::Guard hold(getLock());
    mPaletteMasks[row] &= ~run;
}
