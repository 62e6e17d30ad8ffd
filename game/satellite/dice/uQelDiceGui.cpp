#include "game/satellite/dice/uQelDiceGui.h"

#include "engine/gui/rGUI.h"
#include "game/common/uExtGUI.h"
#include "game/satellite/sound/cQelSoundGames.h"
#include "game/satellite/sound/cQelSoundSatellite.h"

VX_DTI_DEFINE(uQelDiceGui, uExtGUIInstantDisp, 0);
#define QEL_DICE_GUI_DEFINE(Name, ...)                                                                                 \
    VX_DTI_DEFINE(Name, uQelDiceGui, 0);                                                                               \
    const uQelDiceGui::Desc& Name::desc() const {                                                                      \
        static const Desc d = __VA_ARGS__;                                                                             \
        return d;                                                                                                      \
    }

// layout, boss layout, parts, items, layer, priority, shown after, auto,
// hide, time from open, voice, sound at open, sound when open
QEL_DICE_GUI_DEFINE(uQelDiceGuiCheckPoint,
                    {"st\\sugo\\gui\\toride_arrival",
                     "st\\sugo\\gui\\toride_arrival_boss",
                     {"insanm", nullptr},
                     {nullptr, nullptr},
                     10,
                     1401,
                     30.0f,
                     false,
                     false,
                     false,
                     45,
                     0,
                     0})
QEL_DICE_GUI_DEFINE(uQelDiceGuiStart,
                    {"st\\sugo\\gui\\startend_start",
                     nullptr,
                     {"insanm", nullptr},
                     {nullptr, nullptr},
                     10,
                     1000,
                     60.0f,
                     true,
                     false,
                     false,
                     -1,
                     0,
                     0})
QEL_DICE_GUI_DEFINE(uQelDiceGuiGoal,
                    {"st\\sugo\\gui\\startend_goal",
                     nullptr,
                     {"insanm", nullptr},
                     {nullptr, nullptr},
                     10,
                     1100,
                     30.0f,
                     false,
                     false,
                     false,
                     -1,
                     0,
                     12312})
QEL_DICE_GUI_DEFINE(uQelDiceGuiBossWait,
                    {"st\\sugo\\gui\\wait_goal",
                     nullptr,
                     {"insanm", nullptr},
                     {nullptr, nullptr},
                     10,
                     2000,
                     15.0f,
                     false,
                     false,
                     false,
                     -1,
                     0,
                     0})
QEL_DICE_GUI_DEFINE(uQelDiceGuiExtra,
                    {"st\\sugo\\gui\\info_extra",
                     nullptr,
                     {"insanm", nullptr},
                     {nullptr, nullptr},
                     10,
                     1600,
                     150.0f,
                     true,
                     true,
                     true,
                     -1,
                     0,
                     0})
QEL_DICE_GUI_DEFINE(uQelDiceGuiExplain,
                    {"st\\sugo\\gui\\serifu_goal",
                     nullptr,
                     {"insmlt", nullptr},
                     {"setmlt", nullptr},
                     10,
                     1300,
                     105.0f,
                     true,
                     true,
                     false,
                     -1,
                     12329,
                     0})
// Its sound number lies outside the dice game's bank: it plays nothing.
QEL_DICE_GUI_DEFINE(uQelDiceGuiGetBoss,
                    {"st\\cmn\\ntc\\gui\\get_boss",
                     nullptr,
                     {"insmlt_symbol", "insmlt_title"},
                     {"setmlt_symbol", "setmlt_title"},
                     20,
                     1200,
                     60.0f,
                     true,
                     false,
                     false,
                     -1,
                     0,
                     12380})
#undef QEL_DICE_GUI_DEFINE

const uQelDiceGui::Desc& uQelDiceGui::desc() const {
    static const Desc d = {"", nullptr, {nullptr, nullptr}, {nullptr, nullptr}, 10, 1000, 0.0f, true, false, false, -1,
                           0,  0};
    return d;
}

void uQelDiceGui::setup(const Setup& s) {
    mView = s.mView;
    mStation = s.mStation;
    mpSound = s.mpSound;
    mBoss = s.mBoss ? 1 : 0;
    mScreenPos = s.mPosition;
}

const char* uQelDiceGui::layoutPath() const {
    const Desc& d = desc();
    return mBoss && d.mBossLayout ? d.mBossLayout : d.mLayout;
}

void uQelDiceGui::playSound(s32 id) {
    if (mpSound) mpSound->play(id);
}

void uQelDiceGui::requestVoice(s32 voice) {
    if (cQelSoundSatellite* s = cQelSoundSatellite::getInstance())
        s->requestSatelliteVoice(static_cast<u32>(mStation), voice);
}

void uQelDiceGui::startup() {
    const Desc& d = desc();
    rGUI* layout = uExtGUI::loadGuiResource(layoutPath());
    setResource(layout);
    layout->release();
    if (this->getDTI() != &uQelDiceGuiExplain::DTI) setPosition(mScreenPos.x, mScreenPos.y, mScreenPos.z);
    setDrawView(mView);
    setScreenLayer(d.mLayer);
    setPriority(d.mPriority);
    setParts(d.mParts[0], d.mParts[1]);
    for (const char* item : d.mItems)
        if (item) setSubItemSequence(item, 10020 + mBossIndex);
}

void uQelDiceGui::move() {
    uExtGUIInstantDisp::move();
    const Desc& d = desc();
    switch (mStep) {
        case STEP_OPEN:
            open();
            if (d.mVoice >= 0) requestVoice(d.mVoice);
            if (d.mSoundAtOpen) playSound(d.mSoundAtOpen);
            mTimer = 0.0f;
            mStep = STEP_WAIT_OPEN;
            return;
        case STEP_WAIT_OPEN:
            mTimer += mDeltaTime;
            if (!isOpen()) return;
            if (d.mSoundWhenOpen && !mSoundDone) {
                playSound(d.mSoundWhenOpen);
                mSoundDone = 1;
            }
            if (d.mTimeFromOpen) mTimer = 0.0f;
            mStep = STEP_WAIT_SHOWN;
            return;
        case STEP_WAIT_SHOWN:
            mTimer += mDeltaTime;
            if (!isShownAnimationEnd() || mTimer < d.mShownAfter) return;
            if (d.mAuto) {
                close();
                mStep = STEP_WAIT_CLOSED;
            } else {
                mShown = 1;
                mStep = STEP_WAIT_CLOSE;
            }
            return;
        case STEP_WAIT_CLOSE:
            if (!mCloseRequest) return;
            close();
            mStep = STEP_WAIT_CLOSED;
            return;
        case STEP_WAIT_CLOSED:
            if (!isClosed()) return;
            if (d.mHide) setDisplaySwitch(false);
            mStep = STEP_FINISHED;
            mFinished = 1;
            return;
        default: mFinished = 1; return;
    }
}
