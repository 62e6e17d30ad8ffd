// Where unit-generator children start: the unit emitter's placement kind
// decides between the frame record's rotation (kind 6) and the master's
// direction; a master with a parent hangs its children on the parent's
// bone when the unit entry is bound to a strip or a model. The emitter's
// serial bit numbers the children by spawn cycle instead of one by one.
// The last test runs whole frames through the unit manager's three passes,
// as the programs do, and sees the children move.

#include <gtest/gtest.h>

#include <vector>

#include "engine/effect/cEffectUnitGenerator.h"
#include "engine/effect/tests/effect_units_support.h"

namespace fxtest {
namespace unit_children_place_test {

class MasterProbe : public uTestEffect {
public:
    uEffect* createChainEffect() override {
        uEffect* e = uTestEffect::createChainEffect();
        mChildren.push_back(e);
        return e;
    }
    std::vector<uEffect*> mChildren;
};

struct UnitListDesc {
    u32 placement = 0;  // unit emitter word 0x30, bits 0-3
    bool cycleSerial = false;  // unit emitter u16 0x7A, bit 0
    u16 count = 3;  // children per step
    bool jointBlock = false;  // a unit joint block (bone 2, relation 3)
};

class UnitChildrenPlaceTest : public EffectUnitFixture {
protected:
    static constexpr s32 kBone = 2;
    static constexpr u32 kRelation = 3;
    static constexpr VxVector4 kJointOffset{0.5f, 0, 0, 0};

    rEffectList* unitList(const UnitListDesc& s) {
        EflBuilder b(1, 1);
        const u32 e = b.emitter();
        b.entry(0, word(e, 0), 11, 0, 0);
        Bytes emitter(192);
        put32(emitter, 0, ~0u);
        put32(emitter, 4, ~0u);
        put32(emitter, 8, 0x4);  // full quality
        put16(emitter, 0x0C, 8);
        put32(emitter, 16, 7);  // the seed
        put32(emitter, 0x30, s.placement);
        put16(emitter, 0x48, s.count);
        put16(emitter, 0x4C, 1);  // one run
        put16(emitter, 0x50, 1);  // of one step
        put16(emitter, 0x7A, s.cycleSerial ? 1 : 0);
        Bytes move(0x50);
        put32(move, 4, 2u << 4);  // +Y
        putF(move, 0x28, 1.0f);
        putF(move, 0x40, 1.0f);
        const u32 ue = b.block(emitter), um = b.block(move);
        u32 uj = 0;
        if (s.jointBlock) {
            Bytes joint = EflBuilder::unitScaleJoint();
            put32(joint, 0, kRelation << 8);
            putF(joint, 32, kJointOffset.x);
            put32(joint, 44, static_cast<u32>(kBone));
            putF(joint, 60, 1.0f);  // identity rotation
            put32(joint, 76, 0xFFFFFFFFu);
            putF(joint, 92, 1.0f);
            uj = b.block(joint);
        }
        Bytes file = b.file(0x100 | 2u | (2u << 4), 60.0f, ue, um);
        put32(file, 40, uj);
        return list(file);
    }
    static cEffectUnitGenerator* unitGen(uEffect* e) {
        cParticleGenerator* g = e->getGenerators();
        return g && g->getDTI() == &cEffectUnitGenerator::DTI ? static_cast<cEffectUnitGenerator*>(g) : nullptr;
    }
    // Binds the list's unit entry to a strip (only its presence is read)
    // for the length of one spawn.
    static bool spawnBound(MasterProbe* m) {
        auto* record =
            const_cast<rEffectList::EntryResources*>(m->getEffectList()->getEntry(m->getEffectList()->getListNum()));
        static u64 stand;
        record->mpEmitStrip = reinterpret_cast<rEffectStrip*>(&stand);
        const bool alive = unitGen(m)->step();
        record->mpEmitStrip = nullptr;
        return alive;
    }
};

TEST_F(UnitChildrenPlaceTest, FreeMasterPlacesChildrenByTheEmitterKind) {
    const VxVector4 quat{0, 0, 0.70710677f, 0.70710677f}, pos{1, 2, 3, 0}, dir{0, 0, 1, 0};
    struct Case {
        u32 placement;
        bool joint;
        u32 wantAxis;
        u32 wantOrder;
    } cases[] = {
        {6, false, 6, 1},  // no frame record: the master's rotation and order
        {6, true, 6, kRelation},  // the frame record's rotation and relation bits
        {4, false, 4, 1},  // along the master's direction with axis kind 4
        {2, true, 2, kRelation},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.placement << " joint " << c.joint);
        auto* m = new MasterProbe();
        ASSERT_TRUE(mUnits->addUnit(0, m, 0));
        UnitListDesc desc;
        desc.placement = c.placement;
        desc.jointBlock = c.joint;
        desc.count = 1;
        // The master faces +Z with axis kind 4 and is turned about Z.
        ASSERT_TRUE(m->startFreeWithDir(unitList(desc), ~0u, ~0u, dir, pos, 1, 4));
        m->mQuat = quat;
        cEffectUnitGenerator* g = unitGen(m);
        ASSERT_NE(g, nullptr);
        m->mFrameSteps = 1;
        EXPECT_TRUE(g->step());
        ASSERT_EQ(m->mChildren.size(), 1u);
        uEffect* child = m->mChildren[0];
        EXPECT_EQ(child->getAxisType(), c.wantAxis);
        EXPECT_EQ(child->mOrder, c.wantOrder);
        EXPECT_EQ(child->getLiveParent(), nullptr);
        EXPECT_FLOAT_EQ(child->mPos.x, pos.x);
        EXPECT_FLOAT_EQ(child->mPos.y, pos.y);
        EXPECT_FLOAT_EQ(child->mPos.z, pos.z);
        if (c.wantAxis == 6) {
            const VxVector4 want = c.joint ? VxVector4{0, 0, 0, 1} : quat;
            EXPECT_NEAR(child->mQuat.z, want.z, 1e-6f);
            EXPECT_NEAR(child->mQuat.w, want.w, 1e-6f);
        } else {
            EXPECT_FLOAT_EQ(child->mDir.z, 1.0f);
        }
    }
}

TEST_F(UnitChildrenPlaceTest, ChildrenHangOnTheParentOnlyWhenTheEntryIsBound) {
    uTestBones bones;
    for (bool bound : {false, true}) {
        for (u32 placement : {6u, 4u}) {
            SCOPED_TRACE(testing::Message() << "bound " << bound << " kind " << placement);
            auto* m = new MasterProbe();
            ASSERT_TRUE(mUnits->addUnit(0, m, 0));
            UnitListDesc desc;
            desc.placement = placement;
            desc.jointBlock = true;
            desc.count = 1;
            ASSERT_TRUE(m->startAttachedWithDir(unitList(desc), ~0u, ~0u, {0, 0, 1, 0}, &bones, 1, {0, 0, 0, 0}, 0, 4));
            ASSERT_EQ(m->getLiveParent(), &bones);
            m->mFrameSteps = 1;
            if (bound)
                EXPECT_TRUE(spawnBound(m));
            else
                EXPECT_TRUE(unitGen(m)->step());
            ASSERT_EQ(m->mChildren.size(), 1u);
            uEffect* child = m->mChildren[0];
            EXPECT_EQ(child->getAxisType(), placement);
            EXPECT_EQ(child->mOrder, kRelation);
            if (bound) {
                // The frame record's bone and offset on the master's parent.
                EXPECT_EQ(child->getLiveParent(), &bones);
                EXPECT_EQ(child->mParentNo, kBone);
                EXPECT_FLOAT_EQ(child->mOfs.x, kJointOffset.x);
            } else {
                EXPECT_EQ(child->getLiveParent(), nullptr);
            }
        }
    }
}

TEST_F(UnitChildrenPlaceTest, SerialsCountCyclesOrChildrenAsTheEmitterAsks) {
    for (bool cycles : {false, true}) {
        SCOPED_TRACE(cycles);
        auto* m = new MasterProbe();
        ASSERT_TRUE(mUnits->addUnit(0, m, 0));
        UnitListDesc desc;
        desc.cycleSerial = cycles;
        ASSERT_TRUE(m->startFree(unitList(desc), ~0u, ~0u, {0, 0, 0, 1}, {0, 0, 0, 0}, 0));
        m->mFrameSteps = 1;
        EXPECT_TRUE(unitGen(m)->step());
        ASSERT_EQ(m->mChildren.size(), 3u);
        for (u32 i = 0; i < 3; ++i) EXPECT_EQ(m->mChildren[i]->mChildIndex, static_cast<s32>(cycles ? 7 : 7 + i)) << i;
    }
}

TEST_F(UnitChildrenPlaceTest, TheManagersPassesAdvanceEffectTimeAndMoveChildren) {
    auto* m = new MasterProbe();
    ASSERT_TRUE(mUnits->addUnit(0, m, 0));
    UnitListDesc desc;
    desc.count = 1;
    ASSERT_TRUE(m->startFree(unitList(desc), ~0u, ~0u, {0, 0, 0, 1}, {0, 0, 0, 0}, 0));
    auto frame = [&] {
        mUnits->update();
        mUnits->updatePassC();
        mUnits->updatePassB();
    };
    for (int f = 0; f < 4 && m->mChildren.empty(); ++f) frame();
    ASSERT_EQ(m->mChildren.size(), 1u);
    uEffect* child = m->mChildren[0];
    frame();
    frame();
    ASSERT_TRUE(child->hasMode(uEffect::MODE_CHILD_RUNNING));
    EXPECT_GT(m->mFrameSteps, 0u);
    EXPECT_EQ(m->mChildCount, 1u);
    const f32 before = child->mPos.y;
    frame();
    EXPECT_GT(child->mFrameSteps, 0u);
    EXPECT_FLOAT_EQ(child->mPos.y - before, static_cast<f32>(child->mFrameSteps));
}

}  // namespace unit_children_place_test
}  // namespace fxtest
