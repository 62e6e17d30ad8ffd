/*
 * Turns the faders of sub-mixer presets into a volume and routing per fader number and writes them
 * onto voices. configure lays out the matrix and has to run before presets can take effect.
 * applySlot writes a preset's values as pending settings into blocks, where eight neighbouring
 * rows stand for one fader number across the slots. In move a block takes up its pending settings,
 * advances its transitions and sums the eight rows into the first of them. Changed sums pass
 * through mMixer into mFaderParams, where the voice callbacks look them up.
 */
#include "engine/sound/uSoundSubMixer.h"

#include <atomic>

#include "engine/app/sMain.h"
#include "engine/core/VxPropertyList.h"
#include "engine/sound/rSoundSimpleCurve.h"
#include "engine/sound/sSoundVoice.h"
#include "engine/sound/uSoundSe.h"

VX_DTI_DEFINE(uSoundSubMixer, cUnit, 0);
VX_DTI_DEFINE_NAMED(uSoundSubMixer::CurrentSubMixer, "uSoundSubMixer::CurrentSubMixer", rSoundSubMixer, 0);
VX_DTI_DEFINE_NAMED(uSoundSubMixer::CurrentSubMixer::CurrentFader, "uSoundSubMixer::CurrentSubMixer::CurrentFader",
                    rSoundSubMixer::Fader, 0);
VX_DTI_DEFINE_NAMED(uSoundSubMixer::FaderParam, "uSoundSubMixer::FaderParam", rSoundSubMixer::Fader, 0);

namespace {

// A matrix row has a cell for each possible slot, however few configure is given, so row k and
// slot s meet at setting k * 8 + s of a block.
constexpr u32 kSlotsPerRow = uSoundSubMixer::kMaxSlots;

using Fader = rSoundSubMixer::Fader;
using Cell = uSoundSubMixer::CurrentSubMixer::Cell;

// The fader starts unset, so gather passes over it until a caller has filled it and raised
// mSetFlag.
Fader* newFader() {
    auto* f = new Fader();
    f->mSetFlag = false;
    return f;
}

// Leaves out mFaderID and mSetFlag: the target keeps its own number, and the callers decide about
// the flag.
void copyValues(Fader& to, const Fader& from) {
    to.mVol = from.mVol;
    to.mEqNo = from.mEqNo;
    to.mEqEffectNo = from.mEqEffectNo;
    to.mEffectNo = from.mEffectNo;
    to.mAbs = from.mAbs;
    to.mTransitionTime = from.mTransitionTime;
    to.mSustainTime = from.mSustainTime;
    to.mReleaseTime = from.mReleaseTime;
    to.mCurve = from.mCurve;
}

// A cell back at rest: its value stays.
void resetCell(Cell& c) {
    // mActive is left alone too. step still needs it after a reset, to copy the finished cell into
    // its group head before switching the cell off.
    c.mPhase = 0;
    c.mPhaseFlags = 0;
    c.mCurve = -1;
    c.mTransition = c.mSustain = c.mRelease = 0;
    c.mStart = c.mTarget = c.mRest = 0.0f;
    c.mSavedEq = c.mSavedEqEffect = c.mSavedEffect = -2;
    c.mSavedAbs = false;
    c.mSavedCurve = -1;
    c.mElapsed = 0;
}

}  // namespace

// ---- Working mixers ----

void uSoundSubMixer::CurrentSubMixer::build(u32 rows, u32 group) {
    // Old settings and outputs go first. clearMixer relies on this when it empties a mixer with
    // build(0, 1).
    mFaders.deleteAll(true);
    mCurrentFaders.deleteAll(true);
    mRows.assign(rows, Row{});
    for (u32 i = 0; i < rows; ++i) {
        mFaders.push(newFader());
        mCurrentFaders.push(newFader());
        Row& r = mRows[i];
        // With build(256, 8), rows 0, 8, 16 and so on become heads of eight members, and the
        // members of row 8 stand for rows 8 to 15. The rows between, and all rows when group is 1,
        // have just themselves.
        const u32 members = group > 1 && i % group == 0 ? group : 1;
        r.mMembers.assign(members, Cell{});
        r.mDisabled.assign(members, 0);
        for (u32 j = 0; j < members; ++j) r.mRefs.push_back(i + j);
    }
    mActive = false;
}

// Loads a setting into a cell and rewinds its phases. With a transition the value stays where it
// is and step moves it from mStart; otherwise the new volume is written here.
void uSoundSubMixer::CurrentSubMixer::setCell(u32 row, u32 member, const Fader& f) {
    Cell& c = mRows[row].mMembers[member];
    // One bit per non-zero time, which step reads to choose the phases. A transition of 200 and a
    // release of 100 without a sustain give 1 | 4 = 5.
    const u8 flags = static_cast<u8>((f.mTransitionTime ? 1 : 0) | (f.mSustainTime ? 2 : 0) | (f.mReleaseTime ? 4 : 0));
    if (flags != 0) c.mStart = c.mValue;
    // A sustained setting is temporary: it goes to the new volume and later back to mRest. A cell
    // already running keeps its first mRest, so retriggering one that was rising from -12 to 0
    // still ends at -12, not at the level it had reached.
    if (flags & 2) {
        c.mTarget = f.mVol;
        if (!c.mActive) c.mRest = c.mValue;
    } else if (flags == 4) {
        c.mTarget = c.mRest = c.mValue;
    } else {
        // Without a sustain the new volume is the resting value as well, so the change is lasting.
        c.mTarget = c.mRest = f.mVol;
    }
    // The earlier routing is saved once per run. Saving it again on a retrigger would make the
    // temporary routing the one that gets restored.
    if (!c.mActive) {
        c.mSavedEq = c.mEq;
        c.mSavedEqEffect = c.mEqEffect;
        c.mSavedEffect = c.mEffect;
        c.mSavedAbs = c.mAbs;
        c.mSavedCurve = c.mCurve;
    }
    c.mActive = true;
    if (!(flags & 1)) c.mValue = f.mVol;
    c.mEq = f.mEqNo;
    c.mEqEffect = f.mEqEffectNo;
    c.mEffect = f.mEffectNo;
    c.mAbs = f.mAbs;
    c.mCurve = f.mCurve;
    c.mTransition = f.mTransitionTime;
    c.mSustain = f.mSustainTime;
    c.mRelease = f.mReleaseTime;
    c.mPhaseFlags = flags;
    c.mPhase = 0;
    c.mElapsed = 0;
}

void uSoundSubMixer::CurrentSubMixer::gather() {
    const u32 rows = getRowCount();
    for (u32 i = 0; i < rows; ++i) {
        if (!getSetting(i)->mSetFlag) continue;
        setCell(i, 0, *getSetting(i));
        mRows[i].mChanged = true;
    }
    for (u32 i = 0; i < rows; ++i) {
        Row& r = mRows[i];
        // Head members whose setting has neither transition nor sustain are loaded here directly,
        // besides being loaded into their own rows above.
        for (u32 j = 1; j < r.mMembers.size(); ++j) {
            const Fader& s = *getSetting(r.mRefs[j]);
            if (!s.mSetFlag || s.mTransitionTime || s.mSustainTime) continue;
            setCell(i, j, s);
            r.mChanged = true;
        }
    }
    // The flags drop only after both passes, since the second reads the same settings again
    // through mRefs.
    for (u32 i = 0; i < rows; ++i) getSetting(i)->mSetFlag = false;
}

// Gives the progress through a phase as a factor: 50 of 200 is 0.25 before any curve. The callers
// have checked that mElapsed is below time, so time can't be zero here.
f32 uSoundSubMixer::CurrentSubMixer::shape(const Cell& c, u32 time) const {
    f32 t = static_cast<f32>(c.mElapsed) / static_cast<f32>(time);
    // At zero elapsed time the curve isn't asked, so a phase begins exactly at its first value.
    if (c.mElapsed > 0 && c.mCurve >= 0 && c.mCurve < static_cast<s16>(kCurves)) {
        if (const rSoundSimpleCurve* curve = getCurve(static_cast<u32>(c.mCurve))) {
            const f32 v = curve->evaluate(t, false, mCurveStyle);
            // A negative curve result is dropped and the linear progress stands.
            if (v >= 0.0f) t = v;
        }
    }
    return t;
}

// Advances the cells by ms in three passes whose order matters: the rows' own cells run, the heads
// copy them, and finished cells are switched off.
void uSoundSubMixer::CurrentSubMixer::step(u32 ms) {
    for (Row& r : mRows) {
        Cell& c = r.mMembers[0];
        if (!c.mActive) continue;
        // Phases 0 and 4 count no time. The sum sticks at 65535, because a wrapped u16 would look
        // like a phase that has just begun.
        if (c.mPhase >= 1 && c.mPhase <= 3)
            c.mElapsed = static_cast<u16>(c.mElapsed + ms > 0xFFFF ? 0xFFFF : c.mElapsed + ms);
        // The end of the sustain, from the sustain or from a transition
        // without one.
        auto endHold = [&c] {
            // Without a release the value goes to mRest in one step. Phase 4 then leaves the
            // cleanup to the next call.
            if (c.mPhaseFlags & 4) {
                c.mPhase = 3;
                c.mValue = c.mTarget;
                c.mElapsed = 0;
            } else {
                c.mPhase = 4;
                c.mValue = c.mRest;
            }
        };
        switch (c.mPhase) {
            case 0:
                // The first step after setCell just picks the phase, so a transition begins to
                // move the value one step later.
                if (c.mPhaseFlags & 1) {
                    c.mPhase = 1;
                } else if (c.mPhaseFlags & 2) {
                    c.mPhase = 2;
                    c.mValue = c.mTarget;
                } else {
                    c.mPhase = 4;
                    c.mValue = c.mRest;
                }
                break;
            case 1:
                if (c.mElapsed < c.mTransition) {
                    // Interpolates in decibels: from -20 to 0 with a factor of 0.25 this gives
                    // -15.
                    c.mValue = c.mStart + (c.mTarget - c.mStart) * shape(c, c.mTransition);
                } else if (c.mPhaseFlags & 2) {
                    c.mPhase = 2;
                    c.mValue = c.mTarget;
                    // Time by which the transition overran isn't carried over; the sustain counts
                    // from zero.
                    c.mElapsed = 0;
                } else {
                    endHold();
                }
                break;
            case 2:
                if (c.mElapsed < c.mSustain)
                    c.mValue = c.mTarget;
                else
                    endHold();
                break;
            case 3:
                if (c.mElapsed < c.mRelease) {
                    c.mValue = c.mTarget + (c.mRest - c.mTarget) * shape(c, c.mRelease);
                } else {
                    c.mPhase = 4;
                    c.mValue = c.mRest;
                }
                break;
            default:
                // Phase 4 ends the run. A sustained setting gives the earlier routing back, while
                // others leave their new routing in place.
                c.mValue = c.mRest;
                if (c.mPhaseFlags & 2) {
                    c.mEq = c.mSavedEq;
                    c.mEqEffect = c.mSavedEqEffect;
                    c.mEffect = c.mSavedEffect;
                    c.mAbs = c.mSavedAbs;
                    c.mCurve = c.mSavedCurve;
                }
                resetCell(c);
                break;
        }
        r.mChanged = true;
    }
    // A head refers to rows after its own, so their cells are up to date only once the loop above
    // has finished. Copying inside that loop would hand the head the previous step's values.
    for (Row& r : mRows)
        for (u32 j = 1; j < r.mMembers.size(); ++j) {
            const Cell& source = mRows[r.mRefs[j]].mMembers[0];
            if (!source.mActive) continue;
            r.mMembers[j] = source;
            r.mChanged = true;
        }
    // Switching off comes last. A cell that ended in this call was still active in the copy loop,
    // so its final value and routing have reached the head.
    for (Row& r : mRows)
        if (r.mMembers[0].mActive && r.mMembers[0].mPhase == 0 && r.mMembers[0].mPhaseFlags == 0)
            r.mMembers[0].mActive = false;
}

// Sums the members of a changed row in slot order. An absolute value replaces the sum so far,
// while later ones still add: -3, then absolute -10, then 2 gives -8. For routing, the last
// enabled member with something other than -2 wins. If all members are disabled the output is 0 dB
// with -2 for the routing.
void uSoundSubMixer::CurrentSubMixer::combine() {
    for (u32 i = 0; i < getRowCount(); ++i) {
        Row& r = mRows[i];
        if (!r.mChanged) continue;
        f32 sum = 0.0f;
        s8 eq = -2, eqEffect = -2, effect = -2;
        for (u32 j = 0; j < r.mMembers.size(); ++j) {
            if (r.mDisabled[j]) continue;
            const Cell& c = r.mMembers[j];
            sum = c.mAbs ? c.mValue : sum + c.mValue;
            if (c.mEq != -2) eq = c.mEq;
            if (c.mEqEffect != -2) eqEffect = c.mEqEffect;
            if (c.mEffect != -2) effect = c.mEffect;
        }
        Fader& out = *getOutput(i);
        out.mVol = sum;
        out.mEqNo = eq;
        out.mEqEffectNo = eqEffect;
        out.mEffectNo = effect;
        out.mSetFlag = true;
        r.mChanged = false;
    }
}

// Calls VxObject directly instead of the fader base class, so the list holds just the fields of a
// result.
void uSoundSubMixer::FaderParam::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_U8>(this, "mFaderID", &mFaderID);
    list->addMember<VX_TYPE_S16>(this, "mSendID", &mSendID);
    list->addMember<VX_TYPE_F32>(this, "OutputVol", &mVol);
    list->addMember<VX_TYPE_S8>(this, "mEqNo", &mEqNo);
    list->addMember<VX_TYPE_S8>(this, "mEqEffectNo", &mEqEffectNo);
    list->addMember<VX_TYPE_S8>(this, "mEffectNo", &mEffectNo);
}

// ---- The unit ----

uSoundSubMixer::uSoundSubMixer() {
    // The counter is atomic, so units constructed on different threads still get different ids.
    // The destructor hands the same id back to end the registration.
    static std::atomic<u32> sNextId{1};
    mCallbackId = sNextId.fetch_add(1, std::memory_order_relaxed);
    if (sSound* sound = sSound::getInstance())
        sound->setStartCallback(&uSoundSubMixer::onVoiceStart, this, mCallbackId);
}

// The callback is withdrawn before the mixer is freed, since onVoiceStart reaches mFaderParams
// through the unit pointer it was registered with.
uSoundSubMixer::~uSoundSubMixer() {
    if (sSound* sound = sSound::getInstance()) sound->clearStartCallback(mCallbackId);
    clearMixer();
    for (u32 n = 0; n < kCurves; ++n) setCurve(n, nullptr);
    for (u32 s = 0; s < kMaxSlots; ++s) nSoundUnit::hold(&mpSlotResource[s], nullptr);
    nSoundUnit::hold(&mpDefaultResource, nullptr);
}

// Goes back to the unconfigured state. With no parameters left findFaderParam returns null and
// voices are passed over. Presets and curves stay held.
void uSoundSubMixer::clearMixer() {
    for (CurrentSubMixer* m : mSlotMixers) delete m;
    for (CurrentSubMixer* m : mBlocks) delete m;
    for (FaderParam* p : mFaderParams) delete p;
    mSlotMixers.clear();
    mBlocks.clear();
    mFaderParams.clear();
    mMixer.build(0, 1);
    mSlotCount = 0;
    mBlockCount = 0;
    mRowCount = 0;
    mVoiceParamIndex = -1;
}

// Rebuilds the whole matrix, so running transitions and slot priorities are lost, and presets have
// to be applied again afterwards.
void uSoundSubMixer::configure(u32 slots, const std::vector<u8>& faderNumbers, s8 voiceParamIndex) {
    platform::ScopedLock lock(mSlotLock);
    clearMixer();
    const u32 rows = static_cast<u32>(faderNumbers.size() < 0x10000 ? faderNumbers.size() : 0xFFFF);
    mSlotCount = static_cast<u8>(slots < kMaxSlots ? slots : kMaxSlots);
    mRowCount = static_cast<u16>(rows);
    // Rounds up: 40 fader numbers need (40 + 31) / 32 = 2 blocks, and the second uses just its
    // first 8 matrix rows.
    mBlockCount = static_cast<u8>((rows + kBlockRows - 1) / kBlockRows);
    mVoiceParamIndex = voiceParamIndex;
    u32 highest = 0;
    for (u8 n : faderNumbers) highest = n > highest ? n : highest;
    for (u32 s = 0; s < mSlotCount; ++s) {
        auto* m = new CurrentSubMixer();
        m->mActive = true;
        // The index is addressed by the fader number itself, so it has to reach the highest one.
        // Numbers 3 and 10 give 11 entries, nine of which stay kNoFader.
        m->mFaderIndex.assign(rows ? highest + 1 : 0, rSoundSubMixer::kNoFader);
        for (u32 r = 0; r < rows; ++r) m->mFaderIndex[faderNumbers[r]] = static_cast<u16>(r);
        mSlotMixers.push_back(m);
    }
    for (u32 b = 0; b < mBlockCount; ++b) {
        auto* block = new CurrentSubMixer();
        // Blocks have full width whatever the slot count: 32 * 8 = 256 rows, 32 of them heads.
        block->build(kBlockRows * kSlotsPerRow, kSlotsPerRow);
        for (u32 n = 0; n < kCurves; ++n) block->setCurve(n, mpCurve[n]);
        mBlocks.push_back(block);
    }
    mMixer.build(rows, 1);
    for (u32 r = 0; r < rows; ++r) {
        auto* p = new FaderParam();
        p->mFaderID = faderNumbers[r];
        p->mSetFlag = false;
        mFaderParams.push_back(p);
    }
    // Slots past the count take no part.
    for (u32 s = mSlotCount; s < kSlotsPerRow; ++s) setSlotActive(s, false);
}

const uSoundSubMixer::FaderParam* uSoundSubMixer::findFaderParam(u8 fader) const {
    for (const FaderParam* p : mFaderParams)
        if (p->mFaderID == fader) return p;
    return nullptr;
}

// Works through blocks, mMixer, parameters and voices in that order, so a preset applied before
// this call already affects the voices visited at its end.
void uSoundSubMixer::move() {
    cUnit::move();
    sMain* main = sMain::getInstance();
    const f32 fps = main && main->mFps > 0.0f ? main->mFps : 60.0f;
    const f32 ms = 1000.0f / fps * mDeltaTime;
    // At 60 frames per second and a delta of 1 the 16.67 ms are cut to 16. Zero and negative
    // results are caught first, because casting a negative float to unsigned is undefined.
    const u32 frameMs = ms > 0.0f ? static_cast<u32>(ms) : 0u;
    for (u32 b = 0; b < mBlockCount; ++b) {
        CurrentSubMixer& block = *mBlocks[b];
        // Settings are gathered only when applySlot has marked the block. step and combine run
        // regardless, to keep transitions moving.
        if (block.mActive) {
            block.gather();
            block.mActive = false;
        }
        block.step(frameMs);
        block.combine();
        for (u32 k = 0; k < kBlockRows; ++k) {
            const u32 row = b * kBlockRows + k;
            // Only head rows hold a sum over the slots. In a partly used last block the rows from
            // mRowCount on are skipped.
            Fader& out = *block.getOutput(k * kSlotsPerRow);
            if (!out.mSetFlag || row >= mRowCount) continue;
            Fader& setting = *mMixer.getSetting(row);
            copyValues(setting, out);
            // The block has already played these times out. mMixer is not stepped, and with a
            // transition time left in, setCell would keep the old value.
            setting.mTransitionTime = setting.mSustainTime = setting.mReleaseTime = 0;
            setting.mSetFlag = true;
            out.mSetFlag = false;
            mMixer.mActive = true;
        }
    }
    if (mMixer.mActive) {
        mMixer.gather();
        mMixer.combine();
        for (u32 i = 0; i < mRowCount; ++i) {
            Fader& out = *mMixer.getOutput(i);
            if (!out.mSetFlag) continue;
            FaderParam& p = *mFaderParams[i];
            p.mVol = out.mVol;
            p.mEqNo = out.mEqNo;
            p.mEqEffectNo = out.mEqEffectNo;
            p.mEffectNo = out.mEffectNo;
            out.mSetFlag = false;
        }
        mMixer.mActive = false;
    }
    if (sSound* sound = sSound::getInstance()) {
        // Voices are visited even when no output changed, because the fader number is read from
        // the voice again on each visit.
        sound->forEachSeVoice(nullptr, -1, -1, &uSoundSubMixer::onVoiceUpdate, this);
        sound->forEachStreamVoice(nullptr, -1, -1, &uSoundSubMixer::onVoiceUpdate, this);
    }
}

// ---- Voices ----

s32 uSoundSubMixer::getFaderNo(sSound::Voice* voice) {
    // A unit without a voice parameter answers -1. A missing voice, an index of 16 or more and
    // other kinds of voice fall back to fader number 0.
    if (mVoiceParamIndex < 0) return -1;
    const u32 n = static_cast<u32>(mVoiceParamIndex);
    if (!voice || n >= 16) return 0;
    if (voice->mKind == sSound::Voice::KIND_SE)
        return sSound::getRequestUserValue(voice->mRequest, voice->mRequestNo, n);
    if (voice->mKind == sSound::Voice::KIND_STREAM)
        return sSound::getStreamRequestUserValue(voice->mRequest, voice->mRequestNo, n);
    return 0;
}

void uSoundSubMixer::applyDryGain(sSound::Voice* voice, f32 db) {
    sSound::VoiceHandle handle{voice};
    sSound::setDryGain(&handle, db, true);
}

void uSoundSubMixer::applySendGain(sSound::Voice* voice, f32 db) {
    sSound::VoiceHandle handle{voice};
    sSound::setSendGain(&handle, db, true);
}

// Dry and send paths get the same volume. Routing is set at the start only, so a later routing
// change reaches just the voices that start after it.
void uSoundSubMixer::applyVoice(sSound::Voice* voice, bool start) {
    const FaderParam* p = findFaderParam(static_cast<u8>(getFaderNo(voice)));
    if (!p) return;
    applyDryGain(voice, p->mVol);
    applySendGain(voice, p->mVol);
    if (!start) return;
    sSound::VoiceHandle handle{voice};
    // -2 means that no slot chose a routing, so the voice keeps what it has.
    if (p->mEqNo != -2) sSound::setOutputSubmix(&handle, p->mEqNo);
    if (p->mEqEffectNo != -2) sSound::setReverbSubmix(&handle, p->mEqEffectNo);
    // The detour through u8 stops sign extension: -1 becomes 255 instead of 0xFFFFFFFF.
    if (p->mEffectNo != -2) sSound::setOutputBus(&handle, static_cast<u32>(static_cast<u8>(p->mEffectNo)));
}

void uSoundSubMixer::onVoiceStart(sSound::VoiceHandle* handle, void* unit) {
    if (handle && handle->mpVoice && unit) static_cast<uSoundSubMixer*>(unit)->applyVoice(handle->mpVoice, true);
}

void uSoundSubMixer::onVoiceUpdate(sSound::Voice* voice, void* unit) {
    if (voice && unit) static_cast<uSoundSubMixer*>(unit)->applyVoice(voice, false);
}

// ---- Slots and curves ----

void uSoundSubMixer::setSlotResource(u32 slot, rSoundSubMixer* preset) {
    // Stores the preset without applying it. Null puts in the default held at this moment; a later
    // setDefaultResource doesn't replace it in the slot.
    platform::ScopedLock lock(mSlotLock);
    if (slot >= mSlotCount) return;
    nSoundUnit::hold(&mpSlotResource[slot], preset ? preset : mpDefaultResource);
}

void uSoundSubMixer::setDefaultResource(rSoundSubMixer* preset) { nSoundUnit::hold(&mpDefaultResource, preset); }

// Writes a preset's faders as pending settings for the next move. If acceptsOver refuses the
// preset, nothing changes, not even the readouts in mEq and mEffect.
void uSoundSubMixer::applySlot(u32 slot, rSoundSubMixer* preset) {
    platform::ScopedLock lock(mSlotLock);
    if (slot >= mSlotCount || !preset || !mSlotMixers[slot]->acceptsOver(*preset)) return;
    CurrentSubMixer& slotMixer = *mSlotMixers[slot];
    // A preset without faders acts as the slot's off switch, though its EQ and reverb choices
    // below still apply.
    if (preset->getFaderCount() == 0) {
        setSlotActive(slot, false);
    } else {
        setSlotActive(slot, true);
        for (u32 i = 0; i < preset->getFaderCount(); ++i) {
            const Fader& f = *preset->getFader(i);
            const u16 row = slotMixer.getFaderIndex(f.mFaderID);
            if (row == rSoundSubMixer::kNoFader || row >= mRowCount) continue;
            CurrentSubMixer& block = *mBlocks[row / kBlockRows];
            // Matrix row 40 and slot 3 lie in block 1 at setting 8 * 8 + 3 = 67.
            Fader& cell = *block.getSetting((row % kBlockRows) * kSlotsPerRow + slot);
            copyValues(cell, f);
            // gather skips a fader that is unset in the preset, so its cell keeps the current
            // value.
            cell.mSetFlag = f.mSetFlag;
            block.mActive = true;
        }
        // The open priorities -1 and -2 apply without taking the slot.
        if (preset->mPriority >= 0) slotMixer.mPriority = preset->mPriority;
    }
    // Readouts for the property list. They show the preset applied last, whichever slot it went
    // to.
    for (u32 i = 0; i < 4; ++i) {
        mEq[i] = preset->mEQPreset[i];
        mEqEffect[i] = preset->mEQPreset[4 + i];
        mEffect[i] = preset->mReverbPreset[i];
    }
    mEqMaster = preset->mEQPreset[8];
    // The presets name their own EQ; the reverb presets go to their slot.
    if (sSound* sound = sSound::getInstance()) {
        for (s32 eq : preset->mEQPreset)
            if (eq >= 0) sound->selectEqPreset(eq, 0.0f);
        for (u32 k = 0; k < rSoundSubMixer::kReverbPresets; ++k)
            if (preset->mReverbPreset[k] >= 0) sound->selectReverbPreset(preset->mReverbPreset[k], k, 0.0f);
    }
}

void uSoundSubMixer::applyAllSlots() {
    for (u32 s = 0; s < mSlotCount; ++s) {
        // Taken per slot, around both reading the held preset and applying it. applySlot locks
        // again, which works because the mutex is recursive.
        platform::ScopedLock lock(mSlotLock);
        applySlot(s, mpSlotResource[s]);
    }
}

// A slot is flagged in its own row and as a member of the head; just the head is marked changed,
// as move reads no other outputs. A disabled cell keeps stepping, so a slot switched on again
// joins at the value reached meanwhile.
void uSoundSubMixer::setSlotActive(u32 slot, bool on) {
    if (slot >= kSlotsPerRow) return;
    if (slot < mSlotMixers.size()) mSlotMixers[slot]->mActive = on;
    for (CurrentSubMixer* block : mBlocks)
        for (u32 head = 0; head < block->getRowCount(); head += kSlotsPerRow) {
            block->getRow(head + slot).mDisabled[0] = on ? 0 : 1;
            CurrentSubMixer::Row& row = block->getRow(head);
            row.mDisabled[slot] = on ? 0 : 1;
            row.mChanged = true;
        }
}

bool uSoundSubMixer::isSlotActive(u32 slot) const { return slot < mSlotMixers.size() && mSlotMixers[slot]->mActive; }

// The blocks keep their former curve until applyCurve or the next configure hands them this one.
void uSoundSubMixer::setCurve(u32 n, rSoundSimpleCurve* curve) {
    platform::ScopedLock lock(mCurveLock);
    if (n >= kCurves) return;
    nSoundUnit::hold(&mpCurve[n], curve);
}

void uSoundSubMixer::applyCurve(u32 n) {
    platform::ScopedLock lock(mCurveLock);
    if (n >= kCurves) return;
    for (CurrentSubMixer* block : mBlocks) block->setCurve(n, mpCurve[n]);
}

// ---- Properties ----

f32 uSoundSubMixer::getCategoryVolume(u32 category) const {
    sSound* sound = sSound::getInstance();
    return sound ? sound->getCategoryMasterVol(category) : sSound::kSilenceDb;
}

// A resource of another class counts as null, which puts the default preset in the slot.
void uSoundSubMixer::setSlotResourceProperty(cResource* next, u32 slot) {
    setSlotResource(slot, next && next->isKindOf(&rSoundSubMixer::DTI) ? static_cast<rSoundSubMixer*>(next) : nullptr);
}

void uSoundSubMixer::applySlotEvent(u32 slot) { applySlot(slot, getSlotResource(slot)); }

template <u32 N>
cResource* uSoundSubMixer::getCurveProperty() const {
    return mpCurve[N];
}

template <u32 N>
void uSoundSubMixer::setCurveProperty(cResource* const* r) {
    // A null pointer, a null resource or one of another class clears the curve.
    cResource* next = r ? *r : nullptr;
    setCurve(N, next && next->isKindOf(&rSoundSimpleCurve::DTI) ? static_cast<rSoundSimpleCurve*>(next) : nullptr);
}

void uSoundSubMixer::registerProperties(VxPropertyList* list) {
    cUnit::registerProperties(list);
    constexpr u32 kReadOut = 0x830000;
    // The template arguments are category numbers and don't follow the display order: Vo is 3 and
    // Env is 2.
    list->addAccessor<VX_TYPE_F32, &uSoundSubMixer::getCategoryProperty<0>>(this, "Se:", kReadOut);
    list->addAccessor<VX_TYPE_F32, &uSoundSubMixer::getCategoryProperty<1>>(this, "BGM:", kReadOut);
    list->addAccessor<VX_TYPE_F32, &uSoundSubMixer::getCategoryProperty<3>>(this, "Vo:", kReadOut);
    list->addAccessor<VX_TYPE_F32, &uSoundSubMixer::getCategoryProperty<2>>(this, "Env:", kReadOut);
    list->addAccessor<VX_TYPE_F32, &uSoundSubMixer::getCategoryProperty<4>>(this, "Sys:", kReadOut);
    list->addAccessor<VX_TYPE_F32, &uSoundSubMixer::getCategoryProperty<5>>(this, "Event:", kReadOut);
    list->addMemberArray<VX_TYPE_S32>(this, "EQ", mEq, 0x210000);
    list->addMemberArray<VX_TYPE_S32>(this, "EQEffect", mEqEffect, 0x210000);
    list->addMember<VX_TYPE_S32>(this, "EQMaster", &mEqMaster, 0x10000);
    list->addMemberArray<VX_TYPE_S32>(this, "Effect", mEffect, 0x210000);
    list->addAccessorCustom<&uSoundSubMixer::getCurveProperty<0>, &uSoundSubMixer::setCurveProperty<0>>(this, "Curve0",
                                                                                                        "resource");
    list->addEvent32<&uSoundSubMixer::applyCurveEvent>(this, "Set Resource", 0);
    list->addAccessorCustom<&uSoundSubMixer::getCurveProperty<1>, &uSoundSubMixer::setCurveProperty<1>>(this, "Curve1",
                                                                                                        "resource");
    list->addEvent32<&uSoundSubMixer::applyCurveEvent>(this, "Set Resource", 1);
    list->addAccessorCustom<&uSoundSubMixer::getCurveProperty<2>, &uSoundSubMixer::setCurveProperty<2>>(this, "Curve2",
                                                                                                        "resource");
    list->addEvent32<&uSoundSubMixer::applyCurveEvent>(this, "Set Resource", 2);
    list->addAccessorCustom<&uSoundSubMixer::getCurveProperty<3>, &uSoundSubMixer::setCurveProperty<3>>(this, "Curve3",
                                                                                                        "resource");
    list->addEvent32<&uSoundSubMixer::applyCurveEvent>(this, "Set Resource", 3);
    list->addEvent<&uSoundSubMixer::applyAllSlots>(this, "Set Resource All");
    // The slots, indexed by slot number.
    list->addIndexedAccessor<VX_TYPE_CLASSREF, &uSoundSubMixer::getSlotResourceProperty,
                             &uSoundSubMixer::setSlotResourceProperty, &uSoundSubMixer::getSlotCountProperty>(
        this, "Resource");
    // Uses the slot count at the time of the call, so a list built before configure has no slot
    // events.
    for (u32 s = 0; s < mSlotCount; ++s) list->addEvent32<&uSoundSubMixer::applySlotEvent>(this, "Set Resource", s);
    list->addIndexedAccessor<VX_TYPE_BOOL, &uSoundSubMixer::getSlotActiveProperty,
                             &uSoundSubMixer::setSlotActiveProperty, &uSoundSubMixer::getSlotCountProperty>(this,
                                                                                                            "Active");
}
