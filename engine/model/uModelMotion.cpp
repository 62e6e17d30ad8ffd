// Motion slots of the animated model unit: starting motions, binding them
// to their tracks, cross-fade capture, frame stepping with loops, end
// detection and root re-basing, sequence bits and key-frame channels.
//
// Index (its sections, in order):
//   Motion
//   uModel: slots
//   Per-update motion step

#include <cmath>
#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/core/VxPropertyList.h"
#include "engine/model/rModel.h"
#include "engine/model/uModel.h"
#include "engine/model/uModelMath.h"

using namespace nModelMath;

// A motion starts in two stages: setMotion fills in a slot's frame state and raises STATE_RELOAD,
// and the next updateMotion sees that bit and has bindMotions attach the track cursors.
// updateMotion then works out root and joints at the current frame and moves the frames on
// afterwards, so a new motion is posed at its start frame before it is stepped. The slots share
// mpJoints, the live pose, and mpFadePose, the pose captured when a motion is replaced;
// applyCrossFade mixes the second into the first by the owning slot's mFadeWeight. Slots keep
// sequence and key-frame pointers taken from the motion list, so a changed list needs a rebind.
VX_DTI_DEFINE_FULL(uModel::Motion, "uModel::Motion", VxObject, 0, false);

namespace {

// Tolerance, in frames, with which stepSlot treats a frame as having reached a whole number.
// Summed float steps land slightly off: 29.9997 + 0.0005 passes 30, so it counts as frame 30.
constexpr f32 kSnap = 0.0005f;
// Loop wraps re-based one by one within one step; beyond them the frame is
// wrapped at once (a huge step would otherwise loop for ever).
constexpr u32 kMaxRebase = 16;
// Key layout as read below: a word with the interpolation code in its low byte and the frame in
// bits 8 to 23, the value at +4, and two floats at +8 and +12 that the cubic code uses.
constexpr u32 kKeySize = 16;
// Channel layout: the kind in byte 0, a 16-bit work value in bits 8 to 23 of the first word, the
// key count at +4 and the keys' offset into the list's block at +8.
constexpr u32 kChannelSize = 12;

// The integer part, saturated to the s32 range.
inline s32 whole(f32 f) {
    // 2147483520 is the largest float below 2^31. Converting a float outside the s32 range is
    // undefined in C++, so such values are cut off before the cast.
    if (f >= 2147483520.0f) return 0x7FFFFFFF;
    if (f <= -2147483520.0f) return -0x7FFFFFFF;
    return static_cast<s32>(f);
}

// Copies the bits instead of converting the number; memcpy does this without breaking the aliasing
// rules.
inline u32 bitsOf(f32 f) {
    u32 v;
    std::memcpy(&v, &f, 4);
    return v;
}
inline f32 floatOf(u32 v) {
    f32 f;
    std::memcpy(&f, &v, 4);
    return f;
}

// Mirrors across the plane x = 0: a translation changes the sign of x, a rotation the signs of y
// and z. Either pointer may be null to leave that part out.
inline void mirrorRoot(VxVector4* t, VxVector4* q) {
    if (t) t->x = -t->x;
    if (q) q->y = -q->y, q->z = -q->z;
}

// A whole-frame range [from, to] of the sequence walk.
struct Range {
    // Both ends are included. An unused range is skipped through the flag, since getSequenceFlags
    // can return bits even when from is greater than to.
    s32 from, to;
    bool used;
};

}  // namespace

// ---- Motion ----

uModel::Motion::Motion() = default;

// Fields passed with ro are results that binding and stepping overwrite, such as the loop
// displacement and the remaining fade time.
void uModel::Motion::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    const u32 ro = VxProperty::ATTR_READONLY;
    list->addAccessor<VX_TYPE_U32, &Motion::getMotionNoProperty, &Motion::setMotionNoProperty>(this, "mMotionNo");
    // Uses the same accessors as mMotionNo, so both names show and set one value.
    list->addAccessor<VX_TYPE_U32, &Motion::getMotionNoProperty, &Motion::setMotionNoProperty>(this, "mMotionNoHex");
    list->addAccessor<VX_TYPE_F32, &Motion::getFrameProperty, &Motion::setFrame>(this, "mFrame");
    list->addMember<VX_TYPE_F32>(this, "mFrameMax", &mFrameMax, ro);
    list->addMember<VX_TYPE_F32>(this, "mSpeed", &mSpeed);
    list->addMember<VX_TYPE_F32>(this, "mBlend", &mBlend);
    list->addMember<VX_TYPE_F32>(this, "mInterCount", &mInterCount, ro);
    list->addMember<VX_TYPE_F32>(this, "mInterFrame", &mInterFrame);
    list->addMember<VX_TYPE_F32>(this, "mLoopFrame", &mLoopFrame);
    list->addAccessor<VX_TYPE_U32, &Motion::getStateProperty>(this, "mState");
    list->addMember<VX_TYPE_U32>(this, "mAttr", &mAttr);
    list->addMember<VX_TYPE_EASECURVE>(this, "mInterCurve", &mInterCurve);
    list->addMemberArray<VX_TYPE_U32>(this, "mSequence", mSequence);
    list->addMemberArray<VX_TYPE_U32>(this, "mPrevSequence", mPrevSequence);
    list->addAccessor<VX_TYPE_U32, &Motion::getKeyFrameNumProperty>(this, "KeyFrameNum");
    list->addIndexedAccessor<VX_TYPE_BOOL, &Motion::hasKeyFrame, nullptr, &Motion::getKeyFrameSlotNum>(this,
                                                                                                       "HasKeyFrame");
    list->addIndexedAccessor<VX_TYPE_U32, &Motion::getKeyFrameValue, nullptr, &Motion::getKeyFrameSlotNum>(this,
                                                                                                           "KeyFrame");
    list->addIndexedAccessor<VX_TYPE_U32, &Motion::getPrevKeyFrameValue, nullptr, &Motion::getKeyFrameSlotNum>(
        this, "PrevKeyFrame");
    list->addIndexedAccessor<VX_TYPE_U16, &Motion::getKeyFrameWork, nullptr, &Motion::getKeyFrameSlotNum>(
        this, "KeyFrameWork");
    list->addMember<VX_TYPE_VECTOR3>(this, "mPrevTrans", &mPrevTrans, ro);
    list->addMember<VX_TYPE_QUATERNION>(this, "mPrevQuat", &mPrevQuat, ro);
    list->addMember<VX_TYPE_VECTOR3>(this, "mBaseTrans", &mBaseTrans, ro);
    list->addMember<VX_TYPE_QUATERNION>(this, "mBaseQuat", &mBaseQuat, ro);
}

// Changes the number but leaves frame, speed and attributes as they are; tracks, last frame and
// loop data follow when bindMotions handles STATE_RELOAD. The cross-fade restarts with the
// interpolation time set earlier, and a time of 0 raises no fade.
void uModel::Motion::setMotionNo(u32 number) {
    mState = static_cast<u16>(mState | STATE_RELOAD);
    mMotionNo = static_cast<u16>(number);
    mInterCount = mInterFrame;
    if (mInterFrame != 0.0f) mState = static_cast<u16>(mState | STATE_FADE);
}

// Gives the raw 32 bits whatever the channel's kind; without state, or beyond it, the answer is 0.
u32 uModel::Motion::getKeyFrameValue(u32 channel) const {
    if (!mpKeyFrameState || channel >= mKeyFrameStateNum) return 0;
    return mpKeyFrameState[channel].mValue;
}

// The value held before the latest evaluation, so comparing it with getKeyFrameValue shows a
// change between two steps.
u32 uModel::Motion::getPrevKeyFrameValue(u32 channel) const {
    if (!mpKeyFrameState || channel >= mKeyFrameStateNum) return 0;
    return mpKeyFrameState[channel].mPrev;
}

// Asks the bound motion's table, not the state, so it is bounded by mKeyFrameNum. A channel with a
// key count of 0 answers false.
bool uModel::Motion::hasKeyFrame(u32 channel) const {
    if (!mpKeyFrameTable || channel >= mKeyFrameNum) return false;
    return readLE32(mpKeyFrameTable + channel * kChannelSize + 4) != 0;
}

u16 uModel::Motion::getKeyFrameWork(u32 channel) const {
    if (!mpKeyFrameTable || channel >= mKeyFrameNum) return 0;
    return static_cast<u16>(readLE32(mpKeyFrameTable + channel * kChannelSize) >> 8);
}

// Reinterprets the bits, which gives a sensible number for a channel of kind 1; kind 0 stores an
// integer in the same field.
f32 uModel::Motion::getKeyFrameFloat(u32 channel) const { return floatOf(getKeyFrameValue(channel)); }

// ORs the flags of the entries that overlap frames from..to, both included. Entries are pairs of
// flags and length laid end to end: with lengths 10, 5 and 20 they cover frames 0-9, 10-14 and
// 15-34, so the range 8..10 collects the first two and stops there, because the second one's end,
// 15, lies beyond 10.
u32 uModel::Motion::getSequenceFlags(u32 track, s32 from, s32 to) const {
    if (track >= 4 || !mpSequence[track]) return 0;
    const u8* e = mpSequence[track];
    u32 result = 0;
    s64 end = 0;
    for (u32 i = 0; i < mSequenceNum[track]; ++i, e += 8) {
        end += readLE32(e + 4);
        if (from < end) result |= readLE32(e);
        if (end > to) break;
    }
    return result;
}

// Works out the channels' values at frame x and stores them as raw bits. mIndex remembers the key
// segment found last, so forward play continues the search from there instead of from the first
// key.
void uModel::Motion::evaluateKeyFrames(f32 x) {
    if (!mpKeyFrameState) return;
    const u8* blockEnd = mpKeyFrameList ? mpKeyFrameList->getBlock() + mpKeyFrameList->getBlockSize() : nullptr;
    for (u32 c = 0; c < mKeyFrameNum && c < mKeyFrameStateNum; ++c) {
        KeyFrameState& st = mpKeyFrameState[c];
        // The table needs no null test here: setMotion, bindMotions and bindMotion set
        // mKeyFrameNum to 0 whenever they leave the table null.
        const u8* rec = mpKeyFrameTable + c * kChannelSize;
        const u8 kind = rec[0];
        u32 count = readLE32(rec + 4);
        const u8* keys = nullptr;
        const u32 off = readLE32(rec + 8);
        if (off != 0 && blockEnd) {
            const u8* base = mpKeyFrameList->getBlock();
            // Room left in the block after the offset: with 100 bytes and offset 60 it is 40,
            // enough for 2 keys (32 bytes) but not for 3 (48). The product is taken in 64 bits,
            // since a count of 0x10000000 times 16 would wrap to 0 in 32 bits and pass.
            const u64 room = off <= mpKeyFrameList->getBlockSize() ? mpKeyFrameList->getBlockSize() - off : 0;
            if (u64{count} * kKeySize <= room) keys = base + off;
        }
        // Keys that do not fit the block, or a kind other than 0 and 1, give the value 0.
        if (!keys || (kind != 0 && kind != 1)) {
            st.mValue = 0;
            continue;
        }
        auto frameOf = [&](u32 k) { return static_cast<f32>((readLE32(keys + k * kKeySize) >> 8) & 0xFFFFu); };
        auto valueOf = [&](u32 k) { return readLE32(keys + k * kKeySize + 4); };
        if (count == 0) {
            st.mValue = 0;
            continue;
        }
        if (count == 1) {
            st.mValue = valueOf(0);
            continue;
        }
        // The remembered index may stem from a longer channel, so it is checked against this count
        // before use.
        u32 i = st.mIndex < count ? st.mIndex : 0;
        // The frame lies before the remembered segment, after a loop or in backward play, so the
        // search restarts at key 0. Before the first key, that key's value holds.
        if (x < frameOf(i)) {
            i = 0;
            if (x < frameOf(0)) {
                st.mIndex = 0;
                st.mValue = valueOf(0);
                continue;
            }
        }
        while (i + 1 < count && x > frameOf(i + 1)) ++i;
        // The walk above moves on when x is greater than the next key's frame, not when equal:
        // coming from key 0 with keys at 0 and 10, x = 10 stays in the first segment with t = 1.
        st.mIndex = i;
        // Past the last key its value holds, as there is no next key to blend with.
        if (i + 1 >= count) {
            st.mValue = valueOf(i);
            continue;
        }
        const u8* k0 = keys + i * kKeySize;
        const f32 f0 = frameOf(i), f1 = frameOf(i + 1);
        // The starting key of a segment picks its interpolation: 0 holds the value, 1 is linear, 2
        // cubic; other codes give 0.
        const u32 code = readLE32(k0) & 0xFFu;
        const u32 raw0 = valueOf(i), raw1 = valueOf(i + 1);
        // Keys on the same frame hold the first one's value.
        if (code == 0 || f1 == f0) {
            st.mValue = code <= 2 ? raw0 : 0;
            continue;
        }
        const f32 t = (x - f0) / (f1 - f0);
        const bool isFloat = kind == 1;
        // Kind 0 values are signed integers, so the bits go through s32 before the conversion to
        // float; 0xFFFFFFFF counts as -1.
        const f32 v0 = isFloat ? floatOf(raw0) : static_cast<f32>(static_cast<s32>(raw0));
        const f32 v1 = isFloat ? floatOf(raw1) : static_cast<f32>(static_cast<s32>(raw1));
        f32 delta;
        if (code == 1)
            delta = t * (v1 - v0);
        else if (code == 2) {
            // Hermite curve written as an offset from v0, with g the slope at the start and m the
            // slope at the end, per whole segment rather than per frame. With v0 = 0, v1 = 10 and
            // both slopes 0, t = 0.5 gives ((30 - 20 * 0.5) * 0.5) * 0.5 = 5.
            const f32 g = readLEF32(k0 + 8), m = readLEF32(k0 + 12);
            delta = (((3 * v1 - 3 * v0 - 2 * g - m) + (2 * v0 + g - 2 * v1 + m) * t) * t + g) * t;
        } else {
            st.mValue = 0;
            continue;
        }
        if (isFloat)
            st.mValue = bitsOf(v0 + delta);
        else {
            // The offset is cut toward zero and added to the original integer, so a large raw0
            // keeps the low bits that a float would lose. From 10 to 13 at t = 0.5 the offset 1.5
            // becomes 1 and the value 11. An offset too large for s32, or not finite, counts as 0.
            const f32 d = std::isfinite(delta) && std::fabs(delta) < 2.0e9f ? delta : 0.0f;
            st.mValue = static_cast<u32>(static_cast<s32>(d) + static_cast<s32>(raw0));
        }
    }
}

// ---- uModel: slots ----

const rMotionList::Motion* uModel::getMotion(u32 motionNo, const rMotionList** list) const {
    // Cleared first, so on a null return the caller's list pointer is null too.
    if (list) *list = nullptr;
    if (motionNo == kNoMotion) return nullptr;
    // Bits 8 to 11 choose the list and the low byte the motion in it: 0x0312 is motion 0x12 of
    // list 3.
    const rMotionList* l = mpMotionList[(motionNo >> 8) & 0xFu];
    if (!l) return nullptr;
    const rMotionList::Motion* m = l->getMotion(motionNo & 0xFFu);
    // A motion without frames would have a last frame of -1: it plays as none.
    if (!m || m->mFrameNum == 0) return nullptr;
    if (list) *list = l;
    return m;
}

void uModel::setMotionList(u32 index, rMotionList* list) {
    if (index >= kMotionListNum) return;
    // The new reference is taken before the old one is released; otherwise setting the same list
    // again could drop its last reference in between.
    if (list) list->addRef();
    if (mpMotionList[index]) mpMotionList[index]->release();
    mpMotionList[index] = list;
    // Slots playing from this index hold pointers obtained from the old list and must be bound
    // again. The assignment also drops their other state bits; bindMotions raises STATE_FADE again
    // if fade time is left.
    for (u32 i = 0; i < mBlendNum; ++i)
        if (((mMotion[i].mMotionNo >> 8) & 0xFu) == index && mMotion[i].mMotionNo != kNoMotion)
            mMotion[i].mState = STATE_RELOAD;
}

bool uModel::setMotionSlot0(u32 motionNo, f32 interFrame, f32 frame, f32 speed, u32 attr) {
    return setMotion(0, motionNo, interFrame, frame, speed, attr);
}

// Prepares the slot so that its frame, sequence bits and key values can be read at once, and
// leaves the track cursors to the next updateMotion. False means a bad slot, or a motion that
// cannot play; in the second case the slot is emptied.
bool uModel::setMotion(u32 slot, u32 motionNo, f32 interFrame, f32 frame, f32 speed, u32 attr) {
    if (slot >= kSlotNum) return false;
    Motion& s = mMotion[slot];
    // mOverrun is how far the former motion ran past its end. Adding it keeps the timing even: 0.4
    // frames over and a requested frame of 0 start the new motion at 0.4.
    f32 start = (attr & ATTR_START_OVERRUN) ? frame + s.mOverrun : frame;
    s.mInterFrame = interFrame;
    // The former state is overwritten as well, so the end bits of the old motion do not enter the
    // next overrun calculation in stepSlot.
    s.mState = s.mPrevState = STATE_RELOAD;
    // Slot 0 with nothing playing has no motion to fade from and starts at once; the other slots
    // fade in even when empty. An interpolation time of 0 ends the fade on the first step.
    if (slot > 0 || s.mMotionNo != kNoMotion) {
        s.mInterCount = interFrame;
        s.mFadeWeight = 1.0f;
        s.mState = STATE_FADE | STATE_RELOAD;
    } else {
        s.mInterCount = 0.0f;
        s.mFadeWeight = 0.0f;
    }
    s.mMotionNo = static_cast<u16>(motionNo);
    s.mSpeed = speed;
    s.mAttr = attr;
    s.mBlend = 1.0f;
    s.mLoopFrame = 0.0f;
    const rMotionList* list = nullptr;
    const rMotionList::Motion* r = getMotion(motionNo, &list);
    if (jointModel() && r) {
        // Frames count from 0, so a motion of 30 frames has 29 as its last.
        s.mFrameMax = static_cast<f32>(r->mFrameNum - 1);
        // The requested frame without the overrun. Sequence bits are gathered from here to the
        // real start, so entries skipped by the overrun still show: frame 0 with an overrun of 2.4
        // collects frames 0 to 2.
        const f32 lo = std::fmin(s.mFrameMax, std::fmax(frame, 0.0f));
        start = std::fmin(start, s.mFrameMax);
        // fmin returns the other operand for a NaN and has cut off +infinity, so this catches
        // -infinity.
        if (!std::isfinite(start)) start = 0.0f;
        if (r->mLoopFrame < 0) s.mAttr |= ATTR_NO_LOOP;
        s.mNextFrame = start;
        s.mStartFrame = frame;
        s.mFrame = start;
        s.mPrevFrame = start;
        for (u32 i = 0; i < 4; ++i) {
            s.mpSequence[i] = list->getSequenceEntries(r, i, &s.mSequenceNum[i]);
            s.mSequence[i] = s.getSequenceFlags(i, whole(lo), whole(start));
        }
        // The old motion's values move to mPrev before the new evaluation. The search index
        // returns to 0, as it belonged to other keys.
        for (u32 c = 0; s.mpKeyFrameState && c < s.mKeyFrameStateNum; ++c) {
            s.mpKeyFrameState[c].mPrev = s.mpKeyFrameState[c].mValue;
            s.mpKeyFrameState[c].mValue = 0;
            s.mpKeyFrameState[c].mIndex = 0;
        }
        const u32 e = list->getKeyFrameNum(r);
        // Capped at the number of states set aside per slot; further channels of the motion are
        // not evaluated.
        s.mKeyFrameNum = e < mKeyFrameLimit ? e : mKeyFrameLimit;
        s.mpKeyFrameTable = s.mKeyFrameNum ? list->getKeyFrameRecord(r, 0) : nullptr;
        s.mpKeyFrameList = list;
        if (!s.mpKeyFrameTable) s.mKeyFrameNum = 0;
        s.evaluateKeyFrames(static_cast<f32>(whole(start)));
        return true;
    }
    // No playable motion: the slot is cleared, but the reload bit and the fade set up above stay,
    // so the pose can still fade out of the old motion.
    s.mAttr &= 0xFFEFBFBFu;
    s.mNextFrame = s.mStartFrame = s.mFrame = s.mPrevFrame = s.mFrameMax = 0.0f;
    for (u32 i = 0; i < 4; ++i) {
        s.mSequence[i] = 0;
        s.mpSequence[i] = nullptr;
        s.mSequenceNum[i] = 0;
    }
    s.mMotionNo = kNoMotion;
    s.mKeyFrameNum = 0;
    s.mpKeyFrameTable = nullptr;
    s.mpKeyFrameList = nullptr;
    for (u32 c = 0; s.mpKeyFrameState && c < s.mKeyFrameStateNum; ++c) s.mpKeyFrameState[c].mIndex = 0;
    return false;
}

// Covers all slots, including those beyond mBlendNum. The scale cursors lie in the same block as
// the joint tracks, so their pointer is cleared without a free of its own. Key-frame state is a
// separate block and stays.
void uModel::freeSlotWork() {
    for (Motion& s : mMotion) {
        if (s.mpJointTracks) vxObjectFree(&Motion::DTI, s.mpJointTracks);
        s.mpJointTracks = nullptr;
        s.mpScaleCursors = nullptr;
    }
}

// Allocates what is not there yet, so it can be called again. If a track block cannot be had, the
// track blocks of all slots are freed, and false tells the caller that none can be used.
bool uModel::allocSlotWork() {
    // Key-frame state for all eight slots, so that a later slot count never
    // outgrows it.
    if (!mpKeyFrameBlock && mKeyFrameLimit != 0) {
        const size_t bytes = sizeof(Motion::KeyFrameState) * kSlotNum * mKeyFrameLimit;
        mpKeyFrameBlock = static_cast<Motion::KeyFrameState*>(vxObjectTryAlloc(&Motion::DTI, bytes, 16));
        if (!mpKeyFrameBlock) return false;
        std::memset(static_cast<void*>(mpKeyFrameBlock), 0, bytes);
        for (u32 i = 0; i < kSlotNum; ++i) {
            // Slot i owns the states from i * mKeyFrameLimit on: with a limit of 4, slot 2 starts
            // at state 8.
            mMotion[i].mpKeyFrameState = mpKeyFrameBlock + i * mKeyFrameLimit;
            mMotion[i].mKeyFrameStateNum = mKeyFrameLimit;
        }
    }
    // Without joints the key-frame state is enough, and this counts as success.
    if (!mpJoints || mJointNum == 0) return true;
    for (u32 i = 0; i < mBlendNum; ++i) {
        Motion& s = mMotion[i];
        if (s.mpJointTracks) continue;
        // One block: the joints' tracks, then their scale cursors.
        const size_t trackBytes = sizeof(Motion::JointTracks) * mJointNum;
        const size_t bytes = trackBytes + sizeof(nMotion::Cursor) * mJointNum;
        void* block = vxObjectTryAlloc(&Motion::DTI, bytes, alignof(Motion::JointTracks));
        if (!block) {
            freeSlotWork();
            return false;
        }
        std::memset(block, 0, bytes);
        s.mpJointTracks = static_cast<Motion::JointTracks*>(block);
        // The cursors start directly after the tracks. That address is suitably aligned because
        // JointTracks itself contains cursors, which makes its size a multiple of their alignment.
        s.mpScaleCursors = reinterpret_cast<nMotion::Cursor*>(static_cast<u8*>(block) + trackBytes);
        // The fresh block is zeroed and has no tracks attached, so the slot must go through
        // bindMotions before it is posed.
        s.mState = static_cast<u16>(s.mState | STATE_RELOAD);
    }
    return true;
}

// Counts above kSlotNum are cut to it. Before the joints exist just the count is stored;
// afterwards the work blocks are rebuilt, which makes the slots in use bind again.
void uModel::setBlendNum(u32 n) {
    if (n > kSlotNum) n = kSlotNum;
    if (n == mBlendNum) return;
    if (!jointModel() || !mpJoints) {
        mBlendNum = n;
        return;
    }
    freeSlotWork();
    mBlendNum = n;
    // Without the memory no slot plays.
    if (!allocSlotWork()) mBlendNum = 0;
}

// ---- Per-update motion step ----

void uModel::updateMotion() {
    // Order matters: cursors are bound, attributes gathered, the pose evaluated at the current
    // frame, and the frames advanced last.
    if (!jointModel() || mBlendNum == 0) return;
    // One call of bindMotions deals with all waiting slots, so the search stops at the first.
    for (u32 i = 0; i < mBlendNum; ++i)
        if (mMotion[i].mState & STATE_RELOAD) {
            bindMotions();
            break;
        }
    // Attributes of the slots are ORed with those latched at the last bind, so a replaced motion's
    // attributes stay in force while fades run. The top byte of mMotionCalcFlag is left as it is.
    u32 attrs = mLatchedAttr;
    for (u32 i = 0; i < mBlendNum; ++i) attrs |= mMotion[i].mAttr;
    mMotionCalcFlag = (mMotionCalcFlag & 0xFF000000u) | (attrs & 0x00FFFFFFu);
    applyMotionKeys();
    advanceMotionFrames();
}

// Attaches reloading slots to their tracks and decides, joint by joint, which slot's fade takes
// over the current pose. mBlendNum stands for "none found" in both searches.
void uModel::bindMotions() {
    u32 first = mBlendNum, withMotion = mBlendNum;
    for (u32 i = 0; i < mBlendNum; ++i) {
        if (first == mBlendNum && (mMotion[i].mState & STATE_RELOAD)) first = i;
        if (withMotion == mBlendNum && mMotion[i].mMotionNo != kNoMotion) withMotion = i;
    }
    if (first == mBlendNum) return;
    if (withMotion == mBlendNum) {
        mMotionCalcFlag &= ~CALC_HAS_MOTION;
        if (!jointModel()) return;
        s32 highest = -1;
        // The highest reloading slot becomes the owner of the captured pose, so its fade weight
        // drives the return to the reset pose.
        for (u32 i = first; i < mBlendNum; ++i)
            if (mMotion[i].mState & STATE_RELOAD) {
                mMotion[i].mState = static_cast<u16>(mMotion[i].mState & ~STATE_RELOAD);
                highest = static_cast<s32>(i);
            }
        // Copied before resetPose runs, because the joints' last pose is what the fade starts
        // from.
        for (u32 j = 0; mpFadePose && j < mJointNum; ++j) {
            FadePose& f = mpFadePose[j];
            f.mQuat = mpJoints[j].mQuat;
            f.mTrans = {mpJoints[j].mTrans.x, mpJoints[j].mTrans.y, mpJoints[j].mTrans.z, 0.0f};
            f.mScale = {mpJoints[j].mScale.x, mpJoints[j].mScale.y, mpJoints[j].mScale.z, 0.0f};
            f.mFlags &= FadePose::KEPT;
            f.mSlot = highest;
        }
        mLatchedAttr |= mMotionCalcFlag & 0x00FFFFFFu;
        resetPose();
        return;
    }
    mMotionCalcFlag |= CALC_HAS_MOTION;
    constexpr u32 kBusy = FadePose::CAPTURE | FadePose::FADING | FadePose::KEPT;
    // True if the slot moves a part of the joint that no slot above covers. Flags 3 (rotation and
    // translation) against a covered mask of 1 leave 2, so the joint counts.
    auto uncovered = [](const Motion::JointTracks& t, const FadePose& f) {
        return ((t.mFlags & 0xFu) & ~(f.mFlags & FadePose::COVERED_MASK)) != 0;
    };
    // Runs from the top slot down, because a higher slot at full blend covers lower ones: a change
    // beneath it does not show and needs no capture.
    for (u32 idx = mBlendNum; idx-- > first;) {
        Motion& s = mMotion[idx];
        if (s.mState & STATE_RELOAD) {
            s.mState = static_cast<u16>(s.mState & ~STATE_RELOAD);
            // The lowest slot with a motion fades even at a blend of 0, the others when they have
            // some weight.
            const bool fade = s.mInterFrame > kVxEpsilon && (s.mBlend > 0.0f || idx == withMotion) && mpFadePose;
            // First of two passes: it must come before the cursors are cleared, since it looks at
            // the joints that the old motion moved. The second, after bindMotion, adds the joints
            // that the new one moves.
            if (fade && s.mpJointTracks)
                for (u32 j = 0; j < mJointNum; ++j) {
                    FadePose& f = mpFadePose[j];
                    if ((f.mFlags & kBusy) == 0 &&
                        (f.mSlot == static_cast<s32>(idx) || uncovered(s.mpJointTracks[j], f)))
                        f.mFlags |= FadePose::CAPTURE;
                }
            s.mRootQuat = s.mPrevQuat = s.mBaseQuat = kIdentityQuat;
            s.mRootTrans = s.mPrevTrans = s.mBaseTrans = kZero;
            nMotion::initCursor(&s.mRootTransCursor, nullptr, nullptr);
            nMotion::initCursor(&s.mRootRotCursor, nullptr, nullptr);
            s.mRootTransCursor.mWeight = s.mRootRotCursor.mWeight = 0.0f;
            for (u32 i = 0; i < 4; ++i) {
                s.mpSequence[i] = nullptr;
                s.mSequenceNum[i] = 0;
            }
            s.mKeyFrameNum = 0;
            s.mpKeyFrameTable = nullptr;
            // A weight of 0 marks a cursor without a track. Joints that the new motion has no
            // track for would otherwise keep following the old one.
            if (s.mpJointTracks)
                for (u32 j = 0; j < mJointNum; ++j) {
                    Motion::JointTracks& t = s.mpJointTracks[j];
                    nMotion::initCursor(&t.mRot, nullptr, nullptr);
                    nMotion::initCursor(&t.mTrans, nullptr, nullptr);
                    nMotion::initCursor(&s.mpScaleCursors[j], nullptr, nullptr);
                    t.mRot.mWeight = t.mTrans.mWeight = s.mpScaleCursors[j].mWeight = 0.0f;
                    t.mFlags = 0;
                }
            const rMotionList* list = nullptr;
            const rMotionList::Motion* m = getMotion(s.mMotionNo, &list);
            bindMotion(idx, list, m);
            // The state may have lost this bit, as when setMotionList replaced it, although fade
            // time is left.
            if (s.mInterCount != 0.0f) s.mState = static_cast<u16>(s.mState | STATE_FADE);
            if (fade)
                for (u32 j = 0; j < mJointNum; ++j) {
                    FadePose& f = mpFadePose[j];
                    if ((f.mFlags & (FadePose::FADING | FadePose::KEPT)) != 0) continue;
                    if ((f.mFlags & FadePose::CAPTURE) == 0 && !(s.mpJointTracks && uncovered(s.mpJointTracks[j], f)))
                        continue;
                    f.mQuat = mpJoints[j].mQuat;
                    // No fade time is left, so the joint gets no owner. Otherwise FADING keeps the
                    // lower slots, handled later in this loop, from claiming the joint too.
                    if (s.mInterCount == 0.0f) {
                        f.mSlot = -1;
                    } else {
                        f.mFlags |= FadePose::FADING;
                        f.mTrans = {mpJoints[j].mTrans.x, mpJoints[j].mTrans.y, mpJoints[j].mTrans.z, 0.0f};
                        f.mScale = {mpJoints[j].mScale.x, mpJoints[j].mScale.y, mpJoints[j].mScale.z, 0.0f};
                        f.mSlot = static_cast<s32>(idx);
                    }
                }
        } else if (s.mMotionNo != kNoMotion && s.mBlend == 1.0f && s.mpJointTracks && mpFadePose) {
            // A slot that keeps playing at full blend hides what lies below it. Bits 4 to 6 mark
            // tracks of weight exactly 1; shifted down by 4 they match the covered mask, so 0x33
            // covers rotation and translation.
            for (u32 j = 0; j < mJointNum; ++j) {
                FadePose& f = mpFadePose[j];
                if ((f.mFlags & kBusy) == 0) f.mFlags |= (s.mpJointTracks[j].mFlags >> 4) & FadePose::COVERED_MASK;
            }
        }
    }
    // mMotionCalcFlag still holds the last update's attributes here, as updateMotion gathers the
    // new ones after this call.
    mLatchedAttr |= mMotionCalcFlag & 0x00FFFFFFu;
    // The capture, fading and covered marks apply to one bind; KEPT outlives it.
    for (u32 j = 0; mpFadePose && j < mJointNum; ++j) mpFadePose[j].mFlags &= FadePose::KEPT;
}

// The rotation flag tells which components mirroring negates, and sets w to 0 for a translation,
// where a quaternion keeps its own.
VxVector4 uModel::evalRoot(nMotion::Cursor* c, f32 frame, bool mirror, bool rotation) const {
    VxVector4 v = nMotion::evalTrack(c, frame);
    if (!rotation) v.w = 0.0f;
    if (mirror) mirrorRoot(rotation ? nullptr : &v, rotation ? &v : nullptr);
    return v;
}

namespace {

// The solver chains that a joint kind spans: kinds given to joints n+1..n+3
// (0 none) and the number of joints whose weights go to 1 and
// that join the chain.
struct ChainShape {
    // Entry k - 1 goes to joint n+k; a 0 leaves that joint's kind as it is.
    u8 kinds[3];
    u8 weighted;  // joints from n on whose rotation and translation weights become 1
    u8 chained;  // joints from n on that get the chain flag
};

// For kind 3 the joints n+1, n+2 and n+3 become kinds 2, 19 and 2, and all four joints are
// weighted and chained. For kind 7 the chain ends at n+2.
ChainShape chainOf(u8 type) {
    switch (type) {
        case 3:
        case 4: return {{2, 19, 2}, 4, 4};
        case 11:
        case 12:
        case 13:
        case 14: return {{2, 2, 19}, 4, 4};
        case 15:
        case 16:
        case 48:
        case 49: return {{2, 2, 20}, 4, 4};
        case 7:
        case 8:
        case 9:
        case 10:
        case 29:
        case 30:
        case 31:
        case 32:
        case 33:
        case 34:
        case 41: return {{2, 19, 0}, 3, 3};
        case 5:
        case 6:
        case 17:
        case 18:
        case 21:
        case 22:
        case 44:
        case 45:
        case 46:
        case 47:
        case 50:
        case 51: return {{2, 20, 0}, 3, 3};
        default:
            // These kinds leave their neighbours' kinds alone: joint n is weighted, and n and n+1
            // are chained.
            if ((type >= 23 && type <= 28) || (type >= 35 && type <= 40)) return {{0, 0, 0}, 1, 2};
            return {{0, 0, 0}, 0, 0};
    }
}

}  // namespace

// Expects a slot just cleared by bindMotions; without a motion it returns and leaves it so. Tracks
// come first, then the root displacement of one loop, then the previous root pose, since the later
// parts evaluate the root cursors bound here.
void uModel::bindMotion(u32 slot, const rMotionList* list, const rMotionList::Motion* m) {
    if (slot >= kSlotNum) return;
    Motion& s = mMotion[slot];
    if (!m || !list) return;
    s.mFrameMax = static_cast<f32>(m->mFrameNum - 1);
    for (u32 i = 0; i < 4; ++i) s.mpSequence[i] = list->getSequenceEntries(m, i, &s.mSequenceNum[i]);
    const u32 e = list->getKeyFrameNum(m);
    s.mKeyFrameNum = e < mKeyFrameLimit ? e : mKeyFrameLimit;
    s.mpKeyFrameTable = s.mKeyFrameNum ? list->getKeyFrameRecord(m, 0) : nullptr;
    s.mpKeyFrameList = list;
    if (!s.mpKeyFrameTable) s.mKeyFrameNum = 0;
    if (m->mLoopFrame < 0) {
        s.mAttr |= ATTR_NO_LOOP;
        s.mLoopFrame = 0.0f;
    } else {
        s.mLoopFrame = static_cast<f32>(m->mLoopFrame);
    }
    if (m->mFlags & 1u) s.mAttr |= ATTR_FULL_DECODER;
    if (m->mFlags & 2u) s.mAttr |= ATTR_RECORD_FLAG1;

    for (u32 i = 0; i < m->mTrackNum; ++i) {
        const nMotion::Track* track = list->getTrack(m, i);
        if (!track) break;
        // Tracks name joints by number and the table turns that into an index into mpJoints. An
        // index of mJointNum or more means the model lacks the joint; root tracks are bound even
        // then.
        const u8 J = mpNumberTable[track->mJointNo];
        const bool joint = J < mJointNum && s.mpJointTracks;
        switch (track->mUsage) {
            case 0:
                if (joint) list->initCursor(&s.mpJointTracks[J].mRot, m, i);
                break;
            case 1:
                if (joint) list->initCursor(&s.mpJointTracks[J].mTrans, m, i);
                break;
            case 2:
                if (joint) {
                    list->initCursor(&s.mpScaleCursors[J], m, i);
                    s.mAttr |= ATTR_SCALE_TRACKS;
                }
                break;
            case 3: list->initCursor(&s.mRootRotCursor, m, i); break;
            case 4: list->initCursor(&s.mRootTransCursor, m, i); break;
            default: break;
        }
        if (!joint) continue;
        Joint& jt = mpJoints[J];
        // Kind 2 in a track leaves the joint's kind alone. Another differing kind replaces it and
        // puts the translation back to the joint's own offset.
        if (track->mJointKind != 2 && track->mJointKind != jt.mType) {
            jt.mType = track->mJointKind;
            jt.mTrans = {jt.mOffset.x, jt.mOffset.y, jt.mOffset.z, 0.0f};
        }
        if (jt.mType != 0) mMotionCalcFlag |= CALC_SOLVER_KINDS;
        const ChainShape shape = chainOf(jt.mType);
        for (u32 k = 0; k < 4; ++k) {
            // The mask wraps the joint number to 8 bits, so 254 + 3 looks up entry 1.
            const u8 idx = k == 0 ? J : mpNumberTable[(track->mJointNo + k) & 0xFFu];
            // Chain joints the model lacks are skipped.
            if (idx >= mJointNum) continue;
            if (k > 0 && shape.kinds[k - 1] != 0) mpJoints[idx].mType = shape.kinds[k - 1];
            // Set to 1 without regard to whether these joints have tracks of their own.
            if (k < shape.weighted) s.mpJointTracks[idx].mRot.mWeight = s.mpJointTracks[idx].mTrans.mWeight = 1.0f;
            if (k < shape.chained) s.mpJointTracks[idx].mFlags |= Motion::JointTracks::CHAIN;
        }
        Motion::JointTracks& t = s.mpJointTracks[J];
        // Bits 0 to 2 say that rotation, translation or scale has some weight, bits 4 to 6 that
        // the weight is exactly 1. Rotation at 1 and translation at 0.5 give 0x13. bindMotions
        // reads both groups.
        const nMotion::Cursor* cs[3] = {&t.mRot, &t.mTrans, &s.mpScaleCursors[J]};
        for (u32 c = 0; c < 3; ++c) {
            if (cs[c]->mWeight != 0.0f) t.mFlags |= 1u << c;
            if (cs[c]->mWeight == 1.0f) t.mFlags |= 0x10u << c;
        }
    }

    // The root's displacement over one lap, which stepSlot applies at a loop wrap: a root at x = 1
    // on the loop frame and x = 5 on the last gives 4. A motion that does not loop brings stored
    // end values instead.
    if (s.mAttr & ATTR_NO_BASE_TRANS)
        s.mBaseTrans = kZero;
    else if (m->mLoopFrame >= 0)
        s.mBaseTrans = vxSub(evalRoot(&s.mRootTransCursor, s.mFrameMax, false, false),
                             evalRoot(&s.mRootTransCursor, s.mLoopFrame, false, false));
    else
        s.mBaseTrans = {m->mEndTrans[0], m->mEndTrans[1], m->mEndTrans[2], 0.0f};
    s.mBaseTrans.w = 0.0f;
    if (s.mAttr & ATTR_NO_BASE_QUAT)
        s.mBaseQuat = kIdentityQuat;
    else if (m->mLoopFrame >= 0) {
        // The turn from the loop frame to the last frame, as inverse(start) times end.
        const VxVector4 q0 = evalRoot(&s.mRootRotCursor, s.mLoopFrame, false, true);
        const VxVector4 q1 = evalRoot(&s.mRootRotCursor, s.mFrameMax, false, true);
        const VxVector4 inv = quatInverse(q0);
        // A zero-length rotation has no inverse: the loop turns nothing.
        s.mBaseQuat = vxDot4(inv, inv) == 0.0f ? kIdentityQuat : quatMul(inv, q1);
    } else {
        s.mBaseQuat = {m->mEndQuat[0], m->mEndQuat[1], m->mEndQuat[2], m->mEndQuat[3]};
    }
    const bool mirror = (s.mAttr & (ATTR_MIRROR | ATTR_ROOT_MIRROR)) != 0;
    // Root poses below are evaluated mirrored, so the lap displacement must be mirrored too, or
    // re-basing would mix two spaces.
    if (mirror) mirrorRoot(&s.mBaseTrans, &s.mBaseQuat);

    if (s.mAttr & ATTR_PREV_STEP) {
        // The previous root pose is taken one step before the current frame. When that is not
        // above 0, there is no earlier pose in the motion and the origin is used.
        const f32 f = s.mFrame - s.mSpeed * mDeltaTime;
        if (!(f > 0.0f)) {
            s.mPrevTrans = kZero;
            s.mPrevQuat = kIdentityQuat;
        } else {
            s.mPrevTrans = evalRoot(&s.mRootTransCursor, f, mirror, false);
            s.mPrevQuat = evalRoot(&s.mRootRotCursor, f, mirror, true);
        }
    } else if (s.mAttr & ATTR_ROOT_RESET) {
        s.mPrevTrans = kZero;
        s.mPrevQuat = kIdentityQuat;
    } else if (s.mAttr & ATTR_CONTINUE) {
        const VxVector4 v = evalRoot(&s.mRootTransCursor, s.mStartFrame, mirror, false);
        const VxVector4 q = evalRoot(&s.mRootRotCursor, s.mStartFrame, mirror, true);
        // Solves for the previous pose that lies one stored step before the start frame: mPrevQuat
        // times mStepQuat gives q, and mPrevTrans plus the turned mStepTrans gives v. Root
        // movement thus carries on across the change of motion.
        const VxVector4 rInv = quatInverse(s.mStepQuat);
        s.mPrevQuat = vxDot4(rInv, rInv) == 0.0f ? q : quatMul(q, rInv);
        s.mPrevTrans = vxSub(v, quatRotate(s.mPrevQuat, s.mStepTrans));
        s.mPrevTrans.w = 0.0f;
    } else {
        // Previous and current root pose are the same here, so the start adds no movement of its
        // own.
        s.mPrevTrans = evalRoot(&s.mRootTransCursor, s.mFrame, mirror, false);
        s.mPrevQuat = evalRoot(&s.mRootRotCursor, s.mFrame, mirror, true);
    }
}

// Sets the frame to evaluate and a forecast of the next one, without moving mFrame.
void uModel::computeMotionFrames() {
    for (u32 i = 0; i < mBlendNum; ++i) {
        Motion& s = mMotion[i];
        if (s.mMotionNo == kNoMotion) continue;
        auto clampFrame = [&](f32 f) {
            // +infinity goes to the last frame; NaN and -infinity fail the comparison and go to 0.
            if (!std::isfinite(f)) return f > 0.0f ? s.mFrameMax : 0.0f;
            return std::fmin(std::fmax(f, 0.0f), s.mFrameMax);
        };
        f32 e = clampFrame(s.mFrame);
        if (s.mAttr & ATTR_FLOOR_FRAME) e = std::floor(e);
        s.mEvalFrame = e;
        s.mNextFrame = clampFrame(s.mFrame + s.mSpeed * mDeltaTime);
    }
}

void uModel::applyMotionKeys() {
    if (mMotionCalcFlag & CALC_HAS_MOTION) {
        computeMotionFrames();
        updateRootMotion();
        // Slot 0's attribute decides for the whole model; the root has been updated by then in
        // either case.
        if (mpJoints && mJointNum > 0 && (mMotion[0].mAttr & ATTR_NO_POSE) == 0) {
            if (mMotionCalcFlag & CALC_FULL_DECODER)
                blendJoints();
            else
                blendJointsFast();
        }
        return;
    }
    // No motion, but a fade is running: the pose is reset afresh because applyCrossFade mixes into
    // the joints in place and would otherwise build on its last result. One reset serves the whole
    // model.
    for (u32 i = 0; i < mBlendNum; ++i)
        if (mMotion[i].mState & STATE_FADE) {
            resetPose();
            return;
        }
}

void uModel::advanceMotionFrames() {
    for (u32 i = 0; i < mBlendNum; ++i) stepSlot(mMotion[i], i);
}

// The slot's cross-fade runs down by dt; at its end the fade pose's
// joints of the slot are let go.
void uModel::stepSlotFade(Motion& s, u32 index, f32 dt) {
    if ((s.mState & STATE_FADE) && (s.mInterCount != 0.0f || s.mFadeWeight != 0.0f)) {
        s.mInterCount -= dt;
        // Written as a negation so that a NaN ends the fade too.
        if (!(s.mInterCount > 0.0f)) {
            s.mInterCount = 0.0f;
            s.mFadeWeight = 0.0f;
            s.mState = static_cast<u16>(s.mState & ~STATE_FADE);
            for (u32 j = 0; mpFadePose && j < mJointNum; ++j)
                if (mpFadePose[j].mSlot == static_cast<s32>(index)) mpFadePose[j].mSlot = -1;
        } else {
            // The curve is read at the share of time left: 4 of 10 frames remaining reads it at
            // 0.4. Time runs by dt, not by the motion's speed.
            s.mFadeWeight =
                s.mInterFrame != 0.0f ? evaluateEaseCurve(s.mInterCurve, s.mInterCount / s.mInterFrame) : 0.0f;
        }
    }
}

// Moves one slot on by a step: fade, overrun, frame, end and loop handling, then sequence bits and
// key values for the frames passed. The order counts, since the overrun needs the state and frame
// from before the move.
void uModel::stepSlot(Motion& s, u32 index) {
    const f32 dt = mDeltaTime;
    f32 step = s.mSpeed * dt;
    // A step that is not a number holds the frame.
    if (!std::isfinite(step)) step = 0.0f;

    stepSlotFade(s, index, dt);
    if (s.mMotionNo == kNoMotion) {
        // An empty slot reports its end, so code waiting for one does not wait for ever.
        s.mState = static_cast<u16>(s.mState | STATE_END_NEXT | STATE_END);
        return;
    }
    f32 over = 0.0f;
    if ((s.mState & STATE_END) && !(s.mPrevState & STATE_END_NEXT))
        over = s.mPrevFrame + s.mPrevStep + step - s.mFrameMax;
    else if (s.mState & STATE_END_NEXT) {
        // At frame 28.5 with a step of 1 and a last frame of 29, the overrun is 0.5. If this step
        // does not reach the end, the previous step's size is tried.
        over = s.mFrame + step - s.mFrameMax;
        if (over < 0.0f) over = s.mPrevStep + s.mFrame - s.mFrameMax;
    }
    s.mOverrun = over > 0.0f ? over : 0.0f;

    s.mPrevFrame = s.mFrame;
    // Holding stops the frame, while the fade above and the end bits below are still worked out.
    if (!(s.mAttr & ATTR_HOLD)) s.mFrame += step;
    if (!std::isfinite(s.mFrame)) s.mFrame = s.mPrevFrame;
    s.mPrevState = s.mState;
    s.mState &= 0xFF02;

    const s32 E = whole(s.mFrameMax);
    // Length of one lap: with the loop frame at 10 and the last at 30 it is 20.
    const f32 L = s.mFrameMax - s.mLoopFrame;
    const bool loop = (s.mAttr & ATTR_NO_LOOP) == 0;
    bool wrapped = false;
    s32 D;
    auto rebaseForward = [&]() {
        // Moves the previous root pose back by one lap, as the frame jumps back too. With a
        // displacement of 4, a previous x of 4.8 becomes 0.8; the track reads 1.2 after the wrap,
        // so the movement stays 0.4 instead of jumping by -3.6.
        const VxVector4 inv = quatInverse(s.mBaseQuat);
        s.mPrevTrans = quatRotate(inv, vxSub(s.mPrevTrans, s.mBaseTrans));
        s.mPrevQuat = quatMul(inv, s.mPrevQuat);
    };
    if (step >= 0.0f) {
        // Kept so that the look-ahead below uses the frame before it is snapped to a whole number.
        const f32 unsnapped = s.mFrame;
        D = whole(s.mFrame + kSnap);
        if (D != whole(s.mFrame)) s.mFrame = static_cast<f32>(D);
        // Raised when another step of this size would reach the last frame: at 28 with a step of 1
        // and an end of 29.
        if (whole(unsnapped + step + kSnap) >= E) s.mState |= STATE_END_NEXT;
        if (!loop) {
            if (D >= E) {
                s.mFrame = s.mFrameMax;
                s.mState = static_cast<u16>((s.mState & 0xFF06) | STATE_END);
            } else {
                s.mState = static_cast<u16>(s.mState & ~STATE_END);
            }
        } else if (E > 0) {
            if (D < E) {
                s.mState = static_cast<u16>(s.mState & ~STATE_END);
            } else {
                s.mState = static_cast<u16>((s.mState & 0xFF06) | STATE_END);
                if (L > 0.0f) {
                    // Takes off one lap at a time, re-basing the root with each: frame 30.5 with a
                    // lap of 20 becomes 10.5. A step over several laps needs several passes.
                    for (u32 n = 0; whole(s.mFrame + kSnap) >= E; ++n) {
                        if (n == kMaxRebase) {
                            s.mFrame = s.mLoopFrame + std::fmod(s.mFrame - s.mLoopFrame, L);
                            // The remainder can lie within the snap distance of a full lap and
                            // would then count as the end again.
                            if (whole(s.mFrame + kSnap) >= E) s.mFrame -= L;
                            break;
                        }
                        s.mFrame -= L;
                        rebaseForward();
                    }
                } else {
                    s.mFrame = s.mFrameMax;
                }
                wrapped = true;
            }
        }
    } else {
        // In backward play a frame just above a whole number snaps down: 5.0003 becomes 5.
        if (whole(s.mFrame - kSnap) != whole(s.mFrame)) s.mFrame = static_cast<f32>(whole(s.mFrame));
        if (s.mFrame + step < 0.0f) s.mState |= STATE_END_NEXT;
        if (!loop) {
            if (s.mFrame < 0.0f) {
                s.mState |= STATE_END;
                s.mFrame = 0.0f;
            } else {
                s.mState = static_cast<u16>(s.mState & ~STATE_END);
            }
        } else if (s.mFrameMax > 0.0f) {
            if (s.mFrame < 0.0f) {
                s.mState |= STATE_END;
                wrapped = true;
            } else {
                s.mState = static_cast<u16>(s.mState & ~STATE_END);
            }
            if (L > 0.0f) {
                for (u32 n = 0; s.mFrame < 0.0f; ++n) {
                    if (n == kMaxRebase) {
                        s.mFrame = s.mFrameMax - std::fmod(-s.mFrame, L);
                        break;
                    }
                    s.mFrame += L;
                    // The reverse of the forward re-basing, for a frame that jumps ahead by a lap:
                    // turn first, then shift, so with a displacement of 4 an x of 0.8 becomes 4.8.
                    s.mPrevTrans = vxAdd(quatRotate(s.mBaseQuat, s.mPrevTrans), s.mBaseTrans);
                    s.mPrevTrans.w = 0.0f;
                    s.mPrevQuat = quatMul(s.mBaseQuat, s.mPrevQuat);
                }
            } else if (s.mFrame < 0.0f) {
                // A loop of no length cannot wrap: hold its loop frame.
                s.mFrame = s.mFrameMax;
            }
        }
        D = wrapped ? whole(s.mFrame + kSnap) : whole(s.mFrame - kSnap);
    }
    // With a last frame of 1 the bit is set whatever the step.
    if (s.mFrameMax == 1.0f) s.mState |= STATE_END_NEXT;

    // A held slot keeps its sequence bits and key values, current and previous, as they were.
    if (!(s.mAttr & ATTR_HOLD)) {
        const s32 F = whole(s.mPrevFrame);
        Range a{0, -1, false}, b{0, -1, false};
        if (step >= 0.0f) {
            if (wrapped) {
                // On a wrap two ranges are read: the rest up to the end and the part from the loop
                // frame on. From frame 28 to 11, with an end of 30 and a loop frame of 10, these
                // are 29..30 and 10..11.
                if (F < E) a = {F + 1, E, true};
                b = {whole(s.mLoopFrame), D, true};
            } else {
                // Starts after the last frame read, so it is not reported twice: 3.2 to 5.1 reads
                // 4..5. If no whole frame was passed, as from 3.2 to 3.6, frame 3 is read again
                // and its bits stay set.
                s32 from = D <= F ? F : F + 1;
                if (from > E) from = E;
                a = {from, D < E ? D : E, true};
                // Near the end the remaining frames are read a step early, unless the attribute
                // forbids it.
                if ((s.mState & STATE_END_NEXT) && !(s.mAttr & ATTR_NO_END_SEQUENCE)) b = {a.to, E, true};
            }
        } else {
            a = {D, F, true};
        }
        auto cap = [&](Range& r) {
            // The last frame counts as the one before it: with an end of 30, frame 30 reads the
            // entries of 29.
            if (r.from >= E) r.from = E - 1;
            if (r.to >= E) r.to = E - 1;
        };
        cap(a);
        cap(b);
        for (u32 t = 0; t < 4; ++t) {
            s.mPrevSequence[t] = s.mSequence[t];
            u32 bits = 0;
            if (a.used) bits |= s.getSequenceFlags(t, a.from, a.to);
            if (b.used) bits |= s.getSequenceFlags(t, b.from, b.to);
            s.mSequence[t] = bits;
        }
        // Must come before the evaluation, which overwrites mValue.
        for (u32 c = 0; s.mpKeyFrameState && c < s.mKeyFrameStateNum; ++c)
            s.mpKeyFrameState[c].mPrev = s.mpKeyFrameState[c].mValue;
        s.evaluateKeyFrames(s.mFrame);
    }
    s.mPrevStep = step;
}

// Mixes the captured pose into the joints in place, so the motion's pose must be in mpJoints
// before this runs.
void uModel::applyCrossFade() {
    if (!mpJoints || !mpFadePose) return;
    bool any = false;
    for (u32 i = 0; i < mBlendNum && !any; ++i) any = (mMotion[i].mState & STATE_FADE) != 0;
    if (!any) {
        // With no fade left, attributes of replaced motions stop applying; the next update gathers
        // them from the slots alone.
        mLatchedAttr = 0;
        return;
    }
    for (u32 j = 0; j < mJointNum; ++j) {
        const FadePose& f = mpFadePose[j];
        Joint& jt = mpJoints[j];
        // A joint without an owner has nothing to fade. The upper test protects the index into
        // mMotion.
        if (f.mSlot < 0 || f.mSlot >= static_cast<s32>(kSlotNum)) continue;
        if (jt.mAttr & (Joint::ATTR_NO_MOTION | Joint::ATTR_NO_FADE)) continue;
        const f32 w = mMotion[f.mSlot].mFadeWeight;
        if (w == 0.0f) continue;
        VxVector4 q = f.mQuat;
        // q and -q are the same rotation; choosing the sign nearer to the joint's makes the mix
        // take the shorter way.
        if (vxDot4(q, jt.mQuat) < 0.0f) q = vxScale(q, -1.0f);
        const VxVector4 blended = lerp4(jt.mQuat, q, w);
        // A mix too short to normalise leaves the joint's own rotation in place.
        if (vxDot4(blended, blended) >= kVxEpsilon * kVxEpsilon) jt.mQuat = normalize4(blended);
        // A weight of 1 gives the captured pose and 0 the motion's: 10 from the motion and 2
        // captured at 0.25 give 8.
        jt.mTrans = lerp4(jt.mTrans, f.mTrans, w);
        jt.mTrans.w = 0.0f;
        jt.mScale = lerp4(jt.mScale, f.mScale, w);
        jt.mScale.w = 0.0f;
    }
}
