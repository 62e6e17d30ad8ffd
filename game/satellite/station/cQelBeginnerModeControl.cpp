#include "game/satellite/station/cQelBeginnerModeControl.h"

#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIVariable.h"
#include "engine/gui/uGUI.h"
#include "game/common/sQelGesture.h"
#include "game/common/uExtGUIButton.h"
#include "game/common/uExtGUIInstantDisp.h"
#include "game/satellite/screens/QelStationScreen.h"
#include "game/satellite/sound/cQelSoundSatellite.h"
#include "game/satellite/state/cQelDataCommonSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"

VX_DTI_DEFINE(cQelBeginnerModeControl, cQelGameControlBase, 0);

namespace {

constexpr u32 kLinkGuideChosen = 0x80;
constexpr u32 kLinkQuestion = 0x100;
constexpr u32 kRowQuestion = 7;
constexpr u32 kRowGuide = 16;
constexpr u32 kGroupsLeft = 0x160000;
constexpr u32 kGroupsRight = 0x2a0000;

const QelStationScreen kQuestion{"st\\beginner\\gui\\select", 50, 7000, "insanm", 13, kGroupsLeft, kGroupsRight};
const QelStationScreen kBandBet{"st\\beginner\\gui\\navi_base_bet", 2, 0, "insmlt", 13, kGroupsLeft, kGroupsRight};
const QelStationScreen kBandLot{"st\\beginner\\gui\\navi_base_lot", 2, 0, "insmlt", 13, kGroupsLeft, kGroupsRight};
const QelStationScreen kButton{"st\\beginner\\gui\\navi_btn", 3, 0, nullptr, 13, kGroupsLeft, kGroupsRight};

uExtGUIButton* buttonOf(const UnitLink& link) {
    cUnit* u = link.get();
    return u ? u->as<uExtGUIButton>() : nullptr;
}

}  // namespace

cQelBeginnerModeControl::~cQelBeginnerModeControl() { killAll(); }

bool cQelBeginnerModeControl::isTouched(u32 row, u32 area) const {
    const sQelGesture* g = sQelGesture::getInstance();
    if (!g) return false;
    return row == kRowQuestion ? g->isPressedRow7(static_cast<u32>(mStation), area)
                               : g->isPressedRow16(static_cast<u32>(mStation), area);
}

void cQelBeginnerModeControl::setQuestionAreas(bool on) {
    if (sQelGesture* g = sQelGesture::getInstance()) g->setAreaRow7(static_cast<u32>(mStation), on);
}

void cQelBeginnerModeControl::setGuideAreas(u32 mode) {
    if (sQelGesture* g = sQelGesture::getInstance()) g->setAreaRow16(static_cast<u32>(mStation), mode);
}

void cQelBeginnerModeControl::playSe(s32 number) {
    if (cQelSoundSatellite* sound = cQelSoundSatellite::getInstance())
        sound->requestSatelliteSe(static_cast<u32>(mStation), number);
}

bool cQelBeginnerModeControl::isQuestionUp() const {
    uExtGUIInstantDisp* d = qelDisplayOf(mQuestion);
    if (!d) return true;
    // The base and both buttons exist and show, and the base with its parents.
    for (const char* part : {"insanm_base", "insanm_btn_l", "insanm_btn_r"}) {
        const cGUIInstance* in = d->findAnimationPart(part);
        if (!in || (in->mFlags & cGUIInstance::FLAG_VISIBLE) == 0) return false;
    }
    return uGUI::isInstanceVisible(d->findAnimationPart("insanm_base"));
}

bool cQelBeginnerModeControl::isQuestionDone() const {
    uExtGUIInstantDisp* d = qelDisplayOf(mQuestion);
    return !d || d->isAnimationEnd();
}

bool cQelBeginnerModeControl::isButtonDone() const {
    uExtGUIButton* b = buttonOf(mButton);
    return !b || b->getPhase() != uExtGUIButton::PHASE_PRESSED;
}

bool cQelBeginnerModeControl::isBandClosed() const {
    uExtGUIInstantDisp* d = qelDisplayOf(mBand);
    return !d || d->isClosed();
}

bool cQelBeginnerModeControl::isBandOpen() const {
    uExtGUIInstantDisp* d = qelDisplayOf(mBand);
    return !d || d->isOpen();
}

void cQelBeginnerModeControl::killAll() {
    qelKillUnit(mQuestion);
    qelKillUnit(mBand);
    qelKillUnit(mButton);
}

void cQelBeginnerModeControl::end() { killAll(); }

void cQelBeginnerModeControl::start() {
    if (mScreen != SCREEN_WAITING) return;
    if (mpSeat) mpSeat->setLinkFlag(kLinkQuestion, true);
    mStarted = true;
    mNotify = false;
}

void cQelBeginnerModeControl::reset() {
    mScreen = SCREEN_WAITING;
    mStarted = false;
    mNotify = false;
    mBetGuideWanted = false;
    mInMainGame = true;
    killAll();
    if (mpSeat) {
        mpSeat->setLinkFlag(kLinkGuideChosen, false);
        mpSeat->setLinkFlag(kLinkQuestion, false);
    }
    setQuestionAreas(false);
    setGuideAreas(0);
}

s32 cQelBeginnerModeControl::chooseBetPicture() const {
    const u32 unit = mpCommon ? mpCommon->getSettingValue(static_cast<u32>(mStation)) : 0;
    if (mpSeat && mpSeat->getCreditRoom() >= unit) return 1;
    // The bet units and their pictures; any larger unit shows the last.
    static constexpr struct {
        u32 unit;
        s32 picture;
    } kPictures[] = {{5, 10020}, {10, 10021}, {20, 10022}};
    for (const auto& p : kPictures)
        if (p.unit == unit) return p.picture;
    return 10023;
}

void cQelBeginnerModeControl::setBandPicture(s32 picture) {
    if (uExtGUIInstantDisp* d = qelDisplayOf(mBand)) d->setSubItemSequence("setmlt", picture);
}

void cQelBeginnerModeControl::openGuide(bool bet) {
    qelKillUnit(mBand);
    qelKillUnit(mButton);
    setGuideAreas(bet ? 1 : 2);
    qelShowStationScreen(mBand, mStation, bet ? kBandBet : kBandLot);
    if (bet) {
        mLastBetPicture = chooseBetPicture();
        setBandPicture(mLastBetPicture);
        mScreen = SCREEN_BET_GUIDE;
    } else {
        mPage = 0;
        mPageFrames = 0;
        setBandPicture(10020);
        mScreen = SCREEN_PAGED_GUIDE;
    }
    auto* b = new uExtGUIButton();
    if (qelAttachStationUnit(mButton, mStation, kButton, b)) {
        b->setParts("insanm");
        b->open();
    }
}

void cQelBeginnerModeControl::update() {
    if (mSuspended) return;
    auto anySlotPremiere = [&] {
        for (u32 i = 0; mpSeat && i < 3; ++i)
            if (mpSeat->getUnitKind(i) == 8) return true;
        return false;
    };
    auto pause = [&] {
        setGuideAreas(0);
        qelKillUnit(mBand);
        qelKillUnit(mButton);
        mScreen = SCREEN_PAUSED;
    };
    auto closeTouched = [&] {
        if (!isBandOpen() || !isTouched(kRowGuide, 84)) return false;
        if (uExtGUIButton* b = buttonOf(mButton)) b->press();
        playSe(34);
        mScreen = SCREEN_CLOSING;
        return true;
    };
    switch (mScreen) {
        case SCREEN_WAITING:
            if (!mpSeat || !mpSeat->testLinkFlag(kLinkQuestion)) break;
            qelShowStationScreen(mQuestion, mStation, kQuestion);
            setQuestionAreas(true);
            mFrameCounter = 0;
            mScreen = SCREEN_QUESTION_APPEARING;
            break;
        case SCREEN_QUESTION_APPEARING:
            if (!isQuestionUp()) break;
            if (++mFrameCounter > 4) mScreen = SCREEN_QUESTION;
            break;
        case SCREEN_QUESTION: {
            const bool yes = isTouched(kRowQuestion, 81);
            const bool no = !yes && isTouched(kRowQuestion, 82);
            if (!yes && !no) break;
            if (cUnit* u = mQuestion.get())
                if (auto* d = u->as<uExtGUIInstantDisp>())
                    if (auto* v = d->findVariableByName("btn"))
                        if (auto* i = v->as<cGUIVarInt>()) i->wrapValue(yes ? 1 : 2, false);
            mChoice = yes;
            mStarted = false;
            playSe(80);
            playSe(14);
            mScreen = SCREEN_ANSWER;
            break;
        }
        case SCREEN_ANSWER:
            if (!isQuestionDone()) break;
            if (mpSeat) mpSeat->setLinkFlag(kLinkQuestion, false);
            mNotify = true;
            qelKillUnit(mQuestion);
            if (mpSeat) mpSeat->setLinkFlag(kLinkGuideChosen, mChoice);
            setQuestionAreas(false);
            if (mChoice) {
                openGuide(true);
            } else {
                setGuideAreas(0);
                mScreen = SCREEN_WAITING;
            }
            break;
        case SCREEN_BET_GUIDE: {
            if (!mInMainGame) {
                pause();
                break;
            }
            if (closeTouched()) break;
            if (!mBetGuideWanted || anySlotPremiere()) {
                openGuide(false);
                break;
            }
            const s32 picture = chooseBetPicture();
            setBandPicture(picture);
            if (picture != mLastBetPicture) {
                mLastBetPicture = picture;
                playSe(33);
            }
            break;
        }
        case SCREEN_PAGED_GUIDE:
            ++mPageFrames;
            if (!mInMainGame) {
                pause();
                break;
            }
            if (closeTouched()) break;
            if (mBetGuideWanted && !anySlotPremiere()) {
                openGuide(true);
                break;
            }
            if (isTouched(kRowGuide, 83) || mPageFrames >= kPageFrames) {
                mPage = (mPage + 1) % 8;
                setBandPicture(10020 + mPage);
                mPageFrames = 0;
                playSe(14);
            }
            break;
        case SCREEN_CLOSING:
            if (!isButtonDone()) break;
            if (uExtGUIInstantDisp* d = qelDisplayOf(mBand)) d->close();
            mScreen = SCREEN_CLOSED;
            break;
        case SCREEN_CLOSED:
            if (isBandClosed()) reset();
            break;
        case SCREEN_PAUSED:
            if (mInMainGame) openGuide(mBetGuideWanted);
            break;
        default: break;
    }
}
