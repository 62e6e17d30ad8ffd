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

// Whether a second thread gets through the system's lock while this thread
// holds it; waits for it (an inactive lock lets it through at once).
bool getsThroughWhileHeld(cSystem& system) {
    std::atomic<bool> entered{false};
    system.lock();
    std::thread other([&] {
        system.lock();
        entered = true;
        system.unlock();
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!entered && std::chrono::steady_clock::now() < end) std::this_thread::yield();
    const bool through = entered;
    system.unlock();
    other.join();
    return through;
}

// Whether a second thread is kept out until this thread lets go: what it
// reads once inside was written just before the unlock. (A slow second
// thread may make a broken lock look whole, never a whole one broken.)
bool isKeptOutWhileHeld(cSystem& system) {
    std::atomic<bool> started{false};
    std::atomic<int> released{0};
    int seen = -1;
    system.lock();
    std::thread other([&] {
        started = true;
        system.lock();
        seen = released;
        system.unlock();
    });
    while (!started) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // a chance to get in wrongly
    released = 1;
    system.unlock();
    other.join();
    return seen == 1;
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
    EXPECT_TRUE(getsThroughWhileHeld(system));

    system.setLockAlways(true);
    EXPECT_TRUE(system.isLockAlways());
    EXPECT_TRUE(isKeptOutWhileHeld(system));
    system.setLockAlways(false);

    cSystem::setMultithread(true);
    EXPECT_TRUE(isKeptOutWhileHeld(system));
    cSystem::setMultithread(false);
    EXPECT_TRUE(getsThroughWhileHeld(system));
}
