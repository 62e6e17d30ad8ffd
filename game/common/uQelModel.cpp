/*
 * Shows and hides model parts from three sources, applied in a fixed order by move(): the owner's
 * requested bits, the blink track, then the record of the motion in slot 0. Where they drive the
 * same part, the later one wins. setPartMotion() turns a motion's record into a track, which
 * move() plays one word per step before it rests for a random pause.
 */
#include "game/common/uQelModel.h"

#include "engine/core/VxRandom.h"

VX_DTI_DEFINE(uQelModel, uModel, 0);

uQelModel::~uQelModel() = default;

const uQelModel::PartRecord* uQelModel::findPartRecord(u32 motionId) {
    const rMotionList* list = nullptr;
    const rMotionList::Motion* motion = getMotion(motionId, &list);
    if (!motion || !list || !list->hasPartRecord(motion)) return nullptr;
    for (u32 i = 0; i < 32; ++i) mFoundRecord.mChannels[i] = list->getPartChannel(motion, i);
    // The record is reused between calls, so an earlier motion's keys must go first.
    mFoundRecord.mKeys.clear();
    const u32 keys = list->getPartKeyNum(motion);
    for (u32 k = 0; k < keys; ++k) {
        u32 value = 0, duration = 0;
        list->getPartKey(motion, k, &value, &duration);
        mFoundRecord.mKeys.emplace_back(value, duration);
    }
    mFoundRecord.mFrameCount = motion->mFrameNum;
    return &mFoundRecord;
}

void uQelModel::applyMotionParts() {
    const Motion& slot = getMotionSlot(0);
    if (slot.mMotionNo == kNoMotion) return;
    const rMotionList* list = nullptr;
    const rMotionList::Motion* motion = getMotion(slot.mMotionNo, &list);
    if (!motion || !list || !list->hasPartRecord(motion)) return;
    // Negative and NaN frames become 0 and huge ones the largest index, because converting a float
    // outside the u32 range is undefined.
    const f32 frame = slot.mFrame > 0.0f ? slot.mFrame : 0.0f;
    const u32 word = list->getPartWord(motion, frame < 4.0e9f ? static_cast<u32>(frame) : 0xFFFFFFFFu);
    for (u32 i = 0; i < 32; ++i)
        if (list->getPartChannel(motion, i) != 0) setPartDisp(i, (word >> i) & 1u);
}

void uQelModel::setPartMotion(u32 motionId) {
    // Cleared before the lookup, so a failed one leaves no old track playing. A pause already
    // running goes on.
    mPartTrackMask = 0;
    mPartTrack.clear();
    mPartAnimeIndex = 0;
    const PartRecord* record = motionId == kNoMotion ? nullptr : findPartRecord(motionId);
    if (record) buildPartTrack(*record);
}

void uQelModel::buildPartTrack(const PartRecord& record) {
    mPartTrackMask = 0;
    mPartTrack.clear();
    // A track shorter than the index would be read past its end: a new
    // track starts from its first word.
    mPartAnimeIndex = 0;
    for (u32 i = 0; i < 32; ++i)
        if (record.mChannels[i] != 0) mPartTrackMask |= 1u << i;
    // Each frame takes the first key whose summed durations exceed it: keys (5, 2) and (6, 3) with
    // 5 frames give 5, 5, 6, 6. Frames past the last key get 0, which hides the masked parts.
    // Writing f + 1 keeps a frame count of 0 from wrapping.
    for (u32 f = 0; f + 1 < record.mFrameCount; ++f) {
        u32 word = 0;
        u64 sum = 0;
        for (const auto& key : record.mKeys) {
            sum += key.second;
            if (sum > f) {
                word = key.first;
                break;
            }
        }
        mPartTrack.push_back(word);
    }
}

u32 uQelModel::drawPause() {
    // Of the 256 values of r, 12 give a short pause, 210 a middle one and 34 a long one.
    const u32 r = gRandom.next() % 256;
    const u32 d = gRandom.next();
    if (r < 12) return 5 + d % 16;
    if (r < 222) return 30 + d % 128;
    return 180 + d % 32;
}

void uQelModel::applyBits(u32 mask, u32 values) {
    for (u32 i = 0; i < 32; ++i)
        if (mask & (1u << i)) setPartDisp(i, (values >> i) & 1u);
}

void uQelModel::move() {
    if (mPartRequest) applyBits(mPartRequestMask, mPartRequestValues);
    if (mPartAnimeEnable) {
        if (mPartAnimeWait > 0) {
            --mPartAnimeWait;
        } else if (!mPartTrack.empty()) {
            if (mPartAnimeIndex >= mPartTrack.size()) mPartAnimeIndex = 0;
            applyBits(mPartTrackMask, mPartTrack[mPartAnimeIndex]);
            if (++mPartAnimeIndex >= mPartTrack.size()) {
                // The track's last word is not undone during the pause.
                mPartAnimeIndex = 0;
                mPartAnimeWait = drawPause();
            }
        }
    }
    uModel::move();
    applyMotionParts();
}

bool uQelModel::changeMotion(u32 motionNo, f32 interFrame, f32 frame, f32 speed, u32 attr) {
    // A blend of 7.9 cuts a pause of 50 to 7; a negative blend leaves it alone.
    if (mPartAnimeEnable && interFrame >= 0.0f && interFrame < static_cast<f32>(mPartAnimeWait))
        mPartAnimeWait = static_cast<u32>(interFrame);
    return setMotionSlot0(motionNo, interFrame, frame, speed, attr);
}
