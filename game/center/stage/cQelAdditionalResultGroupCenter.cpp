/*
 * Runs two nested state machines that put up and take down one win display per station. The group
 * polls the station amounts each frame, creates a unit where an amount has appeared, asks it to
 * close when the amount falls to 0 and deletes it once it reports finished. Each unit opens its
 * display and light effect, waits for the close request, then lets both run out before killing
 * them. The group updates its units after its own state step, so a new unit opens, and a shown
 * unit starts closing, in the same frame.
 */
#include "game/center/stage/cQelAdditionalResultGroupCenter.h"

#include "engine/core/sResource.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/uEffect.h"
#include "engine/gui/rGUI.h"
#include "engine/math/VxConstants.h"
#include "engine/scene/sUnit.h"
#include "game/center/screens/QelCenterUnits.h"
#include "game/center/state/cQelCenterFlowServices.h"
#include "game/center/state/cQelDataCenter.h"
#include "game/common/uExtGUICounter.h"

VX_DTI_DEFINE(cQelAdditionalResultUnitCenter, VxObject, 0);
VX_DTI_DEFINE(cQelAdditionalResultGroupCenter, VxObject, 0);

namespace {
constexpr const char* kLayout = "ct\\cmn\\ntc\\gui\\result_win";
constexpr const char* kLights[3] = {"eff\\rlt\\efl\\ef_ct_rlt_led00", "eff\\rlt\\efl\\ef_ct_rlt_led01",
                                    "eff\\rlt\\efl\\ef_ct_rlt_led02"};
// Both angle tables are indexed by station, 0 to 5. The effect angles are turned into radians in
// open(); the display angles are passed on as they stand.
constexpr f32 kEffectAngle[6] = {-145.5f, -90.0f, -35.5f, 35.5f, 90.0f, 145.5f};
constexpr f32 kDisplayAngle[6] = {144.0f, 90.0f, 36.0f, 324.0f, 270.0f, 216.0f};
constexpr u32 kMoveLineDisplay = 13, kMoveLineEffect = 14;
constexpr u64 kGroup = 0x20000;

// Returns a reference that the caller must release, or null when the resource is absent or of
// another type; the type check is what makes the callers' static_cast valid.
cResource* lookUp(const VxDTI* type, const char* path) {
    sResource* resources = sResource::getInstance();
    cResource* r = resources ? resources->getResource(type, path, sResource::REQ_LOOKUP) : nullptr;
    if (r && !r->isKindOf(type)) {
        r->release();
        r = nullptr;
    }
    return r;
}
}  // namespace

s32 cQelAdditionalResultUnitCenter::lightLevelOf(u32 amount) {
    // Lower bounds are inclusive: 499 gives -1, 500 gives 0, 4999 gives 1 and 5000 gives 2.
    return amount >= 5000 ? 2 : amount >= 1000 ? 1 : amount >= 500 ? 0 : -1;
}

u32 cQelAdditionalResultUnitCenter::digitsOf(u32 amount) {
    // Stops at 6, the number of digit items that open() names on the display; 1000 gives 4, and
    // 100000 or more gives 6.
    return amount < 10 ? 1 : amount < 100 ? 2 : amount < 1000 ? 3 : amount < 10000 ? 4 : amount < 100000 ? 5 : 6;
}

// Indexes the angle tables with mStation unchecked, so update() must have ruled out stations
// outside 0 to 5 first. The effect and the display are built independently: either may fail and
// leave its link empty.
void cQelAdditionalResultUnitCenter::open() {
    sUnit* units = sUnit::getInstance();
    const u32 s = static_cast<u32>(mStation);
    const s32 level = lightLevelOf(mAmount);
    if (level >= 0 && units) {
        if (auto* list = static_cast<rEffectList*>(lookUp(&rEffectList::DTI, kLights[level]))) {
            auto* effect = new uEffect();
            effect->setDrawView(15);
            effect->setEffectList(list);
            list->release();
            effect->setAngle(VxVector4{0.0f, 0.0f, kEffectAngle[s] * (kVxDegToRad), 0.0f});
            // The effect is linked only once the unit manager has accepted it; a refused one still
            // belongs to this method and is deleted here.
            if (units->addUnit(kMoveLineEffect, effect, kGroup))
                mEffect = effect;
            else
                delete effect;
        }
    }
    if (units) {
        if (auto* layout = static_cast<rGUI*>(lookUp(&rGUI::DTI, kLayout))) {
            auto* display = new uExtGUICounter();
            display->setLayerMask(15);
            display->setScreenLayer(20);
            display->setPriority(1150);
            display->setResource(layout);
            layout->release();
            display->setParts("insanm");
            display->setNumberParts("setnum", "insnum_1", "insnum_2", "insnum_3", "insnum_4", "insnum_5", "insnum_6");
            display->setDigitStyle(static_cast<s32>(digitsOf(mAmount)));
            // The amount is shown as it was when the unit was created; later changes to the
            // station's amount do not reach the display.
            display->setValue(mAmount);
            display->setPosition(512.0f, 384.0f);
            qelCenterUnits::turnObject(display, "Null_rot", kDisplayAngle[s]);
            if (units->addUnit(kMoveLineDisplay, display, kGroup)) {
                display->open();
                mDisplay = display;
            } else {
                delete display;
            }
        }
    }
}

bool cQelAdditionalResultUnitCenter::isDisplayClosed() const {
    auto* display = static_cast<uExtGUICounter*>(mDisplay.get());
    // A display that was never put up counts as closed, so a missing layout cannot hold the unit
    // in STATE_CLOSING.
    return !display || display->isClosed();
}

void cQelAdditionalResultUnitCenter::update() {
    if (mPaused) return;
    switch (mState) {
        case STATE_OPENING:
            if (mStation < 0 || mStation > 5 || mAmount == 0) {
                mFinished = 1;
                mState = STATE_FINISHED;
                return;
            }
            mFinished = 0;
            open();
            mState = STATE_SHOWN;
            break;
        case STATE_SHOWN:
            if (!mCloseRequest) return;
            if (auto* effect = static_cast<uEffect*>(mEffect.get())) effect->finish();
            if (auto* display = static_cast<uExtGUICounter*>(mDisplay.get())) display->close();
            mFrames = 0;
            mState = STATE_CLOSING;
            break;
        case STATE_CLOSING:
            ++mFrames;
            // Both conditions must hold: 45 updates have passed and the display has closed. The
            // effect is not asked whether it is done, so the 45 frames are the least time it gets
            // to finish.
            if (mFrames < kCloseFrames || !isDisplayClosed()) return;
            release();
            mCloseRequest = 0;
            mFinished = 1;
            mState = STATE_FINISHED;
            break;
        default: break;
    }
}

void cQelAdditionalResultUnitCenter::release() {
    if (cUnit* u = mDisplay.get()) u->kill();
    if (cUnit* u = mEffect.get()) u->kill();
    mDisplay = nullptr;
    mEffect = nullptr;
}

cQelAdditionalResultGroupCenter::cQelAdditionalResultGroupCenter(const cQelDataCenter* data) : mpData(data) {
    if (!mpData)
        if (cQelCenterFlowServices* flow = cQelCenterFlowServices::getInstance()) mpData = flow->getDataCenter();
}

cQelAdditionalResultGroupCenter::~cQelAdditionalResultGroupCenter() {
    for (u32 s = 0; s < kStations; ++s) deleteUnit(s);
}

u32 cQelAdditionalResultGroupCenter::amountOf(u32 s) const { return mpData ? mpData->getLinkCounter(s) : 0; }

void cQelAdditionalResultGroupCenter::deleteUnit(u32 s) {
    if (!mUnit[s]) return;
    // Comes before the delete because the unit's defaulted destructor does not call release(),
    // which is what kills the display and the effect.
    mUnit[s]->release();
    delete mUnit[s];
    mUnit[s] = nullptr;
}

void cQelAdditionalResultGroupCenter::update() {
    if (mPaused) return;
    switch (mState) {
        case STATE_WAITING:
            if (!mActive) break;
            mEndRequest = mEnded = mAnyShown = 0;
            mFrames = 0;
            mState = STATE_SHOWING;
            break;
        case STATE_SHOWING: {
            ++mFrames;
            for (u32 s = 0; s < kStations; ++s) {
                const u32 amount = amountOf(s);
                // An existing unit is kept even while it closes. If its amount comes back
                // meanwhile, a new unit is made only after the old one has finished and been
                // deleted, and only while the group is still showing.
                if (mUnit[s] || amount == 0) continue;
                mAnyShown = 1;
                mUnit[s] = new cQelAdditionalResultUnitCenter();
                mUnit[s]->setStation(static_cast<s32>(s), amount);
            }
            if (!mActive) mEndRequest = 1;
            if (mEndRequest) {
                for (auto* unit : mUnit)
                    if (unit) unit->requestClose();
                mState = STATE_CLOSING;
                break;
            }
            u32 alive = 0;
            for (u32 s = 0; s < kStations; ++s) {
                if (!mUnit[s]) continue;
                if (mUnit[s]->isFinished()) {
                    deleteUnit(s);
                } else if (amountOf(s) == 0) {
                    mUnit[s]->requestClose();
                } else {
                    ++alive;
                }
            }
            // mAnyShown keeps the group waiting while no amount has appeared yet. With alive at 0,
            // each unit still here has already been asked to close, so STATE_CLOSING only has to
            // wait for them.
            if (mAnyShown && alive == 0) mState = STATE_CLOSING;
            break;
        }
        case STATE_CLOSING: {
            bool all = true;
            for (auto* unit : mUnit)
                if (unit && !unit->isFinished()) all = false;
            if (!all) break;
            for (u32 s = 0; s < kStations; ++s) deleteUnit(s);
            mEndRequest = 0;
            mEnded = 1;
            mState = STATE_DONE;
            break;
        }
        default: break;
    }
    for (auto* unit : mUnit)
        if (unit) unit->update();
}
