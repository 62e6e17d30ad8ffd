// The command handlers of the update thread: each drained ring record
// becomes started, stopped, paused, resumed or changed voices. Also the
// voice searches (victims, state queries, the immediate stop) and the SE
// operations that post records.

#include <cmath>
#include <cstring>

#include "engine/core/VxSystemLock.h"
#include "engine/sound/cSoundBytes.h"
#include "engine/sound/rSoundBank.h"
#include "engine/sound/rSoundRequest.h"
#include "engine/sound/rSoundSource.h"
#include "engine/sound/rSoundStreamRequest.h"
#include "engine/sound/sSound.h"
#include "engine/sound/sSoundRing.h"
#include "engine/sound/sSoundVoice.h"
#include "platform/sys/Thread.h"

namespace {

// -96 dB or below is silence.
// Record categories 0..3 are the buses Se, Env, Voice, System.
u32 seBus(s32 category) {
    // Bus 1 is never chosen here: category 0 goes to bus 0, and categories 1, 2 and 3 to buses 2,
    // 3 and 4. A category outside 0..3 also lands on bus 0.
    switch (category) {
        case 1: return 2;
        case 2: return 3;
        case 3: return 4;
        default: return 0;
    }
}

}  // namespace

// One play request while its waves are picked.
struct sSound::SePick {
    // The pointers are borrowed for the length of one pick; the voice takes its own references in
    // fillSeVoice.
    sSound* mSelf;
    SeEntry* mEntry;
    rSoundRequest* mRequest;
    const rSoundRequest::Record* mRecord;
    rSoundBank* mBank;
    u32 mGroup;
    u32 mVelocity;
};

// ---- Dispatch ----

void sSound::handleSeEntry(SeEntry& e) {
    // Ring commands and the voice's mCommand are separate number sets. Ring command 3, for
    // example, leaves 2 in a voice, and ring commands 4 and 5 leave 3 and 4. An unknown ring
    // command is dropped.
    switch (e.mCommand) {
        case 1: runSeRequest(e); break;
        case 3:
            forKeyedSeVoices(e, [&](SeVoice& v) {
                // Kind 1 asks for a release, which needs a release time and a voice that is
                // already playing. Other voices take the plain stop request below.
                if (e.mKind == 1 && v.mEnv.mRelease != 0 && (v.mFlags & Voice::FLAG_PLAYING)) {
                    const rSoundBank::Wave* w = v.getWave();
                    // A wave without the amplitude envelope flag has its voice stopped at once.
                    // Other voices, including one with no wave, are only flagged and end through
                    // their release.
                    if (w && !(w->getFlags() & rSoundBank::WAVE_AMP_ENVELOPE))
                        v.stop();
                    else
                        v.mReleaseFlags |= SeVoice::RELEASE_REQUESTED;
                } else {
                    // Only the request is left here; the voice itself is not stopped in this
                    // handler.
                    v.mCommand = 2;
                }
            });
            break;
        case 4:
            forKeyedSeVoices(e, [](SeVoice& v) {
                // Only an active voice is asked to pause, but the pause bit is set on each
                // matching voice, so one in another state also remembers the command.
                if (v.mState == Voice::STATE_ACTIVE) v.mCommand = 3;
                v.mPauseBits |= Voice::PAUSE_COMMAND;
            });
            break;
        case 5:
            forKeyedSeVoices(e, [](SeVoice& v) {
                if (v.mState == Voice::STATE_PAUSED) v.mCommand = 4;
                // Only this command's bit is cleared; a pause held by other bits stays in place.
                v.mPauseBits &= ~Voice::PAUSE_COMMAND;
            });
            break;
        case 6: forKeyedSeVoices(e, [&](SeVoice& v) { v.applyParameter(e.mKind, e.mData, e.mTag); }); break;
        default: break;
    }
}

// A stream request (command 1) runs its record chain; the keyed commands
// act on the stream voices of a key.
void sSound::handleStreamEntry(StreamEntry& e) {
    // Stream commands use the same numbers as the SE ones, but kind 1 of command 3 has no effect
    // on streams.
    switch (e.mCommand) {
        case 1: runStreamRequest(e); break;
        case 3:
            if (e.mKind == 0) forKeyedStreamVoices(e, [](StreamVoice& v) { v.mCommand = 2; });
            // Kind 2: fade out over the record's milliseconds, then stop.
            if (e.mKind == 2) forKeyedStreamVoices(e, [&](StreamVoice& v) { v.control(6, e.mData[0], 0, 0, 0); });
            break;
        case 4:
            forKeyedStreamVoices(e, [](StreamVoice& v) {
                if (v.mState == Voice::STATE_ACTIVE) v.mCommand = 3;
                v.mPauseBits |= Voice::PAUSE_COMMAND;
            });
            break;
        case 5:
            forKeyedStreamVoices(e, [](StreamVoice& v) {
                // A stream can also be resumed from the prepared state. There a pending command 5
                // turns into 1, while another pending command is replaced with 4.
                if (v.mState == Voice::STATE_PAUSED || v.mState == Voice::STATE_PREPARED)
                    v.mCommand = v.mCommand == 5 ? 1 : 4;
                v.mPauseBits &= ~Voice::PAUSE_COMMAND;
            });
            break;
        case 6: forKeyedStreamVoices(e, [&](StreamVoice& v) { v.applyParameter(e.mKind, e.mData, e.mTag); }); break;
        default: break;
    }
}

namespace {

// The request numbers of a keyed command: its own, then along the links of
// the request when it asks for them.
template <class F>
void forChain(cResource* request, s32 number, bool followLinks, u32 linkMax, F&& fn) {
    // The resource is tried as an SE request first and as a stream request second. If it is
    // neither, or null, linkOf gives -1 and fn runs just once, for the number passed in.
    const rSoundRequest* req = request ? request->as<rSoundRequest>() : nullptr;
    const rSoundStreamRequest* stream = request && !req ? request->as<rSoundStreamRequest>() : nullptr;
    auto linkOf = [&](s32 n) -> s32 {
        if (req) {
            const rSoundRequest::Record* r = req->findRecord(static_cast<u32>(n));
            return r ? r->getLink() : -1;
        }
        const rSoundStreamRequest::Record* r = stream ? stream->findRecord(static_cast<u32>(n)) : nullptr;
        return r ? r->getLink() : -1;
    };
    // The bound ends chains that loop. With linkMax 3 and records 5 and 8 linking to each other,
    // fn sees 5, 8, 5, 8 and the walk stops, so fn must tolerate a repeated number.
    for (u32 round = 0; round <= linkMax; ++round) {
        // fn runs before the record is looked up, so a negative number, or one without a record,
        // still gets its single call.
        fn(number);
        if (!followLinks || number < 0) return;
        const s32 link = linkOf(number);
        // A link of -1 ends the chain, and so does a record that links to itself.
        if (link == -1 || link == number) return;
        number = link;
    }
}

}  // namespace

// Calls fn on the live SE voices that match the entry's request, number and object, in array order
// and once more for each linked number. A voice may be stopped inside fn, because the scan goes by
// index and the array does not move.
template <class F>
void sSound::forKeyedSeVoices(const RequestEntry& e, F&& fn) {
    forChain(e.mRequest, e.mNumber, e.mFollowLinks != 0, mSeLinkMax, [&](s32 number) {
        for (u32 i = 0; i < mSeVoiceNum; ++i)
            if (mpSeVoice[i].isLive() && mpSeVoice[i].matches(e.mRequest, number, e.mObject)) fn(mpSeVoice[i]);
    });
}

// The stream counterpart of forKeyedSeVoices, with its own voice array and its own link limit.
template <class F>
void sSound::forKeyedStreamVoices(const RequestEntry& e, F&& fn) {
    forChain(e.mRequest, e.mNumber, e.mFollowLinks != 0, mStreamLinkMax, [&](s32 number) {
        for (u32 i = 0; i < mStreamVoiceNum; ++i)
            if (mpStreamVoice[i].isLive() && mpStreamVoice[i].matches(e.mRequest, number, e.mObject))
                fn(mpStreamVoice[i]);
    });
}

// ---- SE request ----

void sSound::runSeRequest(SeEntry& e) {
    // Plays or stops along the record chain. Unlike the keyed commands it follows links whether or
    // not the entry asks for it. A missing record or an unknown kind ends the chain, while a play
    // that starts nothing still goes on to the next link.
    rSoundRequest* req = e.mRequest ? e.mRequest->as<rSoundRequest>() : nullptr;
    if (!req || e.mNumber < 0) return;
    s32 number = e.mNumber;
    for (u32 round = 0; round <= mSeLinkMax; ++round) {
        const rSoundRequest::Record* rec = req->findRecord(static_cast<u32>(number));
        if (!rec) return;
        const s32 kind = rec->getKind();
        const u32 mode = rec->getMatchMode();
        s32 keys[3] = {rec->getMatchKey(0), rec->getMatchKey(1), rec->getMatchKey(2)};
        // In the second and third key, -2 stands for the number of the current record. Record 12
        // with keys {3, -2, -1} searches with {3, 12, -1}. The first key is used as it is.
        for (u32 k = 1; k < 3; ++k)
            if (keys[k] == -2) keys[k] = number;
        if (kind == rSoundRequest::KIND_PLAY) {
            rSoundBank* bank = req->getBank(rec);
            const s16 group = rec->getWaveGroup();
            // A play without a bank, or whose group is not in the bank, is skipped without ending
            // the chain.
            if (bank && bank->findGroup(static_cast<u16>(group))) {
                SePick pick{this,
                            &e,
                            req,
                            rec,
                            bank,
                            static_cast<u16>(group),
                            rec->getVelocity() > 127 ? 127u : rec->getVelocity()};
                // The bank chooses the waves and calls back for them through a plain function
                // pointer, so the lambda captures nothing and the state travels as context. The
                // pick lives on this stack frame and must not be used after pickWaves returns.
                bank->pickWaves([](const rSoundBank::Wave* w, void* context,
                                   u32 started) { return startPickedWave(w, context, started); },
                                &pick, pick.mGroup, rec->getKey(), pick.mVelocity);
            }
        } else if (kind == rSoundRequest::KIND_STOP_FADE || kind == rSoundRequest::KIND_STOP) {
            for (u32 i = 0; i < mSeVoiceNum; ++i) {
                SeVoice& v = mpSeVoice[i];
                if (!v.isLive() || !v.matchesGroup(req, mode, keys[0], keys[1], keys[2], e.mObject)) continue;
                // A fading stop needs a release time and a playing voice; otherwise it becomes the
                // same stop request that KIND_STOP makes.
                if (kind == rSoundRequest::KIND_STOP_FADE && v.mEnv.mRelease != 0 && (v.mFlags & Voice::FLAG_PLAYING))
                    v.requestRelease();
                else
                    v.mCommand = 2;
            }
        } else {
            return;
        }
        const s32 link = rec->getLink();
        if (link == -1 || link == number) return;
        number = link;
    }
}

// Turns the untyped context back into the pick and hands over to startSeVoice on the right sSound.
bool sSound::startPickedWave(const void* wave, void* context, u32 started) {
    SePick* pick = static_cast<SePick*>(context);
    return pick->mSelf->startSeVoice(*pick, wave, started);
}

// A new SE voice reset and filled from its pick's record and wave.
void sSound::fillSeVoice(SeVoice* voice, const SePick& pick, const void* waveData, const s32 keys[3], u32 priority,
                         u32 stealEqual, u32 limit) {
    const auto* wave = static_cast<const rSoundBank::Wave*>(waveData);
    const rSoundRequest::Record& rec = *pick.mRecord;
    const SeEntry& e = *pick.mEntry;
    // The reset must come first, as everything after it writes into the cleared voice.
    voice->resetVoice();
    // A pointer is stored only if its reference was taken, so the voice never holds one it does
    // not own. If addRef fails, the field keeps its reset value.
    if (pick.mRequest->addRef()) voice->mRequest = pick.mRequest;
    if (pick.mBank->addRef()) voice->mBank = pick.mBank;
    if (wave->mpSource && wave->mpSource->addRef()) voice->mSource = wave->mpSource;
    voice->mPan = rec.getPan();
    voice->mPitchOffset = rec.getPitch();
    voice->mMatchMode = rec.getMatchMode();
    for (u32 k = 0; k < 3; ++k) voice->mGroup[k] = keys[k];
    voice->mPriority = priority;
    voice->mStealEqual = stealEqual ? 1 : 0;
    voice->mLimit = limit;
    voice->mLink = rec.getLink();
    voice->mMinInterval = rec.getMinInterval();
    // This is the number that was posted, not that of the linked record. When 5 links to 8, the
    // voices of both records carry 5.
    voice->mRequestNo = e.mNumber;
    voice->mObject = e.mObject;
    // A wave that plays without a source counts as one channel.
    voice->mChannels = wave->mpSource ? wave->mpSource->getChannels() : 1;
    voice->mVolumeCurve = rec.getCurve(0);
    voice->mSendCurve = rec.getCurve(1);
    voice->mLfeCurve = rec.getCurve(2);
    voice->mVolume = sSound::dbToLinear(rec.getVolumeDb());
    voice->mSendVolume = sSound::dbToLinear(rec.getSecondLevelDb());
    // A send gain under 0.001, which is -60 dB, is set to exactly zero.
    if (voice->mSendVolume < 0.001f) voice->mSendVolume = 0.0f;
    voice->mLfeVolume = sSound::dbToLinear(rec.getThirdLevelDb());
    // The wave's own delay and the record's are added as signed values before clamping. 50 with
    // -80 gives 0 and not a huge unsigned delay.
    const s32 delay = static_cast<s32>(wave->at16(26)) + rec.getDelay();
    voice->mDelay = delay > 0 ? static_cast<u32>(delay) : 0u;
    // Slots 0..3 are kept. Outside that range the output bus falls back to 0, while the two
    // submixes below become -1.
    voice->mOutputBus =
        rec.getReverbSlot() >= 0 && rec.getReverbSlot() < 4 ? static_cast<u32>(rec.getReverbSlot()) : 0u;
    voice->mReverbSubmix = rec.getSecondSlot() >= 0 && rec.getSecondSlot() < 4 ? rec.getSecondSlot() : -1;
    voice->mOutputSubmix = rec.getOutputGroup() < 4 ? static_cast<s32>(rec.getOutputGroup()) : -1;
    voice->mCentrePercent =
        rec.getPercentage() < 0 ? 0u : (rec.getPercentage() > 100 ? 100u : static_cast<u32>(rec.getPercentage()));
    voice->mDirCurve = rec.getDirectional();
    voice->mInnerRadius = rec.getNearRadius();
    const f32 spread = rec.getSpread();
    // The finite test comes first because a NaN would pass through both comparisons unchanged.
    // Finite values are held to 0..40.
    voice->mDopplerFactor = std::isfinite(spread) ? (spread < 0.0f ? 0.0f : (spread > 40.0f ? 40.0f : spread)) : 0.0f;
    voice->mSpeakerSet = pick.mRequest->getShape(&rec);
    voice->mBus = seBus(rec.getCategory());
}

// A new SE voice's place: none, a world position or a model's joint.
void sSound::placeSeVoice(SeVoice* voice, const SeEntry& e) {
    // The entry's data words carry float bits, so they are copied as bytes; a numeric cast would
    // convert the bit pattern instead.
    auto readPos = [&]() {
        f32 p[3];
        std::memcpy(p, e.mData, sizeof p);
        voice->mPos = {p[0], p[1], p[2], 0.0f};
    };
    switch (e.mKind) {
        case 0:
            voice->mPosMode = Voice::POS_NONE;
            // Only a voice without a place has a pan of -1 replaced with 64. The placed modes
            // leave the -1 standing.
            if (voice->mPan == -1) voice->mPan = 64;
            break;
        case 1:
            voice->mPosMode = Voice::POS_WORLD;
            readPos();
            break;
        case 2:
            voice->mPosMode = Voice::POS_JOINT;
            readPos();
            // The joint's own place; an offset in its space comes later.
            voice->mLocalPos = {0.0f, 0.0f, 0.0f, 0.0f};
            voice->mAttachModel = e.mModel.get();
            // Word 4 is where playSeOnJoint puts the joint; words 0 to 2 are the position read
            // above.
            voice->mAttachJoint = static_cast<s32>(e.mData[4]);
            break;
        // An unknown kind becomes a world voice, but no position is read from the entry.
        default: voice->mPosMode = Voice::POS_WORLD; break;
    }
}

// Decides whether a picked wave may sound, finds it a voice, then fills and starts it. The checks
// that can refuse come before the new voice is touched, but the limit loop may already have
// retired other voices when a later step refuses.
bool sSound::startSeVoice(SePick& pick, const void* waveData, u32 started) {
    const auto* wave = static_cast<const rSoundBank::Wave*>(waveData);
    const rSoundRequest::Record& rec = *pick.mRecord;
    SeEntry& e = *pick.mEntry;
    // 1. A wave that is off is passed over; one without playable source refuses.
    if (wave->getFlags2() & rSoundBank::WAVE_OFF) return true;
    // With a source, the source must be loaded. Without one, the wave itself must allow it.
    if (wave->mpSource ? !wave->mpSource->isLoaded() : !wave->mayPlayWithoutSource()) return false;

    // 2-3. The matching voices, and the minimum intervals they carry.
    const u32 mode = rec.getMatchMode();
    s32 keys[3] = {rec.getMatchKey(0), rec.getMatchKey(1), rec.getMatchKey(2)};
    for (u32 k = 1; k < 3; ++k)
        if (keys[k] == -2) keys[k] = e.mNumber;
    const u32 now = mSoundClockMs;
    u32 count = 0;
    for (u32 i = 0; i < mSeVoiceNum; ++i) {
        SeVoice& v = mpSeVoice[i];
        // Voices already releasing neither block by their interval nor count towards the limit.
        if (!v.isLive() || (v.mReleaseFlags & 3) ||
            !v.matchesGroup(pick.mRequest, mode, keys[0], keys[1], keys[2], e.mObject))
            continue;
        if (v.mMinInterval) {
            if (!(v.mFlags & Voice::FLAG_PLAYING)) {
                // Once this pick has started a voice, waiting voices of the same request and
                // number are its likely siblings. They are passed over, so that several waves of
                // one play do not refuse each other, and they are not counted.
                if (v.mRequest == pick.mRequest && v.mRequestNo == e.mNumber && started != 0) continue;
                return false;
            }
            // The interval used is the one the older voice carries, and its delay extends it.
            // Start 1000, interval 100 and delay 20 refuse a new voice up to 1119 and let it in at
            // 1120.
            if (now - v.mStartTime < v.mMinInterval + v.mDelay) return false;
        }
        ++count;
    }
    // 4. A fixed-key wave waits out its retrigger time.
    const s32 waveIndex = pick.mBank->getWaveIndex(wave);
    if (wave->getFlags() & rSoundBank::WAVE_FIXED_KEY) {
        // The low 12 bits hold the retrigger time, so it lies in 0..4095 on the millisecond clock.
        const u32 retrigger = wave->getKeyBits() & 0xFFFu;
        for (u32 i = 0; i < mSeVoiceNum; ++i) {
            SeVoice& v = mpSeVoice[i];
            if (v.mBank != pick.mBank || v.mWaveNo != waveIndex || v.mState == Voice::STATE_FREE) continue;
            if ((v.mFlags & Voice::FLAG_PLAYING) && now - v.mStartTime < retrigger + v.mDelay) return false;
            // This voice has command 1 pending, so there is no start time to compare; any nonzero
            // retrigger time refuses.
            if (v.mCommand == 1 && retrigger != 0) return false;
        }
    }
    // 5-6. Priority and the maximum count.
    const u32 priority = rec.getPriority() > 127 ? 127u : rec.getPriority();
    const u32 stealEqual = rec.getStealEqual();
    const u32 limit = rec.getMaxCount();
    // A lower priority always loses to the new voice. An equal one loses only if the new record
    // has stealEqual at 1: 64 against 64 is refused without it.
    auto beats = [&](const Voice* victim) {
        return victim->mPriority < priority || (victim->mPriority == priority && stealEqual == 1);
    };
    // A limit of 0 means no limit. With limit 2 and count 2, one victim brings the count to 1 and
    // the new voice makes it 2 again. The count cannot go below zero, since the loop runs only
    // while it is at least the limit.
    while (limit != 0 && count >= limit) {
        SeVoice* victim = findSeVictim(pick.mRequest, mode, keys[0], keys[1], keys[2], e.mObject, false);
        if (!victim || !beats(victim)) return false;
        const rSoundBank::Wave* vw = victim->getWave();
        // The victim ends as in a release command: at once without an amplitude envelope,
        // otherwise through its release. One that is not playing yet gets a stop request.
        if (victim->mFlags & Voice::FLAG_PLAYING) {
            if (vw && !(vw->getFlags() & rSoundBank::WAVE_AMP_ENVELOPE))
                victim->stop();
            else
                victim->mReleaseFlags |= SeVoice::RELEASE_REQUESTED;
        } else {
            victim->mCommand = 2;
        }
        --count;
    }
    // 7. A voice: an idle one, one asked to stop, or a victim.
    SeVoice* voice = nullptr;
    // A voice must be both not live and in the free state to count as idle.
    for (u32 i = 0; i < mSeVoiceNum && !voice; ++i)
        if (!mpSeVoice[i].isLive() && mpSeVoice[i].mState == Voice::STATE_FREE) voice = &mpSeVoice[i];
    // Taking a voice that is due to stop anyway spares the others, so no priority test is needed.
    for (u32 i = 0; i < mSeVoiceNum && !voice; ++i)
        if (mpSeVoice[i].mCommand == 2) voice = &mpSeVoice[i];
    if (!voice) {
        // This search spans the requests and includes releasing voices. The priority test still
        // applies, so a play can fail when the remaining voices matter more.
        voice = findSeVictim(nullptr, 0, -1, -1, -1, -1, true);
        if (!voice || !beats(voice)) return false;
    }
    // A free voice can still hold a source, bank or request, so the pointers are tested along with
    // the state. stop() has to run before fillSeVoice resets the voice and stores new pointers.
    if (voice->mState != Voice::STATE_FREE || voice->mSource || voice->mBank || voice->mRequest) voice->stop();

    // 8. Reset and fill from the record.
    fillSeVoice(voice, pick, waveData, keys, priority, stealEqual, limit);

    // 9. Position.
    placeSeVoice(voice, e);
    // 10-11. The tag, and the parameter records still queued for this voice.
    voice->mTag = e.mTag;
    // Parameter records posted after the play may still wait in the ring. Applying them now lets
    // the voice start with its values instead of changing after it is heard. The match relies on
    // the request, number and object, so the voice must be filled before this.
    mpSeRing->forEachPublished([&](const SeEntry& q) {
        if (q.mCommand != 6) return;
        const bool own = voice->matches(q.mRequest, q.mNumber, q.mObject);
        const bool chain = q.mFollowLinks && q.mRequest == pick.mRequest && q.mNumber == e.mNumber;
        if (!own && !chain) return;
        // Kind 16 replaces the start delay worked out from the wave and record, and is not passed
        // to applyParameter.
        if (q.mKind == 16)
            voice->mDelay = q.mData[0];
        else
            voice->applyParameter(q.mKind, q.mData, q.mTag);
    });
    // 12. Off it goes.
    if (voice->mSource) voice->mSource->onVoiceStart();
    voice->setKey(pick.mGroup, static_cast<u32>(waveIndex), pick.mVelocity, rec.getKey());
    voice->mCallback = e.mCallback;
    voice->mCallbackData = e.mCallbackData;
    // The callbacks run after the fill and before start(), so what they set overrides the record.
    // setOutputBus and the submix setters accept only a free voice, which makes this the place for
    // them. The handle is a local and must not be kept.
    if (voice->mCallback) {
        VoiceHandle handle{voice};
        voice->mCallback(&handle, voice->mCallbackData);
    }
    if (mStartCallback) {
        VoiceHandle handle{voice};
        mStartCallback(&handle, mStartCallbackData);
    }
    // Masking off the top bit keeps the signed serial from going negative. findSeVictim compares
    // serials to break ties.
    voice->mSerial = static_cast<s32>(nextVoiceId() & 0x7FFFFFFF);
    // Clears a command set earlier, such as the stop request of a voice being reused, before the
    // voice starts.
    voice->mCommand = 0;
    voice->start();
    // The first update runs here, without waiting for a later pass over the voices.
    voice->update();
    return true;
}

// ---- Searches ----

sSound::SeVoice* sSound::findSeVictim(cResource* owner, u32 mode, s32 g0, s32 g1, s32 g2, intptr_t object,
                                      bool includeReleasing) {
    // The victim is the voice with the lowest priority, then the greatest mean listener distance,
    // then the lowest serial. Of priority 10 at distance 5, priority 10 at 30 and priority 40 at
    // 100, the second is taken. Null means nothing matched.
    SeVoice* best = nullptr;
    f32 bestDistance = 0.0f;
    for (u32 i = 0; i < mSeVoiceNum; ++i) {
        SeVoice& v = mpSeVoice[i];
        if (!v.isLive() || (!includeReleasing && (v.mReleaseFlags & 3))) continue;
        if (!v.matchesGroup(owner, mode, g0, g1, g2, object)) continue;
        const f32 d = v.meanListenerDistance();
        if (!best || v.mPriority < best->mPriority ||
            (v.mPriority == best->mPriority &&
             (d > bestDistance || (d == bestDistance && v.mSerial < best->mSerial)))) {
            best = &v;
            bestDistance = d;
        }
    }
    return best;
}

// Returns the state of the first live match in array order, or 0 if there is none. A query with
// null, -1 and -1 names nothing and also gives 0.
u32 sSound::findSeVoice(cResource* request, s32 number, intptr_t owner) {
    if (isInert() || (!request && number == -1 && owner == -1)) return 0;
    platform::ScopedLock hold(mUpdateLock);
    for (u32 i = 0; i < mSeVoiceNum; ++i)
        if (mpSeVoice[i].isLive() && mpSeVoice[i].matches(request, number, owner)) return mpSeVoice[i].mState;
    return 0;
}

bool sSound::isSeActive(cResource* request, s32 number, intptr_t owner) {
    if (isInert()) return false;
    bool queued = false;
    {
        // The ring is looked at before the voices. A play drained between the two checks has then
        // already been seen; the other order could miss it. The two locks are never held together
        // here.
        platform::ScopedLock hold(mpSeRing->mWriteLock);
        mpSeRing->forEachQueued([&](const SeEntry& e) {
            // A queued play must equal all three arguments exactly, while live voices are judged
            // by matches().
            queued = queued || (e.mCommand == 1 && e.mRequest == request && e.mNumber == number && e.mObject == owner);
        });
    }
    if (queued) return true;
    platform::ScopedLock hold(mUpdateLock);
    for (u32 i = 0; i < mSeVoiceNum; ++i)
        if (mpSeVoice[i].isLive() && mpSeVoice[i].matches(request, number, owner)) return true;
    return false;
}

// Stops matching voices directly in the caller's thread, past the ring, so a play still queued is
// not cancelled.
void sSound::stopSeNow(cResource* request, s32 number, intptr_t owner, bool followLinks) {
    if (isInert()) return;
    // The system lock is taken before the update lock. Code that needs both must keep this order,
    // or two threads can deadlock.
    VxSystemLock::Guard system(getLock());
    platform::ScopedLock hold(mUpdateLock);
    forChain(request, number, followLinks, mSeLinkMax, [&](s32 n) {
        for (u32 i = 0; i < mSeVoiceNum; ++i)
            if (mpSeVoice[i].isLive() && mpSeVoice[i].matches(request, n, owner)) mpSeVoice[i].stop();
    });
}

// Gives 0 for a null or different resource, a negative number or a missing record, so a stored 0
// cannot be told apart from no record.
s32 sSound::getRequestUserValue(cResource* request, s32 number, u32 n) {
    const auto* r = request ? request->as<rSoundRequest>() : nullptr;
    const rSoundRequest::Record* rec = r && number >= 0 ? r->findRecord(static_cast<u32>(number)) : nullptr;
    return rec ? rec->getUserValue(n) : 0;
}

// The three fields change together under the update lock, and a new registration replaces the
// previous one.
void sSound::setStartCallback(VoiceCallback callback, void* data, u32 id) {
    platform::ScopedLock hold(mUpdateLock);
    mStartCallback = callback;
    mStartCallbackData = data;
    mStartCallbackId = id;
}

void sSound::clearStartCallback(u32 id) {
    platform::ScopedLock hold(mUpdateLock);
    // Only the current id can clear the callback. If id 1 was replaced by id 2, a late clear with
    // 1 leaves the newer callback alone.
    if (mStartCallbackId != id) return;
    mStartCallback = nullptr;
    mStartCallbackData = nullptr;
}

// ---- SE operations ----

void sSound::postSeCommand(cResource* request, s32 number, intptr_t owner, bool followLinks, u32 command, u32 kind,
                           const u32* data) {
    postSe(request, number, owner, data, followLinks, command, kind, nullptr, nullptr, 0);
}

void sSound::playSe(cResource* request, s32 number, intptr_t owner, VoiceCallback callback, void* callbackData) {
    postSe(request, number, owner, nullptr, false, 1, 0, callback, callbackData, 0);
}

// The position is passed as words holding float bits, of which placeSeVoice reads the first three.
void sSound::playSeAtPosition(cResource* request, s32 number, intptr_t owner, const u32* position,
                              VoiceCallback callback, void* callbackData) {
    postSe(request, number, owner, position, false, 1, 1, callback, callbackData, 0);
}

void sSound::playSeOnJoint(cResource* request, s32 number, intptr_t owner, cUnit* model, s32 joint,
                           VoiceCallback callback, void* callbackData) {
    // The joint goes in word 4, and the zeros before it become the voice's initial position. A
    // joint of -1 survives the casts to unsigned and back.
    const u32 data[5] = {0, 0, 0, 0, static_cast<u32>(joint)};
    postSe(request, number, owner, data, false, 1, 2, callback, callbackData, 0, model);
}

void sSound::playSeOriented(cResource* request, s32 number, intptr_t owner, const u32* position, const f32* orientation,
                            VoiceCallback callback, void* callbackData) {
    // The play must be posted before its orientation. startSeVoice picks up the second record if
    // it is already published; otherwise it reaches the voice as an ordinary command 6.
    postSe(request, number, owner, position, false, 1, 1, callback, callbackData, 0);
    u32 q[5] = {};
    // A null orientation still posts the record, with all words zero.
    for (u32 i = 0; i < 4; ++i) q[i] = orientation ? soundFloatWord(orientation[i]) : 0;
    postSeCommand(request, number, owner, true, 6, 24, q);
}

void sSound::stopSe(cResource* request, s32 number, intptr_t owner, bool followLinks) {
    postSeCommand(request, number, owner, followLinks, 3, 0);
}

void sSound::releaseSe(cResource* request, s32 number, intptr_t owner, bool followLinks) {
    // Same command as stopSe, but kind 1 lets a playing voice with a release time run out its
    // release.
    postSeCommand(request, number, owner, followLinks, 3, 1);
}

void sSound::pauseSe(cResource* request, s32 number, intptr_t owner, bool followLinks) {
    postSeCommand(request, number, owner, followLinks, 4, 0);
}

void sSound::resumeSe(cResource* request, s32 number, intptr_t owner, bool followLinks) {
    postSeCommand(request, number, owner, followLinks, 5, 0);
}

void sSound::setSePosition(cResource* request, s32 number, intptr_t owner, const VxVector4& p, bool followLinks) {
    const u32 data[5] = {soundFloatWord(p.x), soundFloatWord(p.y), soundFloatWord(p.z), soundFloatWord(p.w), 0};
    postSeCommand(request, number, owner, followLinks, 6, 0, data);
}

void sSound::setSeDryLevel(cResource* request, s32 number, intptr_t owner, f32 value, bool followLinks) {
    const u32 data[5] = {soundFloatWord(value)};
    postSeCommand(request, number, owner, followLinks, 6, 4, data);
}

void sSound::setSePan(cResource* request, s32 number, intptr_t owner, s32 pan, bool followLinks) {
    const u32 data[5] = {static_cast<u32>(pan)};
    postSeCommand(request, number, owner, followLinks, 6, 8, data);
}

void sSound::setSePitch(cResource* request, s32 number, intptr_t owner, s32 cents, bool followLinks) {
    // The cast keeps the bits of a negative value, so downward shifts fit the unsigned word.
    const u32 data[5] = {static_cast<u32>(cents)};
    postSeCommand(request, number, owner, followLinks, 6, 10, data);
}

void sSound::shiftSePitch(cResource* request, s32 number, intptr_t owner, s32 cents, bool followLinks) {
    const u32 data[5] = {static_cast<u32>(cents)};
    postSeCommand(request, number, owner, followLinks, 6, 11, data);
}

void sSound::setSeAttachOffset(cResource* request, s32 number, intptr_t owner, const VxVector4& o, bool followLinks) {
    const u32 data[5] = {soundFloatWord(o.x), soundFloatWord(o.y), soundFloatWord(o.z), soundFloatWord(o.w), 0};
    postSeCommand(request, number, owner, followLinks, 6, 30, data);
}

void sSound::setSeVolume(cResource* request, s32 number, intptr_t owner, f32 gain, bool followLinks) {
    const u32 data[5] = {soundFloatWord(gain)};
    postSeCommand(request, number, owner, followLinks, 6, 38, data);
}

// ---- Voice handle operations ----

namespace {

// Gives null for a null handle, an empty one or a voice that is not free, so the setters built on
// it silently do nothing once the voice has left that state.
sSound::Voice* freeVoice(sSound::VoiceHandle* handle) {
    sSound::Voice* v = handle ? handle->mpVoice : nullptr;
    return v && v->mState == sSound::Voice::STATE_FREE ? v : nullptr;
}

// A changed gain is mixed again on the voice's next update.
void setGain(sSound::Voice* v, f32* gain, f32 value) {
    if (*gain == value) return;
    *gain = value;
    v->mFlags |= sSound::Voice::FLAG_MIX_DIRTY;
}

}  // namespace

void sSound::setOutputBus(VoiceHandle* handle, u32 bus) {
    // The mask wraps instead of clamping: bus 9 becomes 1.
    if (Voice* v = freeVoice(handle)) v->mOutputBus = bus & 7;
}

void sSound::setOutputSubmix(VoiceHandle* handle, s32 submix) {
    // The value is stored unchecked, unlike the record's, which fillSeVoice reduces to 0..3 or -1.
    if (Voice* v = freeVoice(handle)) v->mOutputSubmix = submix;
}

void sSound::setReverbSubmix(VoiceHandle* handle, s32 submix) {
    if (Voice* v = freeVoice(handle)) v->mReverbSubmix = submix;
}

void sSound::setDryLevel(VoiceHandle* handle, f32 value) {
    // The gain setters accept a voice in any state, since setGain marks it to be mixed again.
    if (Voice* v = handle ? handle->mpVoice : nullptr) setGain(v, &v->mDryLevel, value);
}

void sSound::setDryGain(VoiceHandle* handle, f32 value, bool inDecibels) {
    // Decibels are converted first, so setGain compares and stores linear values.
    if (Voice* v = handle ? handle->mpVoice : nullptr) setGain(v, &v->mDryGain, inDecibels ? dbToLinear(value) : value);
}

void sSound::setSendGain(VoiceHandle* handle, f32 value, bool inDecibels) {
    if (Voice* v = handle ? handle->mpVoice : nullptr)
        setGain(v, &v->mSendGain, inDecibels ? dbToLinear(value) : value);
}
