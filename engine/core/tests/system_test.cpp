/*
 * Checks the base class for engine systems: its class record, its default operations and when its
 * lock takes effect. A small derived class stands in for a real system, and the lock tests rely on
 * probe helpers that tell whether a held system keeps others out.
 */
#include <gtest/gtest.h>

#include "engine/core/VxPropertyList.h"
#include "engine/core/cSystem.h"
#include "engine/core/tests/LockProbe.h"

namespace system_test {

using lockprobe::getsThroughWhileHeld;
using lockprobe::isKeptOutWhileHeld;

namespace {

// A system that only records its frame operations.
class sTestFrameSystem : public cSystem {
public:
    void update() override { ++mUpdates; }
    int mUpdates = 0;
};

}  // namespace

TEST(cSystemTest, AbstractBaseUnderTheRoot) {
    const VxDTI* dti = VxDTI::findByName("cSystem");
    ASSERT_EQ(dti, &cSystem::DTI);
    EXPECT_EQ(dti->mpParent, &VxObject::DTI);
    EXPECT_TRUE(dti->isAbstract());
    EXPECT_FALSE(dti->isHidden());
    EXPECT_EQ(dti->newInstance(), nullptr);
}

TEST(cSystemTest, BaseOperationsDoNothingAndOverridesAreReached) {
    sTestFrameSystem system;
    cSystem& base = system;
    base.reset();
    base.update();
    base.update();
    VxPropertyList menu;
    base.buildDebugMenu(&menu);
    EXPECT_EQ(menu.getCount(), 0u);
    EXPECT_EQ(system.mUpdates, 2);
    EXPECT_TRUE(base.isAlive());
    EXPECT_EQ(base.getLinkedObject(&system), nullptr);
}

TEST(cSystemTest, LockFollowsTheOwnAndTheEngineWideFlag) {
    sTestFrameSystem system;
    // The section flag is global, so the test first makes sure it starts cleared.
    ASSERT_FALSE(isParallelSection());
    EXPECT_FALSE(system.isLockAlways());
    EXPECT_TRUE(getsThroughWhileHeld(system));

    system.setLockAlways(true);
    EXPECT_TRUE(system.isLockAlways());
    EXPECT_TRUE(isKeptOutWhileHeld(system));
    // Cleared again, so that the next result comes from the engine-wide flag alone; either flag is
    // enough to make the lock work.
    system.setLockAlways(false);

    setParallelSection(true);
    EXPECT_TRUE(isKeptOutWhileHeld(system));
    setParallelSection(false);
    EXPECT_TRUE(getsThroughWhileHeld(system));
}

}  // namespace system_test
