#pragma once
// The achievement service of the local network. There is no achievement
// server on this network: every request is refused with "not available"
// (0x800b0003), so that the engine's achievement object runs unchanged.
// The net system makes the one instance and steps it once per frame.

#include "engine/network/VxNetRequest.h"

// What the service's user is told. The operations are numbered as the
// achievement object forwards them; the argument words carry the service's
// values unread (a failure record travels as its address).
class VxNetAchievementListener {
public:
    virtual ~VxNetAchievementListener() = default;
    virtual void onServiceDestroyed() {}  // 1
    virtual void onEvent2(u32 seq, uintptr_t a, uintptr_t b) { (void)seq, (void)a, (void)b; }
    // The list read (0x401) failed; `a` is the address of the failure record.
    virtual void onEvent3(u32 seq, uintptr_t a) { (void)seq, (void)a; }
    virtual void onEvent4(u32 seq) { (void)seq; }
    virtual void onEvent5(u32 seq, uintptr_t a) { (void)seq, (void)a; }
    virtual void onEvent6(u32 seq, uintptr_t a, uintptr_t b, uintptr_t c) { (void)seq, (void)a, (void)b, (void)c; }
    virtual void onEvent7(u32 seq, uintptr_t a, uintptr_t b, uintptr_t c) { (void)seq, (void)a, (void)b, (void)c; }
    virtual void onEvent8(u32 seq, uintptr_t a, uintptr_t b) { (void)seq, (void)a, (void)b; }
    virtual void onEvent9(u32 seq, uintptr_t a, uintptr_t b, uintptr_t c) { (void)seq, (void)a, (void)b, (void)c; }
    virtual void onEvent10(uintptr_t a, uintptr_t b, uintptr_t c) { (void)a, (void)b, (void)c; }
    virtual void onEvent11(uintptr_t a, uintptr_t b, uintptr_t c) { (void)a, (void)b, (void)c; }
    virtual void onEvent12(u32 seq, uintptr_t a) { (void)seq, (void)a; }
    virtual void onEvent13(uintptr_t a, uintptr_t b) { (void)a, (void)b; }
    virtual void onEvent14(uintptr_t a, uintptr_t b, uintptr_t c) { (void)a, (void)b, (void)c; }
    virtual void onEvent15(u32 seq, uintptr_t a) { (void)seq, (void)a; }
};

class VxNetAchievementService : public VxNetObject, public VxNetRequestOwner {
public:
    static constexpr s32 REQUEST_READ_LIST = 0x401;
    static constexpr s32 REQUEST_LAST = 0x406;
    static constexpr s32 E_NOT_AVAILABLE = static_cast<s32>(0x800b0003);
    static constexpr s32 E_DESTROYED_BUSY = static_cast<s32>(0x800b0006);

    // Publishes the instance.
    VxNetAchievementService();
    // Records 0x800b0006 when requests are left and steps them (with the net
    // system) until none is; tells the listener; clears the instance.
    ~VxNetAchievementService() override;

    static VxNetAchievementService* getInstance();

    // Queues 0x401 with the answer flag; *outSequence may be null.
    void readList(u32* outSequence);
    void setListener(VxNetAchievementListener* listener);
    void clearListener();
    void step() { mQueue.step(); }

    bool canStart(VxNetRequest* request) override;
    s32 begin(VxNetRequest* request) override;
    s32 run(VxNetRequest* request) override;
    void onFinished(VxNetRequest* request) override { (void)request; }
    void onFailed(VxNetRequest* request) override;

    VxNetRequestQueue mQueue;
    VxNetAchievementListener* mpListener = nullptr;

private:
    void answerFailure(VxNetRequest* request);
};
