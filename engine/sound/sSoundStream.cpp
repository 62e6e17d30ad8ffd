// The stream voices: their per-pass work on the update thread (start of the
// native voice, play position, fades, stop and close), the load thread's
// visit that fetches, opens, primes and refills them, and the stream
// request handler that starts, stops, pauses, resumes and fades them.

#include <cmath>
#include <cstring>

#include "engine/sound/cSoundBytes.h"
#include "engine/sound/rSoundSourceOggVorbis.h"
#include "engine/sound/rSoundStreamRequest.h"
#include "engine/sound/sSound.h"
#include "engine/sound/sSoundRing.h"
#include "engine/sound/sSoundStreamNative.h"
#include "engine/sound/sSoundVoice.h"
#include "platform/sys/Thread.h"

namespace {

// The negated test also catches NaN, which fails every comparison, so a bad level becomes 0 and
// does not reach the mixer.
f32 clampLevel(f32 v) { return !(v > 0.0f) ? 0.0f : (v > sSound::kMaxVolume ? sSound::kMaxVolume : v); }

}  // namespace

// ---- Stream voice ----

void sSound::StreamVoice::resetVoice() {
    // Nothing in this body releases mRequest. A reference still held there has to be given back
    // first, because startStreamVoice() writes the new request over the pointer right after the
    // reset.
    Voice::resetVoice();
    mBus = 1;
    mLoadFlags = 0;
    mPlayPosition = 0;
    mCloseState = 0;
    mNativeStopped = 0;
    mSourceOpen = 0;
    mStartPos = 0;
    // -1 stands for no marker: visitStreamVoice() then leaves mStartPos as it is and does not look
    // up a marker position.
    mStartMarker = -1;
    mMarkerMode = 0;
    mMarkerIndex = 0;
    mFadingOut = 0;
    // A negative index makes fetchSource() return null, so a voice that was reset but not filled
    // cannot pick up a source.
    mSourceIndex = -1;
    mSourceKind = 0;
    mFadeInTime = mTakeoverFadeTime = 0;
    mFadeState = FADE_NONE;
    mFadeTime = 0;
    for (u32 i = 0; i < 3; ++i) mFadeTarget[i] = mFadeCurrent[i] = mFadeStep[i] = 0.0f;
    mFadeClock = mFadeElapsed = 0;
}

sSound::StreamNativeVoice* sSound::StreamVoice::streamNative() const {
    return static_cast<StreamNativeVoice*>(mNativeVoice);
}

// Marks the voice as stopping and closes nothing itself; update() and visitStreamVoice() take it
// down over their next passes. The lock must be re-entrant, since update() and advanceFade() call
// this while it is held. States outside the tested range are left as they are, so a repeated stop
// changes nothing.
void sSound::StreamVoice::stop() {
    platform::ScopedLock hold(mLock);
    if (mState >= STATE_ACTIVE && mState <= STATE_PREPARED) mState = STATE_STOPPING;
}

// Gives back the request reference taken in startStreamVoice(). Clearing the pointer keeps a
// second call from releasing the same reference twice.
void sSound::StreamVoice::release() {
    platform::ScopedLock hold(mLock);
    if (mRequest) {
        mRequest->release();
        mRequest = nullptr;
    }
    Voice::release();
}

// Hands back the source with a reference added, which the caller then holds. Null means there is
// no stream request, the index is negative, the source is absent or not loaded, or the reference
// was refused; visitStreamVoice() turns that into LOAD_ERROR.
rSoundSource* sSound::StreamVoice::fetchSource() {
    auto* request = mRequest ? mRequest->as<rSoundStreamRequest>() : nullptr;
    if (!request || mSourceIndex < 0) return nullptr;
    rSoundSource* source = request->getSource(static_cast<u32>(mSourceIndex));
    return source && source->isLoaded() && source->addRef() ? source : nullptr;
}

// One pass of the voice under its lock: the steps of closing come first, then the clock for fades,
// then the delayed start, the play position and the fade, and last the mix values. A free voice
// leaves before any of the playing work.
void sSound::StreamVoice::update() {
    platform::ScopedLock hold(mLock);
    StreamNativeVoice* native = streamNative();
    // A load failure ends the voice: closed first when its source is open.
    if ((mLoadFlags & LOAD_ERROR) && mState != STATE_FREE) mState = STATE_STOPPING;
    // Closing is a handshake through mCloseState. This side sets 1 once the native voice has
    // stopped, the load thread closes the source and sets 2, and the next pass here releases the
    // voice. With no open source there is nothing to close, so it goes straight to 2.
    if (mState == STATE_STOPPING) {
        if (!mSourceOpen)
            mCloseState = 2;
        else if ((mNativeStopped || !native) && mCloseState == 0)
            mCloseState = 1;
    }
    if (mCloseState == 2) {
        release();
        return;
    }
    if (mState == STATE_FREE) return;
    // The load thread has tied the native voice to a source voice that has not yet received this
    // voice's levels, so the mix is marked for sending again. The flag is cleared so that this
    // happens once per bind.
    if (mLoadFlags & LOAD_BOUND) {
        mLoadFlags &= ~LOAD_BOUND;
        mFlags |= FLAG_MIX_DIRTY;
    }
    // The fade clock moves on in each pass of a voice in use, playing or not, so time spent paused
    // or waiting is not added to a fade later. The unsigned difference stays right when the clock
    // wraps: 5 minus 0xFFFFFFFB gives 10.
    const u32 now = mpSystem ? mpSystem->getSoundClockMs() : 0;
    mFadeElapsed = now - mFadeClock;
    mFadeClock = now;
    if (mState == STATE_ACTIVE && native) {
        // The start waits for both the native voice and the delay. With mStartTime 1000 and mDelay
        // 250, a voice that is ready at 1100 still waits until the clock reads 1250.
        if (!(mFlags & FLAG_PLAYING) && native->isReady() && now - mStartTime >= mDelay) {
            mFlags |= FLAG_PLAYING | FLAG_MIX_DIRTY;
            // The levels are sent before play(), otherwise the first sound could come out with the
            // values of an earlier use, or at full level in front of a fade-in.
            apply();
            native->play();
            // The time since the last pass was spent in silence and must not count towards a
            // fade-in that begins now.
            mFadeElapsed = 0;
        }
        if (mFlags & FLAG_PLAYING) {
            native->pollPosition(*this);
            advanceFade();
            // A stream that has played out takes the same way down as a stopped one, so its source
            // is closed on the load thread.
            if (native->isFinished()) {
                stop();
                return;
            }
        }
    }
    apply();
}

// Sets up a fade of the volume, send and LFE levels over t milliseconds; advanceFade() then moves
// them. Kind 5 fades in from 0, 6 fades out and stops, 7 goes to given levels, 8 to multiples of
// the present levels and 9 to percentages of the record's own levels. Other kinds change nothing.
void sSound::StreamVoice::control(u32 kind, u32 t, f32 a, f32 b, f32 c) {
    // A fade that ends in a stop is final: a later fade request must not bring the voice back up.
    if (mFadeState == FADE_OUT_STOP) return;
    f32* const levels[3] = {&mVolume, &mSendVolume, &mLfeVolume};
    const f32 ms = static_cast<f32>(t);
    switch (kind) {
        case 5: {
            mFadeState = FADE_IN;
            mFadeTarget[0] = a, mFadeTarget[1] = b, mFadeTarget[2] = c;
            for (u32 i = 0; i < 3; ++i) {
                // The live levels drop to 0 at once, so a voice that has not started yet begins
                // silent. The targets were stored just before this.
                mFadeCurrent[i] = *levels[i] = 0.0f;
                mFadeStep[i] = t ? mFadeTarget[i] / ms : 1.0f;
            }
            break;
        }
        case 6: {
            // A voice that is not playing has nothing to fade, and advanceFade() runs on playing
            // voices, so a fade here would not progress towards its stop.
            if (!(mFlags & FLAG_PLAYING)) {
                stop();
                return;
            }
            mFadeState = FADE_OUT_STOP;
            for (u32 i = 0; i < 3; ++i) {
                mFadeCurrent[i] = *levels[i];
                mFadeTarget[i] = 0.0f;
                // The step is the change per millisecond. A level of 0.8 over 400 ms gives -0.002,
                // so a pass of 16 ms takes off 0.032. With t at 0 the step of -1 brings a level of
                // 1 down within a millisecond.
                mFadeStep[i] = t ? -mFadeCurrent[i] / ms : -1.0f;
            }
            break;
        }
        case 7:
        case 8:
        case 9: {
            f32 target[3] = {a, b, c};
            if (kind == 8) {
                for (u32 i = 0; i < 3; ++i) target[i] *= *levels[i];
            } else if (kind == 9) {
                // Percentages refer to the levels in the record and not to the present ones, so
                // repeated requests do not add up. A record level of 0.5 with 50 gives 0.25 each
                // time. If the record cannot be found, the targets become 0.
                auto* request = mRequest ? mRequest->as<rSoundStreamRequest>() : nullptr;
                const rSoundStreamRequest::Record* r =
                    request && mRequestNo >= 0 ? request->findRecord(static_cast<u32>(mRequestNo)) : nullptr;
                const f32 own[3] = {r ? sSound::dbToLinear(r->getVolumeDb()) : 0.0f,
                                    r ? sSound::dbToLinear(r->getSecondLevelDb()) : 0.0f,
                                    r ? sSound::dbToLinear(r->getThirdLevelDb()) : 0.0f};
                for (u32 i = 0; i < 3; ++i) target[i] = own[i] * target[i] / 100.0f;
            }
            mFadeState = FADE_TO;
            bool moving = false;
            for (u32 i = 0; i < 3; ++i) {
                mFadeTarget[i] = clampLevel(target[i]);
                mFadeCurrent[i] = *levels[i];
                mFadeStep[i] = t ? (mFadeTarget[i] - mFadeCurrent[i]) / ms : 0.0f;
                moving = moving || mFadeStep[i] != 0.0f;
            }
            // advanceFade() counts a level with a step of 0 or more as arrived when it is at or
            // above its target. A step of 1 therefore drops a level to a lower target in one pass,
            // and raises it by 1 per millisecond.
            if (!t || !moving)
                for (f32& s : mFadeStep) s = 1.0f;
            break;
        }
        default: return;
    }
    mFadeTime = t;
    mFlags |= FLAG_VOLUME_CHANGING;
}

// Moves the three levels by the time that has passed and writes them back to the voice.
// FLAG_VOLUME_CHANGING stays set until the last level has arrived.
void sSound::StreamVoice::advanceFade() {
    if (mFadeState == FADE_NONE) {
        mFlags &= ~FLAG_VOLUME_CHANGING;
        return;
    }
    f32* const levels[3] = {&mVolume, &mSendVolume, &mLfeVolume};
    const f32 dt = static_cast<f32>(mFadeElapsed);
    if (mFadeState == FADE_OUT_STOP) {
        // A level that was silent from the start (no send, no LFE) does not
        // end the fade; the moving ones all reach 0 together.
        bool silent = true;
        for (u32 i = 0; i < 3; ++i) {
            // Steps of 0 are left out of the test for silence. If all three are 0 the voice was
            // silent already, and it stops in this pass.
            if (mFadeStep[i] == 0.0f) continue;
            mFadeCurrent[i] += mFadeStep[i] * dt;
            silent = silent && mFadeCurrent[i] <= 0.0f;
        }
        if (silent) {
            for (u32 i = 0; i < 3; ++i) mFadeCurrent[i] = *levels[i] = 0.0f;
            mFadeState = FADE_NONE;
            mFlags = (mFlags & ~FLAG_VOLUME_CHANGING) | FLAG_MIX_DIRTY;
            stop();
            return;
        }
    } else {
        bool done = true;
        for (u32 i = 0; i < 3; ++i) {
            const f32 next = mFadeCurrent[i] + mFadeStep[i] * dt;
            // The direction of the step decides which side of the target counts as past it. A
            // level that need not move has step 0 and equals its target, so it passes at once and
            // does not hold up the others.
            const bool passed = mFadeStep[i] >= 0.0f ? next >= mFadeTarget[i] : next <= mFadeTarget[i];
            // Arriving levels take the exact target, so a long pass cannot overshoot. From 0.95
            // with a step of 0.01 and 16 ms, next is 1.11, but a target of 1 gives 1.
            mFadeCurrent[i] = clampLevel(passed ? mFadeTarget[i] : next);
            done = done && passed;
        }
        if (done) mFadeState = FADE_NONE;
    }
    for (u32 i = 0; i < 3; ++i) *levels[i] = mFadeCurrent[i];
    mFlags |= FLAG_MIX_DIRTY;
    if (mFadeState == FADE_NONE) mFlags &= ~FLAG_VOLUME_CHANGING;
}

// ---- The load thread's visit ----

void sSound::serviceStreamVoices() {
    for (u32 i = 0; i < kStreamVoiceMax; ++i) visitStreamVoice(mpStreamVoice[i]);
}

// The load thread's half of a voice's life, under the voice's lock. A first visit fetches, binds,
// opens and primes; later ones refill; a stopping voice has its native voice halted; and a close
// asked for by update() is carried out last.
void sSound::visitStreamVoice(StreamVoice& v) {
    platform::ScopedLock hold(v.mLock);
    StreamNativeVoice* native = v.streamNative();
    if (!(v.mLoadFlags & StreamVoice::LOAD_ERROR) && native) {
        const u32 state = v.mState;
        if (state >= Voice::STATE_ACTIVE && state <= Voice::STATE_PREPARED) {
            bool ok = true;
            // An empty mSource marks the first visit after a start. The reference that comes with
            // the fetched source passes to the voice.
            if (!v.mSource) {
                rSoundSource* source = v.fetchSource();
                if (!source) {
                    v.mLoadFlags |= StreamVoice::LOAD_ERROR;
                    ok = false;
                } else {
                    v.mSource = source;
                    if (v.mStartMarker != -1) {
                        const u32 m = static_cast<u32>(v.mStartMarker);
                        // Mode 0 looks the marker number up, mode 1 takes the next marker after
                        // it, and other modes use the number as the index itself. The position
                        // found replaces the start position set earlier.
                        v.mMarkerIndex = static_cast<u16>(v.mMarkerMode == 0       ? source->getMarkerIndex(m)
                                                              : v.mMarkerMode == 1 ? source->findNextMarker(m)
                                                                                   : m);
                        v.mStartPos = source->getMarkerPosition(v.mMarkerIndex);
                    }
                    v.mPlayPosition = v.mStartPos;
                    // bind() has to come before open(), which refuses to work until a source voice
                    // has been chosen.
                    if (!native->bind(v)) {
                        v.mLoadFlags |= StreamVoice::LOAD_ERROR;
                        ok = false;
                    } else {
                        v.mLoadFlags |= StreamVoice::LOAD_BOUND;
                        v.mNativeStopped = 0;
                    }
                }
            }
            if (ok && !native->isReady()) {
                if (!native->open(v)) {
                    v.mLoadFlags |= StreamVoice::LOAD_ERROR;
                    ok = false;
                } else {
                    native->prime(v);
                }
            }
            // Refilling also goes on for voices that are prepared or paused within the tested
            // range, so their blocks are decoded before they sound.
            if (ok) native->fill(v);
        } else if (state == Voice::STATE_STOPPING && !v.mNativeStopped) {
            // mNativeStopped tells update() that playback has been halted, which it waits for
            // before it asks for the close. It also keeps later visits from stopping the voice
            // again.
            native->stop();
            v.mNativeStopped = 1;
        }
    }
    // Closing happens here and not in update(), so the decoder is not taken away in the middle of
    // a refill. mSourceOpen is cleared before state 2 lets update() release the voice.
    if (v.mCloseState == 1) {
        if (native) native->close();
        v.mSourceOpen = 0;
        v.mCloseState = 2;
    }
}

// ---- Stream requests ----

sSound::StreamVoice* sSound::findStreamVictim(cResource* owner, u32 mode, s32 g0, s32 g1, s32 g2, intptr_t object) {
    StreamVoice* best = nullptr;
    for (u32 i = 0; i < mStreamVoiceNum; ++i) {
        StreamVoice& v = mpStreamVoice[i];
        if (!v.isLive() || v.mFadingOut || !v.matchesGroup(owner, mode, g0, g1, g2, object)) continue;
        if (!best || v.mPriority < best->mPriority || (v.mPriority == best->mPriority && v.mSerial < best->mSerial))
            best = &v;
    }
    return best;
}

// Carries out one queued request and then the records it links to. Starts go to
// startStreamVoice(); the other kinds act on the live voices that match the record's keys.
void sSound::runStreamRequest(StreamEntry& e) {
    auto* req = e.mRequest ? e.mRequest->as<rSoundStreamRequest>() : nullptr;
    if (!req || e.mNumber < 0) return;
    s32 number = e.mNumber;
    // The bound ends a chain whose links run in a circle, such as 1 to 2 and back to 1. At most
    // mStreamLinkMax + 1 records are carried out.
    for (u32 round = 0; round <= mStreamLinkMax; ++round) {
        const rSoundStreamRequest::Record* rec = req->findRecord(static_cast<u32>(number));
        if (!rec) return;
        const s32 kind = rec->getKind();
        const u32 mode = rec->getMatchMode();
        s32 keys[3] = {rec->getMatchKey(0), rec->getMatchKey(1), rec->getMatchKey(2)};
        for (u32 k = 1; k < 3; ++k)
            if (keys[k] == -2) keys[k] = number;
        auto forMatching = [&](auto&& fn) {
            for (u32 i = 0; i < mStreamVoiceNum; ++i) {
                StreamVoice& v = mpStreamVoice[i];
                if (v.isLive() && v.matchesGroup(req, mode, keys[0], keys[1], keys[2], e.mObject)) fn(v);
            }
        };
        const u32 fade = rec->getFadeTime();
        switch (kind) {
            case rSoundStreamRequest::KIND_START:
            case rSoundStreamRequest::KIND_START_FADE:
            case rSoundStreamRequest::KIND_START_PREPARED: {
                // The start reads the number from its entry, so a copy carries the linked record's
                // number and the queued entry stays unchanged. The result is not looked at: a
                // refused start does not break the chain.
                StreamEntry one = e;
                one.mNumber = number;
                startStreamVoice(one, req, rec);
                break;
            }
            case rSoundStreamRequest::KIND_STOP:
                forMatching([&](StreamVoice& v) {
                    if (fade)
                        v.control(6, fade, 0.0f, 0.0f, 0.0f);
                    else
                        v.mCommand = 2;
                });
                break;
            case rSoundStreamRequest::KIND_PAUSE:
                forMatching([](StreamVoice& v) {
                    if (v.mState == Voice::STATE_ACTIVE) v.mCommand = 3;
                    v.mPauseBits |= Voice::PAUSE_COMMAND;
                });
                break;
            case rSoundStreamRequest::KIND_RESUME:
                forMatching([](StreamVoice& v) {
                    if (v.mState == Voice::STATE_PAUSED || v.mState == Voice::STATE_PREPARED)
                        v.mCommand = v.mCommand == 5 ? 1 : 4;
                    v.mPauseBits &= ~Voice::PAUSE_COMMAND;
                    // The levels are passed by value, so control() still has them as targets after
                    // it has set the live ones to 0.
                    if (v.mFadeInTime) v.control(5, v.mFadeInTime, v.mVolume, v.mSendVolume, v.mLfeVolume);
                });
                break;
            default:
                if (kind >= rSoundStreamRequest::KIND_CONTROL_FIRST && kind <= rSoundStreamRequest::KIND_CONTROL_LAST) {
                    // Kind 9 carries percentages in the level fields. Converting them from
                    // decibels would spoil them, so they are passed on as they are.
                    const bool raw = kind == 9;
                    const f32 a = raw ? rec->getVolumeDb() : sSound::dbToLinear(rec->getVolumeDb());
                    const f32 b = raw ? rec->getSecondLevelDb() : sSound::dbToLinear(rec->getSecondLevelDb());
                    const f32 c = raw ? rec->getThirdLevelDb() : sSound::dbToLinear(rec->getThirdLevelDb());
                    forMatching([&](StreamVoice& v) { v.control(static_cast<u32>(kind), fade, a, b, c); });
                    break;
                }
                return;
        }
        const s32 link = rec->getLink();
        // A link of -1 or to the record itself ends the chain.
        if (link == -1 || link == number) return;
        number = link;
    }
}

// A new stream voice's place: none, a model's joint or a world position.
void sSound::placeStreamVoice(StreamVoice* voice, const StreamEntry& e) {
    f32 p[3];
    // The entry carries its values as 32-bit words, and copying the bytes brings back the floats
    // without converting the numbers.
    std::memcpy(p, e.mData, sizeof p);
    switch (e.mKind) {
        case 0:
            voice->mPosMode = Voice::POS_NONE;
            // A pan of -1 means the record gives none; without a position to derive it from, 64 is
            // used.
            if (voice->mPan == -1) voice->mPan = 64;
            break;
        case 2:
            voice->mPosMode = Voice::POS_JOINT;
            voice->mPos = {p[0], p[1], p[2], 0.0f};
            voice->mLocalPos = {0.0f, 0.0f, 0.0f, 0.0f};  // an offset in the joint's space comes later
            voice->mAttachModel = e.mModel.get();
            voice->mAttachJoint = static_cast<s32>(e.mData[4]);
            break;
        default:
            voice->mPosMode = Voice::POS_WORLD;
            voice->mPos = {p[0], p[1], p[2], 0.0f};
            break;
    }
}

// Starts one voice for a record, or refuses it. Returns 0 on success, -1 without a record, -2
// without a source, -3 inside a minimum interval, -4 when the matching voices are at their limit
// and cannot be displaced, and -5 when no voice can be had.
s32 sSound::startStreamVoice(StreamEntry& e, cResource* request, const void* record) {
    auto* req = static_cast<rSoundStreamRequest*>(request);
    const auto* rec = static_cast<const rSoundStreamRequest::Record*>(record);
    // 1. The record and its source.
    if (!rec) return -1;
    const rSoundStreamRequest::Source* entry = req->getSourceEntry(rec);
    if (!entry) return -2;
    const u32 mode = rec->getMatchMode();
    s32 keys[3] = {rec->getMatchKey(0), rec->getMatchKey(1), rec->getMatchKey(2)};
    for (u32 k = 1; k < 3; ++k)
        if (keys[k] == -2) keys[k] = e.mNumber;
    const u32 priority = rec->getPriority() > 127 ? 127u : rec->getPriority();
    const u32 stealEqual = rec->getStealEqual() ? 1u : 0u;
    const u32 limit = rec->getMaxCount();
    // A new voice may displace one of lower priority, or of equal priority if its record allows
    // that. At priority 64 it displaces 63 in either case, and 64 with stealEqual set.
    auto beats = [&](const Voice* victim) {
        return victim->mPriority < priority || (victim->mPriority == priority && stealEqual == 1);
    };

    // 2. Matching voices and their minimum intervals.
    const u32 now = mSoundClockMs;
    u32 count = 0;
    for (u32 i = 0; i < mStreamVoiceNum; ++i) {
        StreamVoice& v = mpStreamVoice[i];
        if (!v.isLive() || v.mState == Voice::STATE_PREPARED || v.mFadingOut ||
            !v.matchesGroup(req, mode, keys[0], keys[1], keys[2], e.mObject))
            continue;
        // The interval counts from the end of the delay: with 200 and a delay of 50, a new start
        // is refused until 250 ms after mStartTime. A matching voice that has an interval and is
        // not playing yet refuses it too.
        if (v.mMinInterval && (!(v.mFlags & Voice::FLAG_PLAYING) || now - v.mStartTime < v.mMinInterval + v.mDelay))
            return -3;
        ++count;
    }
    // 3. The maximum count: the weakest matching voice makes room.
    while (limit != 0 && count >= limit) {
        StreamVoice* victim = findStreamVictim(req, mode, keys[0], keys[1], keys[2], e.mObject);
        if (!victim || !beats(victim)) return -4;
        if (victim->mTakeoverFadeTime && (victim->mFlags & Voice::FLAG_PLAYING)) {
            victim->control(6, victim->mTakeoverFadeTime, 0.0f, 0.0f, 0.0f);
            // The mark takes the victim out of findStreamVictim() and out of the count above, so
            // one leaving voice is not used twice to make room.
            victim->mFadingOut = 1;
        } else {
            victim->mCommand = 2;
            victim->mFadingOut = 1;
        }
        --count;
    }
    // 4. A voice: an idle one, one asked to stop, or the weakest of all.
    StreamVoice* voice = nullptr;
    for (u32 i = 0; i < mStreamVoiceNum && !voice; ++i)
        if (!mpStreamVoice[i].isLive() && mpStreamVoice[i].mState == Voice::STATE_FREE) voice = &mpStreamVoice[i];
    for (u32 i = 0; i < mStreamVoiceNum && !voice; ++i)
        if (mpStreamVoice[i].mCommand == 2) voice = &mpStreamVoice[i];
    if (!voice) {
        // No owner and keys of -1 widen the search from this request's voices to the whole pool.
        voice = findStreamVictim(nullptr, 0, -1, -1, -1, -1);
        if (!voice || !beats(voice)) return -5;
    }
    // This comes before the lock below. The load thread needs the same lock to stop and close the
    // old stream, so waiting with it held would block the very work being waited for.
    if (voice->mState != Voice::STATE_FREE || voice->mRequest || voice->mSource) stopStreamAndWait(voice);

    // 5. Reset and fill from the record. The load thread visits the voice
    // under its lock and reads what is filled here (its state, request,
    // native voice and start position), so the start holds that lock.
    platform::ScopedLock hold(voice->mLock);
    voice->resetVoice();
    if (req->addRef()) voice->mRequest = req;
    voice->mSourceIndex = entry->mNumber;
    voice->mSourceKind = entry->mSourceKind;
    voice->mChannels = entry->mChannels;
    voice->mPan = rec->getPan();
    voice->mPitchOffset = rec->getPitch();
    voice->mMatchMode = mode;
    for (u32 k = 0; k < 3; ++k) voice->mGroup[k] = keys[k];
    voice->mPriority = priority;
    voice->mStealEqual = stealEqual;
    voice->mLimit = limit;
    voice->mLink = rec->getLink();
    voice->mMinInterval = rec->getMinInterval();
    voice->mRequestNo = e.mNumber;
    voice->mObject = e.mObject;
    voice->mVolumeCurve = rec->getCurve(0);
    voice->mSendCurve = rec->getCurve(1);
    voice->mLfeCurve = rec->getCurve(2);
    voice->mVolume = sSound::dbToLinear(rec->getVolumeDb());
    voice->mSendVolume = sSound::dbToLinear(rec->getSecondLevelDb());
    // A send this small becomes exactly 0. A timed fade-out then gives it a step of 0, which
    // advanceFade() leaves out of its test for silence.
    if (voice->mSendVolume < 0.001f) voice->mSendVolume = 0.0f;
    voice->mLfeVolume = sSound::dbToLinear(rec->getThirdLevelDb());
    voice->mTag = e.mTag;
    voice->mOutputBus =
        rec->getReverbSlot() >= 0 && rec->getReverbSlot() < 4 ? static_cast<u32>(rec->getReverbSlot()) : 0u;
    voice->mReverbSubmix = rec->getSecondSlot() >= 0 && rec->getSecondSlot() < 4 ? rec->getSecondSlot() : -1;
    voice->mOutputSubmix = rec->getOutputGroup() < 4 ? static_cast<s32>(rec->getOutputGroup()) : -1;
    voice->mCentrePercent =
        rec->getPercentage() < 0 ? 0u : (rec->getPercentage() > 100 ? 100u : static_cast<u32>(rec->getPercentage()));
    voice->mDirCurve = rec->getDirectional();
    voice->mInnerRadius = rec->getNearRadius();
    const f32 spread = rec->getSpread();
    voice->mDopplerFactor = std::isfinite(spread) ? (spread < 0.0f ? 0.0f : (spread > 40.0f ? 40.0f : spread)) : 0.0f;
    voice->mSpeakerSet = req->getShape(rec);
    voice->mBus = static_cast<u32>(rec->getCategory());
    voice->mFadeInTime = rec->getFadeTime();
    voice->mTakeoverFadeTime = rec->getTakeoverFadeTime();
    voice->mNativeVoice = mpNativeSystem ? mpNativeSystem->getNativeVoice(Voice::KIND_STREAM, voice->mSlot) : nullptr;
    const bool prepared = rec->getKind() == rSoundStreamRequest::KIND_START_PREPARED;

    // 6. Position, as for SE voices.
    placeStreamVoice(voice, e);
    // 7. The parameter records still queued for this voice.
    if (prepared) voice->mCommand = 5;
    // Parameters posted right after a start may already be in the ring, before the voice existed
    // to receive them. They are applied now so that the first sound has them. An entry that
    // follows links also counts if it names the request and number being started.
    mpStreamRing->forEachPublished([&](const StreamEntry& q) {
        if (q.mCommand != 6) return;
        const bool own = voice->matches(q.mRequest, q.mNumber, q.mObject);
        const bool chain = q.mFollowLinks && q.mRequest == req && q.mNumber == e.mNumber;
        if (!own && !chain) return;
        if (q.mKind == 16 && !prepared)
            voice->mDelay = q.mData[0];
        else
            voice->applyParameter(q.mKind, q.mData, q.mTag);
    });
    // 8. A fade-in from silence to the voice's levels.
    const s32 kind = rec->getKind();
    if ((kind == rSoundStreamRequest::KIND_START || kind == rSoundStreamRequest::KIND_START_FADE) &&
        voice->mFadeInTime && !voice->mFadingOut)
        voice->control(5, voice->mFadeInTime, voice->mVolume, voice->mSendVolume, voice->mLfeVolume);
    // 9. Off it goes: prepared, or asked to start after its delay.
    voice->mCallback = e.mCallback;
    voice->mCallbackData = e.mCallbackData;
    // Both callbacks run with the voice's lock held and before its state is set below, so what
    // they change is in place before the first update().
    if (voice->mCallback) {
        VoiceHandle handle{voice};
        voice->mCallback(&handle, voice->mCallbackData);
    }
    if (mStartCallback) {
        VoiceHandle handle{voice};
        mStartCallback(&handle, mStartCallbackData);
    }
    // The mask keeps the serial from turning negative in its signed field, where
    // findStreamVictim() compares it to find the oldest voice.
    voice->mSerial = static_cast<s32>(nextVoiceId() & 0x7FFFFFFF);
    if (prepared) {
        voice->mCommand = 0;
        voice->mDelay = 0;
        voice->mState = Voice::STATE_PREPARED;
        voice->mStartTime = mSoundClockMs;
    } else {
        const s32 delay = rec->getDelay();
        // A delay from a queued parameter wins over the record's: 250 from the queue and 100 in
        // the record give 250.
        if (delay > 0 && voice->mDelay == 0) voice->mDelay = static_cast<u32>(delay);
        voice->mCommand = 0;
        voice->start();
    }
    voice->update();
    return 0;
}

// ---- Stream operations ----

void sSound::playStream(cResource* request, s32 number, intptr_t owner, VoiceCallback callback, void* callbackData) {
    postStream(request, number, owner, nullptr, false, 1, 0, callback, callbackData, 0);
}

void sSound::playStreamAtPosition(cResource* request, s32 number, intptr_t owner, const u32* position,
                                  VoiceCallback callback, void* callbackData) {
    postStream(request, number, owner, position, false, 1, 1, callback, callbackData, 0);
}

void sSound::playStreamOnJoint(cResource* request, s32 number, intptr_t owner, cUnit* model, s32 joint,
                               VoiceCallback callback, void* callbackData) {
    // The joint goes into the fifth word, where placeStreamVoice() reads it. The first three stay
    // 0 as the starting position.
    const u32 data[5] = {0, 0, 0, 0, static_cast<u32>(joint)};
    postStream(request, number, owner, data, false, 1, 2, callback, callbackData, 0, model);
}

void sSound::playStreamOriented(cResource* request, s32 number, intptr_t owner, const u32* position,
                                const f32* orientation, VoiceCallback callback, void* callbackData) {
    // The start is posted before the orientation, so the parameter follows the voice it is meant
    // for. If both are in the ring when the start runs, startStreamVoice() applies the second one
    // itself. A null orientation is sent as four zeros.
    postStream(request, number, owner, position, false, 1, 1, callback, callbackData, 0);
    u32 q[5] = {};
    for (u32 i = 0; i < 4; ++i) q[i] = orientation ? soundFloatWord(orientation[i]) : 0;
    postStream(request, number, owner, q, true, 6, 24, nullptr, nullptr, 0);
}

void sSound::stopStream(cResource* request, s32 number, intptr_t owner, bool followLinks) {
    postStream(request, number, owner, nullptr, followLinks, 3, 0, nullptr, nullptr, 0);
}

void sSound::pauseStream(cResource* request, s32 number, intptr_t owner, bool followLinks) {
    postStream(request, number, owner, nullptr, followLinks, 4, 0, nullptr, nullptr, 0);
}

void sSound::resumeStream(cResource* request, s32 number, intptr_t owner, bool followLinks) {
    postStream(request, number, owner, nullptr, followLinks, 5, 0, nullptr, nullptr, 0);
}

void sSound::setStreamPosition(cResource* request, s32 number, intptr_t owner, const VxVector4& v, bool followLinks) {
    // Under command 6 the kind names a parameter, and 0 is the position. Under command 1 the same
    // 0 means a start without a position.
    const u32 data[5] = {soundFloatWord(v.x), soundFloatWord(v.y), soundFloatWord(v.z), soundFloatWord(v.w), 0};
    postStream(request, number, owner, data, followLinks, 6, 0, nullptr, nullptr, 0);
}

void sSound::shiftStreamPitch(cResource* request, s32 number, intptr_t owner, s32 cents, bool followLinks) {
    // A negative shift keeps its bits in the unsigned word, so the reader has to turn it back into
    // a signed value.
    const u32 data[5] = {static_cast<u32>(cents)};
    postStream(request, number, owner, data, followLinks, 6, 11, nullptr, nullptr, 0);
}

void sSound::setStreamAttachOffset(cResource* request, s32 number, intptr_t owner, const VxVector4& v,
                                   bool followLinks) {
    const u32 data[5] = {soundFloatWord(v.x), soundFloatWord(v.y), soundFloatWord(v.z), soundFloatWord(v.w), 0};
    postStream(request, number, owner, data, followLinks, 6, 30, nullptr, nullptr, 0);
}

void sSound::setStreamVolume(cResource* request, s32 number, intptr_t owner, f32 gain, bool followLinks) {
    const u32 data[5] = {soundFloatWord(gain)};
    postStream(request, number, owner, data, followLinks, 6, 38, nullptr, nullptr, 0);
}

void sSound::setStreamPan(cResource* request, s32 number, intptr_t owner, s32 pan, bool followLinks) {
    const u32 data[5] = {static_cast<u32>(pan)};
    postStream(request, number, owner, data, followLinks, 6, 8, nullptr, nullptr, 0);
}

void sSound::fadeRequest(cResource* request, s32 number, intptr_t owner, u32 ms) {
    // Uses the stop command with kind 2, and the first word carries the fade time in milliseconds.
    const u32 data[5] = {ms};
    postStream(request, number, owner, data, false, 3, 2, nullptr, nullptr, 0);
}

// Returns the state of the first live voice that matches, or 0 if there is none. A call with no
// request, number or owner would match without any filter, so it is answered with 0.
u32 sSound::findStreamVoice(cResource* request, s32 number, intptr_t owner) {
    if (isInert() || (!request && number == -1 && owner == -1)) return 0;
    platform::ScopedLock hold(mUpdateLock);
    for (u32 i = 0; i < mStreamVoiceNum; ++i)
        if (mpStreamVoice[i].isLive() && mpStreamVoice[i].matches(request, number, owner))
            return mpStreamVoice[i].mState;
    return 0;
}

s32 sSound::getStreamRequestUserValue(cResource* request, s32 number, u32 n) {
    const auto* r = request ? request->as<rSoundStreamRequest>() : nullptr;
    const rSoundStreamRequest::Record* rec = r && number >= 0 ? r->findRecord(static_cast<u32>(number)) : nullptr;
    return rec ? rec->getUserValue(n) : 0;
}
