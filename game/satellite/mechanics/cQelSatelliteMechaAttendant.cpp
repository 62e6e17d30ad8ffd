/*
 * Runs the attendant call of one station as a sequence of steps, at most one per update: take a
 * request, open the screen, wait for the attendant, close the screen, then clear and log the
 * credit. Touch input is blocked from the opening of the screen until it has closed. The screen is
 * a unit that can vanish on its own, so each step looks it up again and goes on without it if it
 * is gone. The credit is cleared only at the end, after the test input has been released.
 */
#include "game/satellite/mechanics/cQelSatelliteMechaAttendant.h"

#include <cstdio>
#include <ctime>

#include "engine/core/VxPropertyList.h"
#include "engine/scene/sUnit.h"
#include "game/common/cQelNetworkSharedMemory.h"
#include "game/common/cQelSharedMemoryGroups.h"
#include "game/common/sQelGesture.h"
#include "game/satellite/mechanics/sQelSatelliteMechaInterface.h"
#include "game/satellite/screens/QelStationScreen.h"
#include "game/satellite/screens/uQelGuiAttendant.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/state/cQelSatelliteFlowServices.h"
#include "game/satellite/state/cQelSharedMemoryAccess.h"

VX_DTI_DEFINE(cQelSatelliteMechaAttendant, VxObject, 0);

// Kills a screen that is still up, so that it does not outlive the call it belongs to.
cQelSatelliteMechaAttendant::~cQelSatelliteMechaAttendant() {
    if (cUnit* u = mScreen.get()) u->kill();
}

uQelGuiAttendant* cQelSatelliteMechaAttendant::getScreen() const {
    cUnit* u = mScreen.get();
    // Null both when the unit is gone and when it is not an attendant screen; callers treat the
    // two alike.
    return u ? u->as<uQelGuiAttendant>() : nullptr;
}

// Takes over the screen: if it cannot be added it is deleted here, so the caller may keep the
// pointer only when this returns true. The unit group bit is 19 for odd stations and 18 for even
// ones.
bool cQelSatelliteMechaAttendant::addScreen(uQelGuiAttendant* screen) {
    sUnit* units = sUnit::getInstance();
    const u64 group = u64{1} << ((mStation & 1) ? 19 : 18);
    if (!units || !units->addUnit(uQelGuiAttendant::kMoveLine, screen, group)) {
        delete screen;
        return false;
    }
    return true;
}

void cQelSatelliteMechaAttendant::blockTouch(bool on) {
    if (sQelGesture* g = sQelGesture::getInstance(); g && mStation >= 0) g->setAreaRow4(static_cast<u32>(mStation), on);
}

bool cQelSatelliteMechaAttendant::isTestReleased() const {
    // Without a mechanics interface or a station number this stays false, and the sequence then
    // remains in WaitAttendant.
    return mpMecha && mStation >= 0 && mpMecha->isTestReleased(static_cast<u32>(mStation) & 1u);
}

// Each link on the way to the log may be null, in which case no entry is written and the sequence
// carries on.
void cQelSatelliteMechaAttendant::recordCredit(s32 kind, u32 amount) {
    cQelSatelliteFlowServices* system = cQelSatelliteFlowServices::getInstance();
    cQelSharedMemoryAccess* access = system ? system->getSharedMemoryAccess() : nullptr;
    cQelNetworkSharedMemory* memory = access ? access->getMemory() : nullptr;
    cQelSharedMemoryGameLog* log = memory ? memory->getGameLog() : nullptr;
    if (log && mStation >= 0)
        log->addCreditLog(static_cast<u32>(mStation), kind, amount, 0, static_cast<s64>(std::time(nullptr)));
}

void cQelSatelliteMechaAttendant::update(f32, cQelDataSatellite* data) {
    switch (mStep) {
        case eStep::Idle:
            if (!mRequest) break;
            // Consumed here so that one request starts one sequence. The flag is not looked at
            // again until the step is back at Idle.
            mRequest = false;
            // The amount for the screen is fixed at this point; what gets logged is measured
            // separately in Settle.
            mCredit = data ? data->getCreditRoom() : 0;
            mStep = eStep::Open;
            break;
        case eStep::Open: {
            auto* screen = new uQelGuiAttendant();
            uQelGuiAttendant::Params p;
            p.mDrawView = qelStationDrawView(mStation);
            p.mStation = mStation;
            p.mCredit = mCredit;
            p.mKind = mKind;
            screen->setup(p);
            if (addScreen(screen)) mScreen = screen;
            // Done even when no screen could be added; WaitClosed takes the block off again on
            // either path.
            blockTouch(true);
            mStep = eStep::WaitOpened;
            break;
        }
        case eStep::WaitOpened: {
            // Without a unit system there is no screen to wait for.
            const uQelGuiAttendant* screen = getScreen();
            if (!screen || screen->isOpened()) mStep = eStep::WaitAttendant;
            break;
        }
        case eStep::WaitAttendant:
            if (!isTestReleased()) break;
            if (uQelGuiAttendant* screen = getScreen()) screen->requestClose();
            mStep = eStep::WaitClosed;
            break;
        case eStep::WaitClosed: {
            const uQelGuiAttendant* screen = getScreen();
            // Waits only while a screen exists and is still closing; one that has already gone
            // counts as closed.
            if (screen && !screen->isClosed()) break;
            if (cUnit* u = mScreen.get()) u->kill();
            mScreen = nullptr;
            blockTouch(false);
            mStep = eStep::Settle;
            break;
        }
        case eStep::Settle: {
            // What the seat actually cleared: nothing in the seat's test mode or
            // while an amount waits to be revealed, and the whole credit (also
            // above what the screen shows) otherwise.
            const u32 before = data ? data->getCredit() : 0;
            const bool cleared = data && data->clearCreditToPaid();
            // The amount is the difference between two readings, so the first must be taken before
            // the clear: 120 before and 0 after gives 120. If there is no data or the seat
            // refuses, it is 0, and that 0 is logged as well.
            mLastCleared = cleared ? before - data->getCredit() : 0;
            // Needs mKind, so it must run before the reset below. Any kind other than KIND_PAYOUT
            // is logged as the credit limit.
            recordCredit(mKind == KIND_PAYOUT ? kLogPayout : kLogCreditLimit, mLastCleared);
            // The attendant's logs tell what went by hand.
            std::printf("mechanics board: seat %d: %u medals paid by hand, credit %u\n", mStation & 1, mLastCleared,
                        data ? data->getCredit() : 0u);
            std::fflush(stdout);
            mKind = KIND_NONE;
            mCredit = 0;
            mStep = eStep::Idle;
            break;
        }
    }
}

void cQelSatelliteMechaAttendant::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_S32>(this, "サテライト番号", &mStation);
    list->addMember<VX_TYPE_BOOL>(this, "リクエスト", &mRequest);
    list->addMember<VX_TYPE_U32>(this, "クリアクレジット数", &mCredit);
    // The entry labelled as the state shows mKind, the reason for the call; the step of the
    // sequence is not listed.
    list->addMember<VX_TYPE_S32>(this, "状態", &mKind);
}
