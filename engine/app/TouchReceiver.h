#pragma once
// Touch input on its way from the windows to whoever listens.
//
// The shell's window procedure hands every touch message to
// decodeTouchInput, which turns each contact into client pixels of the
// window it came to and reports it to the touch listener registry as a
// down, move or up event (one contact may give several, in that order). The
// registry passes each event to every registered, enabled receiver, in
// registration order, but only while the touch routing mode is 3.
//
// Threads: events are delivered on the message thread while receivers are
// made and deleted on the frame thread. The registry holds its lock while it
// delivers, and a receiver leaves the registry under the same lock, so a
// receiver is never called once its destructor has returned. A receiver's
// handler may itself add or remove receivers (the lock is recursive and the
// walk survives it), but must not wait for another thread that delivers.

#include <atomic>

#include "engine/base/VxTypes.h"
#include "platform/window/Window.h"

namespace platform::window {
class Backend;
}

// One point of a touch event: the contact's id, what happened (0 down,
// 1 move, 3 up) and where, in whole client pixels.
struct TouchPoint {
    static constexpr u32 ACTION_DOWN = 0;
    static constexpr u32 ACTION_MOVE = 1;
    static constexpr u32 ACTION_UP = 3;

    u32 mId = 0;
    u32 mAction = 0;
    s32 mX = 0;
    s32 mY = 0;
};

// What a receiver gets: the device (0 the main window, 1 the sub window)
// and its points.
struct TouchEvent {
    u32 mDevice = 0;
    u32 mCount = 0;
    const TouchPoint* mpPoints = nullptr;
};

// The touch routing mode (3 at start): the registry delivers only in mode 3.
s32 getTouchRoutingMode();
void setTouchRoutingMode(s32 mode);

class TouchListenerRegistry;

// A listener of touch events. The base ignores every event.
class TouchReceiver {
public:
    explicit TouchReceiver(u32 sourceFilter);
    // Leaves the registry (waiting for a delivery in progress to end).
    virtual ~TouchReceiver();
    TouchReceiver(const TouchReceiver&) = delete;
    TouchReceiver& operator=(const TouchReceiver&) = delete;

    virtual void onTouchDown(const TouchEvent& event);
    virtual void onTouchMove(const TouchEvent& event);
    virtual void onTouchUp(const TouchEvent& event);
    // The fourth event; the registry never sends it.
    virtual void touchControl(const TouchEvent& event);

    // Joins the registry (a second call does nothing); the value is not
    // used.
    void registerListener(u32 value);
    // Leaves the registry (a second call does nothing). A receiver that
    // overrides the handlers calls it first in its own destructor: the
    // message thread may deliver to it until this returns, and must never
    // reach a receiver whose own part is already gone.
    void unregisterListener();
    bool isRegistered() const { return mpRecord != nullptr; }

    bool isEnabled() const { return mEnabled.load(std::memory_order_acquire); }
    void setEnabled(bool enabled) { mEnabled.store(enabled, std::memory_order_release); }
    u32 getSourceFilter() const { return mSourceFilter; }

    // Links of the owner's own list of receivers.
    TouchReceiver* mpPrevReceiver = nullptr;
    TouchReceiver* mpNextReceiver = nullptr;

    // The receiver's entry in the registry's list.
    struct Record;

private:
    friend class TouchListenerRegistry;

    Record* mpRecord = nullptr;
    std::atomic<bool> mEnabled{true};
    u32 mSourceFilter = 0;
};

// The receiver of the gesture system: passes every event on to sGesture
// while one exists.
class GestureTouchReceiver : public TouchReceiver {
public:
    // Source filter 0; joins the registry at once.
    GestureTouchReceiver();
    ~GestureTouchReceiver() override;

    void onTouchDown(const TouchEvent& event) override;
    void onTouchMove(const TouchEvent& event) override;
    void onTouchUp(const TouchEvent& event) override;
    // Clears the touching bit of the event's device.
    void touchControl(const TouchEvent& event) override;
};

// The process-wide list of registered receivers.
class TouchListenerRegistry {
public:
    static TouchListenerRegistry& instance();

    // Each delivers, in registration order, to every registered and enabled
    // receiver a one-point event: the display (0 main window, 1 sub
    // window), the contact's id, the action of the call and x, y truncated
    // to whole pixels. Nothing is delivered with a non-zero suppress flag
    // or while the routing mode is not 3.
    void broadcastDown(u32 suppress, u32 id, f32 x, f32 y, u32 display);
    void broadcastMove(u32 suppress, u32 id, f32 x, f32 y, u32 display);
    void broadcastUp(u32 suppress, u32 id, f32 x, f32 y, u32 display);

    u32 getCount() const;

    // Runs fn while no event is being delivered and none can start.
    template <class F>
    void runExclusive(F&& fn) {
        lock();
        fn();
        unlock();
    }

private:
    friend class TouchReceiver;

    TouchListenerRegistry() = default;
    void add(TouchReceiver* receiver);
    void remove(TouchReceiver* receiver);
    void broadcast(u32 action, u32 suppress, u32 id, f32 x, f32 y, u32 display);
    void lock() const;
    void unlock() const;
};

// Decodes one touch message of the window (count contacts behind handle):
// converts each contact's hundredths of a screen pixel into client pixels
// (whole pixels mapped to the client area, the fraction kept) and reports
// it to the registry on display 1 for the sub window, else 0. A failed read
// drops the message's contacts. The handle is closed in every case.
void decodeTouchInput(platform::window::Backend& windows, platform::window::WindowId window, u32 count, u64 handle,
                      bool isSubWindow);
