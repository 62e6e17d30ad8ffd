/*
 * Interprets the command lists of a sequence resource, with one SeqPlayState per list holding its
 * position, wait, volume offset and loop stack. move() first settles the pause and the state, then
 * lets stepSequences() run the lists through stepList(), and last sends the volumes. A play
 * command reaches the sound system through playRequest(), which picks the placement from
 * mRequestMode. The play states live as long as the sequence is set, and a finished list stays
 * finished until they are reset by a stop, an end or a new sequence.
 */
#include "engine/sound/uSoundSequenceSe.h"

#include "engine/app/sMain.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxRandom.h"
#include "engine/model/uModel.h"
#include "engine/sound/rSoundSequenceSe.h"
#include "engine/sound/sSound.h"
#include "engine/sound/uSoundSe.h"

VX_DTI_DEFINE(uSoundSequenceSe, cUnit, 0);

namespace {

using Command = rSoundSequenceSe::SequenceSe::Command;

// move() uses this to forget a target model that is no longer new or active before a play can use
// the pointer.
bool alive(const cUnit* unit) {
    const u32 state = unit ? unit->getState() : 0;
    return state == cUnit::STATE_NEW || state == cUnit::STATE_ACTIVE;
}

}  // namespace

// Drops the sequence reference but sends no release for sounds already started; set STATE_STOP and
// let move() run first if they must fade.
uSoundSequenceSe::~uSoundSequenceSe() { nSoundUnit::hold(&mpSequence, nullptr); }

void uSoundSequenceSe::registerProperties(VxPropertyList* list) {
    cUnit::registerProperties(list);
    list->addMember<VX_TYPE_S8>(this, "mSeqState", &mSeqState);
    list->addMember<VX_TYPE_S8>(this, "mRequestMode", &mRequestMode);
    list->addMember<VX_TYPE_F32>(this, "mVolume", &mVolume);
    list->addMember<VX_TYPE_S16>(this, "mJointNo", &mJointNo);
    list->addMember<VX_TYPE_VECTOR3>(this, "mCallPos", &mCallPos);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpTgtModel", &mpTgtModel, 0x100000);
    list->addAccessorCustom<&uSoundSequenceSe::getSequenceProperty, &uSoundSequenceSe::setSequenceProperty>(
        this, "SequenceSe", "resource");
}

cResource* uSoundSequenceSe::getSequenceProperty() const { return mpSequence; }

void uSoundSequenceSe::setSequenceProperty(cResource* const* r) {
    cResource* next = r ? *r : nullptr;
    // A null or a resource of another class is ignored and the current sequence stays, unlike
    // uSoundSe, where null clears the field.
    if (next && next->isKindOf(&rSoundSequenceSe::DTI)) setSequence(static_cast<rSoundSequenceSe*>(next));
}

void uSoundSequenceSe::setSequence(rSoundSequenceSe* sequence) {
    // Setting the sequence already held does not restart it, because the play states are kept.
    if (!sequence || sequence == mpSequence) return;
    nSoundUnit::hold(&mpSequence, sequence);
    // The states must match the new lists, so all start afresh. mSeqState is not touched: a unit
    // that is playing runs the new lists from their first command at its next move(). If hold()
    // ended with null, there are no states.
    mPlayState.assign(mpSequence ? mpSequence->getSequenceNum() : 0, SeqPlayState{});
}

void uSoundSequenceSe::resetPlayStates() {
    for (SeqPlayState& st : mPlayState) st = SeqPlayState{};
}

void uSoundSequenceSe::move() {
    if (mpTgtModel && !alive(mpTgtModel)) mpTgtModel = nullptr;
    if (!mpSequence) return;
    if (isPaused()) {
        if (mSeqState != STATE_PAUSED) {
            // Saved on each paused frame until the state is STATE_PAUSED. With mPauseStatus 2,
            // PLAYING is saved once and restored after the pause, and the lists go on with their
            // remaining waits. With 1, the stop below leaves the unit idle, the next paused frame
            // saves IDLE, and nothing resumes. With other values the sequence plays on through the
            // pause.
            mSavedSeqState = mSeqState;
            if (mSeqState == STATE_PLAYING) {
                if (mpSequence->mPauseStatus == 1) mSeqState = STATE_STOP;
                if (mpSequence->mPauseStatus == 2) mSeqState = STATE_PAUSED;
            }
        }
    } else if (mSeqState == STATE_PAUSED) {
        mSeqState = mSavedSeqState;
    }
    cResource* request = mpSequence->getSeResource();
    switch (mSeqState) {
        case STATE_PLAYING: stepSequences(); break;
        case STATE_STOP:
            // The rewind lets a later STATE_PLAYING start from the first command; without it,
            // finished lists would stay silent.
            resetPlayStates();
            release(request, -1, owner());
            mSeqState = STATE_IDLE;
            break;
        case STATE_END:
            // Rewinds like a stop but sends no release, so voices already started are left alone.
            resetPlayStates();
            mSeqState = STATE_IDLE;
            break;
        default: break;
    }
    // Runs in every state, also idle and paused, so that voices still sounding follow changes of
    // mVolume.
    if (request) {
        const bool sound = sSound::getInstance() != nullptr;
        for (u32 i = 0; i < mpSequence->getSequenceNum() && i < mPlayState.size(); ++i) {
            const rSoundSequenceSe::SequenceSe* list = mpSequence->getSequence(i);
            if (!list) continue;
            // Decibels add: a list offset of -6 and a unit volume of -3 give -9 dB. If two lists
            // share a RequestNo, the later list's volume is sent last.
            const f32 db = mPlayState[i].mVolumeOffset + mVolume;
            const f32 gain = sound ? sSound::dbToLinear(db) : 1.0f;
            setVolume(request, list->RequestNo, owner(), gain);
        }
        if (mFollowCallPos) setPosition(request, -1, owner(), mCallPos);
    }
}

void uSoundSequenceSe::stepSequences() {
    // Without a request resource the lists stand still, waits included, and go on once there is
    // one.
    if (!mpSequence->getSeResource()) return;
    for (u32 i = 0; i < mpSequence->getSequenceNum() && i < mPlayState.size(); ++i) {
        if (!mpSequence->getSequence(i)) continue;
        stepList(i, mPlayState[i]);
    }
}

// Runs commands until one has to wait, the list ends or the budget is spent. All progress is in
// st, so the next move() goes on at the same command.
void uSoundSequenceSe::stepList(u32 index, SeqPlayState& st) {
    const rSoundSequenceSe::SequenceSe& list = *mpSequence->getSequence(index);
    if (st.mDone) return;
    const u32 count = list.getCommandNum();
    if (count == 0) {
        st.mDone = 1;
        return;
    }
    const sMain* main = sMain::getInstance();
    // The fallback keeps the division below valid when there is no sMain or its rate is not
    // positive.
    const f32 fps = main && main->mFps > 0.0f ? main->mFps : 60.0f;
    // Lives for one call only, so an endless loop may pass its end once per depth in each frame.
    bool endlessSeen[kLoopDepth] = {};
    for (u32 budget = 0; budget < kCommandBudget; ++budget) {
        const Command* c = list.getCommand(st.mPc);
        if (!c) {
            ++st.mPc;
        } else {
            // The wait was set by an earlier command and holds back the one at mPc. It is counted
            // down from the frame that set it: at 60 fps and mDeltaTime 1, 40 ms becomes 23.3,
            // then 6.7, then 0, and the command runs on the fourth frame. Time left over is not
            // carried on.
            if (st.mWaitMs > 0.0f) {
                st.mWaitMs -= 1000.0f / fps * mDeltaTime;
                if (st.mWaitMs <= 0.0f) st.mWaitMs = 0.0f;
                return;
            }
            bool jumped = false;
            switch (c->mCommand) {
                case Command::PLAY:
                    playRequest(list.RequestNo);
                    st.mWaitMs = c->mValue1;
                    break;
                case Command::PLAY_RANDOM: {
                    playRequest(list.RequestNo);
                    const s32 r = static_cast<s32>(c->mValue2 - c->mValue1);
                    // Both ends are included: values 100 and 300 give r = 200, a remainder of 0 to
                    // 200 and a wait of 100 to 300 ms. An r of 0 or less gives no wait, which also
                    // keeps the divisor r + 1 from being 0.
                    st.mWaitMs = r > 0 ? static_cast<f32>(gRandom.next() % static_cast<u32>(r + 1)) +
                            static_cast<f32>(static_cast<s32>(c->mValue1))
                                       : 0.0f;
                    break;
                }
                case Command::VOLUME: st.mVolumeOffset = c->mValue1; break;
                case Command::WAIT: st.mWaitMs = c->mValue1; break;
                case Command::LOOP:
                    if (st.mLoopDepth >= static_cast<s8>(kLoopDepth)) {
                        st.mDone = 1;  // a fifth nested loop
                        return;
                    }
                    // The count is the number of passes: 3 plays the body three times, while 0 and
                    // 1 both play it once. A negative count loops without end.
                    st.mLoopCount[st.mLoopDepth] = static_cast<s16>(static_cast<s32>(c->mValue1));
                    st.mLoopStart[st.mLoopDepth] = st.mPc;
                    ++st.mLoopDepth;
                    break;
                case Command::LOOP_END: {
                    const s32 d = st.mLoopDepth - 1;
                    // A loop end without an open loop ends the list, since there is no entry to go
                    // back to.
                    if (d < 0) {
                        st.mDone = 1;
                        return;
                    }
                    s16& loops = st.mLoopCount[d];
                    if (loops >= 0) {
                        --loops;
                        if (loops > 0) {
                            // Goes to the command after LOOP; running LOOP itself again would open
                            // another level on each pass.
                            st.mPc = static_cast<u16>(st.mLoopStart[d] + 1);
                            jumped = true;
                        } else {
                            loops = 0;
                            --st.mLoopDepth;
                        }
                    } else {
                        // Coming here twice in one call means the body holds no wait, so the loop
                        // would never let go of the frame. The list is ended instead.
                        if (endlessSeen[d]) {
                            st.mDone = 1;
                            return;
                        }
                        endlessSeen[d] = true;
                        st.mPc = static_cast<u16>(st.mLoopStart[d] + 1);
                        jumped = true;
                    }
                    break;
                }
                default: break;  // 0, 4 and codes this system does not know
            }
            if (!jumped) ++st.mPc;
        }
        // Checked right after each command, so a wait set by the last command is not waited out.
        if (st.mPc >= count) {
            st.mDone = 1;
            return;
        }
    }
}

// If the mode lacks its model or joint, nothing is played, but the caller still takes the
// command's wait, so the timing of the list holds.
void uSoundSequenceSe::playRequest(u32 requestNo) {
    cResource* request = mpSequence->getSeResource();
    const s32 number = static_cast<s32>(requestNo);
    switch (mRequestMode) {
        case MODE_PLAIN: play(request, number, owner()); break;
        case MODE_JOINT_ONCE: {
            VxVector4 p;
            // The joint number is looked up as 16 bits without sign, so -1 becomes 65535;
            // MODE_ON_JOINT passes it with its sign.
            if (mpTgtModel && nSoundUnit::jointPosition(mpTgtModel, static_cast<u32>(static_cast<u16>(mJointNo)), &p))
                playAtPosition(request, number, owner(), p);
            break;
        }
        case MODE_ON_JOINT:
            if (mpTgtModel) playOnJoint(request, number, owner(), mpTgtModel, mJointNo);
            break;
        case MODE_AT_CALL_POS: playAtPosition(request, number, owner(), mCallPos); break;
        default: break;
    }
}

// ---- Requests ----

u32 uSoundSequenceSe::findVoice(cResource*, s32, intptr_t) { return 0; }

void uSoundSequenceSe::playOnJoint(cResource* request, s32 number, intptr_t own, cUnit* model, s32 joint) {
    if (sSound* s = sSound::getInstance()) s->playSeOnJoint(request, number, own, model, joint);
}

void uSoundSequenceSe::playAtPosition(cResource* request, s32 number, intptr_t own, const VxVector4& p) {
    u32 position[5];
    nSoundUnit::positionWords(p, position);
    if (sSound* s = sSound::getInstance()) s->playSeAtPosition(request, number, own, position);
}

void uSoundSequenceSe::play(cResource* request, s32 number, intptr_t own) {
    if (sSound* s = sSound::getInstance()) s->playSe(request, number, own);
}

void uSoundSequenceSe::release(cResource* request, s32 number, intptr_t own) {
    if (sSound* s = sSound::getInstance()) s->releaseSe(request, number, own, false);
}

// Takes a linear gain, not decibels as uSoundSe does; move() has already converted it.
void uSoundSequenceSe::setVolume(cResource* request, s32 number, intptr_t own, f32 gain) {
    if (sSound* s = sSound::getInstance()) s->setSeVolume(request, number, own, gain, false);
}

void uSoundSequenceSe::setPosition(cResource* request, s32 number, intptr_t own, const VxVector4& p) {
    if (sSound* s = sSound::getInstance()) s->setSePosition(request, number, own, p, false);
}
