#pragma once
// Keeps three member flags consistent across a session: Entry (a member
// wants to take part), Match (the host fixed the members that take part)
// and Terminate (the host fixed the members that have finished). Every
// member announces its own Entry; only the host fixes the two lists, and
// every member adopts the host's list. A peer that sends an unfixed list to
// a member holding a fixed one is disconnected (0x80050083).

#include "engine/core/VxObject.h"

struct VxNetMemberInfo;
class cRemoteCall;

namespace nNetwork {

class Session;
class SessionDatabase;

class Match : public VxObject {
    VX_DTI_DECLARE(Match)

public:
    static constexpr u32 E_CONFLICT = 0x80050083u;

    Match() = default;
    ~Match() override = default;

    // Announces a changed local Entry; sends a requested list, fixed.
    virtual void update();
    virtual void attach(Session* session) { mpSession = session; }
    // A remote call of tag 3 from member `sender`.
    virtual void onRpc(s32 sender, cRemoteCall* message);
    virtual void reset();
    virtual void onMemberJoin(s32 index, const VxNetMemberInfo* info);
    virtual void onHostChange(s32 index);
    // True when done: in session only, and while the local Entry is clear
    // (set) for setEntry (clearEntry).
    virtual bool setEntry();
    virtual bool clearEntry();
    // True when scheduled: in session, on the host, no request pending, and
    // the match list not fixed (requestMatch) or fixed (requestTerminate).
    virtual bool requestMatch();
    virtual bool requestTerminate();

    Session* mpSession = nullptr;
    bool mEntrySent = false;
    bool mMatchPending = false;
    bool mTerminatePending = false;

private:
    SessionDatabase* database() const;
    bool inSession() const;
    bool isHost() const;
    bool selfEntry() const;
    void applyEntry(s32 member, bool flag);
    // The match (or terminate) list as this member sees it.
    void sendList(bool terminate, u32 target, bool forceFixed);
};

}  // namespace nNetwork
