/*
 * Plays the goal scene with two small state machines advanced in move, one for the sounds and one
 * for the steps, both paced by the timeline's own frame. Also holds claimDiceTracks, which the
 * dice area and tower timelines use to hand their track units to a seat.
 */
#include "game/satellite/dice/uQelDiceSchStage05.h"

#include "engine/gui/rScheduler.h"
#include "engine/scene/sUnit.h"
#include "engine/scene/uCamera.h"
#include "game/satellite/dice/QelDiceSeat.h"
#include "game/satellite/dice/uQelDiceGui.h"
#include "game/satellite/dice/uQelDiceSchStage.h"
#include "game/satellite/sound/cQelSoundGames.h"

VX_DTI_DEFINE(uQelDiceSchStage05, uScheduler, 0);

cUnit* claimDiceTracks(uScheduler* scheduler, u32 view, s32 station) {
    sUnit* units = sUnit::getInstance();
    // The station's parity picks the groups: station 3 puts its units in 22, 19 and 21, station 2
    // in 22, 18 and 20.
    const u32 odd = static_cast<u32>(station) & 1u;
    cUnit* camera = nullptr;
    for (u32 i = 0; i < scheduler->getUnitTrackNum(); ++i) {
        cUnit* u = scheduler->getTrackObject(i);
        if (!u || !u->isKindOf(&cUnit::DTI)) continue;
        u->setDrawView(view);
        if (u->isKindOf(&uCamera::DTI)) camera = u;
        // Without a unit manager the view is still set and the camera still found; only the
        // grouping is skipped.
        if (!units) continue;
        units->addUnitToGroup(u, 22);
        units->addUnitToGroup(u, 18 + odd);
        units->addUnitToGroup(u, 20 + odd);
    }
    return camera;
}

uQelDiceSchStage05::~uQelDiceSchStage05() { release(); }

void uQelDiceSchStage05::setup(const Setup& s) {
    mView = s.mView;
    mStation = s.mStation;
    mpSound = s.mpSound;
}

void uQelDiceSchStage05::playSound(s32 id) {
    if (mpSound) mpSound->play(id);
}

void uQelDiceSchStage05::stopSound(s32 id) {
    if (mpSound) mpSound->stop(id);
}

cUnit* uQelDiceSchStage05::createSpeech() {
    sUnit* units = sUnit::getInstance();
    if (!units) return nullptr;
    auto* speech = new uQelDiceGuiExplain();
    speech->setup({mView, mStation, mpSound, false, vxVector(0.0f, 0.0f, 0.0f)});
    units->addUnit(13, speech, QelDiceSeat::groupsOf(mStation));
    return speech;
}

bool uQelDiceSchStage05::isSpeechFinished(cUnit* speech) { return static_cast<uQelDiceGui*>(speech)->isFinished(); }

void uQelDiceSchStage05::release() {
    stopSound(kSceneSound);
    if (cUnit* s = mSpeech.get()) s->kill();
    mSpeech.set(nullptr);
}

void uQelDiceSchStage05::startup() {
    rScheduler* timeline = loadSchedulerOrDie(kPath);
    setScheduler(timeline);
    timeline->release();
    setDrawView(mView);
    setPause(true);
    mLoop = true;
}

void uQelDiceSchStage05::move() {
    uScheduler::move();
    // Sampled once, so a change to mFrame further down is first seen by the next move.
    const s32 frame = static_cast<s32>(mFrame);
    if (mSoundStep == SoundStep::PlayScene) {
        playSound(kSceneSound);
        mSoundStep = SoundStep::WaitSpeech;
    } else if (mSoundStep == SoundStep::WaitSpeech && frame >= 112) {
        playSound(kSpeechSound);
        // Done keeps the speech sound from playing again when the loop below returns to 112.
        mSoundStep = SoundStep::Done;
    }
    switch (mStep) {
        case STEP_START:
            mCamera = claimDiceTracks(this, mView, mStation);
            setPause(false);
            setDisplaySwitch(true);
            mStep = STEP_WAIT_SPEECH;
            break;
        case STEP_WAIT_SPEECH:
            if (frame >= 112) mStep = STEP_SPEECH;
            break;
        case STEP_SPEECH:
            mSpeech = createSpeech();
            mStep = STEP_WAIT_SPEECH_READ;
            break;
        case STEP_WAIT_SPEECH_READ: {
            // Comes before the speech check: if the speech ends in a move that sees frame 243, the
            // timeline still goes back to 112 and runs up to 243 once more before the outro.
            if (frame >= 243 && getScheduler()) mFrame = 112.0f;
            cUnit* speech = mSpeech.get();
            // A speech that could not be created, or is already gone, counts as read, so the scene
            // goes on.
            if (speech && !isSpeechFinished(speech)) break;
            if (speech) speech->kill();
            mSpeech.set(nullptr);
            mStep = STEP_WAIT_OUTRO;
            break;
        }
        case STEP_WAIT_OUTRO:
            if (frame >= 243) mStep = STEP_WAIT_END;
            break;
        case STEP_WAIT_END:
            if (frame >= 315) {
                mFinished = 1;
                mStep = STEP_FINISHED;
            }
            break;
        default:
            // Turns back two frames early: with an end frame of 400, frame 398 already jumps to
            // 316.
            if (getScheduler() && static_cast<u32>(frame + 2) >= getEndFrame()) mFrame = 316.0f;
            break;
    }
}
