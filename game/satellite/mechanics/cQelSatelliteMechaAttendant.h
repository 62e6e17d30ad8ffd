#pragma once
// The attendant call of one seat: a station whose credit must be paid by
// hand (the credit limit reached at the end of play, or a payout above what
// the hopper may pay) shows a panel with the credit to pay, blocks the
// seat's touch screen and waits, without a time limit, for the attendant's
// TEST/ENTER button; the credit then goes into the paid-out total and the
// payment is recorded as a credit operation in the game log. The mechanics
// interface runs the call each frame. Frame thread only.

#include "engine/core/VxObject.h"
#include "engine/scene/UnitLink.h"

class cQelDataSatellite;
class sQelSatelliteMechaInterface;
class uQelGuiAttendant;

class cQelSatelliteMechaAttendant : public VxObject {
    VX_DTI_DECLARE(cQelSatelliteMechaAttendant)

public:
    enum eKind : s32 { KIND_NONE = -1, KIND_CREDIT_LIMIT = 0, KIND_PAYOUT = 1 };
    // The kinds of the credit operations it records.
    static constexpr s32 kLogCreditLimit = 2;
    static constexpr s32 kLogPayout = 3;

    cQelSatelliteMechaAttendant() = default;
    cQelSatelliteMechaAttendant(s32 station, sQelSatelliteMechaInterface* mecha) : mStation(station), mpMecha(mecha) {}
    ~cQelSatelliteMechaAttendant() override;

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
    // The call's screen while it exists.
    uQelGuiAttendant* getScreen() const;
    // The amount the last settle cleared into the paid-out total.
    u32 getLastCleared() const { return mLastCleared; }

    void registerProperties(VxPropertyList* list) override;

protected:
    // ---- Where the call meets the cabinet ----
    // Adds the screen to the unit system; false (and the screen deleted)
    // without one.
    virtual bool addScreen(uQelGuiAttendant* screen);
    // The seat's full-screen touch block.
    virtual void blockTouch(bool on);
    // Whether the seat's TEST/ENTER button was released this frame.
    virtual bool isTestReleased() const;
    // Records the credit operation in the game log.
    virtual void recordCredit(s32 kind, u32 amount);

private:
    // The call by step; getStep reports the number.
    enum class eStep : s32 {
        Idle = 0,
        Open = 1,
        WaitOpened = 2,
        WaitAttendant = 3,
        WaitClosed = 4,
        Settle = 5,
    };
    s32 mStation = -1;
    bool mRequest = false;
    eStep mStep = eStep::Idle;
    u32 mCredit = 0;
    u32 mReserved[2] = {};
    s32 mKind = KIND_NONE;
    UnitLink mScreen;
    sQelSatelliteMechaInterface* mpMecha = nullptr;
    u32 mLastCleared = 0;
};
