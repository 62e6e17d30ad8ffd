/*
 * Turns recorded touch reports into per-device gesture results, in two stages that meet in mTable
 * under the system's lock. The touch handlers go through recordTouches, which only adds or
 * refreshes slots and sets flags. Once per frame updateDevice reads those flags, regroups the
 * chains, writes mResult and mState, and only then removes released slots and clears the flags.
 * Chains are slot indices rather than pointers, so a slot may be removed only through removeTouch,
 * which renumbers them.
 */
#include "engine/app/sGesture.h"

#include <cmath>
#include <cstring>

#include "engine/app/RenderView.h"
#include "engine/app/sApp.h"
#include "engine/app/sMouse.h"
#include "engine/core/VxPropertyList.h"
#include "platform/time/Clock.h"

VX_DTI_DEFINE(sGesture, cSystem, 0);

std::atomic<sGesture*> sGesture::sInstance{nullptr};

namespace {

f32 distance(const f32 a[2], const f32 b[2]) {
    const f32 dx = a[0] - b[0];
    const f32 dy = a[1] - b[1];
    return std::sqrt(dx * dx + dy * dy);
}

// Milliseconds between two counter values. The product with 10^9 is not
// taken in 64-bit integers: on a nanosecond counter it overflows after
// 9.2 seconds and a silent touch would never be released.
f32 elapsedMs(u64 now, u64 then) {
    // The difference is unsigned, so a later "then" would wrap to a huge time and release the
    // touch at once.
    if (now <= then) return 0.0f;
    const u64 frequency = platform::performanceFrequency();
    if (frequency == 0) return 0.0f;
    // With a frequency of 10,000,000, a difference of 1,500,000 ticks gives 150 ms, which is past
    // the default limit of 100.
    return static_cast<f32>(static_cast<f64>(now - then) * 1000.0 / static_cast<f64>(frequency));
}

}  // namespace

sGesture::sGesture() {
    for (u32 d = 0; d < kDevices; ++d) clearDevice(d);
    mDeviceValue[0] = mDeviceValue[1] = 1;
    if (sApp* app = sApp::getInstance()) mDeviceNum = app->getSubWindow() != 0 ? 2 : 1;
    setLockAlways(true);
    // Stored last with release order, so a thread that gets the pointer through getInstance also
    // sees the fields set above.
    sInstance.store(this, std::memory_order_release);
}

sGesture::~sGesture() {
    // No delivery is in progress once the pointer is cleared under the
    // registry's lock: the receivers' handlers find no gesture system from
    // then on, and deleting them waits for nothing.
    TouchListenerRegistry::instance().runExclusive([this] {
        sGesture* self = this;
        // Clears the pointer only while it still names this object. A failed exchange overwrites
        // its first argument, hence the local copy of this.
        sInstance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    });
    while (TouchReceiver* receiver = mpReceivers) {
        // The list owns its receivers. The head moves on before the delete, because the link
        // cannot be read afterwards.
        mpReceivers = receiver->mpNextReceiver;
        receiver->mpPrevReceiver = receiver->mpNextReceiver = nullptr;
        delete receiver;
    }
}

void sGesture::registerProperties(VxPropertyList* list) {
    cSystem::registerProperties(list);
    list->addAccessor<VX_TYPE_U32, &sGesture::getGestureSet, &sGesture::setGestureSet>(this, "mGestureSet");
    list->addMember<VX_TYPE_F32>(this, "mAutoReleaseTimeMilliSec", &mAutoReleaseTimeMilliSec);
    list->addMember<VX_TYPE_F32>(this, "mNeighborTouchIgnoreRange", &mNeighborTouchIgnoreRange);
    list->addMember<VX_TYPE_BOOL>(this, "mEnableGestureSimulation", &mEnableGestureSimulation);
    // resetDeviceProperty casts its value to s32, so 0xFFFFFFFF becomes -1, which resetDevice
    // takes as both devices.
    list->addEvent32<&sGesture::resetDeviceProperty>(this, "Reset", 0xFFFFFFFFu);
    list->addMember<VX_TYPE_U32>(this, "mDeviceNum", &mDeviceNum);
    list->addMember<VX_TYPE_U32>(this, "mDeviceMapping", &mDeviceMapping);
}

void sGesture::setGestureSet(u32 value) {
    mGestureSet = value;
    setTouchRoutingMode(static_cast<s32>(value));
}

// ---- Receivers ----

void sGesture::appendReceiver(TouchReceiver* receiver) {
    receiver->mpNextReceiver = nullptr;
    receiver->mpPrevReceiver = nullptr;
    if (!mpReceivers) {
        mpReceivers = receiver;
        return;
    }
    TouchReceiver* last = mpReceivers;
    while (last->mpNextReceiver) last = last->mpNextReceiver;
    last->mpNextReceiver = receiver;
    receiver->mpPrevReceiver = last;
}

void sGesture::attachReceiver() {
    mReceiverAttached = true;
    appendReceiver(new GestureTouchReceiver());
}

// ---- Touch events ----

s32 sGesture::findRaw(const TouchTable& table, u32 rawId) {
    for (u32 i = 0; i < table.mCount; ++i)
        if (table.mRawId[i] == rawId) return static_cast<s32>(i);
    return -1;
}

u32 sGesture::uniqueGestureId(const TouchTable& table, u32 id) {
    // Ids can collide because a chained touch carries its root's id: if raw 7 joined gesture 5 and
    // outlives raw 5, a new raw 5 gets 261. At most 16 ids are taken, so the search ends.
    for (u32 candidate = id;; candidate += 256) {
        bool taken = false;
        for (u32 i = 0; i < table.mCount && !taken; ++i) taken = table.mGestureId[i] == candidate;
        if (!taken) return candidate;
    }
}

void sGesture::recordTouches(const TouchEvent& event, u32 action) {
    if (event.mDevice >= kDevices || !event.mpPoints) return;
    VxSystemLock::Guard guard(getLock());
    TouchTable& table = mTable[event.mDevice];
    const u64 now = platform::performanceCounter();
    for (u32 p = 0; p < event.mCount; ++p) {
        const TouchPoint& point = event.mpPoints[p];
        if (action == TouchPoint::ACTION_UP && point.mAction != 3 && point.mAction != 4) continue;
        s32 slot = findRaw(table, point.mId);
        u32 flags = action == TouchPoint::ACTION_UP ? TOUCH_RELEASED : TOUCH_REPORTED;
        // A move or up whose id has no slot is dropped here. That also silences a finger whose
        // slot updateDevice removed, until it goes down again.
        if (slot < 0) {
            // Only a down adds a touch, while the table has room; a repeated
            // down is a move.
            if (action != TouchPoint::ACTION_DOWN || table.mCount >= kMaxTouches) continue;
            slot = static_cast<s32>(table.mCount);
            table.mRawId[slot] = point.mId;
            table.mGestureId[slot] = uniqueGestureId(table, point.mId);
            table.mPrev[slot] = -1;
            table.mNext[slot] = -1;
            table.mCount = static_cast<u32>(slot) + 1;
            flags |= TOUCH_BEGAN;
        }
        table.mPos[slot][0] = static_cast<f32>(point.mX);
        table.mPos[slot][1] = static_cast<f32>(point.mY);
        table.mTime[slot] = now;
        // Flags add up between updates, so a down and an up in the same frame are both still
        // visible to updateDevice. This relies on free slots holding 0.
        table.mFlags[slot] |= flags;
    }
}

void sGesture::onTouchDown(const TouchEvent& event) { recordTouches(event, TouchPoint::ACTION_DOWN); }

void sGesture::onTouchMove(const TouchEvent& event) { recordTouches(event, TouchPoint::ACTION_MOVE); }

void sGesture::onTouchUp(const TouchEvent& event) { recordTouches(event, TouchPoint::ACTION_UP); }

// ---- Control operations ----

void sGesture::clearTouchFlag(const TouchEvent& event) {
    if (event.mDevice >= kDevices) return;
    VxSystemLock::Guard guard(getLock());
    // Lasts until the device's next update, which sets the bit again if a gesture is active.
    mControl[event.mDevice] &= ~CONTROL_TOUCHING;
}

void sGesture::setControlBits(const u32* record, u32 bits) {
    if (!record || record[0] >= kDevices) return;
    VxSystemLock::Guard guard(getLock());
    // The change reaches mState at the next update. A bit set and cleared again between two
    // updates leaves no trace there.
    mControl[record[0]] |= bits;
}

void sGesture::clearControlBits(const u32* record, u32 bits) {
    if (!record || record[0] >= kDevices) return;
    VxSystemLock::Guard guard(getLock());
    mControl[record[0]] &= ~bits;
}

void sGesture::setDeviceValue(const u32* record) {
    if (!record || record[0] >= kDevices) return;
    VxSystemLock::Guard guard(getLock());
    // The fourth word is read only when the second is not 0, so a record with a zero second word
    // may be shorter.
    mDeviceValue[record[0]] = record[1] != 0 ? record[3] : 0;
    mControl[record[0]] |= 0x10;
}

// ---- The table ----

void sGesture::removeTouch(u32 device, u32 slot) {
    // Example: in the chain 0, 2, 5, removing slot 2 first links 0 with 5. Slot 5 then moves down
    // to 4, and the last loop lowers the links to match, leaving 0, 4. When a root is removed, its
    // follower becomes the root and keeps the gesture id.
    TouchTable& t = mTable[device];
    if (slot >= t.mCount) return;
    const s32 k = static_cast<s32>(slot);
    // Out of its chain.
    if (t.mPrev[k] >= 0) t.mNext[t.mPrev[k]] = t.mNext[k];
    if (t.mNext[k] >= 0) t.mPrev[t.mNext[k]] = t.mPrev[k];
    t.mPrev[k] = t.mNext[k] = -1;
    // The later slots move down by one.
    for (u32 i = slot; i + 1 < t.mCount; ++i) {
        t.mRawId[i] = t.mRawId[i + 1];
        t.mGestureId[i] = t.mGestureId[i + 1];
        t.mPos[i][0] = t.mPos[i + 1][0];
        t.mPos[i][1] = t.mPos[i + 1][1];
        t.mFlags[i] = t.mFlags[i + 1];
        t.mTime[i] = t.mTime[i + 1];
        t.mPrev[i] = t.mPrev[i + 1];
        t.mNext[i] = t.mNext[i + 1];
    }
    const u32 last = t.mCount - 1;
    t.mRawId[last] = kNone;
    t.mGestureId[last] = kNone;
    t.mPos[last][0] = t.mPos[last][1] = 0.0f;
    t.mFlags[last] = 0;
    t.mTime[last] = 0;
    t.mPrev[last] = t.mNext[last] = -1;
    t.mCount = last;
    // The links were copied with their old numbers. None can still equal k after the unlinking
    // above, so only the greater ones need lowering.
    for (u32 i = 0; i < t.mCount; ++i) {
        if (t.mPrev[i] > k) --t.mPrev[i];
        if (t.mNext[i] > k) --t.mNext[i];
    }
}

void sGesture::clearDevice(u32 device) {
    mState[device] = DeviceState{};
    mControl[device] = 0;
    Result& r = mResult[device];
    std::memset(&r, 0, sizeof(r));
    // The memset leaves 0, which is a possible id, so unused entries need kNone.
    for (u32 i = 0; i < kMaxTouches; ++i) r.mGestureId[i] = r.mReleasedId[i] = kNone;
    TouchTable& t = mTable[device];
    std::memset(&t, 0, sizeof(t));
    for (u32 i = 0; i < kMaxTouches; ++i) {
        t.mRawId[i] = t.mGestureId[i] = kNone;
        // Slot 0 is a valid link, so an empty link must be -1 and not the 0 left by the memset.
        t.mPrev[i] = t.mNext[i] = -1;
    }
}

void sGesture::resetDevice(s32 device) {
    VxSystemLock::Guard guard(getLock());
    if (device < 0) {
        clearDevice(0);
        clearDevice(1);
        return;
    }
    if (device >= static_cast<s32>(kDevices)) return;
    // With the mapping set, the exclusive or turns 0 into 1 and 1 into 0.
    clearDevice(mDeviceMapping != 0 ? static_cast<u32>(device) ^ 1u : static_cast<u32>(device));
}

// ---- The frame's update ----

void sGesture::update() {
    if (!mReceiverAttached) attachReceiver();
    VxSystemLock::Guard guard(getLock());
    // mDeviceNum is an editable property, so it is limited here before it indexes the tables.
    const u32 devices = mDeviceNum < kDevices ? mDeviceNum : kDevices;
    for (u32 d = 0; d < devices; ++d) updateDevice(d, platform::performanceCounter());
}

void sGesture::updateDevice(u32 d, u64 now) {
    TouchTable& t = mTable[d];
    for (u32 i = 0; i < t.mCount; ++i) {
        // Silent for too long: released.
        if (!(t.mFlags[i] & TOUCH_REPORTED) && elapsedMs(now, t.mTime[i]) > mAutoReleaseTimeMilliSec)
            t.mFlags[i] |= TOUCH_RELEASED;

        // A chain's members that strayed too far from its root leave.
        if (t.mPrev[i] < 0) {
            s32 m = t.mNext[i];
            while (m >= 0) {
                // Read before the removal, which resets the links of m and shifts the later slots.
                const s32 next = t.mNext[m];
                if (distance(t.mPos[m], t.mPos[i]) > mNeighborTouchIgnoreRange) {
                    removeTouch(d, static_cast<u32>(m));
                    // If m is 3 and next is 5, the removal has moved slot 5 to 4.
                    m = next > m ? next - 1 : next;
                } else {
                    m = next;
                }
            }
        }

        // New lone touches close to this one join its chain.
        for (u32 j = i + 1; j < t.mCount; ++j) {
            // Only a touch that began since the last update can join, so two established gestures
            // that drift together stay separate.
            if (!(t.mFlags[j] & TOUCH_BEGAN) || t.mPrev[j] >= 0 || t.mNext[j] >= 0) continue;
            // With a range of 50, a touch at 49 joins. At exactly 50 it does not join, but a
            // member at that distance does not leave either.
            if (!(distance(t.mPos[j], t.mPos[i]) < mNeighborTouchIgnoreRange)) continue;
            s32 last = static_cast<s32>(i);
            while (t.mNext[last] >= 0) last = t.mNext[last];
            if (last == static_cast<s32>(j)) continue;
            t.mNext[last] = static_cast<s32>(j);
            t.mPrev[j] = last;
            // The touch gives up its own id. Since it is no longer a root, it adds no gesture of
            // its own to the result.
            t.mGestureId[j] = t.mGestureId[last];
        }
    }

    // The result, from the chains' roots.
    Result& r = mResult[d];
    std::memset(&r, 0, sizeof(r));
    for (u32 i = 0; i < kMaxTouches; ++i) r.mGestureId[i] = r.mReleasedId[i] = kNone;
    auto produce = [&](u32 s) {
        const u32 index = r.mCount++;
        r.mGestureId[index] = t.mGestureId[s];
        r.mPos[index][0] = t.mPos[s][0];
        r.mPos[index][1] = t.mPos[s][1];
        if (t.mFlags[s] & TOUCH_BEGAN) r.mBeganIndex[r.mBeganCount++] = index;
    };
    for (u32 i = 0; i < t.mCount; ++i) {
        if (t.mPrev[i] >= 0) continue;
        // A root that is not released stays active even without a report, so a finger held still
        // keeps its gesture until the time limit.
        if (!(t.mFlags[i] & TOUCH_RELEASED)) {
            produce(i);
            continue;
        }
        bool include = (t.mFlags[i] & TOUCH_REPORTED) != 0;
        s32 s = static_cast<s32>(i);
        // Looks along the chain for the first touch that is still down. It carries the same
        // gesture id, so the gesture can go on at that touch's position.
        while (s >= 0) {
            if (t.mFlags[s] & TOUCH_REPORTED) include = true;
            if (!(t.mFlags[s] & TOUCH_RELEASED)) break;
            s = t.mNext[s];
        }
        // The whole chain was released, so the gesture ends, at its root's last position.
        if (s < 0) {
            const u32 index = r.mReleasedCount++;
            r.mReleasedId[index] = t.mGestureId[i];
            r.mReleasedPos[index][0] = t.mPos[i][0];
            r.mReleasedPos[index][1] = t.mPos[i][1];
        }
        // A tap that goes down and up between two updates has been reported, so it appears once as
        // active and begun, and in the same result as released.
        if (include) produce(s >= 0 ? static_cast<u32>(s) : i);
    }

    if (r.mCount != 0)
        mControl[d] |= CONTROL_TOUCHING;
    else
        mControl[d] &= ~CONTROL_TOUCHING;
    // If the touching bit goes from 0 to 1, mChanged and mOn hold 0x01 and mOff holds 0. When it
    // falls again, mOff holds it instead.
    DeviceState& state = mState[d];
    state.mPrevious = state.mCurrent;
    state.mCurrent = mControl[d];
    state.mChanged = state.mPrevious ^ state.mCurrent;
    state.mOn = state.mChanged & state.mCurrent;
    state.mOff = state.mChanged & state.mPrevious;

    // Released touches leave the table (the one that moves into a freed slot
    // is looked at too).
    for (u32 i = 0; i < t.mCount;) {
        // Removal waits until here because the result above reads the ids and positions of
        // released slots.
        if (t.mFlags[i] & TOUCH_RELEASED)
            removeTouch(d, i);
        else
            ++i;
    }
    for (u32 i = 0; i < kMaxTouches; ++i) {
        // A slot linked to itself would keep the chain walks from ending.
        if (t.mPrev[i] == static_cast<s32>(i)) t.mPrev[i] = -1;
        if (t.mNext[i] == static_cast<s32>(i)) t.mNext[i] = -1;
        t.mFlags[i] = 0;
    }
}

// ---- Touches from the mouse ----

void sGesture::simulateFromMouse() {
    sMouse* mouse = sMouse::getInstance();
    if (!mouse) return;
    u32 width = 0, height = 0;
    // Without a view both sizes stay 0, so a new press counts only at position 0, 0.
    if (RenderView* view = RenderView::getCurrent()) view->getRenderSize(&width, &height);
    const u32 devices = mDeviceNum < kDevices ? mDeviceNum : kDevices;
    for (u32 d = 0; d < devices; ++d) {
        const u32 m = mDeviceMapping != 0 ? d ^ 1u : d;
        const sMouse::Record& record = mouse->mRecord[m];
        const bool now = (record.mButtons & 1u) != 0;
        const bool before = (record.mOld & 1u) != 0;
        const bool outside = record.mX < 0 || record.mX > static_cast<s64>(width) || record.mY < 0 ||
            record.mY > static_cast<s64>(height);
        // A press that starts outside the picture does not count.
        const bool pressed = now && (before || !outside);
        TouchPoint point;
        // The id is the same on every call, so the moves and the up reach the slot that the down
        // made.
        point.mId = 0x1234ABCD;
        point.mX = record.mX;
        point.mY = record.mY;
        TouchEvent event;
        event.mDevice = d;
        event.mCount = 1;
        // The event points at the local point, so mAction set in the loop below is seen through
        // it. Both exist only for this pass of the device loop.
        event.mpPoints = &point;
        for (TouchReceiver* r = mpReceivers; r; r = r->mpNextReceiver) {
            if (r->getSourceFilter() != 0) continue;
            if (pressed) {
                point.mAction = before ? TouchPoint::ACTION_MOVE : TouchPoint::ACTION_DOWN;
                if (before)
                    r->onTouchMove(event);
                else
                    r->onTouchDown(event);
            } else if (before) {
                point.mAction = TouchPoint::ACTION_UP;
                r->onTouchUp(event);
            }
        }
    }
}
