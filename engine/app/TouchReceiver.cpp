/*
 * Turns touch messages into calls on registered receivers. decodeTouchInput reads the contacts and
 * passes each through a broadcast method, which walks a doubly linked list and calls the handler
 * that fits the action. The list, its count and the walk position are file-level globals guarded
 * by one recursive lock, so the registry object itself holds no state. A record belongs to the
 * registry from add to remove, and a receiver's mpRecord is non-null exactly while it is listed.
 * GestureTouchReceiver hands its events to sGesture.
 */
#include "engine/app/TouchReceiver.h"

#include <cmath>
#include <vector>

#include "engine/app/sGesture.h"
#include "platform/sys/Mutex.h"

namespace {

std::atomic<s32> gTouchRoutingMode{3};

// The registry's list: first and last record, the lock, and the record the
// walk in progress visits next (a receiver removed during a delivery moves
// it on). The lock is never destroyed: a delivery may hold it while the
// process ends.
platform::RecursiveMutex& registryLock() {
    static platform::RecursiveMutex* const lock = new platform::RecursiveMutex();
    return *lock;
}
TouchReceiver::Record* gFirst = nullptr;
TouchReceiver::Record* gLast = nullptr;
TouchReceiver::Record* gWalkNext = nullptr;
u32 gCount = 0;

// A touch position as a whole pixel: truncated toward zero, held inside the
// 32-bit range (a position that is not a number reads as 0).
s32 wholePixel(f32 v) {
    if (!(v == v)) return 0;
    // 2147483520 is the largest float below 2^31. Converting a float beyond the s32 range is
    // undefined, so 3e9 gives 0x7FFFFF80 instead.
    if (v >= 2147483520.0f) return 0x7FFFFF80;
    if (v <= -2147483648.0f) return -0x7FFFFFFF - 1;
    return static_cast<s32>(v);
}

}  // namespace

// A list node, allocated by add and freed by remove. mEvent.mpPoints refers to mPoint in the same
// record, so a plain copy would still point into the original.
struct TouchReceiver::Record {
    TouchReceiver* mpReceiver = nullptr;
    TouchEvent mEvent;
    TouchPoint mPoint;
    Record* mpPrev = nullptr;
    Record* mpNext = nullptr;
};

s32 getTouchRoutingMode() { return gTouchRoutingMode.load(std::memory_order_acquire); }

void setTouchRoutingMode(s32 mode) { gTouchRoutingMode.store(mode, std::memory_order_release); }

// ---- TouchReceiver ----

TouchReceiver::TouchReceiver(u32 sourceFilter) : mSourceFilter(sourceFilter) {}

TouchReceiver::~TouchReceiver() { unregisterListener(); }

void TouchReceiver::onTouchDown(const TouchEvent&) {}
void TouchReceiver::onTouchMove(const TouchEvent&) {}
void TouchReceiver::onTouchUp(const TouchEvent&) {}
void TouchReceiver::touchControl(const TouchEvent&) {}

void TouchReceiver::registerListener(u32 /*value*/) { TouchListenerRegistry::instance().add(this); }

void TouchReceiver::unregisterListener() { TouchListenerRegistry::instance().remove(this); }

// ---- GestureTouchReceiver ----

GestureTouchReceiver::GestureTouchReceiver() : TouchReceiver(0) { registerListener(0); }

GestureTouchReceiver::~GestureTouchReceiver() { unregisterListener(); }

void GestureTouchReceiver::onTouchDown(const TouchEvent& event) {
    if (sGesture* gesture = sGesture::getInstance()) gesture->onTouchDown(event);
}

void GestureTouchReceiver::onTouchMove(const TouchEvent& event) {
    if (sGesture* gesture = sGesture::getInstance()) gesture->onTouchMove(event);
}

void GestureTouchReceiver::onTouchUp(const TouchEvent& event) {
    if (sGesture* gesture = sGesture::getInstance()) gesture->onTouchUp(event);
}

void GestureTouchReceiver::touchControl(const TouchEvent& event) {
    if (sGesture* gesture = sGesture::getInstance()) gesture->clearTouchFlag(event);
}

// ---- TouchListenerRegistry ----

TouchListenerRegistry& TouchListenerRegistry::instance() {
    static TouchListenerRegistry registry;
    return registry;
}

void TouchListenerRegistry::lock() const { registryLock().lock(); }

void TouchListenerRegistry::unlock() const { registryLock().unlock(); }

u32 TouchListenerRegistry::getCount() const {
    platform::ScopedLock lock(registryLock());
    return gCount;
}

void TouchListenerRegistry::add(TouchReceiver* receiver) {
    if (!receiver) return;
    platform::ScopedLock lock(registryLock());
    // A second record would deliver each event to the receiver twice.
    if (receiver->mpRecord) return;
    auto* record = new TouchReceiver::Record;
    record->mpReceiver = receiver;
    record->mEvent.mCount = 1;
    record->mEvent.mpPoints = &record->mPoint;
    // Appending at the tail keeps registration order. A receiver added by a handler is still
    // reached by the current walk, unless the record being visited was the last: gWalkNext is then
    // already null.
    record->mpPrev = gLast;
    if (gLast)
        gLast->mpNext = record;
    else
        gFirst = record;
    gLast = record;
    ++gCount;
    receiver->mpRecord = record;
}

void TouchListenerRegistry::remove(TouchReceiver* receiver) {
    if (!receiver) return;
    TouchReceiver::Record* record;
    {
        platform::ScopedLock lock(registryLock());
        record = receiver->mpRecord;
        if (!record) return;
        // With records A, B and C, a handler of A that removes B moves the next stop from B to C,
        // so the walk does not step onto a freed record.
        if (gWalkNext == record) gWalkNext = record->mpNext;
        if (record->mpPrev)
            record->mpPrev->mpNext = record->mpNext;
        else
            gFirst = record->mpNext;
        if (record->mpNext)
            record->mpNext->mpPrev = record->mpPrev;
        else
            gLast = record->mpPrev;
        --gCount;
        receiver->mpRecord = nullptr;
    }
    delete record;
}

void TouchListenerRegistry::broadcast(u32 action, u32 suppress, u32 id, f32 x, f32 y, u32 display) {
    // The mode is read once, before the lock: a handler that changes it affects later broadcasts,
    // not the walk already running.
    if (suppress != 0 || getTouchRoutingMode() != 3) return;
    platform::ScopedLock lock(registryLock());
    // A handler may broadcast again: each walk keeps its own place.
    TouchReceiver::Record* const outerNext = gWalkNext;
    // The step reads gWalkNext rather than record->mpNext, because the handler may have removed
    // and freed the record by then.
    for (TouchReceiver::Record* record = gFirst; record; record = gWalkNext) {
        gWalkNext = record->mpNext;
        TouchReceiver* receiver = record->mpReceiver;
        // A disabled receiver keeps its place in the list. The flag is read afresh at each visit,
        // so a handler can switch off a receiver further along for the same event.
        if (!receiver || !receiver->isEnabled()) continue;
        record->mEvent.mDevice = display;
        record->mEvent.mCount = 1;
        record->mPoint.mId = id;
        record->mPoint.mAction = action;
        record->mPoint.mX = wholePixel(x);
        record->mPoint.mY = wholePixel(y);
        // The handler gets its own copy: it may remove its receiver.
        TouchPoint point = record->mPoint;
        TouchEvent event = record->mEvent;
        // The copied event still points at the record's point, so it is redirected to the local
        // copy. That copy ends with this pass of the loop: a handler that wants the points later
        // must copy them.
        event.mpPoints = &point;
        switch (action) {
            case TouchPoint::ACTION_DOWN: receiver->onTouchDown(event); break;
            case TouchPoint::ACTION_MOVE: receiver->onTouchMove(event); break;
            default: receiver->onTouchUp(event); break;
        }
    }
    gWalkNext = outerNext;
}

void TouchListenerRegistry::broadcastDown(u32 suppress, u32 id, f32 x, f32 y, u32 display) {
    broadcast(TouchPoint::ACTION_DOWN, suppress, id, x, y, display);
}

void TouchListenerRegistry::broadcastMove(u32 suppress, u32 id, f32 x, f32 y, u32 display) {
    broadcast(TouchPoint::ACTION_MOVE, suppress, id, x, y, display);
}

void TouchListenerRegistry::broadcastUp(u32 suppress, u32 id, f32 x, f32 y, u32 display) {
    broadcast(TouchPoint::ACTION_UP, suppress, id, x, y, display);
}

// ---- Touch messages ----

void decodeTouchInput(platform::window::Backend& windows, platform::window::WindowId window, u32 count, u64 handle,
                      bool isSubWindow) {
    // Only the low 16 bits count: 0x10002 means 2 contacts.
    count &= 0xFFFF;
    std::vector<platform::window::TouchInput> contacts(count);
    if (count != 0 && windows.getTouchInput(handle, count, contacts.data())) {
        TouchListenerRegistry& registry = TouchListenerRegistry::instance();
        const u32 display = isSubWindow ? 1 : 0;
        for (const platform::window::TouchInput& c : contacts) {
            // Whole screen pixels are mapped to the client area; the
            // fraction of a pixel stays.
            s32 wholeX = c.x / 100;
            s32 wholeY = c.y / 100;
            // For c.x = 12345 the whole part is 123 and the fraction 0.45; if the client area
            // starts at screen x 100, the result is 23.45. Division truncates toward zero, so -150
            // splits into -1 and -0.5 and still adds up.
            const f32 fractionX = static_cast<f32>(c.x) * 0.01f - static_cast<f32>(wholeX);
            const f32 fractionY = static_cast<f32>(c.y) * 0.01f - static_cast<f32>(wholeY);
            // A contact that cannot be mapped is skipped; the rest of the message goes on.
            if (!windows.screenToClient(window, &wholeX, &wholeY)) continue;
            const f32 x = static_cast<f32>(wholeX) + fractionX;
            const f32 y = static_cast<f32>(wholeY) + fractionY;
            if (c.flags & platform::window::kTouchDown) registry.broadcastDown(0, c.id, x, y, display);
            if (c.flags & platform::window::kTouchMove) registry.broadcastMove(0, c.id, x, y, display);
            if (c.flags & platform::window::kTouchUp) registry.broadcastUp(0, c.id, x, y, display);
        }
    }
    windows.closeTouchInput(handle);
}
