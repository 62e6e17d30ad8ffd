#pragma once
// The engine's voice-chat front end. It binds to one of sNetwork's
// sessions, receives the voice messages (tag 4) there, keeps a table of the
// members that talk and drives one local talker. There is no audio capture
// or playback behind it: the talker's requests are withdrawn at the next
// update, received voice data is dropped, and the talker table is only ever
// cleared.

#include <mutex>

#include "engine/core/VxObject.h"
#include "engine/network/Callback.h"

namespace nNetwork {

class Session;

class VoiceChat : public VxObject {
    VX_DTI_DECLARE(VoiceChat)

public:
    static constexpr u32 kTag = 4;
    static constexpr u32 kMembers = 16;
    static constexpr u32 kSessions = 4;
    static constexpr u64 kTickMs = 100;

    class Talker : public VxObject {
        VX_DTI_DECLARE(Talker)

    public:
        static constexpr u32 TASK_INIT = 0x1;
        static constexpr u32 TASK_PENDING = 0x2;
        static constexpr u32 TASK_LOOPBACK = 0x4;

        Talker() = default;
        ~Talker() override = default;
        // "mInit", "mLoopback", "mDst", "mTask", "mUpdateTime", events
        // "Init", "Final", "Loopback".
        void registerProperties(VxPropertyList* list) override;

        void init() {
            mTask |= TASK_PENDING;
            mInit = true;
        }
        void final() { mInit = false; }
        void loopback() {
            mInit = false;
            mLoopback = true;
        }
        // The 100-ms tick at network time now.
        void tick(u64 now);

        bool mInit = false;
        bool mLoopback = false;
        s32 mDst = 192;  // every member but the sender
        u32 mTask = 0;
        u64 mUpdateTime = 0;
    };

    VoiceChat();
    // Clears the talker's task and, when on, takes the voice handler off
    // every session.
    ~VoiceChat() override;

    // "mInit", "mAutoAdd", "SessionIndex", "mTalker".
    void registerProperties(VxPropertyList* list) override;

    u32 getSessionIndex() const { return mSessionIndex; }
    // 0 to 3; larger values are ignored.
    void setSessionIndex(u32 index);

    // Once per frame; does nothing while voice chat is off.
    void update();
    // A barrier for other threads: takes and releases the lock.
    void sync() { std::lock_guard<std::mutex> guard(mLock); }

    // A voice message from the sender (a route or member index, as
    // registered): the data itself is dropped.
    void onVoice(s32 sender, const void* data, u32 length);

    bool mInit = false;
    bool mByRoute = false;
    bool mAutoAdd = true;
    bool mSkipRestricted = true;
    Talker mTalker;
    u32 mTalkerTable[kMembers] = {};
    bool mHandlerRegistered = false;

private:
    class Receiver : public ReceiveHandler {
    public:
        explicit Receiver(VoiceChat* owner) : mpOwner(owner) {}
        void receive(s32 sender, const void* data, u32 length) override {
            if (mpOwner) mpOwner->onVoice(sender, data, length);
        }
        VoiceChat* mpOwner;
    };

    Session* session() const;
    void removeHandlerEverywhere();

    u32 mSessionIndex = 0;
    Receiver* mpReceiver;
    std::mutex mLock;
};

}  // namespace nNetwork
