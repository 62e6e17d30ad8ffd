/*
 * Drives zone queries end to end: makeZone builds a zone in memory, Fixture registers it with an
 * sZone and binds a RecordingListener, and a query reports the elements found at the listener's
 * position through onHit. The tests compare the recorded hits with expected ones under different
 * priority rules, filters, partition modes and placements. Candidates come from the zone's global
 * list, from a packed grid, or from the tree in which update() files dynamic elements. Hits add up
 * across queries, so a test that queries again must clear them or count the total.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxStreamReader.h"

#include "engine/collision/cGridCollision.h"
#include "engine/zone/ShapeInfo.h"
#include "engine/zone/cContentsPool.h"
#include "engine/zone/cLayoutElement.h"
#include "engine/zone/cZoneLayout.h"
#include "engine/zone/cZoneListener.h"
#include "engine/zone/rZone.h"
#include "engine/zone/sZone.h"

using namespace nZone;

namespace zonetest {

// Records the hits it is told and queries at a set position.
class RecordingListener : public cZoneListener {
    VX_DTI_DECLARE(RecordingListener)

public:
    void onHit(cLayoutElement* e) override { mHits.push_back(e); }
    void getPosition(VxVector4* out) const override { *out = mPos; }
    // Keeps the order of the hits, so a comparison with an expected list checks the telling order
    // as well as the set.
    std::vector<s32> priorities() const {
        std::vector<s32> p;
        for (const cLayoutElement* e : mHits) p.push_back(e->mPriority);
        return p;
    }
    // Borrowed element pointers; the listener does not free them, and they are read while the
    // system still holds the layout.
    std::vector<cLayoutElement*> mHits;
    // Starts at the centre of the default shapes, so a fresh listener is inside them without being
    // moved.
    VxVector4 mPos{0.0f, 50.0f, 0.0f, 0.0f};
};

}  // namespace zonetest

VX_DTI_DEFINE_NAMED(zonetest::RecordingListener, "ZoneTestRecordingListener", cZoneListener, 0);
using zonetest::RecordingListener;

namespace {

struct Spec {
    s32 group;
    s32 priority;
    u32 type = ShapeInfoBase::TYPE_SPHERE;
    // The default -1 matches neither of the two contents lists that makeZone pushes, which are
    // made with 0 and 1.
    s32 contents = -1;
};

// Every element is a default shape around (0, 50, 0); the caller releases the zone.
rZone* makeZone(u32 partition, std::initializer_list<Spec> specs) {
    auto* z = new rZone();
    z->mPartitionMode = partition;
    z->mFlags |= rZone::FLAG_SHARED_POOL;
    for (int i = 0; i < 2; ++i) z->mContentsPool.mContentsListArray.push(new cContentsPool::cContentsList(i));
    for (const Spec& s : specs) {
        auto e = std::make_unique<cLayoutElement>();
        e->setShapeType(s.type);
        e->mGroupID = s.group;
        e->mPriority = s.priority;
        e->mContentsPoolID = s.contents;
        // Read before the push below, so the index equals the element's place in mElements: 0 for
        // the first, 1 for the second.
        e->mIndex = static_cast<u32>(z->mElements.size());
        // Listing all the elements here makes them candidates even without a grid or a tree; tests
        // of the tree empty this list again.
        z->mGlobalList.push_back(e->mIndex);
        z->mElements.push_back(std::move(e));
    }
    return z;
}

struct Fixture {
    sZone system;
    rZone* zone;
    RecordingListener listener;
    u32 number;
    Fixture(rZone* z, u32 rule) : zone(z) {
        number = system.registerLayout(zone, nullptr);
        // EXPECT rather than ASSERT, because a fatal gtest assertion returns from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE(system.bindListener(&listener, number));
        listener.mPriorityRuleType = rule;
    }
    ~Fixture() {
        // The layouts go first, while the zone they were registered from and the bound listener
        // are both still alive; the release then gives up the reference taken by makeZone.
        system.reset();
        zone->release();
    }
};

}  // namespace

TEST(ZoneSystem, RegistrySlotsAreReusedAndStaleBindingsDropped) {
    sZone system;
    EXPECT_EQ(sZone::getInstance(), &system);
    EXPECT_EQ(system.registerLayout(nullptr, nullptr), sZone::kInvalid);
    rZone* z = makeZone(0, {{0, 1}});
    const u32 a = system.registerLayout(z, nullptr);
    const u32 b = system.registerLayout(z, nullptr);
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, 1u);
    RecordingListener l;
    ASSERT_TRUE(system.bindListener(&l, a));
    EXPECT_TRUE(system.query(&l));
    EXPECT_TRUE(system.unregisterLayout(a));
    EXPECT_FALSE(system.unregisterLayout(a));
    // Slot 0 is empty at this point, so the query fails and also clears the listener's layout
    // pointer and index. It has to run before the slot is filled again below.
    EXPECT_FALSE(system.query(&l));
    EXPECT_EQ(l.mpZoneLayout, nullptr);
    EXPECT_EQ(l.mTargetZoneLayoutIndex, cZoneListener::kUnbound);
    // The freed slot 0 is handed out again although slot 1 is still in use; the registry does not
    // just count up to 2.
    EXPECT_EQ(system.registerLayout(z, nullptr), 0u);
    EXPECT_FALSE(system.bindListener(&l, 7));
    system.reset();
    z->release();
}

TEST(ZoneSystem, PriorityRules) {
    struct Row {
        u32 partition;
        u32 rule;
        // The arrays behind these lists live as long as rows, since aggregate initialization
        // extends them; a Row built by assignment later would be left with a dangling list.
        std::initializer_list<Spec> specs;
        std::vector<s32> told;
    };
    // Ties at the top are all told, hence 7, 7. Per group, group 1 gives 5, 5 and group 2 drops
    // its 3 for the 8; the hits come out group by group, as list order would give 5, 8, 5.
    // RULE_ALL keeps list order.
    const Row rows[] = {
        {0, cZoneListener::RULE_HIGHEST, {{0, 5}, {0, 3}, {0, 7}, {0, 7}, {0, 5}}, {7, 7}},
        {rZone::PARTITION_LAYOUT, cZoneListener::RULE_HIGHEST, {{0, 5}, {0, 3}, {0, 7}, {0, 7}, {0, 5}}, {7, 7}},
        {rZone::PARTITION_LAYOUT, cZoneListener::RULE_PER_GROUP, {{1, 5}, {2, 3}, {2, 8}, {1, 5}}, {5, 5, 8}},
        {0, cZoneListener::RULE_ALL, {{0, 5}, {0, 3}}, {5, 3}},
    };
    for (const Row& r : rows) {
        Fixture f(makeZone(r.partition, r.specs), r.rule);
        EXPECT_TRUE(f.system.query(&f.listener));
        EXPECT_EQ(f.listener.priorities(), r.told) << r.partition << "/" << r.rule;
    }
}

TEST(ZoneSystem, DisabledElementsAndGroupsAreNotTold) {
    Fixture f(makeZone(0, {{3, 1}, {4, 1}}), cZoneListener::RULE_ALL);
    f.system.getLayout(f.number)->getElement(0)->setEnable(false);
    EXPECT_TRUE(f.system.query(&f.listener));
    ASSERT_EQ(f.listener.mHits.size(), 1u);
    EXPECT_EQ(f.listener.mHits[0]->mGroupID, 4);
    // Far outside both default shapes, so even the enabled element is missed and the query returns
    // false.
    f.listener.mPos = VxVector4{500.0f, 0.0f, 0.0f, 0.0f};
    f.listener.mHits.clear();
    EXPECT_FALSE(f.system.query(&f.listener));
    EXPECT_TRUE(f.listener.mHits.empty());
}

TEST(ZoneSystem, SingleCallPerContentsListPerQuery) {
    Fixture f(makeZone(0, {{0, 1, ShapeInfoBase::TYPE_SPHERE, 1}, {0, 1, ShapeInfoBase::TYPE_AABB, 1}}),
              cZoneListener::RULE_ALL);
    f.listener.mCallSingleOnContentsGroup = true;
    EXPECT_TRUE(f.system.query(&f.listener));
    EXPECT_EQ(f.listener.mHits.size(), 1u);
    // The hits are not cleared, so the total of 2 means one more call: the mark on contents list 1
    // lasts for a single query. If it stayed set, the total would remain 1.
    EXPECT_TRUE(f.system.query(&f.listener));
    EXPECT_EQ(f.listener.mHits.size(), 2u);
}

TEST(ZoneSystem, TargetShapeTypeFiltersScans) {
    {
        Fixture f(makeZone(0, {{0, 1, ShapeInfoBase::TYPE_SPHERE}, {0, 1, ShapeInfoBase::TYPE_AABB}}),
                  cZoneListener::RULE_ALL);
        f.listener.mTargetShapeType = ShapeInfoBase::TYPE_SPHERE;
        EXPECT_TRUE(f.system.query(&f.listener));
        ASSERT_EQ(f.listener.mHits.size(), 1u);
        EXPECT_EQ(f.listener.mHits[0]->getShapeType(), u32{ShapeInfoBase::TYPE_SPHERE});
    }
    {
        // No grid: the layout's global list is scanned, which a typed listener skips.
        Fixture f(makeZone(rZone::PARTITION_LAYOUT, {{0, 1}}), cZoneListener::RULE_ALL);
        f.listener.mTargetShapeType = ShapeInfoBase::TYPE_SPHERE;
        EXPECT_FALSE(f.system.query(&f.listener));
    }
}

namespace {

// Writes the low byte first: put(b, 2, 2) appends 02 00. Bits of v above the given byte count are
// dropped.
void put(std::vector<u8>& b, u32 v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<u8>(v >> (8 * i)));
}
void putF(std::vector<u8>& b, float f) {
    u32 v;
    // Copies the bit pattern; a cast of the value would turn 100.0f into the integer 100, and
    // reading through a u32 pointer would break the aliasing rules.
    std::memcpy(&v, &f, 4);
    put(b, v, 4);
}

// A packed grid over x -100..100, y 0..100, z -100..100 in two cells along
// x: the cell x < 0 holds element 1, the cell x >= 0 element 0.
std::unique_ptr<cGridCollision> packedGrid() {
    std::vector<u8> b;
    put(b, cGridCollision::kMagic, 4);
    put(b, cGridCollision::kVersion, 4);
    for (float f : {-100.0f, 0.0f, -100.0f, 0.0f, 100.0f, 100.0f, 100.0f, 0.0f}) putF(b, f);
    put(b, 2, 2);
    put(b, 1, 2);
    put(b, cGridCollision::ITEMS_32, 1);
    put(b, 1, 1);
    // The two cell records differ just in their last word, 0 and then 1, which picks the cell's
    // entry in the item list written after them.
    for (u32 cell = 0; cell < 2; ++cell) {
        put(b, 1, 2);
        put(b, 0, 2);
        put(b, cell, 4);
    }
    put(b, 2, 4);
    // The items are crossed, 1 before 0, so a lookup that returned the cell number instead of its
    // item would fail the grid test.
    put(b, 1, 4);
    put(b, 0, 4);
    // The bytes, stream and reader are locals, so the returned grid must not refer back to them.
    VxMemoryStream s(b.data(), static_cast<u32>(b.size()), VxMemoryStream::FLAG_READ);
    VxStreamReader reader(&s, 4096);
    auto grid = std::make_unique<cGridCollision>();
    EXPECT_TRUE(grid->read(reader, 2));
    return grid;
}

}  // namespace

// The shapes are global and do not narrow the result, so the hits show which candidate list
// answered. At x = 10 the second cell gives element 0; y = 150 or z = 101 leaves the box, and both
// elements of the global list are told.
TEST(ZoneSystem, GridCellsAnswerPointsInsideTheGridBox) {
    rZone* z =
        makeZone(rZone::PARTITION_LAYOUT, {{0, 1, ShapeInfoBase::TYPE_GLOBAL}, {0, 1, ShapeInfoBase::TYPE_GLOBAL}});
    z->mGlobalList = {0, 1};
    z->mpGrid = packedGrid();
    Fixture f(z, cZoneListener::RULE_ALL);
    const struct {
        VxVector4 pos;
        std::vector<u32> told;
    } rows[] = {
        {{10, 50, 0, 0}, {0}},
        {{-10, 50, 0, 0}, {1}},
        {{10, 150, 0, 0}, {0, 1}},  // above the grid box: the global list
        {{10, 50, 101, 0}, {0, 1}},
    };
    for (const auto& r : rows) {
        f.listener.mPos = r.pos;
        f.listener.mHits.clear();
        EXPECT_TRUE(f.system.query(&f.listener));
        std::vector<u32> told;
        for (const cLayoutElement* e : f.listener.mHits) told.push_back(e->mIndex);
        EXPECT_EQ(told, r.told) << r.pos.x << "," << r.pos.y << "," << r.pos.z;
    }
}

TEST(ZoneSystem, WorldOffsetMovesTheQueryPoint) {
    Fixture f(makeZone(rZone::PARTITION_LAYOUT, {{0, 1}}), cZoneListener::RULE_ALL);
    // With this list empty and no grid, the element can be reached just through the tree, which is
    // why it is made dynamic and update() is run.
    f.zone->mGlobalList.clear();
    f.system.getLayout(f.number)->getElement(0)->setDynamic(true);
    f.system.update();
    f.system.shiftOrigin(VxVector4{1000.0f, 0.0f, 0.0f, 0.0f}, 0);
    EXPECT_FALSE(f.system.query(&f.listener));
    // The layout's offset is taken off the listener's position: 1000 - 1000 = 0, back at the
    // element's centre. No further update() is needed after the shift.
    f.listener.mPos = VxVector4{1000.0f, 50.0f, 0.0f, 0.0f};
    EXPECT_TRUE(f.system.query(&f.listener));
    EXPECT_EQ(f.listener.getLayoutOffset().x, 1000.0f);
}

TEST(ZoneSystem, DynamicElementsAreFoundThroughTheTree) {
    Fixture f(makeZone(rZone::PARTITION_LAYOUT, {{0, 1}}), cZoneListener::RULE_ALL);
    f.zone->mGlobalList.clear();
    cLayoutElement* e = f.system.getLayout(f.number)->getElement(0);
    e->setDynamic(true);
    e->mpShapeInfo->translate(VxVector4{300.0f, 0.0f, 0.0f, 0.0f});
    // Has to follow the translate, so that the tree files the element at x = 300 and not at its
    // old place.
    f.system.update();
    f.listener.mPos = VxVector4{300.0f, 50.0f, 0.0f, 0.0f};
    EXPECT_TRUE(f.system.query(&f.listener));
    f.listener.mPos = VxVector4{0.0f, 50.0f, 0.0f, 0.0f};
    EXPECT_FALSE(f.system.query(&f.listener));
}

// An element placed at a matrix is its stored shape moved by it, found
// through the layout's tree once the layout has filed it; a borrowed shape
// is copied first, so the resource keeps its own.
TEST(ZoneSystem, AnElementPlacedAtAMatrixIsFoundWhereItWasPut) {
    for (const bool borrow : {false, true}) {
        rZone* zone = makeZone(rZone::PARTITION_LAYOUT, {{0, 1}});
        // Set before Fixture registers the zone, because the layout's element is already expected
        // to be borrowing its shape right after that.
        if (borrow) zone->mFlags |= rZone::FLAG_BORROW_SHAPES;
        Fixture f(zone, cZoneListener::RULE_ALL);
        f.zone->mGlobalList.clear();
        cLayoutElement* e = f.system.getLayout(f.number)->getElement(0);
        ASSERT_EQ(e->isShapeBorrowed(), borrow);
        VxMatrix m = vxIdentity();
        // Row 3 of the matrix holds the translation, so this moves the shape by 400 along x.
        m.m[3][0] = 400.0f;
        for (int step = 0; step < 2; ++step) {  // twice: from the stored shape, not from the last place
            ASSERT_TRUE(e->setShapeMatrix(m)) << borrow;
            f.system.update();
            EXPECT_FALSE(e->isShapeBorrowed());
            // A second placement applied to the already moved shape would give 800 here.
            EXPECT_EQ(e->getShapeInfo()->getCenterPos().x, 400.0f) << borrow << " step " << step;
            f.listener.mPos = VxVector4{400.0f, 50.0f, 0.0f, 0.0f};
            EXPECT_TRUE(f.system.query(&f.listener)) << borrow;
            f.listener.mPos = VxVector4{0.0f, 50.0f, 0.0f, 0.0f};
            EXPECT_FALSE(f.system.query(&f.listener)) << borrow;
        }
        // The zone's own element stays at x = 0 in both modes; just the layout's element has
        // moved.
        EXPECT_EQ(f.zone->getElement(0)->getShapeInfo()->getCenterPos().x, 0.0f) << borrow;
    }
    // Outside a layout there is no stored shape to place.
    cLayoutElement loose;
    loose.setShapeType(ShapeInfoBase::TYPE_SPHERE);
    EXPECT_FALSE(loose.setShapeMatrix(vxIdentity()));
}
