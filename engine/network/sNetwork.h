#pragma once
// The engine's network system, one per process: it owns the net system of
// the socket layer, four network contexts, up to four sessions, the block
// pool that the sessions draw their message buffers from, and sixteen
// receive handlers (one per message tag) through which the game receives
// its messages on session slot 0. Each frame it drives all of them in a
// fixed order: the net system, the contexts, then every session's driver,
// callback and transport steps.
//
// Context states as getContextState reads them: 7 when there is no net
// system or it has failed; otherwise the first context's state that is
// neither 0 nor 2, or context 0's.

#include "engine/core/VxNetObject.h"
#include "engine/core/cSystem.h"
#include "engine/network/BlockPool.h"
#include "engine/network/Context.h"
#include "engine/network/VxNetSystem.h"

namespace nNetwork {
namespace nSharedMemory2 {
class Object;
}
namespace nRanking {
class Object;
}
namespace nAchievement {
class Object;
}
class ReceiveHandler;
class Storage;
class VoiceChat;
class Session;
class SessionDatabase;
}  // namespace nNetwork

class sNetwork : public cSystem {
    VX_DTI_DECLARE(sNetwork)

public:
    static constexpr u32 kContexts = 4;
    static constexpr u32 kSessions = 4;
    static constexpr u32 kTags = 16;
    static constexpr u32 kPoolSize = 0x40000;
    static constexpr u32 kDefaultUnresponsiveLimit = 20000;
    static constexpr u64 kPeriodMs = 600000;
    static constexpr s32 E_NO_SYSTEM = static_cast<s32>(0x80000013u);

    // Publishes the system and creates the net system from the start-up
    // record; then reset.
    explicit sNetwork(const VxNetStartInfo* info = nullptr);
    ~sNetwork() override;

    static sNetwork* getInstance();

    // "LogLevel", "mUnresponsiveLimit", "mMuteListChange", "mContext",
    // "mpSession", "mpRanking", "mpStorage", "mpVoiceChat", "mpSharedMemory".
    void registerProperties(VxPropertyList* list) override;

    // Deletes the sessions, stops the contexts, restores the defaults.
    void reset() override;
    // The network layer's log level (process-wide).
    s32 logLevel() const;
    void setLogLevel(s32 level);
    void update() override;

    // ---- Contexts ----
    void configureContexts(s32 service, s32 option);
    void startContext(u32 userIndex, s32 requestLevel, s32 service, s32 option);
    void stopContexts(u32 userIndex, s32 service);
    s32 getContextState() const;
    u32 getActiveUserIndex() const;
    bool isContextReady() const;
    s32 findContext(u32 userIndex, s32 service) const;
    bool isContextReadyFor(u32 userIndex, s32 service) const;
    s32 getContextOption(u32 userIndex, s32 service) const;
    VxNetPlayerContextBase* getService(u32 userIndex, s32 service) const;
    VxNetPlayerContextBase* getActiveService() const;
    const VxNetUniqueIdList* getActiveIdList() const;
    s32 getCommonService() const;

    // ---- Sessions ----
    // A new session in the first empty slot, initialised: null when all
    // four are taken or the pool cannot be had.
    virtual nNetwork::Session* createSession();
    virtual void deleteSessions();
    s32 findSessionSlot(const nNetwork::Session* session) const;
    nNetwork::SessionDatabase* getSessionDatabase() const;

    // ---- Ranking, achievement, storage and voice-chat objects ----
    // Each is made when there is none (the ranking with its states) and
    // returned; the deletes clear the pointer. The achievement object goes
    // only with reset.
    virtual nNetwork::nRanking::Object* createRanking();
    virtual void deleteRanking();
    virtual nNetwork::nAchievement::Object* createAchievement();
    virtual nNetwork::Storage* createStorage();
    virtual void deleteStorage();
    virtual nNetwork::VoiceChat* createVoiceChat();
    virtual void deleteVoiceChat();
    nNetwork::nRanking::Object* getRanking() const { return mpRanking; }
    nNetwork::Storage* getStorage() const { return mpStorage; }

    // ---- Shared memories (index 0 or 1; others are ignored) ----
    // Creates and starts it unless it exists; the object, or null.
    virtual nNetwork::nSharedMemory2::Object* createSharedMemory(s32 index);
    virtual void deleteSharedMemory(s32 index);
    nNetwork::nSharedMemory2::Object* getSharedMemory(s32 index) const;

    // ---- Receive handlers (session slot 0, queued, by member) ----
    bool setReceiveHandler(u32 tag, nNetwork::ReceiveHandler* handler);
    void removeReceiveHandler(u32 tag);

    // ---- Reports ----
    bool reportServiceError(u32 userIndex, s32 requestLevel, const VxNetFatal* record);
    // Calls onError unless the record is null or the main system closes.
    void reportError(const VxNetFatal* record);
    // A context changed its state (failure: its record, or null).
    virtual void onContextState(u32 userIndex, s32 state, const VxNetFatal* failure) {
        (void)userIndex, (void)state, (void)failure;
    }
    virtual bool onServiceError(u32 userIndex, s32 requestLevel, const VxNetFatal* record) {
        (void)userIndex, (void)requestLevel, (void)record;
        return false;
    }
    virtual void onError(const VxNetFatal* record) { (void)record; }

    VxNetFatal mError = {0, 0, 0};
    VxNetSystem* mpCore = nullptr;
    nNetwork::Context mContext[kContexts];
    nNetwork::Session* mpSession[kSessions] = {};
    nNetwork::nRanking::Object* mpRanking = nullptr;
    nNetwork::VoiceChat* mpVoiceChat = nullptr;
    nNetwork::nAchievement::Object* mpAchievement = nullptr;
    nNetwork::Storage* mpStorage = nullptr;
    nNetwork::nSharedMemory2::Object* mpSharedMemory[2] = {};
    nNetwork::BlockPool mBlockPool;
    nNetwork::ReceiveHandler* mReceiveHandler[kTags] = {};
    u32 mUnresponsiveLimit = kDefaultUnresponsiveLimit;
    u64 mPeriodicTime = 0;
    bool mMuteListChange = false;

private:
    bool closing() const;
    void releasePoolIfUnused();
};
