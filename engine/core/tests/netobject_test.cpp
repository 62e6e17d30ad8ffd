/*
 * Tests the network layer's base object with its fatal-error record and switchable lock, the
 * service that collects such errors, the byte swaps and a 64-bit millisecond clock. An object
 * keeps the first fatal error until it is cleared. The service accepts reports only from linked
 * objects or the root object, filters them by facility and files them in slots by level. Service
 * and root object are reached through global references, so the tests clear both again before they
 * end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "engine/core/VxNetObject.h"
#include "engine/core/VxPropertyList.h"
#include "platform/time/Clock.h"

namespace netobject_test {

TEST(VxNetObjectTest, TheFirstFatalErrorWinsUntilCleared) {
    VxNetObject o;
    EXPECT_TRUE(o.mIsThreadSafe);
    EXPECT_FALSE(o.isFatal());
    o.setFatal(0x80050018, 0, VxNetObject::kNoNative);
    EXPECT_TRUE(o.isFatal());
    o.setFatal(0x80000082, 1, 2);
    // Starts with values no record here uses, so the checks prove that getFatal wrote all three
    // fields.
    VxNetFatal rec{-1, -1, -1};
    o.getFatal(&rec);
    EXPECT_EQ(rec.mNo, static_cast<s32>(0x80050018));
    EXPECT_EQ(rec.mCause, 0);
    EXPECT_EQ(rec.mNative, static_cast<s32>(0x80000000));
    o.getFatal(nullptr);

    o.clearFatal();
    EXPECT_FALSE(o.isFatal());
    o.getFatal(&rec);
    EXPECT_EQ(rec.mNo, 0);
    EXPECT_EQ(rec.mNative, 0);

    const VxNetFatal second{static_cast<s32>(0x80090001), 3, 4};
    o.setFatal(nullptr);
    // A null record is ignored and does not count as the first error.
    EXPECT_FALSE(o.isFatal());
    o.setFatal(&second);
    o.setFatal(0x80000082, 0, 0);
    EXPECT_EQ(o.mFatal.mNo, second.mNo);
    EXPECT_EQ(o.mFatal.mCause, 3);
    EXPECT_EQ(o.mLockCount, 0);
}

TEST(VxNetObjectTest, SwitchableLock) {
    VxNetObject o;
    o.lock();
    o.lock();
    // The same thread may take the lock repeatedly, and the count shows the depth; each lock needs
    // its own unlock.
    EXPECT_EQ(o.mLockCount, 2);
    o.unlock();
    o.unlock();
    EXPECT_EQ(o.mLockCount, 0);
    // With thread safety off, lock and unlock do nothing and the count stays 0. The switch is made
    // while the lock is free, so no unlock is left outstanding.
    o.setThreadSafe(false);
    o.lock();
    EXPECT_EQ(o.mLockCount, 0);
    o.unlock();
    o.setFatal(1, 2, 3);
    EXPECT_EQ(o.mLockCount, 0);

    // With the lock on, racing writers leave exactly one whole record.
    VxNetObject shared;
    std::vector<std::thread> threads;
    for (s32 i = 1; i <= 4; ++i) {
        threads.emplace_back([&shared, i] {
            for (int k = 0; k < 1000; ++k) {
                // The three fields are tied together as i, 10i and 100i, so a record mixed from
                // two writers fails the check below. A cleared record of zeros passes it too.
                shared.setFatal(i, i * 10, i * 100);
                VxNetFatal r;
                shared.getFatal(&r);
                if (r.mCause != r.mNo * 10 || r.mNative != r.mNo * 100) std::abort();
                // Clearing now and then lets the writers compete again; otherwise the first record
                // would stay for the whole run.
                if (k % 100 == 0) shared.clearFatal();
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(shared.mLockCount, 0);
}

namespace {

// Builds a record with only an error number: cause 0 and the marker for no native code.
VxNetFatal code(u32 no) { return {static_cast<s32>(no), 0, VxNetObject::kNoNative}; }

}  // namespace

TEST(VxNetServiceErrorTest, InstanceLinksAndReports) {
    EXPECT_EQ(VxNetServiceError::getInstance(), nullptr);
    auto service = std::make_unique<VxNetServiceError>();
    EXPECT_EQ(VxNetServiceError::getInstance(), service.get());
    EXPECT_EQ(service->mFacilityMask, 7u);
    VxNetServiceError& s = *service;

    VxNetObject a, b, stranger;
    s.addLink(&a);
    s.addLink(&b);
    // Newly linked objects start with value -1, and setting a value for an object that is not
    // linked changes nothing.
    s.setLinkValue(&b, 5);
    s.setLinkValue(&stranger, 9);
    EXPECT_EQ(s.mLinks[0].mpObject, &a);
    EXPECT_EQ(s.mLinks[0].mValue, -1);
    EXPECT_EQ(s.mLinks[1].mValue, 5);

    const VxNetFatal f5 = code(0x80050018);
    s.report(1, &f5, &stranger);  // not linked
    s.report(0, &f5, &a);  // level 0
    s.report(1, nullptr, &a);
    s.report(1, &f5, nullptr);
    // The facility is in the upper half of the number: 0x80050018 has 5, and 0x80070001 has 7,
    // which the service does not know.
    const VxNetFatal f7 = code(0x80070001);
    s.report(1, &f7, &a);  // unknown facility
    s.mFacilityMask &= ~VxNetServiceError::FACILITY_5;
    s.report(1, &f5, &a);  // filtered
    // None of the six reports above may have reached a slot.
    EXPECT_EQ(s.mSlots[0].mLevel, 0);
    s.mFacilityMask = 7;

    s.report(2, &f5, &b);
    EXPECT_EQ(s.mSlots[0].mLevel, 2);
    EXPECT_EQ(s.mSlots[0].mRecord.mNo, f5.mNo);
    EXPECT_EQ(s.mSlots[0].mLinkValue, 5);
    const VxNetFatal f0 = code(0x80000082);
    // Slots are tried from the front, and the search stops at a level that is not below the new
    // one. The report is lost although slot 1 is empty.
    s.report(1, &f0, &a);  // slot 0 is not below: dropped
    EXPECT_EQ(s.mSlots[0].mLevel, 2);
    EXPECT_EQ(s.mSlots[1].mLevel, 0);
    s.report(3, &f0, &a);  // replaces the untaken lower slot
    EXPECT_EQ(s.mSlots[0].mLevel, 3);
    EXPECT_EQ(s.mSlots[0].mRecord.mNo, f0.mNo);
    EXPECT_EQ(s.mSlots[0].mLinkValue, -1);

    // A taken slot of a lower level is passed over.
    s.mSlots[0] = {1, 1, f5, 0};
    const VxNetFatal f9 = code(0x80090002);
    // Level 2 is above the 1 in slot 0, but that slot is taken, so the record goes to slot 1 and
    // the first one stays.
    s.report(2, &f9, &b);
    EXPECT_EQ(s.mSlots[0].mLevel, 1);
    EXPECT_EQ(s.mSlots[1].mLevel, 2);
    EXPECT_EQ(s.mSlots[1].mRecord.mNo, f9.mNo);

    // The network root object reports without a link.
    VxNetObject root;
    s.mSlots[0] = {};
    s.mSlots[1] = {};
    s.report(1, &f0, &root);
    EXPECT_EQ(s.mSlots[0].mLevel, 0);
    VxNetServiceError::setRootObject(&root);
    s.report(1, &f0, &root);
    EXPECT_EQ(s.mSlots[0].mLevel, 1);
    EXPECT_EQ(s.mSlots[0].mLinkValue, -1);
    // The root is a plain reference to a local object, so it has to be reset before that object
    // goes out of scope.
    VxNetServiceError::setRootObject(nullptr);

    s.removeLink(&stranger);
    s.removeLink(&a);
    // The entry is emptied in place and b stays at index 1; links do not move up.
    EXPECT_EQ(s.mLinks[0].mpObject, nullptr);
    EXPECT_EQ(s.mLinks[0].mValue, -1);
    s.report(3, &f0, &a);
    EXPECT_EQ(s.mSlots[0].mLevel, 1);

    // Sixteen links at most.
    VxNetObject many[17];
    // With b still linked, 15 entries are free. many[0] takes entry 0 and many[1] to many[14] take
    // entries 2 to 15, so the last two objects find no room.
    for (VxNetObject& o : many) s.addLink(&o);  // entry 0 is free again
    EXPECT_EQ(s.mLinks[0].mpObject, &many[0]);
    EXPECT_EQ(s.mLinks[1].mpObject, &b);
    for (u32 i = 2; i < VxNetServiceError::kLinkCount; ++i) EXPECT_EQ(s.mLinks[i].mpObject, &many[i - 1]);
    s.setLinkValue(&many[16], 3);  // not linked: nothing
    s.report(3, &f0, &many[16]);
    EXPECT_EQ(s.mSlots[0].mLevel, 1);

    // Only the current instance clears the reference.
    auto other = std::make_unique<VxNetServiceError>();
    // The newer service has already become the current instance, so destroying the older one must
    // leave the reference alone.
    service.reset();
    EXPECT_EQ(VxNetServiceError::getInstance(), other.get());
    other.reset();
    EXPECT_EQ(VxNetServiceError::getInstance(), nullptr);
}

TEST(VxNetObjectTest, ByteSwaps) {
    EXPECT_EQ(swapBytes16(0x1234), 0x3412);
    EXPECT_EQ(swapBytes32(0x11223344u), 0x44332211u);
    EXPECT_EQ(swapBytes64(0x0102030405060708ull), 0x0807060504030201ull);
    static_assert(swapBytes16(swapBytes16(0xABCD)) == 0xABCD);
}

TEST(VxNetClockTest, StaysMonotonicAcrossTheTimerWrap) {
    platform::ManualClock clock;
    platform::installClock(&clock);
    // Set before the clock under test is created, since its zero point is the timer value at
    // construction.
    clock.setMs(0xFFFFFFFAu);
    VxNetClock net;
    EXPECT_EQ(net.getMilliseconds(), 0u);
    clock.setMs(4);
    net.updateMilliseconds();
    // The 32-bit difference survives the wrap: 4 - 0xFFFFFFFA is 10. A second update without timer
    // movement adds nothing.
    EXPECT_EQ(net.getMilliseconds(), 10u);
    net.updateMilliseconds();
    EXPECT_EQ(net.getMilliseconds(), 10u);

    // Three wraps in steps of a quarter of the range.
    u64 last = net.getMilliseconds();
    for (int i = 0; i < 12; ++i) {
        // Each step is less than a full turn of the 32-bit timer, so the difference is
        // unambiguous; twelve quarter turns add exactly three wraps.
        clock.advanceMs(0x40000000u);
        net.updateMilliseconds();
        EXPECT_EQ(net.getMilliseconds(), last + 0x40000000ull);
        last = net.getMilliseconds();
    }
    EXPECT_EQ(last, 10u + 3ull * 0x100000000ull);
    // Takes the local clock out of use before the service's own clock is read and before it is
    // destroyed.
    platform::installClock(nullptr);

    // The service's clock exists from start-up and never goes back.
    VxNetClock& global = VxNetClock::getInstance();
    const u64 before = global.getMilliseconds();
    global.updateMilliseconds();
    EXPECT_GE(global.getMilliseconds(), before);
}

TEST(VxNetObjectTest, Registrations) {
    const VxDTI* base = VxDTI::findByName("VxNetObject");
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->getParent(), &VxObject::DTI);
    const VxDTI* service = VxDTI::findByName("VxNetServiceError");
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->getParent(), base);
    EXPECT_EQ(service->getAttr(), 0u);
}

TEST(VxNetObjectTest, Properties) {
    VxNetServiceError s;  // the service error lists the base's properties
    s.setFatal(0x80050018, 7, VxNetObject::kNoNative);
    VxPropertyList list;
    s.registerProperties(&list);
    struct Want {
        const char* name;
        u32 type;
        bool readOnly;
    } want[] = {{"mIsThreadSafe", VX_TYPE_BOOL, true},
                {"mLockCount", VX_TYPE_S32, true},
                {"mFatal.mNo", VX_TYPE_S32, false},
                {"mFatal.mCause", VX_TYPE_S32, false},
                {"mFatal.mNative", VX_TYPE_S32, false}};
    ASSERT_EQ(list.getCount(), 5u);
    for (u32 i = 0; i < 5; ++i) {
        const VxProperty* p = list.getAt(i);
        EXPECT_STREQ(p->getName(), want[i].name);
        EXPECT_EQ(p->getType(), want[i].type);
        EXPECT_EQ(p->hasAttr(VxProperty::ATTR_READONLY), want[i].readOnly) << want[i].name;
    }
    // The values are read from the object through the list. The error number is signed, and getU32
    // returns its bit pattern, so it compares with 0x80050018 directly.
    EXPECT_EQ(list.findByName("mIsThreadSafe")->getU8(), 1u);
    EXPECT_EQ(list.findByName("mFatal.mNo")->getU32(), 0x80050018u);
    EXPECT_EQ(list.findByName("mFatal.mNative")->getU32(), 0x80000000u);
    // Writing through the property must reach the object itself, not a copy.
    EXPECT_TRUE(list.findByName("mFatal.mCause")->setU32(9));
    EXPECT_EQ(s.mFatal.mCause, 9);
}

}  // namespace netobject_test
