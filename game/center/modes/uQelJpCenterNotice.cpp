#include "game/center/modes/uQelJpCenterNotice.h"

#include "engine/gui/rGUI.h"
#include "engine/scene/sUnit.h"
#include "game/center/modes/uQelJpCenterPanel.h"
#include "game/center/sound/cQelSoundCenter.h"
#include "game/center/state/cQelDataCenter.h"
#include "game/common/uExtGUIInstantDisp.h"

VX_DTI_DEFINE(uQelJpCenterNotice, uQelJpNotice, 0);

namespace {
const char* const kPaths[uQelJpCenterNotice::kLayouts] = {
    "ct\\cmn\\ntc\\gui\\navi",       "ct\\jp\\ntc\\gui\\title",        "ct\\jp\\ntc\\gui\\title_sub",
    "ct\\jp\\ntc\\gui\\get_jp",      "ct\\jp\\ntc\\gui\\result_jp",    "ct\\jp\\ntc\\gui\\result_get",
    "ct\\cmn\\ntc\\gui\\result_bad", "ct\\jp\\ntc\\gui\\ntc_jpfinish", "ct\\jp\\ntc\\gui\\ntc_finish",
    "ct\\jp\\ntc\\gui\\get_jplv"};
constexpr f32 kPairTurn[2] = {90.0f, 270.0f};
}  // namespace

uQelJpCenterNotice::uQelJpCenterNotice(cQelDataCenter* data) : mpData(data) {}

uQelJpCenterNotice::~uQelJpCenterNotice() {
    for (rGUI*& l : mLayout) {
        qelJpPanel::release(l);
        l = nullptr;
    }
}

void uQelJpCenterNotice::kill() {
    qelJpPanel::kill(mStartNotice);
    for (UnitLink* pair : {mTitle, mTitleSub, mGetJp, mResultJp, mResultGet, mResultBad, mJpFinish})
        for (u32 i = 0; i < 2; ++i) qelJpPanel::kill(pair[i]);
    for (UnitLink& n : mNavi) qelJpPanel::kill(n);
    for (UnitLink& l : mLevel) qelJpPanel::kill(l);
    uQelJpNotice::kill();
}

void uQelJpCenterNotice::loadLayouts() {
    if (mLoaded) return;
    mLoaded = true;
    for (u32 i = 0; i < kLayouts; ++i) mLayout[i] = static_cast<rGUI*>(qelJpPanel::load(&rGUI::DTI, kPaths[i]));
}

void uQelJpCenterNotice::startup() {
    uQelJpNotice::startup();
    loadLayouts();
}

void uQelJpCenterNotice::showPair(UnitLink (&pair)[2], u32 layout, s32 priority, s32 screenLayer, const char* part,
                                  s32 look) {
    loadLayouts();
    for (u32 i = 0; i < 2; ++i) {
        auto* d = new uExtGUIInstantDisp();
        if (qelJpPanel::open(pair[i], d, mLayout[layout], priority, screenLayer, part, kPairTurn[i], this) && look)
            d->setPartSequenceByName("setmlt", look);
    }
}

void uQelJpCenterNotice::showTitle() { showPair(mTitle, 1, 2100, 10, "insanm", 0); }
void uQelJpCenterNotice::showTitleSub() { showPair(mTitleSub, 2, 1300, 10, "insanm", 0); }
void uQelJpCenterNotice::hideTitleSub() { killPair(mTitleSub); }
void uQelJpCenterNotice::showResultJp() { showPair(mResultJp, 4, 1800, 10, "insanm", 0); }
void uQelJpCenterNotice::showResultGet() { showPair(mResultGet, 5, 2000, 10, "insanm", 0); }
void uQelJpCenterNotice::showResultBad() { showPair(mResultBad, 6, 1100, 20, "insmlt", 10021); }
void uQelJpCenterNotice::showJpFinish() { showPair(mJpFinish, 7, 2500, 30, "insanm", 0); }

void uQelJpCenterNotice::showGetJp() {
    showPair(mGetJp, 3, 1800, 10, "insanm", 0);
    cQelSoundCenter* s = mpSound ? mpSound : cQelSoundCenter::getInstance();
    if (s) s->playEventSe(7);
}

void uQelJpCenterNotice::showNavi(bool all) {
    loadLayouts();
    for (s32 i = 0; i < 6; ++i) {
        qelJpPanel::kill(mNavi[i]);
        if (!all && !(mpData && mpData->isPresent(static_cast<u32>(i)))) continue;
        auto* d = new uExtGUIInstantDisp();
        if (qelJpPanel::open(mNavi[i], d, mLayout[0], 1000, 20, "insmlt", qelJpPanel::stationAngle(i), this))
            d->setPartSequenceByName("setmlt", 10021);
    }
}

void uQelJpCenterNotice::showJpLevels() {
    loadLayouts();
    for (s32 i = 0; i < 6; ++i) {
        if (!(mpData && mpData->isPresent(static_cast<u32>(i)))) continue;
        auto* d = new uExtGUIInstantDisp();
        if (qelJpPanel::open(mLevel[i], d, mLayout[9], i % 2 ? 1390 : 1391, 10, "insmlt", qelJpPanel::stationAngle(i),
                             this))
            d->setPartSequenceByName("setmlt", qelJpPanel::rankLook(mRank[i]));
    }
}

void uQelJpCenterNotice::showStart() {
    qelJpPanel::kill(mStartNotice);
    mStartNotice = createStartNotice();
}

void uQelJpCenterNotice::fadeStations() {
    for (UnitLink& l : mLevel)
        if (qelJpPanel::isOpen(l)) qelJpPanel::close(l);
}

void uQelJpCenterNotice::setStationsVisible(bool visible) {
    for (UnitLink& l : mLevel)
        if (cUnit* u = l.get()) u->setDisplaySwitch(visible);
}

void uQelJpCenterNotice::setStationRank(u32 station, s32 rank) {
    if (station < 6) mRank[station] = rank;
}

bool uQelJpCenterNotice::isPairDone(const UnitLink (&pair)[2]) {
    for (const UnitLink& p : pair)
        if (p.get() && !qelJpPanel::isClosed(p)) return false;
    return true;
}

bool uQelJpCenterNotice::bothOpen(const UnitLink (&pair)[2]) {
    return qelJpPanel::isOpen(pair[0]) && qelJpPanel::isOpen(pair[1]);
}

bool uQelJpCenterNotice::bothClosed(const UnitLink (&pair)[2]) {
    return qelJpPanel::isClosed(pair[0]) && qelJpPanel::isClosed(pair[1]);
}

void uQelJpCenterNotice::killPair(UnitLink (&pair)[2]) {
    qelJpPanel::kill(pair[0]);
    qelJpPanel::kill(pair[1]);
}

void uQelJpCenterNotice::timePair(UnitLink (&pair)[2], s32& frames, s32 limit) {
    if (bothOpen(pair) && ++frames > limit) {
        qelJpPanel::close(pair[0]);
        qelJpPanel::close(pair[1]);
    }
    if (bothClosed(pair)) {
        killPair(pair);
        frames = 0;
    }
}

void uQelJpCenterNotice::move() {
    for (UnitLink& l : mLevel) {
        if (mLevelsArmed && qelJpPanel::isOpen(l)) qelJpPanel::close(l);
        if (qelJpPanel::isClosed(l)) qelJpPanel::kill(l);
    }
    timePair(mTitle, mTitleFrames, kTitleFrames);
    if (mGetJpRelease && bothOpen(mGetJp)) {
        qelJpPanel::close(mGetJp[0]);
        qelJpPanel::close(mGetJp[1]);
    }
    if (bothClosed(mGetJp)) killPair(mGetJp);
    if (mResultJpRelease && bothOpen(mResultJp)) killPair(mResultJp);
    timePair(mResultBad, mResultBadFrames, kShortFrames);
    timePair(mJpFinish, mJpFinishFrames, kShortFrames);
}
