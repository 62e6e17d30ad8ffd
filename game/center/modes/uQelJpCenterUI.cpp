#include "game/center/modes/uQelJpCenterUI.h"

#include "engine/gui/rGUI.h"
#include "game/center/mechanics/sQelCenterSerialInterface.h"
#include "game/center/modes/uQelJpCenterPanel.h"
#include "game/center/sound/cQelSoundCenter.h"
#include "game/center/state/cQelDataCenter.h"
#include "game/common/uExtGUICounter.h"
#include "game/common/uExtGUIInstantDisp.h"

VX_DTI_DEFINE(uQelJpCenterUI, uQelJpUI, 0);

namespace {
const char* const kJpCenterUIPaths[uQelJpCenterUI::kLayouts] = {
    "ct\\jp\\cpt\\gui\\pk_attack",        "ct\\jp\\cpt\\gui\\pk_blackfade", "ct\\jp\\cpt\\gui\\pk_lightning",
    "ct\\jp\\ntc\\gui\\jp_win_base",      "ct\\jp\\ntc\\gui\\jp_win_num",   "ct\\jp\\ntc\\gui\\jpc_get_star",
    "ct\\cmn\\sceneeff\\gui\\dim_only_1", "ct\\cmn\\sceneeff\\gui\\dim",    "ct\\cmn\\sceneeff\\gui\\dim_z"};
// One float step above the engine's kVxRadToDeg: the wheel readout keeps it.
constexpr f32 kRadToDeg = 57.29578f;
using namespace qelJpPanel;
}  // namespace

uQelJpCenterUI::uQelJpCenterUI(cQelDataCenter* data) : mpData(data) {}

uQelJpCenterUI::~uQelJpCenterUI() {
    for (rGUI*& l : mLayout) {
        qelJpPanel::release(l);
        l = nullptr;
    }
}

void uQelJpCenterUI::kill() {
    for (s32 i = 0; i < kPockets; ++i) {
        qelJpPanel::kill(mPocket[i]);
        qelJpPanel::kill(mLightning[i]);
        mPocketRot[i] = mLightningRot[i] = nullptr;
    }
    for (s32 i = 0; i < 6; ++i) {
        qelJpPanel::kill(mStation[i]);
        qelJpPanel::kill(mCounter[i]);
    }
    qelJpPanel::kill(mBlackout);
    qelJpPanel::kill(mDim);
    qelJpPanel::kill(mGetStar);
    mDimRot = mStarRot = nullptr;
    uQelJpUI::kill();
}

f32 uQelJpCenterUI::getWheelAngle() const {
    const sQelCenterSerialInterface::cKurun* k = sQelCenterSerialInterface::getKurun();
    return k ? k->getAngle() : 0.0f;
}

s32 uQelJpCenterUI::digitCount(s32 amount) {
    s32 n = 1;
    for (s32 v = amount; v >= 10; v /= 10) ++n;
    return n;
}

void uQelJpCenterUI::loadLayouts() {
    if (mLoaded) return;
    mLoaded = true;
    for (u32 i = 0; i < kLayouts; ++i)
        mLayout[i] = static_cast<rGUI*>(qelJpPanel::load(&rGUI::DTI, kJpCenterUIPaths[i]));
}

void uQelJpCenterUI::startup() {
    uQelJpUI::startup();
    loadLayouts();
}

void uQelJpCenterUI::se(s32 n) {
    cQelSoundCenter* s = mpSound ? mpSound : cQelSoundCenter::getInstance();
    if (s) s->playEventSe(n);
}

void uQelJpCenterUI::showPockets() {
    loadLayouts();
    for (s32 i = 0; i < kPockets; ++i) {
        mPocketRot[i] = nullptr;
        if (open(mPocket[i], new uExtGUIInstantDisp(), mLayout[0], 1100 + i, 10, "insanm_pk_1",
                 -20.0f * static_cast<f32>(i), this))
            mPocketRot[i] = nullRot(mPocket[i].get());
    }
    se(80);
    for (s32 k = 0; k < 6; ++k) {
        mLightningRot[k] = nullptr;
        open(mLightning[k], new uExtGUIInstantDisp(), mLayout[2], 1120 + k, 10, "insanm_lightning",
             60.0f * static_cast<f32>(k), this);
    }
    se(30);
}

void uQelJpCenterUI::lightPocket(s32 p) {
    if (p < 0 || p >= kPockets || !mPocket[p].get()) return;
    close(mPocket[p]);
    mLightningRot[p] = nullptr;
    if (open(mLightning[p], new uExtGUIInstantDisp(), mLayout[2], 1120 + p, 10, "insanm_lightning",
             -20.0f * static_cast<f32>(p), this))
        mLightningRot[p] = nullRot(mLightning[p].get());
    se(30);
}

void uQelJpCenterUI::showBlackout() {
    loadLayouts();
    open(mBlackout, new uExtGUIInstantDisp(), mLayout[1], 1000, 10, "insanm", kNoTurn, this);
}

void uQelJpCenterUI::showStations() {
    loadLayouts();
    for (s32 i = 0; i < 6; ++i) {
        if (!(mpData && mpData->isPresent(static_cast<u32>(i)))) continue;
        auto* panel = new uExtGUIInstantDisp();
        if (open(mStation[i], panel, mLayout[3], 1400, 10, "insmlt", stationAngle(i), this)) {
            panel->setPartSequenceByName("setmlt", rankLook(mRank[i]));
            // Who the panel is: the station's name (10020 the first).
            panel->setPartSequenceByName("setst", 10020 + i);
        }
        auto* counter = new uExtGUICounterPlus();
        if (open(mCounter[i], counter, mLayout[4], 1401, 10, "insnum_1", stationAngle(i), this)) {
            counter->setNumberParts("setnum", "insnum_1", "insnum_2", "insnum_3", "insnum_4", "insnum_5", "insnum_6");
            counter->setDigitStyle(digitCount(mAmount[i]));
            counter->setValue(static_cast<u32>(mAmount[i] > 0 ? mAmount[i] : 0));
        }
    }
}

void uQelJpCenterUI::showDim(s32 kind) {
    loadLayouts();
    mDimRot = nullptr;
    // The dim of each kind: its layout, place and part (kinds above 2 the
    // last).
    struct Dim {
        u32 mLayout;
        s32 mX, mY;
        const char* mPart;
    };
    static constexpr Dim kDims[4] = {
        {7, 500, 10, "insanm"}, {8, -1, -1, "insanm_100"}, {7, -1, -1, "insanm"}, {6, -1, -1, "insanm"}};
    const Dim& d = kDims[kind >= 0 && kind < 3 ? kind : 3];
    const bool shown = open(mDim, new uExtGUIInstantDisp(), mLayout[d.mLayout], d.mX, d.mY, d.mPart, kNoTurn, this);
    if (shown) mDimRot = nullRot(mDim.get());
}

void uQelJpCenterUI::showGetStar() {
    loadLayouts();
    mStarRot = nullptr;
    if (open(mGetStar, new uExtGUIInstantDisp(), mLayout[5], 1700, 10, "insanm", kNoTurn, this))
        mStarRot = nullRot(mGetStar.get());
}

void uQelJpCenterUI::fadePockets() {
    for (UnitLink& p : mPocket) close(p);
}

void uQelJpCenterUI::fadeBlackout() { close(mBlackout); }

void uQelJpCenterUI::fadeStations() {
    for (s32 i = 0; i < 6; ++i) {
        close(mStation[i]);
        close(mCounter[i]);
    }
}

void uQelJpCenterUI::fadeGetStar() {
    mStarRot = nullptr;
    close(mGetStar);
}

void uQelJpCenterUI::fadeDim() { close(mDim); }

bool uQelJpCenterUI::isAnyPocketOpen(s32 mode) const {
    for (const UnitLink& p : mPocket) {
        if (mode == POCKET_SHOWN && isOpen(p)) return true;
        if (mode == POCKET_CLOSED && isClosed(p)) return true;
    }
    return false;
}

bool uQelJpCenterUI::hasPocketPanels() const {
    for (const UnitLink& p : mPocket)
        if (p.get()) return true;
    return false;
}

void uQelJpCenterUI::setStationsVisible(bool visible) {
    for (s32 i = 0; i < 6; ++i) {
        if (cUnit* u = mStation[i].get()) u->setDisplaySwitch(visible);
        if (cUnit* u = mCounter[i].get()) u->setDisplaySwitch(visible);
    }
}

void uQelJpCenterUI::setStationRank(u32 station, s32 rank) {
    if (station < 6) mRank[station] = rank;
}

void uQelJpCenterUI::setStationAmount(u32 station, s32 amount) {
    if (station < 6) mAmount[station] = amount;
}

void uQelJpCenterUI::move() {
    const f32 w = getWheelAngle() * kRadToDeg;
    for (s32 i = 0; i < kPockets; ++i) {
        if (isClosed(mPocket[i])) {
            qelJpPanel::kill(mPocket[i]);
            mPocketRot[i] = nullptr;
        }
        if (!mPocket[i].get()) mPocketRot[i] = nullptr;
        if (mPocketRot[i]) turn(mPocketRot[i], -20.0f * static_cast<f32>(i) - w);
    }
    for (s32 i = 0; i < kPockets; ++i) {
        if (isOpen(mLightning[i])) close(mLightning[i]);
        if (isClosed(mLightning[i])) {
            qelJpPanel::kill(mLightning[i]);
            mLightningRot[i] = nullptr;
        }
        if (!mLightning[i].get()) mLightningRot[i] = nullptr;
        if (mLightningRot[i]) turn(mLightningRot[i], -20.0f * static_cast<f32>(i) - w);
    }
    for (s32 i = 0; i < 6; ++i) {
        if (isClosed(mStation[i])) qelJpPanel::kill(mStation[i]);
        if (isClosed(mCounter[i])) qelJpPanel::kill(mCounter[i]);
    }
    if (isClosed(mBlackout)) qelJpPanel::kill(mBlackout);
    if (!mGetStar.get()) mStarRot = nullptr;
    if (mStarRot) turn(mStarRot, angleOf(mStarRot) + 0.6f);
}
