/*
 * Runs the center's main stage: background timelines, fade, character, notices, bet-time markers
 * and music. Commands arrive as mState; update() calls enter() once when the command changes, then
 * polls it every frame until complete() reports it finished. On-screen units are held through
 * links that turn empty when a unit is gone, and the waits rely on that. The music number in
 * mStreamNo outlives single commands, so that the stage's tune can be resumed after an
 * interruption.
 */
#include "game/center/stage/cQelCenterMain.h"

#include "engine/core/VxRandom.h"
#include "engine/core/sResource.h"
#include "engine/effect/uEffect.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rScheduler.h"
#include "engine/gui/uScheduler.h"
#include "engine/scene/sUnit.h"
#include "game/center/roulette/cQelRoulette.h"
#include "game/center/screens/QelCenterUnits.h"
#include "game/center/screens/uQelCenterNotice.h"
#include "game/center/sound/cQelSoundCenter.h"
#include "game/center/stage/uQelCenterMainBetTime.h"
#include "game/center/stage/uQelCenterMainChara.h"
#include "game/common/uExtGUIInstantDisp.h"

VX_DTI_DEFINE(cQelCenterMain, cQelGameBase, 0);

namespace center_main_stage {
// The factor is about 1 / 2^32, so an unsigned 32-bit draw of 0x80000000 gives 0.5. The result can
// be exactly 1, because the largest draws round up in the cast to f32.
f32 uniform() { return static_cast<f32>(gRandom.next()) * 2.3283064e-10f; }

void killLink(UnitLink& link) {
    if (cUnit* u = link.get()) u->kill();
    link = nullptr;
}

// Takes over the unit: when it is refused it is deleted and null comes back, so a caller must test
// the result before using its own pointer again. The link is written only on success.
template <class T>
T* addUnit(UnitLink& link, T* unit, u32 line, u64 group) {
    sUnit* units = sUnit::getInstance();
    if (!units || !units->addUnit(line, unit, group)) {
        delete unit;
        return nullptr;
    }
    link = unit;
    return unit;
}
}  // namespace center_main_stage

using namespace center_main_stage;

const char* cQelCenterMain::backgroundOf(s32 stage) {
    static constexpr const char* kBg[3] = {"ct\\adv\\demo01\\bg\\sch\\center_stage",
                                           "ct\\adv\\demo01\\bg2\\sch\\center_stage2",
                                           "st\\jp\\bg\\premium\\sch\\premium_game"};
    // Any stage other than 1 or 2 falls back to the first background, which keeps the index in
    // range.
    return kBg[stage == 1 || stage == 2 ? stage : 0];
}

const char* cQelCenterMain::windmillOf(s32 stage) {
    // Stage 2 has no windmill; startTimeline() takes the null path as "clear the link and start
    // nothing".
    if (stage == 2) return nullptr;
    return stage == 1 ? "ct\\adv\\demo01\\bg2\\sch\\center_stage2_fusya"
                      : "ct\\adv\\demo01\\bg\\sch\\center_stage_fusya";
}

// May run after an explicit end(). killLink() empties each link, so the second pass finds nothing
// to kill.
cQelCenterMain::~cQelCenterMain() { end(); }

uQelCenterMainChara* cQelCenterMain::getChara(u32 i) const {
    return i < kCharas ? static_cast<uQelCenterMainChara*>(mChara[i].get()) : nullptr;
}

void cQelCenterMain::startTimeline(UnitLink& link, const char* path) {
    // The old timeline goes first, even when the path is null or the new one turns out to be
    // missing.
    killLink(link);
    sResource* resources = sResource::getInstance();
    if (!path || !resources || !sUnit::getInstance()) return;
    cResource* r = resources->getResource(&rScheduler::DTI, path, sResource::REQ_LOOKUP);
    if (r && !r->isKindOf(&rScheduler::DTI)) {
        r->release();
        r = nullptr;
    }
    if (!r) {
        qelCenterUnits::reportMissing("cQelCenterMain", path);
        return;
    }
    auto* scheduler = new uScheduler();
    scheduler->setScheduler(static_cast<rScheduler*>(r));
    r->release();
    scheduler->mLoop = true;
    scheduler->setPause(false);
    addUnit(link, scheduler, kMoveLineTimeline, kGroup);
}

void cQelCenterMain::openFade(bool report) {
    killLink(mFade);
    if (!sUnit::getInstance()) return;
    rGUI* layout = nullptr;
    // With report the layout comes from findLayout(); without it a plain lookup is made and a
    // failure passes without a word, because update() repeats the try.
    if (report) {
        layout = qelCenterUnits::findLayout(kFadeLayout);
    } else if (sResource* resources = sResource::getInstance()) {
        cResource* r = resources->getResource(&rGUI::DTI, kFadeLayout, sResource::REQ_LOOKUP);
        if (r && !r->isKindOf(&rGUI::DTI)) {
            r->release();
            r = nullptr;
        }
        layout = static_cast<rGUI*>(r);
    }
    if (!layout) return;
    auto* fade = new uExtGUIInstantDisp();
    fade->setResource(layout);
    layout->release();
    fade->setPosition(qelCenterUnits::kScreenX, qelCenterUnits::kScreenY);
    fade->setLayerMask(1);
    fade->setParts("insanm");
    // Picks the look that matches the stage, with the same fallback to 0 as backgroundOf().
    fade->findItemInParts("setmlt", uExtGUI::kSeqLook + (mStage == 1 || mStage == 2 ? mStage : 0));
    if (addUnit(mFade, fade, kMoveLineDisplay, kGroup)) fade->showParts(uExtGUI::kSeqShown);
}

// Can be called again while the stage stands: each part is started only if its link is empty. It
// returns true even when resources are missing, so a control retrying init() is not held up by
// them.
bool cQelCenterMain::init() {
    mStep = BetTime::Open;
    mBallKind = -1;
    mLastState = 0;
    if (!mChara[0].get() && sUnit::getInstance()) {
        auto* chara = new uQelCenterMainTobin();
        chara->setDrawView(1);
        addUnit(mChara[0], chara, kMoveLineModel, kGroup);
    }
    if (cQelSoundCenter* s = cQelSoundCenter::getInstance()) s->setBankSet(0);
    if (!mStageTimeline.get()) startTimeline(mStageTimeline, backgroundOf(mStage));
    if (!mWindmill.get()) startTimeline(mWindmill, windmillOf(mStage));
    for (UnitLink& crowd : mCrowd)
        if (!crowd.get()) startTimeline(crowd, kCrowd[&crowd - mCrowd]);
    if (!mFade.get()) openFade(true);
    return true;
}

void cQelCenterMain::end() {
    for (UnitLink& l : mBetTime) killLink(l);
    killLink(mStartNotice);
    killLink(mPerfectNotice);
    for (UnitLink& l : mChara) killLink(l);
    killLink(mFade);
    killLink(mStageTimeline);
    killLink(mWindmill);
    for (UnitLink& l : mCrowd) killLink(l);
}

// The markers remove themselves later; update() completes the command once they are gone. enter()
// sets the step to Shown, so a close given before the bet-time command has been entered is lost.
void cQelCenterMain::closeBetTime() {
    for (UnitLink& l : mBetTime)
        if (cUnit* u = l.get())
            if (auto* marker = u->as<uQelCenterMainBetTime>()) marker->closeWhenShown();
    mStep = BetTime::Closed;
}

void cQelCenterMain::startStream(s32 n) {
    if (cQelSoundCenter* s = cQelSoundCenter::getInstance()) {
        s->stopBgm(0);
        s->playBgm(n);
    }
}

// Draws one of three tunes for the stage at about a third each: on stage 1, a draw of 0.5 fails
// the 0.34 test, passes the 0.67 test and picks 21.
void cQelCenterMain::pickStageMusic() {
    const f32 r = uniform();
    s32 n;
    if (mStage == 1)
        n = r <= 0.34f ? 6 : r <= 0.67f ? 21 : 22;
    else if (mStage == 2)
        n = r <= 0.34f ? 7 : r <= 0.67f ? 20 : 24;
    else
        n = r <= 0.34f ? 1 : r <= 0.67f ? 4 : 16;
    // Remembered so that the first ball after a boss generation can start the same tune again.
    mStreamNo = n;
    startStream(n);
}

// Acts only on a change: repeating the current setting leaves the music running. Switching off
// draws a new stage tune and does not return to the one that played before.
void cQelCenterMain::setBossMusic(bool on) {
    if (mBossStream) {
        if (!on) pickStageMusic();
    } else if (on) {
        mStreamNo = uniform() > 0.5f ? 23 : 14;
        startStream(mStreamNo);
    }
    mBossStream = on;
}

void cQelCenterMain::complete() {
    // With the last state cleared, the same command given again counts as a change and passes
    // through enter() once more.
    mLastState = 0;
    resetStep();
}

// Every track object of the stage's timelines joins the stage's layer and
// group once it exists (so that the stage's group holds or frees them all).
// Stage 2 borrows the premium game's background: its effect tracks are not
// drawn on the normal game's stage.
void cQelCenterMain::dressTimelines() {
    sUnit* units = sUnit::getInstance();
    for (UnitLink* link : {&mStageTimeline, &mWindmill, &mCrowd[0], &mCrowd[1]}) {
        auto* scheduler = static_cast<uScheduler*>(link->get());
        if (!scheduler) continue;
        const bool hideEffects = mStage == 2 && link == &mStageTimeline;
        for (u32 i = 0; i < scheduler->getUnitTrackNum(); ++i) {
            cUnit* u = scheduler->getTrackObject(i);
            if (!u) continue;
            // The group bit marks a track object as already dressed, so the view and group are set
            // once though this runs every frame.
            if (units && (u->getUnitGroup() & kGroup) == 0) {
                u->setDrawView(1);
                units->setUnitGroups(u, kGroup);
            }
            if (hideEffects && u->isKindOf(&uEffect::DTI)) {
                u->setMove(false);
                u->setDraw(false);
            }
        }
    }
}

void cQelCenterMain::walkCharas() {
    // Only slot 0 is filled by init(); empty slots come back as null and are skipped. Each
    // character that is ready for a new walk gets a random pocket from 0 to 17.
    for (u32 i = 0; i < kCharas; ++i)
        if (uQelCenterMainChara* c = getChara(i); c && c->getMove() && c->isReady())
            c->moveToPocket(static_cast<s32>(gRandom.next() % 18));
}

// Does the one-time work of a command. It runs in the same update() as the first poll, so a unit
// that could not be added is already seen as an empty link there.
void cQelCenterMain::enter(s32 command) {
    uQelCenterMainChara* chara = getChara(0);
    switch (command) {
        case kBetTime:
            for (u32 s = 0; s < kStations; ++s) {
                killLink(mBetTime[s]);
                auto* marker = new uQelCenterMainBetTime(static_cast<s32>(s));
                marker->setDrawView(1);
                addUnit(mBetTime[s], marker, kMoveLineDisplay, kGroup);
            }
            startStream(0);
            mStep = BetTime::Shown;
            break;
        case kGameStart: {
            killLink(mStartNotice);
            auto* notice = new uQelCenterNoticeStart();
            notice->setDrawView(1);
            addUnit(mStartNotice, notice, kMoveLineModel, kGroup);
            break;
        }
        case kBall:
            // Set by the boss generation, which stops the music; the next ball starts mStreamNo
            // again and clears the flag, so later balls leave the tune alone.
            if (mStreamChanged) {
                mStreamChanged = false;
                startStream(mStreamNo);
            }
            // Comes after the resume, so at a count of 20 this tune wins. mStreamNo is left as it
            // was.
            if (mBallCount == 20) startStream(14);
            break;
        case kBossGeneration:
            mStreamChanged = true;
            if (chara) chara->reactBossGeneration();
            if (cQelSoundCenter* s = cQelSoundCenter::getInstance()) s->stopBgm(0);
            break;
        case kPerfect: {
            if (chara) chara->reactPerfect();
            killLink(mPerfectNotice);
            addUnit(mPerfectNotice, new uQelCenterNoticePerfect(), kMoveLineModel, kGroup);
            break;
        }
        default: break;
    }
}

// Work that belongs to no single command comes first. The fade is tried on every 30th update while
// it is missing, until kFadeTries updates have been counted. Then a new command is entered and the
// current one polled.
void cQelCenterMain::update() {
    // The fade's archive may come in after the stage has started: it is
    // looked for again, quietly, until it is up.
    if (!mFade.get() && mFadeTries < kFadeTries && ++mFadeTries % 30 == 0) openFade(false);
    dressTimelines();
    walkCharas();
    if (mState != mLastState) {
        enter(mState);
        mLastState = mState;
    }
    uQelCenterMainChara* chara = getChara(0);
    switch (mState) {
        case kNone: break;
        case kBetTime: {
            // The bet-time markers: none stand once closed.
            bool gone = true;
            for (const UnitLink& l : mBetTime) gone = gone && !l.get();
            // Both are needed: empty links alone would also end a bet time whose markers could not
            // be put up, before closeBetTime() was called.
            if (mStep == BetTime::Closed && gone) complete();
            break;
        }
        case kGameStart:
            // The stage music waits until the start notice has gone; if the notice was never
            // added, it starts at once.
            if (mStartNotice.get()) break;
            pickStageMusic();
            complete();
            break;
        case kBall:
            // -1 means that no result is known yet, so the command stays open. Kind 4 gets the
            // boss reaction, any other kind the win reaction.
            if (mBallKind == -1) break;
            if (chara) {
                if (mBallKind == 4)
                    chara->reactBossPocket();
                else
                    chara->reactWin();
            }
            complete();
            break;
        case kBossGeneration:
            // Without a roulette there is nothing to wait for: the command completes and the
            // character's reaction is left out.
            if (mpRoulette && !mpRoulette->isDraskGenerated()) break;
            if (mpRoulette && chara) chara->reactBossShown();
            complete();
            break;
        case kPerfect: {
            const auto* notice = static_cast<const uQelCenterNoticePerfect*>(mPerfectNotice.get());
            // Completing does not kill the notice; that is left to the next kPerfect or to end().
            if (!notice || notice->mDone) complete();
            break;
        }
        // Commands without work here complete at once, so that the control
        // waiting on both never waits for ever.
        default: complete(); break;
    }
}
