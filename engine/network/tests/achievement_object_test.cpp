// The achievement object's fan-out of the service's events.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/network/AchievementObject.h"
#include "engine/network/VxNetSystem.h"

namespace achievement_object_test {

using nNetwork::nAchievement::Object;

namespace {

// Records each event as "<n>(args)".
struct Recorder : nNetwork::nAchievement::Listener {
    // A comma follows every argument, the last one too, so put(2, {0}) logs "2(0,)". The expected
    // strings in the table below depend on that trailing comma.
    void put(int n, std::initializer_list<uintptr_t> args) {
        std::string s = std::to_string(n) + "(";
        for (uintptr_t a : args) s += std::to_string(a) + ",";
        log.push_back(s + ")");
    }
    void onEvent1(uintptr_t a, uintptr_t b, uintptr_t c) override { put(1, {a, b, c}); }
    void onEvent2(uintptr_t a) override { put(2, {a}); }
    void onEvent3(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d) override { put(3, {a, b, c, d}); }
    void onEvent4(uintptr_t a, uintptr_t b, uintptr_t c) override { put(4, {a, b, c}); }
    void onEvent5(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d) override { put(5, {a, b, c, d}); }
    void onEvent6(uintptr_t a) override { put(6, {a}); }
    void onEvent7(uintptr_t a, uintptr_t b, uintptr_t c) override { put(7, {a, b, c}); }
    void onEvent8(uintptr_t a) override { put(8, {a}); }
    std::vector<std::string> log;
};

TEST(AchievementObjectTest, ServiceEventsAreRearrangedForEveryListener) {
    // Declared before the object, so it is destroyed after it: the object still finds the service
    // alive when it goes.
    VxNetSystem system(nullptr);
    Object object;
    VxNetAchievementService* service = VxNetAchievementService::getInstance();
    ASSERT_NE(service, nullptr);
    VxNetAchievementListener* in = service->mpListener;
    ASSERT_NE(in, nullptr);
    Recorder first, second;
    object.addListener(&first);
    object.mListeners[5] = &second;  // a gap of empty slots between them

    // The read asked for at construction comes back refused.
    system.update();
    // An assertion rather than an expectation, because the next line indexes log[0]. Only the
    // first six characters are compared, which leaves the third argument open.
    ASSERT_EQ(first.log.size(), 1u);
    EXPECT_EQ(first.log[0].substr(0, 6), "1(0,0,");
    EXPECT_FALSE(object.mChanged);

    struct Case {
        std::function<void()> send;
        const char* expected;
        bool changed;
    };
    // The leading 9 never shows up in what the listeners get. Where two service events feed one
    // listener event, the second passes its first value on at the end: onEvent6(9, 1, 2, 3)
    // arrives as 1,2,3,0 but onEvent7(9, 1, 2, 3) as 2,3,0,1.
    const Case cases[] = {
        {[&] { in->onEvent2(9, 1, 2); }, "1(1,2,0,)", false},
        {[&] { in->onEvent4(9); }, "2(0,)", true},
        {[&] { in->onEvent5(9, 3); }, "2(3,)", false},
        {[&] { in->onEvent6(9, 1, 2, 3); }, "3(1,2,3,0,)", true},
        {[&] { in->onEvent7(9, 1, 2, 3); }, "3(2,3,0,1,)", true},
        {[&] { in->onEvent8(9, 1, 2); }, "4(1,2,0,)", true},
        {[&] { in->onEvent9(9, 1, 2, 3); }, "4(2,3,1,)", true},
        {[&] { in->onEvent10(1, 2, 3); }, "5(1,2,3,0,)", true},
        {[&] { in->onEvent11(1, 2, 3); }, "5(2,3,0,1,)", true},
        {[&] { in->onEvent12(9, 4); }, "6(4,)", true},
        {[&] { in->onEvent13(1, 2); }, "7(1,2,0,)", true},
        {[&] { in->onEvent14(1, 2, 3); }, "7(2,3,1,)", true},
        {[&] { in->onEvent15(9, 5); }, "8(5,)", true},
    };
    for (const Case& c : cases) {
        first.log.clear();
        second.log.clear();
        // Cleared for each row, or the true left by onEvent4 would fail the onEvent5 row, which
        // expects false.
        object.mChanged = false;
        c.send();
        // Comparing the whole log also proves that the event came exactly once.
        EXPECT_EQ(first.log, std::vector<std::string>{c.expected});
        // The second listener sits behind empty slots, so this fails if the fan-out stops at the
        // first null one.
        EXPECT_EQ(second.log, std::vector<std::string>{c.expected});
        EXPECT_EQ(object.mChanged, c.changed) << c.expected;
    }
}

TEST(AchievementObjectTest, WithoutListenersOnlyTheFlagChangesAndDestructionStopsListening) {
    VxNetSystem system(nullptr);
    VxNetAchievementListener* in = nullptr;
    {
        // The inner block ends the object while the system lives on, so the service can still be
        // examined afterwards.
        Object object;
        in = VxNetAchievementService::getInstance()->mpListener;
        in->onEvent12(1, 2);
        EXPECT_TRUE(object.mChanged);
    }
    EXPECT_EQ(VxNetAchievementService::getInstance()->mpListener, nullptr);
    // Nothing is checked after this call; the test passes if the update gets through with a null
    // listener.
    system.update();  // the read is answered to nobody
}

// No net system is made here, so the object has to be built and destroyed without one, and its
// flag must stay false.
TEST(AchievementObjectTest, WithoutServiceItStillStands) {
    Object object;
    EXPECT_FALSE(object.mChanged);
}

}  // namespace

}  // namespace achievement_object_test
