#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/core/VxPropertyList.h"
#include "engine/core/cSystem.h"

namespace {

// A system that only records its frame operations.
class sTestFrameSystem : public cSystem {
public:
    void update() override { ++mUpdates; }
    int mUpdates = 0;
};

// Whether a second thread gets through the system's lock while this thread holds it.
bool secondThreadBlocks(cSystem& system) {
    std::atomic<bool> entered{false};
    system.lock();
    std::thread other([&] {
        system.lock();
        entered = true;
        system.unlock();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const bool blocked = !entered;
    system.unlock();
    other.join();
    return blocked;
}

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
    ASSERT_FALSE(cSystem::isMultithread());
    EXPECT_FALSE(system.isLockAlways());
    EXPECT_FALSE(secondThreadBlocks(system));

    system.setLockAlways(true);
    EXPECT_TRUE(system.isLockAlways());
    EXPECT_TRUE(secondThreadBlocks(system));
    system.setLockAlways(false);

    cSystem::setMultithread(true);
    EXPECT_TRUE(secondThreadBlocks(system));
    cSystem::setMultithread(false);
    EXPECT_FALSE(secondThreadBlocks(system));
}
