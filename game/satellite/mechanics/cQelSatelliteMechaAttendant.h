#pragma once
// The attendant call of one seat: a station whose credit must be paid by
// hand (the credit limit reached at the end of play, or a payout above what
// the hopper may pay) calls the attendant. For now it holds the call's
// request, kind and the credit to pay; the call's screen and its settling
// come with the attendant's own work. Frame thread only.

#include "engine/core/VxObject.h"

class cQelDataSatellite;
class sQelSatelliteMechaInterface;

class cQelSatelliteMechaAttendant : public VxObject {
    VX_DTI_DECLARE(cQelSatelliteMechaAttendant)

public:
    enum eKind : s32 { KIND_NONE = -1, KIND_CREDIT_LIMIT = 0, KIND_PAYOUT = 1 };

    cQelSatelliteMechaAttendant() = default;
    cQelSatelliteMechaAttendant(s32 station, sQelSatelliteMechaInterface* mecha) : mStation(station), mpMecha(mecha) {}

    // Starts a call of the kind (0 credit limit, 1 payout).
    void start(s32 kind) {
        mRequest = true;
        mKind = kind;
    }
    // The call's step; data is the seat's (may be null).
    void update(f32 seconds, cQelDataSatellite* data);
    // The call kind; -1 when no call is in progress.
    s32 getKind() const { return mKind; }
    u32 getCreditToPay() const { return mCredit; }
    s32 getStep() const { return static_cast<s32>(mStep); }

private:
    // The call: idle, or the attendant called with the credit room kept;
    // getStep reports the number.
    enum class eStep : s32 {
        Idle = 0,
        Called = 1,
    };
    s32 mStation = -1;
    bool mRequest = false;
    eStep mStep = eStep::Idle;
    u32 mCredit = 0;
    u32 mReserved[2] = {};
    s32 mKind = KIND_NONE;
    sQelSatelliteMechaInterface* mpMecha = nullptr;
};
