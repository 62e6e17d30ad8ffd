/*
 * Starts a stream request when the call flag rises and watches the timeline that has this unit as
 * a track object. startup() looks for that timeline once, movePassC() forgets it when it is no
 * longer new or active, and move() does the work between. In move() the play comes first, then
 * volume and pitch, then the pause hooks, which depend on the frame noted by the play. As in
 * uSoundSe, the wrappers at the end pass the calls to sSound with the owner value.
 */
#include "engine/sound/uSoundStream.h"

#include "engine/core/VxPropertyList.h"
#include "engine/core/cResource.h"
#include "engine/gui/uScheduler.h"
#include "engine/scene/sUnit.h"
#include "engine/sound/rSoundStreamRequest.h"
#include "engine/sound/sSound.h"
#include "engine/sound/uSoundSe.h"

VX_DTI_DEFINE(uSoundStream, cUnit, 0);

// Latch 0 asks for a play, so a new unit starts at 1 and waits for its flag to rise.
uSoundStream::uSoundStream() : mThisID(reinterpret_cast<intptr_t>(this)) { setLatch(1); }

uSoundStream::~uSoundStream() {
    nSoundUnit::hold(&mpEndStream, nullptr);
    nSoundUnit::hold(&mpStream, nullptr);
    // The timeline is not counted, so there is nothing to release.
    mpTimeline = nullptr;
}

// Null at either level drops the held stream resource.
void uSoundStream::setStreamProperty(cResource* const* r) { nSoundUnit::hold(&mpStream, r ? *r : nullptr); }
void uSoundStream::setEndStreamProperty(cResource* const* r) { nSoundUnit::hold(&mpEndStream, r ? *r : nullptr); }

void uSoundStream::registerProperties(VxPropertyList* list) {
    list->addAccessorCustom<&uSoundStream::getStreamProperty, &uSoundStream::setStreamProperty>(this, "mpStream",
                                                                                                "resource");
    list->addMember<VX_TYPE_U32>(this, "mStreamId", &mStreamId);
    list->addMember<VX_TYPE_BOOL>(this, "mStreamCallFlag", &mStreamCallFlag);
    list->addMember<VX_TYPE_U32>(this, "mStreamMode", &mStreamMode);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpTgtModel", &mpTgtModel, 0x100000);
    list->addMember<VX_TYPE_U32>(this, "mJointId", &mJointId);
    list->addMember<VX_TYPE_BOOL>(this, "mStreamJointAttach", &mStreamJointAttach);
    list->addMember<VX_TYPE_VECTOR3>(this, "mStreamPos", &mStreamPos);
    list->addMember<VX_TYPE_F32>(this, "mStreamVolume", &mStreamVolume);
    list->addMember<VX_TYPE_F32>(this, "mEndStreamVolume", &mEndStreamVolume);
    list->addMember<VX_TYPE_F32>(this, "mStreamPitch", &mStreamPitch);
    list->addMember<VX_TYPE_BOOL>(this, "mIsUseThisID", &mIsUseThisID);
    list->addMember<VX_TYPE_U8>(this, "mEndReqMode", &mEndReqMode);
    list->addAccessorCustom<&uSoundStream::getEndStreamProperty, &uSoundStream::setEndStreamProperty>(
        this, "mpEndStream", "resource");
    list->addMember<VX_TYPE_U32>(this, "mEndStreamId", &mEndStreamId);
    list->addMember<VX_TYPE_BOOL>(this, "mDemoStartFlag", &mDemoStartFlag);
    cUnit::registerProperties(list);
}

// Puts back the default move lines for startup() to search. An override or a caller that picks
// other lines must do so before startup() and close a shorter list with kSearchLineEnd.
void uSoundStream::resetSearchLines() {
    const u32 lines[5] = {0, 1, 2, 3, kSearchLineEnd};
    for (u32 i = 0; i < 5; ++i) mSearchLines[i] = lines[i];
}

void uSoundStream::startup() {
    cUnit::startup();
    mpTimeline = nullptr;
    sUnit* units = sUnit::getInstance();
    // Without a unit system no timeline is found, and the unit plays without following any pause.
    if (!units) return;
    for (u32 line : mSearchLines) {
        // Stops at the end mark, which is no line number; lines listed behind it are not searched.
        if (line == kSearchLineEnd) break;
        sUnit::MoveLine* l = units->getLine(line);
        for (cUnit* u = l ? l->getTop() : nullptr; u; u = u->getNext()) {
            auto* timeline = u->as<uScheduler>();
            if (!timeline) continue;
            for (u32 i = 0;; ++i) {
                cUnit* t = timeline->getTrackObject(i);
                // The first null track object ends the scan of this timeline, so a unit listed
                // behind a gap is not found.
                if (!t) break;
                // The first timeline that lists this unit wins, in the order of mSearchLines.
                if (t == this) {
                    mpTimeline = timeline;
                    return;
                }
            }
        }
    }
}

// The pointer is not counted, so it has to be dropped once the timeline leaves these two states;
// move() reads its frame and pause each time. From then on move() skips the pause part.
void uSoundStream::movePassC() {
    if (mpTimeline && mpTimeline->getState() != STATE_NEW && mpTimeline->getState() != STATE_ACTIVE)
        mpTimeline = nullptr;
}

// Maps the stream id to the number for the hooks by the kind of its record. With mStreamId 5, a
// prepared start gives 4, and a plain or fading start gives 5. A missing record or another kind
// gives -1, and so does a prepared start with id 0; move() then calls no hook.
s32 uSoundStream::timelineRequestNumber() const {
    const auto* request = mpStream ? mpStream->as<rSoundStreamRequest>() : nullptr;
    const rSoundStreamRequest::Record* r = request ? request->findRecord(mStreamId) : nullptr;
    if (!r) return -1;
    if (r->getKind() == rSoundStreamRequest::KIND_START_PREPARED) return static_cast<s32>(mStreamId) - 1;
    if (r->getKind() == rSoundStreamRequest::KIND_START || r->getKind() == rSoundStreamRequest::KIND_START_FADE)
        return static_cast<s32>(mStreamId);
    return -1;
}

void uSoundStream::move() {
    const intptr_t owner = mIsUseThisID ? mThisID : -1;
    // As in uSoundSe, the flag has to be down for one move() before it can rise again. The latch
    // may also be set to 0 directly, which asks for a play without the flag.
    if (mStreamCallFlag && mStreamCallFlag != static_cast<bool>(mPrevCallFlag)) setLatch(0);
    mPrevCallFlag = mStreamCallFlag ? 1 : 0;
    const s32 number = static_cast<s32>(mStreamId);
    if (getLatch() == 0) {
        bool played = false;
        switch (mStreamMode) {
            case MODE_POSITION:
                if (mpStream) {
                    playAtPosition(mpStream, number, owner, mStreamPos);
                    played = true;
                }
                break;
            case MODE_JOINT:
                if (mpTgtModel && mpStream) {
                    // Attached, the model and joint go to the sound system; otherwise the joint's
                    // place is read once and sent as a fixed position.
                    if (mStreamJointAttach) {
                        playOnJoint(mpStream, number, owner, mpTgtModel, static_cast<s32>(mJointId));
                        played = true;
                    } else {
                        VxVector4 at;
                        // Only the low byte of mJointId is looked up here, so 0x102 finds joint 2,
                        // while the attached play passes the whole value.
                        if (nSoundUnit::jointPosition(mpTgtModel, mJointId & 0xFF, &at)) {
                            playAtPosition(mpStream, number, owner, at);
                            played = true;
                        }
                    }
                }
                break;
            case MODE_NONE:
                if (mpStream) {
                    play(mpStream, number, owner);
                    played = true;
                }
                break;
            default: break;
        }
        // Noted only when a play call was made and a timeline is known. Until then mRequestFrame
        // stays -1, which keeps the pause hooks quiet.
        if (played && mpTimeline) mRequestFrame = static_cast<s32>(mpTimeline->mFrame);
        // Flag and latch are reset even when nothing could be played, so a failed request is not
        // repeated.
        mStreamCallFlag = false;
        setLatch(1);
    }
    if (mpStream) {
        // Sent after the play, unlike in uSoundSe, so a stream started in this move() has its
        // volume and pitch sent at once.
        setVolume(mpStream, number, owner, mStreamVolume);
        setPitch(mpStream, number, owner, mStreamPitch);
    }
    if (mpTimeline && mpStream) {
        const s32 f = static_cast<s32>(mpTimeline->mFrame);
        // Acts on the change of the pause, not on each paused frame, so one pause gives at most
        // one hook call.
        if (mpTimeline->mPause && !mTimelinePaused) {
            const s32 n = timelineRequestNumber();
            if (mRequestFrame >= 0 && n >= 0) onTimelinePause(mpStream, n, owner);
            // Set even when the hook was skipped. If the play comes during the pause, the resume
            // hook is therefore called without a pause hook before it, and an override must cope
            // with that.
            mTimelinePaused = 1;
        } else if (!mpTimeline->mPause && mTimelinePaused) {
            const s32 n = timelineRequestNumber();
            if (mRequestFrame >= 0 && n >= 0) onTimelineResume(mpStream, n, owner);
            mTimelinePaused = 0;
        }
        mTimelineFrame = f;
    }
}

// Returns 0 when there is no sound system.
u32 uSoundStream::findVoice(cResource* request, s32 number, intptr_t owner) {
    sSound* s = sSound::getInstance();
    return s ? s->findStreamVoice(request, number, owner) : 0;
}

// Converts decibels to linear gain, so callers pass dB, such as 0 for unchanged volume.
void uSoundStream::setVolume(cResource* request, s32 number, intptr_t owner, f32 db) {
    if (sSound* s = sSound::getInstance()) s->setStreamVolume(request, number, owner, sSound::dbToLinear(db), false);
}

// The fraction is cut off before sending, so pitch moves in whole steps: 2.7 is sent as 2.
void uSoundStream::setPitch(cResource* request, s32 number, intptr_t owner, f32 value) {
    if (sSound* s = sSound::getInstance()) s->shiftStreamPitch(request, number, owner, static_cast<s32>(value), false);
}

// move() does not call this; a caller that wants the stream to end must pass the same request,
// number and owner as the play.
void uSoundStream::stop(cResource* request, s32 number, intptr_t owner) {
    if (sSound* s = sSound::getInstance()) s->stopStream(request, number, owner, false);
}

void uSoundStream::playOnJoint(cResource* request, s32 number, intptr_t owner, cUnit* model, s32 joint) {
    if (sSound* s = sSound::getInstance()) s->playStreamOnJoint(request, number, owner, model, joint);
}

// Sends x, y and z as raw float bits in the layout of positionWords(); the w of p is not used.
void uSoundStream::playAtPosition(cResource* request, s32 number, intptr_t owner, const VxVector4& p) {
    u32 position[5];
    nSoundUnit::positionWords(p, position);
    if (sSound* s = sSound::getInstance()) s->playStreamAtPosition(request, number, owner, position);
}

void uSoundStream::play(cResource* request, s32 number, intptr_t owner) {
    if (sSound* s = sSound::getInstance()) s->playStream(request, number, owner);
}
