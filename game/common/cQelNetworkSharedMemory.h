#pragma once
// Ties the program's record groups to shared-memory object 1: creates the
// seventeen groups, steps them, runs the record operations they queue with
// at most ten new requests per frame, matches the owners' answers to them
// and follows the members of the session on the ring of nodes.

#include <vector>

#include "engine/core/VxObject.h"
#include "engine/network/SharedMemory.h"

class cQelPcStations;
class cQelRecordGroup;
class cQelSharedMemoryEvent;
class cQelSharedMemoryPlayLog;
class cQelSharedMemoryGameLog;
class cQelSharedMemoryErrorLog;
class cQelSharedMemoryConfigSound;
class cQelSharedMemoryConfigPayout;
class cQelSharedMemoryPayoutControl;
class cQelSharedMemoryConfigSystem;
class cQelSharedMemoryConfigGame;
class cQelSharedMemoryConfigExchange;
class cQelSharedMemoryInspection;
class cQelSharedMemoryCenterMechanics;
class cQelSharedMemoryTestModeConfigRight;
class cQelSharedMemoryTestModeCenterRight;
class cQelSharedMemoryTestModeSpeakerRight;
class cQelSharedMemoryTestModeProjectorRight;
class cQelSharedMemoryTestModeClockRight;
class cQelSharedMemoryTestModeCenterPocketClearRight;

class cQelNetworkSharedMemory : public VxObject {
    VX_DTI_DECLARE(cQelNetworkSharedMemory)

public:
    static constexpr u32 kGroups = 17;
    static constexpr u32 kSendBudget = 10;

    class cQelSharedMemoryListener : public nNetwork::nSharedMemory2::ReplyListener {
        VX_DTI_DECLARE(cQelSharedMemoryListener)

    public:
        cQelSharedMemoryListener() = default;
        ~cQelSharedMemoryListener() override = default;
        void onGranted(u16 request) override;
        void onRefused(u16 request) override;
        cQelNetworkSharedMemory* mpOwner = nullptr;
    };

    cQelNetworkSharedMemory() = default;
    // Frees the event list only: shutdown must run first.
    ~cQelNetworkSharedMemory() override;

    // With the network system's object 1 (created when missing).
    void createGroups();
    // With a shared-memory object the caller provides.
    void createGroups(nNetwork::nSharedMemory2::Object* memory);
    void shutdown();
    // The PC's stations for the groups' checks (the satellite program).
    void setCommon(const cQelPcStations* common);

    void addEvent(cQelSharedMemoryEvent* event);
    void updateEvents();
    void updateRecordGroups();
    void answerEvent(u32 request, bool accepted);
    void addMember(s32 member);
    void removeMember(s32 member);
    bool hasEvents() const { return !mEvents.empty(); }
    u32 getEventCount() const { return static_cast<u32>(mEvents.size()); }
    // Requests sent by the last updateEvents.
    u32 getLastSent() const { return mLastSent; }

    nNetwork::nSharedMemory2::Object* getMemory() const { return mpMemory; }
    cQelRecordGroup* getGroup(u32 i) const { return i < kGroups ? mpGroups[i] : nullptr; }

    cQelSharedMemoryPlayLog* getPlayLog() const;
    cQelSharedMemoryGameLog* getGameLog() const;
    cQelSharedMemoryErrorLog* getErrorLog() const;
    cQelSharedMemoryConfigSound* getConfigSound() const;
    cQelSharedMemoryConfigPayout* getConfigPayout() const;
    cQelSharedMemoryPayoutControl* getPayoutControl() const;
    cQelSharedMemoryConfigSystem* getConfigSystem() const;
    cQelSharedMemoryConfigGame* getConfigGame() const;
    cQelSharedMemoryConfigExchange* getConfigExchange() const;
    cQelSharedMemoryInspection* getInspection() const;
    cQelSharedMemoryCenterMechanics* getCenterMechanics() const;
    cQelSharedMemoryTestModeConfigRight* getTestModeConfigRight() const;
    cQelSharedMemoryTestModeCenterRight* getTestModeCenterRight() const;
    cQelSharedMemoryTestModeSpeakerRight* getTestModeSpeakerRight() const;
    cQelSharedMemoryTestModeProjectorRight* getTestModeProjectorRight() const;
    cQelSharedMemoryTestModeClockRight* getTestModeClockRight() const;
    cQelSharedMemoryTestModeCenterPocketClearRight* getTestModeCenterPocketClearRight() const;

private:
    cQelRecordGroup* checked(u32 i) const;
    void deleteGroups();

    cQelSharedMemoryListener mListener;
    std::vector<cQelSharedMemoryEvent*> mEvents;
    cQelRecordGroup* mpGroups[kGroups] = {};
    nNetwork::nSharedMemory2::Object* mpMemory = nullptr;
    const cQelPcStations* mpCommon = nullptr;
    bool mNetworkMemory = false;
    u32 mLastSent = 0;
};
