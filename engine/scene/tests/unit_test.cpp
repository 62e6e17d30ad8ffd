/*
 * Checks one scene unit at a time, without a main system or any update passes: its packed flag
 * word and the properties that read and write it, the rotation and parent matrices of a coordinate
 * unit, and the links that hold units weakly. States are set through the property list, so a test
 * can put a unit straight into the state it needs. The matrix tests refresh the local matrix first
 * and then the world matrix, and compare the result with one worked out by hand. The link tests
 * all use the one global link list, whose refresh empties links to units that are no longer alive.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/VxPropertyList.h"
#include "engine/math/VxConstants.h"
#include "engine/scene/UnitLink.h"
#include "engine/scene/cUnit.h"
#include "engine/scene/uCoord.h"

namespace unit_test {

namespace {

// An absolute tolerance for each matrix element. Tests that turn angles into a quaternion and back
// pass the looser 1e-4f instead.
constexpr f32 kTol = 1e-5f;

// Registers the object's properties only while the list is empty. A list therefore stays tied to
// the first object it was used with, and each new unit needs a fresh list.
VxProperty* prop(VxPropertyList& list, VxObject& object, const char* name) {
    if (!list.getHead()) object.registerProperties(&list);
    return list.findByName(name);
}

// Compares all 16 elements with non-fatal checks, so one failure still reports every other row and
// column that differs.
void expectMatrixNear(const VxMatrix& a, const VxMatrix& b, f32 tol = kTol) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], tol) << "row " << r << " col " << c;
}

// A uCoord whose matrix number 1 is a different matrix (like a joint of a model).
class JointedCoord : public uCoord {
public:
    // Only number 1 is special. Numbers 0 and -1 reach the base class, so world() in the fixture
    // below still reads the unit's own matrix.
    const VxMatrix* getWorldMatrix(s32 number) override {
        return number == 1 ? &mJoint : uCoord::getWorldMatrix(number);
    }
    VxMatrix mJoint = vxIdentity();
};

}  // namespace

TEST(UnitTest, NewUnitStartsNewOnNoLineWithDefaultSwitches) {
    cUnit unit;
    // The getters below read fields packed into this word: the low three bits hold the state (1 is
    // new), and the view mask 0xF sits from bit 16 up.
    EXPECT_EQ(unit.getFlags(), 0xF4FF9u);
    EXPECT_EQ(unit.getState(), cUnit::STATE_NEW);
    EXPECT_EQ(unit.getMoveLine(), 127u);
    EXPECT_EQ(unit.getViewMask(), 0xFu);
    EXPECT_TRUE(unit.isAlive());
    EXPECT_FALSE(unit.isActiveAndDrawOn());  // new, not active
    EXPECT_EQ(unit.mDeltaTime, 1.0f);
    EXPECT_EQ(unit.getUnitGroup(), 0u);
    EXPECT_STREQ(unit.getName(), "cUnit");
    VxVector4 sphere{};
    EXPECT_FALSE(unit.getBoundingSphere(&sphere));
    // sortValue starts at 1 so that the expected 0 proves the call wrote it.
    u32 sortClass = 0, sortValue = 1;
    unit.getSortKey(&sortClass, &sortValue);
    EXPECT_EQ(sortClass, 9u);
    EXPECT_EQ(sortValue, 0u);
}

TEST(UnitTest, KillFollowsStateAndFix) {
    // kill() turns a new or active unit into a dying one, leaves dying and dead units as they are,
    // and does nothing while fix is set. The fresh unit and list for each row keep one case from
    // leaking into the next.
    struct Case {
        u32 state;
        bool fix;
        u32 after;
    };
    const Case cases[] = {
        {cUnit::STATE_NEW, false, cUnit::STATE_DYING},   {cUnit::STATE_ACTIVE, false, cUnit::STATE_DYING},
        {cUnit::STATE_DYING, false, cUnit::STATE_DYING}, {cUnit::STATE_DEAD, false, cUnit::STATE_DEAD},
        {cUnit::STATE_NEW, true, cUnit::STATE_NEW},      {cUnit::STATE_ACTIVE, true, cUnit::STATE_ACTIVE},
    };
    for (const Case& c : cases) {
        cUnit unit;
        VxPropertyList list;
        // The state goes in before fix is set, so that kill() is the only call made under the fix.
        ASSERT_TRUE(prop(list, unit, "mBeFlag")->setU32(c.state));
        unit.setFix(c.fix);
        unit.kill();
        EXPECT_EQ(unit.getState(), c.after) << "state " << c.state << " fix " << c.fix;
        EXPECT_EQ(unit.isAlive(), c.after == cUnit::STATE_NEW || c.after == cUnit::STATE_ACTIVE);
    }
}

TEST(UnitTest, DrawSwitchesViewsAndGroups) {
    cUnit unit;
    VxPropertyList list;
    // The draw test needs the active state as well as both switches. With the unit active, each
    // check below depends on one switch alone.
    prop(list, unit, "mBeFlag")->setU32(cUnit::STATE_ACTIVE);
    EXPECT_TRUE(unit.isActiveAndDrawOn());
    unit.setDisplaySwitch(false);
    EXPECT_FALSE(unit.isActiveAndDrawOn());
    // The display switch clears 0x4000 and leaves 0x800, the bit that the Draw property clears
    // further down. Turning one back on does not restore the other.
    EXPECT_EQ(unit.getFlags() & 0x4800u, 0x800u);
    unit.setDisplaySwitch(true);
    prop(list, unit, "Draw")->setU8(0);
    EXPECT_FALSE(unit.isActiveAndDrawOn());
    EXPECT_EQ(prop(list, unit, "Trans")->getU8(), 0u);

    // Only the low 14 bits of a view mask are taken.
    ASSERT_TRUE(prop(list, unit, "mDrawView")->setU32(0xFFFF3001u));
    // 0xFFFF3001 & 0x3FFF = 0x3001. The same mask reads back through mTransView, so a write to
    // either name must be expected to show in both.
    EXPECT_EQ(unit.getViewMask(), 0x3001u);
    EXPECT_EQ(prop(list, unit, "mTransView")->getU32(), 0x3001u);
    // The mask 0xC000FFFF leaves out bits 16 to 29, where the 14 view bits lie, so this compares
    // everything except the view mask.
    EXPECT_EQ(unit.getFlags() & 0xC000FFFFu,
              0x4FFAu & ~0x800u);  // active, Draw off, the rest untouched

    // The unit is in no group. Index 64 is one past the last bit of a 64-bit group mask and must
    // simply answer false.
    EXPECT_FALSE(unit.isInGroup(64));
    EXPECT_FALSE(unit.isInGroup(3));
}

TEST(UnitTest, MoveReadsActiveAndMoveBit) {
    cUnit unit;
    VxPropertyList list;
    VxProperty* move = prop(list, unit, "Move");
    // The property reads as the move bit combined with the active state, so a new unit shows 0
    // although its bit is already on. Writing 0 clears the bit itself.
    EXPECT_EQ(move->getU8(), 0u);  // new
    prop(list, unit, "mBeFlag")->setU32(cUnit::STATE_ACTIVE);
    EXPECT_EQ(move->getU8(), 1u);
    move->setU8(0);
    EXPECT_EQ(move->getU8(), 0u);
    EXPECT_EQ(unit.getFlags() & cUnit::FLAG_MOVE, 0u);
    EXPECT_STREQ(prop(list, unit, "Name")->getString(), "cUnit");
}

TEST(UnitTest, PropertyWritesThatWouldCorruptTheListsAreRefused) {
    cUnit unit;
    VxPropertyList list;
    VxProperty* state = prop(list, unit, "mBeFlag");
    // States the passes cannot follow: none (reserved for deletion), 5-7,
    // and values that only alias a state in their low bits.
    for (u32 bad : {0u, 5u, 6u, 7u, 9u, 0x102u}) {
        // The whole value is checked, not just its low three bits: 9 & 7 is 1 and 0x102 & 7 is 2,
        // yet both are refused and the state stays new.
        state->setU32(bad);
        EXPECT_EQ(unit.getState(), cUnit::STATE_NEW) << bad;
    }
    for (u32 good : {2u, 3u, 4u, 1u}) {
        state->setU32(good);
        EXPECT_EQ(unit.getState(), good);
    }
    const u32 flags = unit.getFlags();
    // Line and group membership also live in the scene's lists, so a bare write here would leave
    // the unit and those lists disagreeing. Both writes return false and change nothing.
    EXPECT_FALSE(prop(list, unit, "mMoveLine")->setU32(3));
    EXPECT_FALSE(prop(list, unit, "mUnitGroup")->setU64(0xFF));
    EXPECT_EQ(unit.getFlags(), flags);
    EXPECT_EQ(unit.getMoveLine(), 127u);
    EXPECT_EQ(unit.getUnitGroup(), 0u);
}

// ---- uCoord ----

TEST(CoordTest, SetAngleThenGetAngleRoundTripsInEveryOrder) {
    // Several angle triples can describe one rotation. In order 4 an x of -2.9 lies below -pi/2
    // and may come back as another triple, which is why the loop compares matrices and not angles.
    const VxVector4 angles[] = {{0.3f, -1.2f, 2.5f, 0}, {-2.9f, 0.7f, -0.4f, 0}, {1.0f, 1.4f, -3.0f, 0}};
    for (u16 order = 0; order < 6; ++order) {
        for (const VxVector4& a : angles) {
            uCoord c;
            c.mOrder = order;
            c.setAngle(a);
            const VxVector4 back = c.getAngle();
            // The Euler view of the same rotation: the matrices must agree.
            uCoord d;
            d.mOrder = order;
            d.setAngle(back);
            c.updateLocalMatrix();
            d.updateLocalMatrix();
            expectMatrixNear(c.getLocalMatrix(), d.getLocalMatrix(), 1e-4f);
            EXPECT_EQ(back.w, 0.0f);
        }
    }
    // Order 4 gives the angles back while the middle (x) angle lies inside
    // (-pi/2, pi/2) and the others inside (-pi, pi].
    uCoord c;
    c.setAngle(VxVector4{0.4f, -2.0f, 3.0f, 0});
    const VxVector4 back = c.getAngle();
    EXPECT_NEAR(back.x, 0.4f, 1e-4f);
    EXPECT_NEAR(back.y, -2.0f, 1e-4f);
    EXPECT_NEAR(back.z, 3.0f, 1e-4f);
}

TEST(CoordTest, ZeroAnglesAndOrdersFromSixGiveTheIdentity) {
    // Orders 0 to 5 are the real axis orders. From 6 up, setAngle stores the identity whatever the
    // angles are, and getAngle returns zeros whatever the quaternion is.
    for (u16 order : {0, 1, 2, 3, 4, 5, 6, 7, 0xFFFF}) {
        uCoord c;
        c.mOrder = order;
        c.setAngle(VxVector4{0, 0, 0, 0});
        EXPECT_EQ(c.mQuat.x, 0.0f);
        EXPECT_EQ(c.mQuat.w, 1.0f);
        if (order >= 6) {
            c.setAngle(VxVector4{1.0f, 2.0f, 3.0f, 0});
            EXPECT_EQ(c.mQuat.x, 0.0f);
            EXPECT_EQ(c.mQuat.y, 0.0f);
            EXPECT_EQ(c.mQuat.z, 0.0f);
            EXPECT_EQ(c.mQuat.w, 1.0f);
            c.mQuat = VxVector4{0.5f, 0.5f, 0.5f, 0.5f};
            const VxVector4 a = c.getAngle();
            EXPECT_EQ(a.x, 0.0f);
            EXPECT_EQ(a.y, 0.0f);
            EXPECT_EQ(a.z, 0.0f);
            c.updateLocalMatrix();
            c.mQuat = VxVector4{0, 0, 0, 1};
        }
    }
}

TEST(CoordTest, QuaternionWithNegativeWIsStoredNegated) {
    uCoord c;
    c.mOrder = 0;
    c.setAngle(VxVector4{-3.0f, 0, 0, 0});  // converts to w < 0 before the sign rule
    EXPECT_GE(c.mQuat.w, 0.0f);
    EXPECT_LT(c.mQuat.x, 0.0f);
    c.updateLocalMatrix();
    const f32 co = std::cos(-3.0f), si = std::sin(-3.0f);
    // Rows are the images of the axes, for row vectors: y goes to (0, cos, sin). A quaternion and
    // its negation give the same matrix, so only the two sign checks above can tell them apart.
    const VxMatrix rx{{{1, 0, 0, 0}, {0, co, si, 0}, {0, -si, co, 0}, {0, 0, 0, 1}}};
    expectMatrixNear(c.getLocalMatrix(), rx);
}

TEST(CoordTest, SetAngleYKeepsTheOtherAngles) {
    uCoord c;
    c.setAngle(VxVector4{0.2f, 0.3f, -0.5f, 0});
    c.setAngleY(1.1f);
    // The x angle of 0.2 lies well inside (-pi/2, pi/2), so the triple is unique and each angle
    // can be compared directly.
    const VxVector4 a = c.getAngle();
    EXPECT_NEAR(a.x, 0.2f, 1e-4f);
    EXPECT_NEAR(a.y, 1.1f, 1e-4f);
    EXPECT_NEAR(a.z, -0.5f, 1e-4f);
}

class ParentModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Parent: rotated 90 degrees about z, scaled by 2, at (10, 20, 30).
        mParent.mOrder = 0;
        mParent.setAngle(VxVector4{0, 0, kVxHalfPi, 0});
        mParent.mPos = VxVector4{10, 20, 30, 0};
        mParent.mScale = VxVector4{2, 2, 2, 0};
        mParent.updateLocalMatrix();
        mParent.updateWorldMatrix();

        mChild.mOrder = 0;
        mChild.setAngle(VxVector4{0.3f, 0, 0, 0});
        mChild.mPos = VxVector4{1, 2, 3, 0};
        mChild.mScale = VxVector4{1, 2, 3, 0};
        mChild.setParent(&mParent, -1);
        mChild.updateLocalMatrix();
        // The local matrix carries no scale, because a unit's own scale enters in
        // updateWorldMatrix. This product therefore holds the parent's scale of 2 but not the
        // child's, which scaled() adds.
        mProduct = vxMul(mChild.getLocalMatrix(), *mParent.getWorldMatrix(-1));
    }

    // Returns a copy, since the next call overwrites the child's world matrix. The mode stays set
    // on the child afterwards.
    VxMatrix world(u16 mode) {
        mChild.mParentFlags = mode;
        mChild.updateWorldMatrix();
        return *mChild.getWorldMatrix(0);
    }

    // Rows 0-2 multiplied by the child's scale.
    VxMatrix scaled(VxMatrix m) const {
        // These repeat mChild.mScale from SetUp and must change with it. Row 3, the position, is
        // not scaled.
        const f32 s[3] = {1, 2, 3};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) m.m[r][c] *= s[r];
        return m;
    }

    uCoord mParent;
    JointedCoord mChild;
    VxMatrix mProduct;
};

TEST_F(ParentModeTest, EachModeGivesItsWorldMatrix) {
    // 3: the product.
    expectMatrixNear(world(3), scaled(mProduct));
    // 7 & 3 is 3, and the extra bit changes nothing in the result.
    expectMatrixNear(world(7), scaled(mProduct));

    // 0: identity rotation rows, the parent-transformed position.
    VxMatrix m0 = vxIdentity();
    for (int c = 0; c < 4; ++c) m0.m[3][c] = mProduct.m[3][c];
    expectMatrixNear(world(0), scaled(m0));
    // The quarter turn takes (1, 2, 3) to (-2, 1, 3), doubling gives (-4, 2, 6), and adding the
    // parent's position gives (6, 22, 36).
    EXPECT_NEAR(mProduct.m[3][0], 10.0f - 2.0f * 2.0f,
                kTol);  // (1, 2, 3) rotated, scaled by 2, moved
    EXPECT_NEAR(mProduct.m[3][1], 20.0f + 2.0f * 1.0f, kTol);
    EXPECT_NEAR(mProduct.m[3][2], 30.0f + 2.0f * 3.0f, kTol);

    // 1: rows normalised (the parent's scale of 2 removed).
    VxMatrix m1 = mProduct;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) m1.m[r][c] *= 0.5f;
    expectMatrixNear(world(1), scaled(m1));

    // 2: diagonal of the row lengths.
    VxMatrix m2 = vxIdentity();
    // The child's local rows have length 1, so each product row has the parent's length of 2.
    // After scaled() the diagonal is 2, 4, 6.
    for (int r = 0; r < 3; ++r) m2.m[r][r] = 2.0f;
    for (int c = 0; c < 4; ++c) m2.m[3][c] = mProduct.m[3][c];
    expectMatrixNear(world(2), scaled(m2));
}

TEST_F(ParentModeTest, ShortRowsStayInModeOneAndMatrixNumbersReachJoints) {
    mParent.mScale = VxVector4{0, 1, 1, 0};  // row 0 of the parent collapses
    // No local update is needed after a change of scale, because the world update applies it. Mode
    // 1 cannot normalise a row of length zero, so it has to leave that row alone.
    mParent.updateWorldMatrix();
    const VxMatrix product = vxMul(mChild.getLocalMatrix(), *mParent.getWorldMatrix(-1));
    const VxMatrix w = world(1);
    // Local row 0 is the x axis: its product with the collapsed row stays zero.
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(w.m[0][c], product.m[0][c], kTol);

    // A parent number of 0 or more follows that matrix of the parent.
    JointedCoord parent;
    parent.mJoint.m[3][0] = 100.0f;
    mChild.setParent(&parent, 1);
    mChild.mParentFlags = 3;
    mChild.updateWorldMatrix();
    // The joint is an identity moved by 100 along x, and the child's own x is 1. The parent's own
    // matrices are never updated here because only the joint is read.
    EXPECT_NEAR(mChild.getWorldMatrix(0)->m[3][0], 101.0f, kTol);
}

TEST_F(ParentModeTest, DyingParentIsDroppedForGood) {
    mParent.kill();
    // No list refresh runs in this test, so the child's own world update has to notice the dying
    // parent and let go of it. The result is then the child's local matrix with its scale.
    const VxMatrix w = world(3);
    expectMatrixNear(w, scaled(mChild.getLocalMatrix()));
    EXPECT_EQ(mChild.getParent(), nullptr);
}

TEST_F(ParentModeTest, DeletedParentIsNeverRead) {
    auto* parent = new uCoord;
    mChild.setParent(parent, -1);
    VxPropertyList list;
    EXPECT_EQ(prop(list, mChild, "mpParent")->getObject(), parent);
    delete parent;  // still new: a frame refresh would not have dropped it
    EXPECT_EQ(mChild.getParent(), nullptr);
    expectMatrixNear(world(3), scaled(mChild.getLocalMatrix()));
}

// mParentNo is set to 2, unlike the -1 from SetUp, so a property write that reset it would show. A
// refused object leaves the old parent in place.
TEST_F(ParentModeTest, ParentPropertyKeepsTheMatrixNumberAndRefusesOtherClasses) {
    mChild.mParentNo = 2;
    VxPropertyList list;
    VxProperty* p = prop(list, mChild, "mpParent");
    cUnit notCoord;
    p->setObject(&notCoord);
    EXPECT_EQ(mChild.getParent(), &mParent);
    uCoord other;
    EXPECT_TRUE(p->setObject(&other));
    EXPECT_EQ(mChild.getParent(), &other);
    EXPECT_EQ(mChild.mParentNo, 2);
}

TEST_F(ParentModeTest, ShiftOriginMovesMPosOnlyWithoutParent) {
    // Brings the world matrix up to date first, since shiftOrigin adds the offset to it directly
    // and no update follows.
    world(3);
    const VxMatrix before = *mChild.getWorldMatrix(0);
    const VxVector4 offset{5, -6, 7, 0};
    mChild.shiftOrigin(offset, VxVector4{0, 0, 0, 0});
    VxMatrix expected = before;
    expected.m[3][0] += 5;
    expected.m[3][1] -= 6;
    expected.m[3][2] += 7;
    expectMatrixNear(*mChild.getWorldMatrix(0), expected);
    // A child's mPos is relative to its parent, which is shifted too. Moving both would count the
    // offset twice at the next update.
    EXPECT_EQ(mChild.mPos.x, 1.0f);

    mParent.shiftOrigin(offset, VxVector4{0, 0, 0, 0});
    EXPECT_EQ(mParent.mPos.x, 15.0f);
    EXPECT_EQ(mParent.mPos.y, 14.0f);
    EXPECT_EQ(mParent.mPos.z, 37.0f);
}

// ---- UnitLink ----

TEST(UnitLinkTest, ListKeepsOrderAndLinksDropUnitsThatStopLiving) {
    UnitLinkList& list = getUnitLinkList();
    auto* a = new UnitLink;
    auto* b = new UnitLink;
    EXPECT_EQ(list.getLast(), b);
    EXPECT_EQ(b->getPrev(), a);
    EXPECT_EQ(a->getNext(), b);

    cUnit live, dying;
    *a = &live;
    *b = &dying;
    // A copied link is a list entry of its own, added at the tail, and has to be cleared
    // separately.
    UnitLink copy(*b);
    EXPECT_EQ(copy.get(), &dying);
    EXPECT_EQ(list.getLast(), &copy);

    dying.kill();
    EXPECT_EQ(b->get(), &dying);  // until the next refresh
    list.refreshAll();
    EXPECT_EQ(a->get(), &live);
    EXPECT_EQ(b->get(), nullptr);
    EXPECT_EQ(copy.get(), nullptr);

    // Removing the middle link joins its neighbours.
    delete b;
    EXPECT_EQ(a->getNext(), &copy);
    EXPECT_EQ(copy.getPrev(), a);
    delete a;
    // Holds only if no link made before this test is still alive, because the list is shared by
    // the whole program.
    EXPECT_EQ(copy.getPrev(), nullptr);
}

// The refresh walks the links only after a change that can drop a unit;
// each way a link can come to hold a unit that is no longer alive, made
// after a quiet refresh, is seen by the next one.
TEST(UnitLinkTest, RefreshAfterAQuietFrameSeesEveryWayAUnitStopsLiving) {
    struct Case {
        const char* name;
        // Gets a fresh unit and an empty link, and must leave the link holding the unit in a dying
        // state, as the ASSERT in the loop demands.
        void (*change)(cUnit& unit, UnitLink& link);
    };
    static const Case kCases[] = {
        {"killed",
         [](cUnit& unit, UnitLink& link) {
             link = &unit;
             // Uses up the change made by taking the unit, so the kill that follows is the only
             // news for the next refresh.
             getUnitLinkList().refreshAll();
             unit.kill();
         }},
        {"dying before the link took it",
         [](cUnit& unit, UnitLink& link) {
             unit.kill();
             // This refresh already consumes the kill. Taking a dying unit must therefore itself
             // cause the next refresh to walk the links.
             getUnitLinkList().refreshAll();
             link = &unit;
         }},
        {"copied from a link that holds a dying unit",
         [](cUnit& unit, UnitLink& link) {
             UnitLink* held = new UnitLink(&unit);
             unit.kill();
             getUnitLinkList().refreshAll();  // drops held's unit
             held->set(&unit);  // given it again while dying
             link = *held;
             // With held gone, the link under test is the only one left for the refresh to clear.
             delete held;
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        cUnit unit;
        UnitLink link;
        // The first refresh absorbs whatever earlier tests or cases left pending, and the second
        // is then a quiet one.
        getUnitLinkList().refreshAll();
        getUnitLinkList().refreshAll();  // nothing changed since the last walk
        c.change(unit, link);
        ASSERT_EQ(link.get(), &unit);
        getUnitLinkList().refreshAll();
        EXPECT_EQ(link.get(), nullptr);
    }

    // Quiet frames keep what is alive.
    cUnit live;
    UnitLink kept(&live);
    for (int i = 0; i < 3; ++i) getUnitLinkList().refreshAll();
    EXPECT_EQ(kept.get(), &live);
}

TEST(UnitLinkTest, DeletingAHeldUnitClearsItsLinks) {
    UnitLink first, second;
    auto* unit = new cUnit;
    first = unit;
    second = unit;
    // No refresh follows: deleting the unit must clear every link to it at once, or they would
    // point at freed memory.
    delete unit;
    EXPECT_EQ(first.get(), nullptr);
    EXPECT_EQ(second.get(), nullptr);
}

}  // namespace unit_test
