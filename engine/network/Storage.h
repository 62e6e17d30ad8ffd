#pragma once
// The engine's storage object: it holds one storage service object (on the
// local network a peer channel) for a user, service and option, records
// the outcome of the service's operations in flags and an error record, and
// closes the service object safely: one that still has work outstanding is
// parked in one of eight slots until that work ends.

#include "engine/core/VxNetObject.h"
#include "engine/core/VxObject.h"
#include "engine/network/VxNetPeerChannel.h"
#include "engine/network/VxNetUniqueId.h"

namespace nNetwork {

class Storage : public VxObject {
    VX_DTI_DECLARE(Storage)

public:
    static constexpr s32 kParked = 8;
    static constexpr s32 kResults = 64;
    static constexpr u32 kBlockSize = 256;

    struct ResultEntry {
        u8 mBlock[kBlockSize];
        VxNetUniqueId mId;
        u32 mValue[2];
    };
    struct ResultList {
        u32 mCount;
        ResultEntry mEntries[kResults];
    };
    // Copies the block and the two values; the id only when the source's is
    // valid and holds a length that fits the destination's.
    static void copyEntry(ResultEntry* to, const ResultEntry& from);

    // Done flags, one per kind of finished operation (index 0 to 3).
    enum Done : s32 { DONE_1, DONE_2, DONE_3, DONE_4 };

    // The events of the storage service, as the storage and its parked
    // slots receive them.
    class Listener : public VxNetPeerChannelListener {
    public:
        virtual void onEvent1() {}
        virtual void onEvent2(const VxNetFatal& error) { (void)error; }
        virtual void onEvent3(const ResultList* results) { (void)results; }
        virtual void onEvent4(const VxNetFatal& error) { (void)error; }
        virtual void onEvent5() {}
        virtual void onEvent6(const VxNetFatal& error) { (void)error; }
        virtual void onEvent7() {}
        virtual void onEvent8(const VxNetFatal& error) { (void)error; }
        virtual void onEvent9() {}
        virtual void onEvent10() {}
        virtual void onEvent11(const VxNetFatal& error) { (void)error; }
        virtual void onEvent12(u32 value) { (void)value; }
        virtual void onEvent13(const VxNetFatal& error) { (void)error; }
    };

    Storage();
    // Deletes the service object and every parked one.
    ~Storage() override;

    // "mpStorage", "mUserIndex", "mService", "mOption", "mState", events
    // "close" and "abort".
    void registerProperties(VxPropertyList* list) override;

    // Takes over the service object (the storage's listener is registered
    // with it) and the list that result events fill; either may be null.
    void attach(VxNetPeerChannelBase* service, ResultList* results);

    // Once per frame.
    void update();
    void close();
    // Marks both running requests of the service object as aborted.
    void abort();
    // False when the handle is the one open (a close is requested then) or
    // a parked slot holds it.
    bool isReleased(u32 handle);

    Listener* getListener() { return &mListener; }
    bool isDone(Done which) const { return mDone[which]; }

    VxNetPeerChannelBase* mpStorage = nullptr;
    u32 mUserIndex = 0;
    s32 mService = 0;
    s32 mOption = 0;
    s32 mState = 0;
    bool mDone[4] = {};
    bool mClosed = false;
    bool mBusyA = false;
    bool mBusyB = false;
    bool mCloseRequested = false;
    u32 mHandle = 0;
    u32 mValue = 0;
    u32 mOperation = 0;
    u32 mSecondOperation = 0;
    VxNetFatal mError = {0, 0, 0};
    ResultList* mpResults = nullptr;

    // A service object waiting for its work to end.
    class ParkedListener : public Listener {
    public:
        void onEvent1() override { mBusyA = false; }
        void onEvent2(const VxNetFatal& error) override {
            (void)error;
            mBusyA = true;
            mBusyB = false;
        }
        VxNetPeerChannelBase* mpService = nullptr;
        u32 mHandle = 0;
        bool mBusyA = false;
        bool mBusyB = false;
    };
    ParkedListener mParked[kParked];

private:
    class OwnListener : public Listener {
    public:
        explicit OwnListener(Storage& storage) : s(storage) {}
        void onEvent1() override { s.mBusyA = false; }
        void onEvent2(const VxNetFatal& error) override;
        void onEvent3(const ResultList* results) override;
        void onEvent4(const VxNetFatal& error) override;
        void onEvent5() override;
        void onEvent6(const VxNetFatal& error) override;
        void onEvent7() override { s.mSecondOperation = 0; }
        void onEvent8(const VxNetFatal& error) override;
        void onEvent10() override;
        void onEvent11(const VxNetFatal& error) override;
        void onEvent12(u32 value) override;
        void onEvent13(const VxNetFatal& error) override;

    private:
        Storage& s;
    };

    void record(const VxNetFatal& error);
    void deleteService();

    OwnListener mListener{*this};
};

}  // namespace nNetwork
