/*
 * Plays a facial animation on a model by blending poses from a pattern table into the joints'
 * local rotation, translation and scale. Pattern 0 is the neutral pose; tracks 0 to 3 of the
 * animation turn the two eye joints, and track c from 4 on is the weight of pattern c - 3. Each
 * update blends, sets the eyes, has the model recompute its joints and only then advances the
 * frame. The work buffer is sized by the pattern table and the key cursors by the animation, so
 * changing either resource rebuilds both.
 */
#include "engine/animation/uFacial.h"

#include <cmath>
#include <cstring>

#include "engine/animation/rFacialAnimation.h"
#include "engine/base/VxBytes.h"
#include "engine/core/VxPropertyList.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/math/VxQuaternion.h"
#include "engine/model/rMotionList.h"
#include "engine/model/uModel.h"

VX_DTI_DEFINE(uFacial, cUnit, 0);

namespace {

// These values are compared with byte 1 of a pattern record, so they belong to the data format and
// cannot be renumbered freely.
enum : u8 { TARGET_ROT = 0, TARGET_TRANS = 1, TARGET_SCALE = 2 };

}  // namespace

uFacial::uFacial() { mDrawMode = 1; }

uFacial::~uFacial() {
    freeWork();
    if (mpPattern) mpPattern->release();
    if (mpAnimation) mpAnimation->release();
}

void uFacial::registerProperties(VxPropertyList* list) {
    cUnit::registerProperties(list);
    list->addAccessor<VX_TYPE_CLASSREF, &uFacial::getModelProperty, &uFacial::setModelProperty>(
        this, "mpModel", VxProperty::ATTR_REFERENCE);
    list->addAccessorCustom<&uFacial::getPatternProperty, &uFacial::setPatternProperty>(this, "mpPattern", "resource");
    list->addAccessorCustom<&uFacial::getAnimationProperty, &uFacial::setAnimationProperty>(this, "mpAnimation",
                                                                                            "resource");
    list->addAccessor<VX_TYPE_S32, &uFacial::getEyeRight>(this, "mEyeJointNumRight", VxProperty::ATTR_READONLY);
    list->addAccessor<VX_TYPE_S32, &uFacial::getEyeLeft>(this, "mEyeJointNumLeft", VxProperty::ATTR_READONLY);
    list->addAccessor<VX_TYPE_F32, &uFacial::getFrame, &uFacial::setFrame>(this, "mFrame");
    list->addMember<VX_TYPE_F32>(this, "mSpeed", &mSpeed);
    list->addMember<VX_TYPE_BOOL>(this, "mLoop", &mLoop);
    list->addMember<VX_TYPE_BOOL>(this, "mPause", &mPause);
}

VxObject* uFacial::getModelProperty() const { return mpModel; }

void uFacial::setModelProperty(VxObject* model) {
    if (model && !model->isKindOf(&uModel::DTI)) return;
    // No reference is taken on the model; move clears the pointer once the model is no longer
    // active. An object of another class is ignored, while null unbinds.
    mpModel = static_cast<uModel*>(model);
}

cResource* uFacial::getPatternProperty() const { return mpPattern; }
void uFacial::setPatternProperty(cResource* const* resource) { setPattern(resource ? *resource : nullptr); }
cResource* uFacial::getAnimationProperty() const { return mpAnimation; }

void uFacial::setAnimationProperty(cResource* const* resource) {
    cResource* r = resource ? *resource : nullptr;
    if (r && !r->isKindOf(&rFacialAnimation::DTI)) return;
    setAnimation(static_cast<rFacialAnimation*>(r));
}

s32 uFacial::getEyeRight() const { return mpAnimation ? mpAnimation->mEyeJointR : -1; }
s32 uFacial::getEyeLeft() const { return mpAnimation ? mpAnimation->mEyeJointL : 0; }

const char* uFacial::getName() {
    if (!mpAnimation) return getDTI()->getName();
    const char* path = mpAnimation->getPath();
    // Only the part after the last backslash is returned, and it points into the resource's path,
    // so it is usable only while that string exists.
    const char* slash = std::strrchr(path, '\\');
    return slash ? slash + 1 : path;
}

void uFacial::setPattern(cResource* pattern) {
    if (pattern && !pattern->isKindOf(&rMotionList::DTI)) return;
    if (pattern == mpPattern) return;
    // The new pattern is referenced before the old one is released, so a failed addRef leaves
    // everything as it was. Null skips this step and simply lets go of the old pattern.
    if (pattern && !pattern->addRef()) return;
    if (mpPattern) mpPattern->release();
    mpPattern = static_cast<rMotionList*>(pattern);
    rebuildWork();
}

void uFacial::setAnimation(rFacialAnimation* animation) {
    if (animation == mpAnimation) return;
    if (animation && !animation->addRef()) return;
    if (mpAnimation) mpAnimation->release();
    mpAnimation = animation;
    // mFrame is kept, so the new animation goes on from the current frame and the cursors are
    // searched for that frame.
    rebuildWork();
}

void uFacial::setFrame(f32 frame) {
    mFrame = frame;
    if (!mpAnimation || !mpCursor) return;
    // Searches each track from its first key because the new frame may lie before the old one,
    // whereas advance only moves cursors forward.
    for (u32 c = 0; c < mpAnimation->getTrackNum(); ++c)
        mpCursor[c] = mpAnimation->findKeySegment(mpAnimation->getTrack(c), mFrame, 0);
}

void uFacial::freeWork() {
    if (mpWork) vxObjectFree(&DTI, mpWork);
    if (mpCursor) vxObjectFree(&DTI, mpCursor);
    mpWork = nullptr;
    mpCursor = nullptr;
    mWorkCount = 0;
}

void uFacial::rebuildWork() {
    if (!mpPattern || !mpAnimation) {
        freeWork();
        return;
    }
    const u32 count = recordCount();
    if (count != mWorkCount || !mpWork) {
        if (mpWork) vxObjectFree(&DTI, mpWork);
        mpWork = nullptr;
        mWorkCount = 0;
        if (count > 0) {
            mpWork = static_cast<WorkEntry*>(vxObjectTryAlloc(&DTI, sizeof(WorkEntry) * count, 16));
            // mWorkCount is set only after the allocation succeeded and so never exceeds the real
            // buffer. The cast loses nothing, since recordCount is capped by a 16-bit field.
            if (mpWork) mWorkCount = static_cast<u16>(count);
        }
    }
    if (mpCursor) vxObjectFree(&DTI, mpCursor);
    mpCursor = nullptr;
    const u32 channels = mpAnimation->getTrackNum();
    if (channels == 0) return;
    mpCursor = static_cast<u32*>(vxObjectTryAlloc(&DTI, sizeof(u32) * channels, 16));
    // Playback goes on without cursors: channelValue then passes segment 0 for every track.
    if (!mpCursor) return;
    for (u32 c = 0; c < channels; ++c) mpCursor[c] = mpAnimation->findKeySegment(mpAnimation->getTrack(c), mFrame, 0);
}

// ---- Pattern table ----

u32 uFacial::recordCount() const {
    const u8* block = mpPattern ? mpPattern->getBlock() : nullptr;
    const u32 size = mpPattern ? mpPattern->getBlockSize() : 0;
    if (!block || size < 8) return 0;
    u16 count;
    std::memcpy(&count, block + 6, 2);
    // Only the records that lie wholly inside the block.
    const u32 fit = size < kRecordTable ? 0 : (size - kRecordTable) / kRecordSize;
    return count < fit ? count : fit;
}

// Does no range check: r must be below recordCount, and a pattern must be set.
const u8* uFacial::record(u32 r) const { return mpPattern->getBlock() + kRecordTable + kRecordSize * r; }

// Reads the record's value for pattern k. Layout 3 for rotations and layout 1 for the other
// targets store one value per pattern; other layouts share a single value among all patterns. With
// offset 256 and k = 2, a per-pattern rotation is read at 256 + 2 * 16 = 288, a translation at 256
// + 2 * 12 = 280 with w left at 0.
bool uFacial::value(const u8* rec, u32 k, VxVector4* out) const {
    const u8 layout = rec[0];
    const bool rotation = rec[1] == TARGET_ROT;
    const u32 words = rotation ? 4 : 3;
    const bool perPattern = rotation ? layout == 3 : layout == 1;
    // Computed in 64 bits so that a large offset or k cannot wrap round and pass the range test
    // below.
    const u64 offset = static_cast<u64>(readLE32(rec + 12)) + (perPattern ? static_cast<u64>(k) * words * 4 : 0);
    const u64 size = mpPattern->getBlockSize();
    if (offset > size || words * 4 > size - offset) return false;
    f32 v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::memcpy(v, mpPattern->getBlock() + offset, words * 4);
    *out = {v[0], v[1], v[2], v[3]};
    return true;
}

f32 uFacial::channelValue(u32 c) const {
    const rFacialAnimation::Track* track = mpAnimation->getTrack(c);
    if (!track) return 0.0f;
    return mpAnimation->evaluateTrack(track, mFrame, mpCursor ? mpCursor[c] : 0);
}

// ---- Update ----

void uFacial::move() {
    if (mpModel && !mpModel->isActive()) mpModel = nullptr;
    if (!mpModel || !mpPattern || !mpAnimation) return;
    blendPatterns();
    applyEyes();
    // Must follow the blend and the eyes, which change only local joint values; this turns them
    // into the pose of the current update.
    mpModel->updateJoints(0);
    // A pause stops only the frame. The pose is still written on each update.
    if (!mPause) advance();
    const f32 frames = static_cast<f32>(mpAnimation->mFrameNum);
    if (mFrame >= frames) {
        if (mLoop) {
            // Subtracting keeps the overshoot: with 30 frames, 30.5 becomes 0.5. The cursors go
            // back to the first segment because advance cannot move them backwards. Without
            // looping the frame is set to 29.
            mFrame -= frames;
            if (mpCursor) std::memset(mpCursor, 0, sizeof(u32) * mpAnimation->getTrackNum());
        } else {
            mFrame = frames - 1.0f;
        }
    }
}

void uFacial::blendPatterns() {
    const u32 channels = mpAnimation->getTrackNum();
    if (channels <= 3 || !mpWork) return;
    // Takes the smaller count, so that mpWork is not indexed past its end.
    const u32 count = mWorkCount < recordCount() ? mWorkCount : recordCount();
    // With a motion list in slot 0 the joint's rotation and scale are left as the motion set them,
    // and the neutral values serve only as the reference for the differences below. Translation is
    // overwritten in both cases.
    const bool motion = mpModel->getMotionList(0) != nullptr;
    for (u32 r = 0; r < count; ++r) {
        const u8* rec = record(r);
        uModel::Joint* joint = mpModel->findJoint(rec[3]);
        VxVector4 v;
        if (!joint || !value(rec, 0, &v)) continue;
        WorkEntry& work = mpWork[r];
        switch (rec[1]) {
            case TARGET_ROT:
                if (!motion) {
                    const VxVector4& q = joint->mQuat;
                    if (v.x * q.x + v.y * q.y + v.z * q.z + v.w * q.w < 0.0f) v = {-v.x, -v.y, -v.z, -v.w};
                    const f32 len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w);
                    if (len > 0.0f) v = {v.x / len, v.y / len, v.z / len, v.w / len};
                    joint->mQuat = v;
                }
                work.mRot = v;
                break;
            case TARGET_TRANS:
                v.w = 0.0f;
                joint->mTrans = v;
                work.mTrans = v;
                break;
            case TARGET_SCALE:
                v.w = 0.0f;
                if (!motion) joint->mScale = v;
                work.mScale = v;
                break;
            default: break;
        }
    }
    // Second pass: adds w times the difference between pattern and neutral pose. As the difference
    // is taken from the stored neutral value and not from the joint, the order of the tracks does
    // not matter. Neutral x 1 with patterns 3 and 2 at weights 0.5 and 1 gives 1 + 0.5 * 2 + 1 * 1
    // = 3.
    for (u32 c = 4; c < channels; ++c) {
        const f32 w = channelValue(c);
        if (std::fabs(w) < kMinWeight) continue;
        for (u32 r = 0; r < count; ++r) {
            const u8* rec = record(r);
            uModel::Joint* joint = mpModel->findJoint(rec[3]);
            VxVector4 p;
            // Joints without a parent get the neutral pose of the first pass but no weighted
            // patterns.
            if (!joint || joint->mParent == uModel::kNoJoint || !value(rec, c - 3, &p)) continue;
            const WorkEntry& work = mpWork[r];
            switch (rec[1]) {
                case TARGET_ROT:
                    joint->mQuat.x += (p.x - work.mRot.x) * w;
                    joint->mQuat.y += (p.y - work.mRot.y) * w;
                    joint->mQuat.z += (p.z - work.mRot.z) * w;
                    joint->mQuat.w += (p.w - work.mRot.w) * w;
                    break;
                case TARGET_TRANS:
                    joint->mTrans.x += (p.x - work.mTrans.x) * w;
                    joint->mTrans.y += (p.y - work.mTrans.y) * w;
                    joint->mTrans.z += (p.z - work.mTrans.z) * w;
                    break;
                case TARGET_SCALE:
                    joint->mScale.x += (p.x - work.mScale.x) * w;
                    joint->mScale.y += (p.y - work.mScale.y) * w;
                    joint->mScale.z += (p.z - work.mScale.z) * w;
                    break;
                default: break;
            }
        }
    }
}

void uFacial::applyNeutralPose(u32 jointNo) {
    const u32 count = recordCount();
    for (u32 r = 0; r < count; ++r) {
        const u8* rec = record(r);
        if (rec[3] != jointNo) continue;
        uModel::Joint* joint = mpModel->findJoint(rec[3]);
        VxVector4 v;
        if (!joint || !value(rec, 0, &v)) continue;
        switch (rec[1]) {
            case TARGET_ROT: joint->mQuat = v; break;
            case TARGET_TRANS:
                v.w = 0.0f;
                joint->mTrans = v;
                break;
            case TARGET_SCALE:
                v.w = 0.0f;
                joint->mScale = v;
                break;
            default: break;
        }
    }
}

void uFacial::applyEyes() {
    if (mpAnimation->isEyeSkip()) return;
    const s32 eyes[2] = {mpAnimation->mEyeJointR, mpAnimation->mEyeJointL};
    for (u32 e = 0; e < 2; ++e) {
        if (eyes[e] < 0 || eyes[e] > 255) continue;
        const u32 no = static_cast<u32>(eyes[e]);
        uModel::Joint* joint = mpModel->findJoint(no);
        if (!joint) continue;
        // Puts the eye back to neutral first, replacing what the blend or a motion left there.
        // Otherwise the turn below would add to the previous rotation.
        applyNeutralPose(no);
        // Eye e uses tracks 2e and 2e + 1 as X and Y angles: 0 and 1 for the right eye, 2 and 3
        // for the left. There is no turn about Z.
        const VxVector4 angles{channelValue(2 * e), channelValue(2 * e + 1), 0.0f, 0.0f};
        const VxMatrix m = vxMul(quaternionToMatrix(joint->mQuat), matrixFromEuler(angles, joint->mTrans));
        // Only the rotation is taken back from the product; mTrans stays unchanged.
        joint->mQuat = quaternionFromRows(m);
    }
}

void uFacial::advance() {
    mFrame += mSpeed * mDeltaTime;
    if (!mpCursor) return;
    const s32 whole = static_cast<s32>(mFrame);
    for (u32 c = 0; c < mpAnimation->getTrackNum(); ++c) {
        const rFacialAnimation::Track* track = mpAnimation->getTrack(c);
        const u32 next = mpCursor[c] + 1;
        if (!track || next >= track->mKeyNum) continue;
        // The comparison uses whole frames and is strict: with the next key at frame 10 the cursor
        // stays at 10.9 and moves at 11. The search is handed next instead of 0, so keys already
        // passed are not visited again, and a cursor on the last key stays there.
        if (whole > track->mpKeys[next].mFrame) mpCursor[c] = mpAnimation->findKeySegment(track, mFrame, next);
    }
}
