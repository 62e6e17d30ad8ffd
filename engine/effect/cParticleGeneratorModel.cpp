// Index (its sections, in order):
//   Parameter access
//   Set-up
//   Birth
//   Steps
//   End of frame
//   Scene units
//   Draw

#include "engine/effect/cParticleGeneratorModel.h"

#include <cmath>
#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/effect/ParticleDrawOps.h"
#include "engine/effect/ParticleFade.h"
#include "engine/effect/ParticleTrack.h"
#include "engine/effect/ParticleView.h"
#include "engine/effect/PolygonQuad.h"
#include "engine/effect/cEffectEmitterRecord.h"
#include "engine/effect/rEffectAnim.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/uEffect.h"
#include "engine/effect/uSynchroModel.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxQuaternion.h"
#include "engine/math/VxShapeOps.h"
#include "engine/model/rModel.h"
#include "engine/model/uBaseModel.h"
#include "engine/render/material/MaterialStd.h"
#include "engine/render/primitive/cPrim.h"
#include "engine/render/primitive/sPrimitive.h"
#include "engine/scene/sCamera.h"
#include "engine/scene/sUnit.h"
#include "engine/scene/uCamera.h"

// Registered under the generator base, as every generator family is.
VX_DTI_DEFINE(cParticleGeneratorModel, cParticleGenerator, 0);

namespace {

// Added to the last frame's number to hold a finished animation at the very end of that frame
// without reaching the next: last frame 7 of 8 is held at 7.99999, whose whole part is still 7.
constexpr f32 kLastFrameFraction = 0.99999f;

using MP = ModelParticle;

// A vector shorter than kVxEpsilon is passed on undivided, so a particle at rest keeps a near-zero
// direction rather than one made of rounding noise.
VxVector4 modelNormalised(const VxVector4& v) {
    const f32 len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (len < kVxEpsilon) return {v.x, v.y, v.z, 0.0f};
    return {v.x / len, v.y / len, v.z / len, 0.0f};
}

// w is set to 0 rather than blended, as the callers use the result for angles, directions and
// scales.
VxVector4 modelLerp3(const VxVector4& a, const VxVector4& b, f32 t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, 0.0f};
}

// Four components normalised (left as they are when shorter than epsilon).
VxVector4 normalised4(const VxVector4& v) {
    const f32 len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w);
    if (len < kVxEpsilon) return v;
    return {v.x / len, v.y / len, v.z / len, v.w / len};
}

f32 modelClampf(f32 v, f32 lo, f32 hi) { return v < lo ? lo : v > hi ? hi : v; }

// The turn about the y axis by a.
VxMatrix yTurn(f32 a) {
    // Written for row vectors: a quarter turn carries the x axis to -z.
    const f32 c = std::cos(a), s = std::sin(a);
    return VxMatrix{{{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, 0, 1}}};
}

// Index of the largest-magnitude component of x, y, z (the earlier on ties).
u32 largestAxis(const VxVector4& v) {
    const f32 a[3] = {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
    u32 k = 0;
    for (u32 i = 1; i < 3; ++i)
        if (a[i] > a[k]) k = i;
    return k;
}

f32 component(const VxVector4& v, u32 i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

}  // namespace

// The binding made in preparePool belongs to this generator. Its model is detached before it is
// deleted; mpModel itself is not released here.
cParticleGeneratorModel::~cParticleGeneratorModel() {
    if (mpBinding) {
        mpBinding->setModel(nullptr);
        delete mpBinding;
    }
}

// ---- Parameter access ----

const u8* cParticleGeneratorModel::block(u32 offset, u32 size) const {
    // Offset 0 stands for an absent block. The sum is made in 64 bits because offset + size could
    // wrap in 32: 0xFFFFFFF0 + 0x20 would come out as 0x10 and pass. A block that ends exactly at
    // mpBodyEnd is accepted.
    if (offset == 0 || !mpParticleParam) return nullptr;
    if (mpBodyEnd - mpParticleParam < static_cast<ptrdiff_t>(u64{offset} + size)) return nullptr;
    return mpParticleParam + offset;
}

// No bounds check is made here: setup has refused bodies shorter than kParamBytes, so `at` must
// stay below that size.
u32 cParticleGeneratorModel::readParam16(u32 at) const { return readLE16(mpParticleParam + at); }
u32 cParticleGeneratorModel::readParam32(u32 at) const { return readLE32(mpParticleParam + at); }

// `field` is where the track's 16-bit offset is stored, not the offset itself. A missing track
// reads as 0. `input` is the random number kept in the particle, so that repeated evaluations stay
// on the same variant of the curve.
f32 cParticleGeneratorModel::trackValue(u32 field, const ModelParticle* p, f32 input) const {
    const u8* track = particleTrack(readParam16(field), ParticleTrack::kScalarKey);
    return track ? ParticleTrack::evaluateScalarTrack(track, selectTrackInput(track, p), input) : 0.0f;
}

// Returns the first primitive whose part number equals the group. Index 0 also stands for no match
// and for a null model, so the result cannot be used to tell whether the group exists.
u32 cParticleGeneratorModel::findPrimitive(const rModel* model, u32 group) {
    if (!model) return 0;
    const rModel::Primitive* prims = model->getPrimitives();
    for (u32 i = 0; i < model->getPrimitiveNum(); ++i)
        if (prims[i].getPart() == group) return i;
    return 0;
}

// ---- Set-up ----

bool cParticleGeneratorModel::setup(uEffect* effect, u32 entry, u32 ordinal) {
    // The base set-up has to come first, since the length check reads the parameter pointers, and
    // that check in turn has to come before any parameter is read.
    if (!cParticleGenerator::setup(effect, entry, ordinal)) return false;
    if (!mpParticleParam || mpBodyEnd - mpParticleParam < static_cast<ptrdiff_t>(kParamBytes)) return false;
    const rEffectList* list = effect->getEffectList();
    const rEffectList::EntryResources* r = list ? list->getEntry(entry) : nullptr;
    if (!r || !r->mpModel || !r->mpModel->isKindOf(&rModel::DTI)) return false;
    mpModel = static_cast<rModel*>(r->mpModel);
    mpAnim = r->mpEffectAnim;
    u32 extra = 0;
    // Room behind each record for texture scrolling: 32 bytes for the scroll block and 32 for each
    // layer, so 3 layers need 128. initParticleUvLayers writes by the same layout, and the two
    // must change together.
    if (readParam16(308) != 0) extra = 32 + 32 * (mpParticleParam[315] & 0xFu);
    return setupPool(sizeof(ModelParticle), extra);
}

// Refuses an unsuitable model before the pool is allocated. In scene-unit mode neither the
// material check nor the binding is made, as each particle then owns a unit that is drawn by the
// scene.
bool cParticleGeneratorModel::preparePool() {
    if (!sceneUnitMode()) {
        // The particles are drawn with the standard material only.
        for (u32 i = 0; i < mpModel->getMaterialNum(); ++i) {
            const nDraw::Material* m = mpModel->getMaterial(i);
            // Compares the type descriptor itself, so a class derived from MaterialStd is refused
            // too.
            if (!m || m->getDTI() != &nDraw::MaterialStd::DTI) return false;
        }
        // Made once and kept if the pool is prepared again.
        if (!mpBinding) {
            mpBinding = new uBaseModel();
            mpBinding->setModel(mpModel);
            for (u32 i = 0; i < mpModel->getMaterialNum(); ++i) mpBinding->setMaterial(i, mpModel->getMaterial(i));
        }
    }
    return allocatePool();
}

void cParticleGeneratorModel::update() {
    if (!mpParticleParam) return;
    beginCycle();
    const u32 kinds = readParam32(256);
    setMatrixKinds(kinds & 0xFu, (kinds >> 4) & 0xFu);
    // Type 55 matches neither case in draw, so in scene-unit mode the generator draws nothing
    // itself and the units are filled in postMove.
    if (sceneUnitMode()) {
        mDrawType = 55;
    } else {
        // The fade needs both the flag in bit 0 of the word at 2 and a nonzero word at 62.
        const bool faded = (readParam16(2) & 1u) != 0 && readParam16(62) != 0;
        mDrawType = faded ? 30 : 5;
    }
    // Replaces the low byte alone; bits 16-27 hold the orientation kinds that the particle
    // matrices read.
    mDrawFlags = (mDrawFlags & ~0xFFu) | (readParam16(64) & 0xFFu);
    mStartColorRange[0] = readParam32(72);
    mStartColorRange[1] = readParam32(76);
    // Keeps the y row of the joint's matrix, or of the emitter's own without a joint;
    // faceViewports picks its turn by the largest component of this axis.
    const VxMatrix& e = mpJoint ? mpJoint->mMatrix : mScaledMatrix;
    mEmitterAxisX = e.m[1][0];
    mEmitterAxisY = e.m[1][1];
    mEmitterAxisZ = e.m[1][2];
}

// ---- Birth ----

bool cParticleGeneratorModel::emitParticle(ParticleRecord* record, EmitInfo* info) {
    if (!cParticleGenerator::emitParticle(record, info)) return false;
    auto* p = static_cast<ModelParticle*>(record);
    const u8* P = mpParticleParam;
    // The calls from here on draw from the one mRandomCounter, so changing their order, or adding
    // a draw, changes which random number every later value receives.
    initParticleAnimation(p);
    ParticleDraw::setParticleDrawState(*p, P[3], 0, 0);
    p->mFlags |= MP::PRIM_CHANGED | MP::COLOR_CHANGED;
    // Layout of mPartWord: bits 0-7 the primitive index, bits 8-11 the texture layer modes, bits
    // 12-15 this nibble from the options. Each writer masks its own bits so that the others
    // survive.
    p->mPartWord = static_cast<u16>((p->mPartWord & 0x0FFFu) | (((readParam32(268) >> 20) & 0xFu) << 12));
    f32 v;
    std::memcpy(&v, P + 276, 4);
    p->mDrawValue = v;
    initVertexValue(p);
    // The colour: the colour track (its seed drawn here) or the pick range.
    p->mBaseColor = initBaseColor(p, &p->mColorTrackSeed);
    // Both halves of the double-buffered values start out equal, here and below, so a draw before
    // the first step blends between two valid values.
    p->mColor[0] = p->mColor[1] = applyAppearFade(p->mBaseColor, info->mUserValue);
    initParticleSize(p, 0.0f);
    VxVector4 start{}, speed{};
    initRandomVectorPair(p, &start, &speed, 144, 168, readParam16(306));
    p->mScaleVector[0] = p->mScaleVector[1] = start;
    p->mScaleVectorSpeed = speed;
    if (readParam32(268) & 0x80000000u) p->mFlags |= MP::SCALE_DAMPING;
    VxVector4 angle{}, spin{};
    // A rotation track supplies angle and spin together. Without one the angle stays 0 and the
    // spin is drawn from a range, with SPIN set only when some component is nonzero.
    if (drawTrackedVector(p, readParam16(304), 208, &angle, &spin)) {
        p->mFlags |= MP::ROTATION_TRACK;
    } else {
        spin = drawRangedVector(232);
        if (spin.x != 0.0f || spin.y != 0.0f || spin.z != 0.0f) p->mFlags |= MP::SPIN;
    }
    angle.w = spin.w = 0.0f;
    p->mRotation[0] = p->mRotation[1] = angle;
    p->mSpin = spin;
    const ParticleMotion* m = motionOf(p);
    p->mDirection[0] = p->mDirection[1] = m ? modelNormalised(m->mDir) : VxVector4{0, 0, 0, 0};
    if (readParam16(308) != 0) {
        initParticleUvLayers(p);
    } else {
        // A zero mUvBlock is what later tells the step that there is nothing to scroll; the extra
        // bytes were not reserved in this case.
        p->mPartWord = static_cast<u16>(p->mPartWord & 0xF0FFu);
        p->mUvBlock = p->mUvLayers = 0;
    }
    return (p->mBufferSelect & ParticleRecord::SELECT_DRAWN) != 0;
}

// Sets up two separate things: the texture animation and the group, meaning which of the model's
// primitives is drawn. The one scalar track at 68 serves one of them, chosen by bit 0x10 of byte
// 314, and gives either a step or a position, chosen by bit 0x100 of the word at 64.
void cParticleGeneratorModel::initParticleAnimation(ModelParticle* p) {
    const u8* P = mpParticleParam;
    const u8* A = animBlock();
    const u8* frameTrack = particleTrack(readParam16(68), ParticleTrack::kScalarKey);
    const bool trackGivesStep = (readParam16(64) & 0x100u) != 0;
    const bool trackDrivesAnim = (P[314] & 0x10u) != 0;
    if (mpAnim && A) {
        u16 flags = static_cast<u16>(readLE16(A + 64));
        f32 frame, step, input = 0.0f;
        f32 blockStep, largest;
        std::memcpy(&blockStep, A + 72, 4);
        std::memcpy(&largest, A + 76, 4);
        if (frameTrack && trackDrivesAnim) {
            input = randomFloat(&mRandomCounter);
            const f32 value = ParticleTrack::evaluateScalarTrack(frameTrack, selectTrackInput(frameTrack, p), input);
            // A live track is evaluated again at each step, so the particle gets a flag and keeps
            // its random input; any other track is read this once and its value stored.
            const bool live = ParticleTrack::isLive(readLE32(frameTrack));
            if (trackGivesStep) {
                // When the track gives the speed, the starting frame still comes from the block's
                // own random range. A negative speed is raised to 0, since reverse play is a
                // separate flag.
                frame = static_cast<f32>(randomPick(&mRandomCounter, readLE16(A + 68), readLE16(A + 70)));
                step = value > 0.0f ? value : 0.0f;
                if (live) {
                    p->mFlags |= MP::FRAME_TRACK;
                    flags |= MP::PLAY_ON;
                }
            } else {
                frame = modelClampf(value, 0.0f, largest);
                step = blockStep;
                if (live) {
                    p->mFlags |= MP::FRAME_TRACK;
                    flags |= MP::PLAY_ON | MP::PLAY_TRACK_FRAME;
                }
            }
        } else {
            frame = static_cast<f32>(randomPick(&mRandomCounter, readLE16(A + 68), readLE16(A + 70)));
            step = blockStep;
        }
        const u32 set = randomPick(&mRandomCounter, A[66], A[67]);
        ParticlePattern::startPatternAnimModel(*p, mpAnim->getData(), mpAnim->getDataSize(),
                                               {flags, set, frame, step, input}, P[314]);
    } else {
        ParticlePattern::startPatternAnimModel(*p, nullptr, 0, {}, 0);
    }
    // The group.
    p->mPartFlags = static_cast<u16>(readParam32(268) & 0xFFFFu);
    // The random number is drawn only when the flag is set; its low bit then reverses about half
    // of the particles.
    if ((p->mPartFlags & MP::PART_RANDOM_REVERSE) && (randomInt(&mRandomCounter) & 1u))
        p->mPartFlags |= MP::PART_REVERSE;
    const u32 kinds = readParam32(256);
    // Two 10-bit fields, the base in bits 12-21 and the range in bits 22-31: 0x00C05000 gives base
    // 5 and range 3.
    const u16 groupBase = static_cast<u16>((kinds >> 12) & 0x3FFu), groupRange = static_cast<u16>(kinds >> 22);
    f32 stepValue;
    std::memcpy(&stepValue, P + 264, 4);
    f32 largestGroup;
    std::memcpy(&largestGroup, P + 260, 4);
    f32 position = 0.0f;
    p->mPartStep = 0.0f;
    // Without a track for the group the start is a random pick and the step, if there is one, is
    // constant.
    if (!frameTrack || trackDrivesAnim) {
        position = static_cast<f32>(randomPick(&mRandomCounter, groupBase, groupRange));
        if (p->mPartFlags & MP::PART_STEP) {
            p->mPartStep = stepValue;
            p->mFlags |= MP::GROUP_SKIP | MP::GROUP_STEPS;
        }
    } else {
        const f32 input = randomFloat(&mRandomCounter);
        const f32 value = ParticleTrack::evaluateScalarTrack(frameTrack, selectTrackInput(frameTrack, p), input);
        const bool live = ParticleTrack::isLive(readLE32(frameTrack));
        if (trackGivesStep) {
            position = static_cast<f32>(randomPick(&mRandomCounter, groupBase, groupRange));
            if (live) {
                p->mFlags |= MP::GROUP_STEP_TRACK | MP::GROUP_SKIP | MP::GROUP_STEPS;
                // With a live track mPartStep holds the track's random input, not a step.
                // GROUP_STEP_TRACK and GROUP_TRACK tell stepGroup to read it that way.
                p->mPartStep = input;
            } else if (p->mPartFlags & MP::PART_STEP) {
                p->mPartStep = value;
                p->mFlags |= MP::GROUP_SKIP | MP::GROUP_STEPS;
            }
        } else {
            position = modelClampf(value, 0.0f, largestGroup);
            if (live) {
                p->mFlags |= MP::GROUP_TRACK;
                p->mPartStep = input;
            } else if (p->mPartFlags & MP::PART_STEP) {
                p->mPartStep = stepValue;
                p->mFlags |= MP::GROUP_SKIP | MP::GROUP_STEPS;
            }
        }
    }
    p->mPartFrame = position;
    // The fraction is cut off for the lookup but kept in mPartFrame, so a step below 1 adds up
    // over several frames before the primitive changes.
    const u32 index = findPrimitive(mpModel, static_cast<u32>(position));
    p->mPartWord = static_cast<u16>((p->mPartWord & 0xFF00u) | (index & 0xFFu));
    // Lets stepModelParticle pass over the animation for a particle with a fixed frame and group.
    p->mNeedsStep = (p->mAnim.mOptions != 0 || (p->mFlags & (MP::GROUP_TRACK | MP::GROUP_STEPS))) ? 1 : 0;
    if (mpAnim && A) p->mNeedsStep = 1;
}

void cParticleGeneratorModel::initParticleUvLayers(ModelParticle* p) {
    // The extra bytes start right behind the record. Only the 32-byte scroll block is cleared; the
    // layer entries are filled below for the `count` layers in use.
    u8* extra = reinterpret_cast<u8*>(p) + mRecordSize;
    std::memset(extra, 0, 32);
    if (const u8* scroll = scrollBlock(readParam16(308))) {
        initUvScroll(p, reinterpret_cast<f32*>(extra), scroll);
        const f32* s = reinterpret_cast<const f32*>(extra);
        if (s[4] != 0.0f || s[5] != 0.0f) p->mFlags |= MP::UV_ANIMATED;
    }
    // Offsets from the record are stored rather than pointers, and 0 means absent.
    p->mUvBlock = mRecordSize;
    const u32 count = mpParticleParam[315] & 0xFu;
    const u8* records = block(readParam16(310), count * kLayerRecordBytes);
    if (count == 0 || !records) {
        p->mUvLayers = 0;
        p->mPartWord = static_cast<u16>(p->mPartWord & 0xF0FFu);
        return;
    }
    p->mUvLayers = static_cast<u16>(mRecordSize + 32);
    const u32 mode = mpParticleParam[315];
    p->mPartWord = static_cast<u16>((p->mPartWord & ~0x0F00u) | ((mode & 0x3u) << 8) | (((mode >> 4) & 0x3u) << 10));
    auto* layers = reinterpret_cast<MP::UvLayer*>(extra + 32);
    for (u32 i = 0; i < count; ++i) {
        const u8* r = records + i * kLayerRecordBytes;
        f32 f[9];
        std::memcpy(f, r, sizeof f);
        MP::UvLayer& l = layers[i];
        // The draws run u, speed of u, v, speed of v, though the file keeps the offsets before the
        // speeds. Each is a base plus a random share of a range: base 0.25, range 0.5 and a draw
        // of 0.5 start u at 0.5.
        const f32 u = f[0] + randomFloat(&mRandomCounter) * f[1];
        l.mDu = f[4] + randomFloat(&mRandomCounter) * f[5];
        const f32 v = f[2] + randomFloat(&mRandomCounter) * f[3];
        l.mDv = f[6] + randomFloat(&mRandomCounter) * f[7];
        l.mUv[0][0] = l.mUv[1][0] = u;
        l.mUv[0][1] = l.mUv[1][1] = v;
        // An axis with zero speed gets no flag, and scrollParticleUvLayers then leaves its
        // coordinate alone.
        l.mFlags = (l.mDu != 0.0f ? MP::SCROLL_U : 0u) | (l.mDv != 0.0f ? MP::SCROLL_V : 0u);
        l.mDamping = f[8];
    }
}

// ---- Steps ----

bool cParticleGeneratorModel::advanceFrame(ModelParticle::Anim& a) {
    if (!(a.mPlayFlags & MP::PLAY_ON)) return true;
    const f32 count = static_cast<f32>(a.mFrameCount);
    const bool loop = (a.mPlayFlags & MP::PLAY_LOOP) != 0, kills = (a.mPlayFlags & MP::PLAY_END_KILLS) != 0;
    if (!(a.mPlayFlags & MP::PLAY_REVERSE)) {
        a.mFrame += a.mSpeed;
        if (a.mFrame >= count) {
            if (loop) {
                // Takes off one length rather than returning to 0, so the fraction is not lost:
                // 7.5 + 1 with 8 frames goes to 0.5. A single wrap is enough as long as the speed
                // is no more than the frame count.
                a.mFrame -= count;
            } else {
                // The next step passes the end again and lands back here, so the last frame is
                // held without a separate stopped state.
                a.mFrame = static_cast<f32>(a.mLastFrame) + kLastFrameFraction;
                if (kills) return false;
            }
        }
    } else {
        a.mFrame -= a.mSpeed;
        if (a.mFrame < 0.0f) {
            if (loop) {
                a.mFrame += count;
            } else {
                a.mFrame = 0.0f;
                if (kills) return false;
            }
        }
    }
    return true;
}

// Places the frame from a track value instead of adding a speed, with the same end rules as
// advanceFrame. A loop wraps once in either direction: -1 with 8 frames becomes 7.
bool cParticleGeneratorModel::setPlaybackFrame(ModelParticle::Anim& a, f32 value) {
    const f32 count = static_cast<f32>(a.mFrameCount);
    const bool kills = (a.mPlayFlags & MP::PLAY_END_KILLS) != 0;
    if (a.mPlayFlags & MP::PLAY_LOOP) {
        if (value < 0.0f) value += count;
        if (value >= count) value -= count;
        a.mFrame = value;
        return true;
    }
    if (value < 0.0f) {
        a.mFrame = 0.0f;
        return !kills;
    }
    if (value >= count) {
        a.mFrame = static_cast<f32>(a.mLastFrame) + kLastFrameFraction;
        return !kills;
    }
    a.mFrame = value;
    return true;
}

bool cParticleGeneratorModel::stepParticleAnimation(ModelParticle* p) {
    MP::Anim& a = p->mAnim;
    // A particle without a texture animation skips this part, but its group is still stepped
    // below.
    if (a.mOptions != 0) {
        if (p->mFlags & MP::FRAME_TRACK) {
            const f32 value = trackValue(68, p, a.mTrackInput);
            if (readParam16(64) & 0x100u) {
                a.mSpeed = value > 0.0f ? value : 0.0f;
                if (!advanceFrame(a)) return false;
            } else {
                // Without an animation block the limit stays 0, which pins the frame to 0.
                f32 largest = 0.0f;
                if (const u8* A = animBlock()) std::memcpy(&largest, A + 76, 4);
                if (!setPlaybackFrame(a, modelClampf(value, 0.0f, largest))) return false;
            }
        }
        // The frame advances by its step in every case: a track-given step
        // moves it a second time.
        if (!advanceFrame(a)) return false;
        // Stored in the current half so that a draw has the previous and the present frame to
        // blend between.
        a.mFrames[p->current()] = a.mFrame;
    }
    return stepGroup(p);
}

bool cParticleGeneratorModel::stepGroup(ModelParticle* p) {
    f32 position = p->mPartFrame;
    u32 group;
    if (p->mFlags & MP::GROUP_TRACK) {
        f32 largest;
        std::memcpy(&largest, mpParticleParam + 260, 4);
        // mPartStep is the track's random input in this mode. The position comes straight from the
        // track, so neither the step nor the loop rules apply.
        position = modelClampf(trackValue(68, p, p->mPartStep), 0.0f, largest);
        group = static_cast<u32>(position);
    } else {
        if (p->mFlags & MP::GROUP_SKIP) {
            // The first group step after the birth is skipped.
            p->mFlags &= ~MP::GROUP_SKIP;
            return true;
        }
        f32 step = p->mPartStep;
        if (p->mFlags & MP::GROUP_STEP_TRACK) {
            step = trackValue(68, p, p->mPartStep);
            // A negative track value leaves the group as it is; direction is decided by
            // PART_REVERSE alone.
            if (step < 0.0f) return true;
        }
        if (step == 0.0f) return true;
        // The group position wraps at the model's primitive count. With 4 primitives, 3.5 + 1
        // loops to 0.5, ends the particle with PART_END_KILLS, or is held at 3.
        const f32 c = static_cast<f32>(mpModel ? mpModel->getPrimitiveNum() : 0u);
        const bool loop = (p->mPartFlags & MP::PART_LOOP) != 0, kills = (p->mPartFlags & MP::PART_END_KILLS) != 0;
        if (!(p->mPartFlags & MP::PART_REVERSE)) {
            position += step;
            if (position >= c) {
                if (loop) {
                    position -= c;
                } else if (kills) {
                    return false;
                } else {
                    p->mFlags &= ~MP::GROUP_STEPS;
                    position = c - 1.0f;
                }
            }
            group = position > 0.0f ? static_cast<u32>(position) : 0u;
        } else {
            position -= step;
            if (position < 0.0f) {
                if (loop) {
                    position += c;
                } else if (kills) {
                    return false;
                } else {
                    p->mFlags &= ~MP::GROUP_STEPS;
                    position = 0.0f;
                }
            }
            group = position > 0.0f ? static_cast<u32>(position) : 0u;
            // In reverse a fraction above 0.1 counts as the group above, so a group stays up until
            // the position has nearly reached the next one down: 2.5 shows group 3. With 4
            // primitives 3.5 rounds to 4, past the last, and shows group 0.
            if (position - static_cast<f32>(group) > 0.1f) {
                ++group;
                if (static_cast<f32>(group) > c - 1.0f) group = 0;
            }
        }
        // A whole position that did not move needs no new lookup and leaves PRIM_CHANGED unset,
        // which spares the scene unit a pass over its parts.
        if (position == p->mPartFrame && position == static_cast<f32>(group)) return true;
    }
    const u32 index = findPrimitive(mpModel, group);
    p->mPartWord = static_cast<u16>((p->mPartWord & 0xFF00u) | (index & 0xFFu));
    p->mFlags |= MP::PRIM_CHANGED;
    p->mPartFrame = position;
    return true;
}

void cParticleGeneratorModel::scrollParticleUvLayers(ModelParticle* p) {
    if (!p->mUvLayers) return;
    auto* layers = reinterpret_cast<MP::UvLayer*>(reinterpret_cast<u8*>(p) + p->mUvLayers);
    const u32 cur = p->current(), prev = p->previous();
    for (u32 i = 0; i < p->steppedLayers(); ++i) {
        MP::UvLayer& l = layers[i];
        for (u32 k = 0; k < 2; ++k) {
            const u32 flag = k == 0 ? MP::SCROLL_U : MP::SCROLL_V;
            f32& d = k == 0 ? l.mDu : l.mDv;
            if (!(l.mFlags & flag)) continue;
            // The speed is damped after it has been used, so the first step moves by the full
            // starting speed.
            l.mUv[cur][k] = l.mUv[prev][k] + d;
            d *= l.mDamping;
            // Both halves are shifted together, and only once both are past the limit, so the
            // blend between them does not jump: 2.1 and 2.3 become 0.1 and 0.3. Two whole tiles
            // look the same on a repeating texture, and the values stay small enough to keep their
            // precision.
            if (l.mUv[0][k] > 2.0f && l.mUv[1][k] > 2.0f) {
                l.mUv[0][k] -= 2.0f;
                l.mUv[1][k] -= 2.0f;
            } else if (l.mUv[0][k] < -2.0f && l.mUv[1][k] < -2.0f) {
                l.mUv[0][k] += 2.0f;
                l.mUv[1][k] += 2.0f;
            }
        }
    }
}

// Fills the current half of each double-buffered value from the previous half or from a track.
// False ends the particle, and what follows the failing step is then left undone.
bool cParticleGeneratorModel::stepModelParticle(ParticleRecord* record) {
    auto* p = static_cast<ModelParticle*>(record);
    const u32 cur = p->current(), prev = p->previous();
    if (p->mNeedsStep && !stepParticleAnimation(p)) return false;
    updateVertexValue(p);
    if (p->mFlags & MP::COLOR_TRACK) {
        refreshBaseColor(p, &p->mBaseColor, p->mColorTrackSeed);
        p->mFlags |= MP::COLOR_CHANGED;
    }
    if (p->mDirFlags & ParticleRecord::DIR_APPEAR) {
        // The fade is applied to the unfaded base colour each time, so it does not build up from
        // step to step.
        p->mColor[cur] = applyAppearFade(p->mBaseColor, *appearOf(p));
        p->mFlags |= MP::COLOR_CHANGED;
    } else {
        p->mColor[cur] = p->mBaseColor;
    }
    if (p->mFlags & (PARTICLE_SIZE_SPEED | PARTICLE_SIZE_TRACK)) {
        if (!stepParticleSize(p, 0.0f)) return false;
    } else {
        // An unchanging size still has to be copied, or the current half would hold a value from
        // an earlier step.
        p->mSize[cur] = p->mSize[prev];
    }
    if (p->mFlags & MP::SCALE_TRACK) {
        if (const u8* track = particleTrack(readParam16(306), ParticleTrack::kVectorKey)) {
            ParticleTrack::evaluateVectorTrack(&p->mScaleVector[cur], track, selectTrackInput(track, p),
                                               &p->mScaleVectorSpeed.x);
            p->mScaleVector[cur].w = 0.0f;
        }
    } else {
        // Linear motion of the scale vector; the damping factors then shrink the speed for the
        // next step, not for this one.
        p->mScaleVector[cur] = vxAdd(p->mScaleVector[prev], p->mScaleVectorSpeed);
        p->mScaleVector[cur].w = 0.0f;
        if (p->mFlags & MP::SCALE_DAMPING) {
            f32 d[3];
            std::memcpy(d, mpParticleParam + 192, sizeof d);
            p->mScaleVectorSpeed.x *= d[0];
            p->mScaleVectorSpeed.y *= d[1];
            p->mScaleVectorSpeed.z *= d[2];
        }
    }
    stepParticleRotation(p, p->mRotation, &p->mSpin, readParam16(304), pf(280), MP::ROTATION_TRACK, MP::SPIN);
    const ParticleMotion* m = motionOf(p);
    p->mDirection[cur] = m ? modelNormalised(m->mDir) : VxVector4{0, 0, 0, 0};
    const bool follows = mpJoint && (mpJoint->mState & cEffectEmitterRecord::STATE_FOLLOWS);
    // With the previous direction overwritten, the draw has nothing to blend and shows the present
    // direction at once.
    if (follows || (mMode & (1u << 29))) p->mDirection[prev] = p->mDirection[cur];
    if (p->mUvBlock) {
        stepUvScroll(p, reinterpret_cast<f32*>(reinterpret_cast<u8*>(p) + p->mUvBlock), scrollBlock(readParam16(308)));
        scrollParticleUvLayers(p);
    }
    return true;
}

// ---- End of frame ----

void cParticleGeneratorModel::postMove() {
    if (!mpParticleParam) return;
    if (sceneUnitMode()) {
        for (ParticleRecord* r = mpFirst; r;) {
            auto* p = static_cast<ModelParticle*>(r);
            uSynchroModel* unit = acquireSceneModel(p);
            if (!unit) {
                // A particle with no unit to show it is released. The walk goes on from the record
                // that releaseParticle returns, since the released one's mpNext must not be read
                // any more.
                r = releaseParticle(r);
                continue;
            }
            writeSceneModel(p, unit);
            r = r->mpNext;
        }
        return;
    }
    f32 value;
    std::memcpy(&value, mpParticleParam + 276, 4);
    for (ParticleRecord* r = mpFirst; r; r = r->mpNext) {
        auto* p = static_cast<ModelParticle*>(r);
        const VxVector4 at = PolygonQuad::blendPosition(*p, mFrameFraction);
        p->mDrawValue = mpEffect ? mpEffect->adjustParticleValue(this, at, value) : value;
    }
}

// ---- Scene units ----

uSynchroModel* cParticleGeneratorModel::acquireSceneModel(ModelParticle* p) {
    if (isAttachedUnitAlive(p)) return static_cast<uSynchroModel*>(attachedUnit(p));
    sUnit* units = sUnit::getInstance();
    if (!units || !mpEffect || !mpModel) return nullptr;
    auto* unit = new uSynchroModel(mpEffect);
    if (!unit) return nullptr;
    // Until addUnitLike has run the scene does not know the unit, so a failed attachment has to
    // delete it here.
    if (!attachUnit(p, unit)) {
        delete unit;
        return nullptr;
    }
    sEffect* fx = sEffect::getInstance();
    const bool event = (mpEffect->mModeFlags & uEffect::MODE_EVENT) != 0;
    const u32 line = fx ? (event ? fx->getModelUnitEventLine() : fx->getModelUnitLine()) : (event ? 31u : 30u);
    units->addUnitLike(line, unit, mpEffect);
    unit->setModel(mpModel);
    unit->setDrawWord(readParam32(8));
    const sPrimitive* primitives = sPrimitive::getInstance();
    unit->setDrawFlagsNibble(primitives ? primitives->mPrimModelLtNum : 8u);
    if (mNewParticleFlags & NEW_MIRRORED) unit->setFlagByte(1);
    // A new unit has seen neither the particle's primitive nor its colour, so both are marked
    // changed to make writeSceneModel write them in full.
    p->mFlags |= MP::PRIM_CHANGED | MP::COLOR_CHANGED;
    return unit;
}

void cParticleGeneratorModel::writeSceneModel(ModelParticle* p, uSynchroModel* unit) {
    const f32 t = mFrameFraction;
    const u32 t256 = mFrameWord;
    const u32 prev = p->previous(), cur = p->current();
    // Placement: the particle matrix split into scale rows and a rotation.
    const VxVector4 pos = PolygonQuad::blendPosition(*p, t);
    const VxVector4 rotation = modelLerp3(p->mRotation[prev], p->mRotation[cur], t);
    const VxVector4 direction = modelLerp3(p->mDirection[prev], p->mDirection[cur], t);
    // Size and scale are multiplied within each half before the blend. Scale 1 at size 2 going to
    // scale 3 at size 4 gives 7 halfway, where blending the two apart would give 2 * 3 = 6.
    const VxVector4 scale =
        modelLerp3(vxScale(p->mScaleVector[prev], p->mSize[prev]), vxScale(p->mScaleVector[cur], p->mSize[cur]), t);
    VxMatrix M = buildParticleMatrix(p->mDirFlags, rotation, direction, scale, 0);
    f32 lengths[3];
    // The length of each row is the scale along that axis. The rows are divided by it because the
    // quaternion is to be taken from a pure rotation; a row of almost no length is left alone to
    // avoid the division.
    for (u32 r = 0; r < 3; ++r) {
        const f32 len = std::sqrt(M.m[r][0] * M.m[r][0] + M.m[r][1] * M.m[r][1] + M.m[r][2] * M.m[r][2]);
        lengths[r] = len;
        if (len >= kVxEpsilon)
            for (u32 c = 0; c < 3; ++c) M.m[r][c] /= len;
    }
    unit->mPos = {pos.x, pos.y, pos.z, 0.0f};
    unit->mQuat = quaternionFromMatrix(M);
    unit->mScale = {lengths[0], lengths[1], lengths[2], 0.0f};

    // The primitive: the one at the group position shown, every other hidden.
    const u32 count = mpModel->getPrimitiveNum();
    if (p->mFlags & MP::PRIM_CHANGED) {
        const f32 at = p->mPartFrame;
        // The range is tested before the cast, as a negative float has no valid unsigned value. A
        // position out of range sets `shown` to count, which matches no part and hides them all.
        const bool inRange = at >= 0.0f && at < static_cast<f32>(count);
        const u32 shown = inRange ? static_cast<u32>(at) : count;
        for (u32 i = 0; i < count; ++i) unit->setPartDisp(i, i == shown);
    }

    // Colour and alpha; the drawn primitive's material takes the colour
    // scaled by the particle's level.
    const u32 colour = ParticleTrack::blendColor8(p->mColor[prev], p->mColor[cur], t256);
    const f32 alpha = static_cast<f32>(colour >> 24) / 255.0f;
    unit->setAlpha(alpha);
    if (p->mFlags & (MP::PRIM_CHANGED | MP::COLOR_CHANGED)) {
        const u32 drawn = p->drawnPrimitive();
        if (drawn < count) {
            const u32 mi = mpModel->getPrimitives()[drawn].getMaterial();
            if (nDraw::Material* m = unit->getMaterial(mi)) {
                const s64 l0 = p->mVertexValue[prev], l1 = p->mVertexValue[cur];
                // The level is fixed point with 256 as 1.0. From 256 to 512 at a blend of 128 it
                // is 384, so the colour is multiplied by 1.5. The 64-bit product leaves room for
                // large levels.
                const s64 level = l0 + (((l1 - l0) * static_cast<s64>(t256)) >> 8);
                const f32 i = static_cast<f32>(level) / 256.0f;
                const f32 rgba[4] = {static_cast<f32>(colour & 0xFFu) / 255.0f * i,
                                     static_cast<f32>((colour >> 8) & 0xFFu) / 255.0f * i,
                                     static_cast<f32>((colour >> 16) & 0xFFu) / 255.0f * i, i};
                m->setBaseColor(rgba);
            }
        }
        p->mFlags &= ~(MP::PRIM_CHANGED | MP::COLOR_CHANGED);
    }

    // Transparency per viewport, and the view word and layer.
    static_assert(uSynchroModel::kViewports == 12 && uBaseEffect::kViewports == 12, "twelve transparencies");
    f32 factors[uSynchroModel::kViewports];
    copyFloatArray12(factors, mpEffect->mTransparency);
    // The unit takes the particle's alpha a second way, through the effect's transparency for each
    // viewport.
    for (f32& f : factors) f *= alpha;
    const u32 options = readParam32(268);
    u32 word = mpEffect->getDrawMode();
    // These option bits can only add to the effect's draw mode; a bit that the effect has set
    // stays set.
    if (options & (1u << 20)) word |= 0x8;
    if (options & (1u << 21)) word |= 0x200;
    if (options & (1u << 24)) word |= 0x4;
    if (options & (1u << 25)) word |= 0x100;
    unit->setLink(static_cast<u16>(word), static_cast<u16>(mpEffect->getViewMask() & 0x3FFFu), factors);

    // Sort value, clamped as the model keeps it.
    const s64 sort = s64{mpEffect->mDrawDepthBias} + static_cast<s32>(readParam32(288));
    unit->setSortValue(static_cast<s32>(sort < -0x7FFF0000LL      ? -0x7FFF0000LL
                                            : sort > 0x7FFF0000LL ? 0x7FFF0000LL
                                                                  : sort));

    // Fog by the effect's group (8: none) at the emitter.
    const u32 fogKind = mpEffect->getCullingGroup();
    const VxVector4 emitter{mScaledMatrix.m[3][0], mScaledMatrix.m[3][1], mScaledMatrix.m[3][2], 0.0f};
    const sEffect* fx = sEffect::getInstance();
    if (fogKind != 8)
        unit->setFog(true, fx ? fx->getCullDist(fogKind) : 0.0f, emitter);
    else
        unit->setFog(false, 0.0f, emitter);

    // The lights of the effect's own volume, or none.
    SynchroLightSet lights;
    // The unit lives on from frame to frame, so lights given earlier have to be cleared when there
    // are none now.
    if (fillLightSet(&lights))
        unit->setLightSet(lights);
    else
        unit->clearLightSet();
}

// ---- Draw ----

VxMatrix cParticleGeneratorModel::faceViewports(const VxMatrix& m) const {
    VxMatrix R = m;
    const sCamera* cameras = sCamera::getInstance();
    const VxVector4 emitter{mScaledMatrix.m[3][0], mScaledMatrix.m[3][1], mScaledMatrix.m[3][2], 0.0f};
    const f32 X = mEmitterAxisX, Y = mEmitterAxisY, Z = mEmitterAxisZ;
    const f32 ax = std::fabs(X), ay = std::fabs(Y), az = std::fabs(Z);
    // With no component strictly the largest the turn last built is used
    // again (none before the first).
    VxMatrix turn = vxIdentity();
    for (u32 v = 0; cameras && v < sCamera::kViewports; ++v) {
        if (!cameras->getViewport(v).getCamera()) continue;
        const VxMatrix& view = cameras->getViewport(v).getViewMatrix();
        VxMatrix inverse;
        // The translation row of the inverted view matrix is the camera's position in the world.
        vxInverseOrIdentity(view, &inverse);
        const VxVector4 eye{inverse.m[3][0], inverse.m[3][1], inverse.m[3][2], 0.0f};
        const VxVector4 d = modelNormalised(vxSub(eye, emitter));
        // The emitter axis's largest component selects which two parts of the direction to the
        // camera form the angle, and its sign selects the sense of the turn. The comparisons are
        // strict, so a tie enters no branch.
        if (az > ax && az > ay) {
            const f32 a = std::atan2(d.y, d.x);
            turn = yTurn(Z < 0.0f ? -a : a);
        } else if (ay > ax && ay > az) {
            const f32 a = std::atan2(d.x, d.z);
            turn = yTurn(Y < 0.0f ? -a : a);
        } else if (ax > ay && ax > az) {
            const f32 a = std::atan2(d.y, d.z);
            turn = yTurn(X >= 0.0f ? -a : a);
            const VxMatrix& e = mpJoint ? mpJoint->mMatrix : mScaledMatrix;
            const VxVector4 r0 = vxRow(e, 0), r2 = vxRow(e, 2);
            if (component(r0, largestAxis(r0)) < 0.0f && component(r2, largestAxis(r2)) < 0.0f)
                R = vxMul(R, matrixFromEulerOrder({0.0f, 1.5707963f, 0.0f, 0.0f}, (mDrawFlags >> 16) & 0xFu));
        }
        R = vxMul(R, turn);
    }
    // The emitter's matrix goes in last because the particle matrix was built as DRAW_KIND_LOCAL,
    // without it.
    return vxMul(R, mScaledMatrix);
}

// Sets what the whole batch shares: binding, emitter position, fade range and depth. False when
// there is no binding, and the pass then draws nothing.
bool cParticleGeneratorModel::bindModelDraw(cDraw* draw, cPrim* context) {
    if (!mpBinding) return false;
    const u8* P = mpParticleParam;
    f32 w, fadeStart, fadeEnd;
    std::memcpy(&w, P + 292, 4);
    std::memcpy(&fadeStart, P + 296, 4);
    std::memcpy(&fadeEnd, P + 300, 4);
    // Three raw words: the kind, then the start and end distances as float bit patterns, which is
    // why they are copied as bytes and not converted. With kind 0 both stay 0.
    u32 mode[3] = {readParam32(316) & 0xFu, 0, 0};
    if (mode[0]) {
        // Keeps the range from running backwards: start 50 with end 20 becomes 50 to 50.
        if (fadeEnd < fadeStart) fadeEnd = fadeStart;
        std::memcpy(&mode[1], &fadeStart, 4);
        std::memcpy(&mode[2], &fadeEnd, 4);
    }
    const VxVector4 at{mScaledMatrix.m[3][0], mScaledMatrix.m[3][1], mScaledMatrix.m[3][2], w};
    const s64 sort = s64{mpEffect ? mpEffect->mDrawDepthBias : 0} + static_cast<s32>(readParam32(288));
    const s32 depth = static_cast<s32>(sort < -0x7FFF0000LL      ? -0x7FFF0000LL
                                           : sort > 0x7FFF0000LL ? 0x7FFF0000LL
                                                                 : sort);
    context->beginModelPrimitive(draw, mpBinding, at, readParam32(8), mode, depth);
    return true;
}

// Gathers what is the same for all particles of one draw, so that the options and the camera are
// read once and not per particle.
cParticleGeneratorModel::DrawView cParticleGeneratorModel::drawView(const VxMatrix& cameraToWorld) const {
    DrawView v{};
    v.mFacing = cameraToWorld;
    v.mEye = vxRow(cameraToWorld, 3);
    v.mUp = normalised4(vxRow(cameraToWorld, 1));
    const u32 options = readParam32(268);
    v.mOffsetOn = (options & (1u << 28)) != 0;
    v.mMatrixFirst = (options & (1u << 29)) != 0;
    v.mLookAt = (options & (1u << 30)) != 0;
    std::memcpy(&v.mOffset, mpParticleParam + 272, 4);
    v.mOffset *= mSizeScale;
    v.mKind = (readParam32(256) >> 8) & 0xFu;
    // Kinds 1-12 adjust the facing matrix here. Kind 0 does not use it, and kind 13 normally goes
    // through faceViewports for each particle instead.
    if (v.mKind >= 1 && v.mKind <= 12) ParticleView::applyBillboardAxis(v.mFacing, v.mKind);
    return v;
}

// `v` is not const because the look-at mode rewrites its facing matrix for each particle, so a
// view must not be shared between draws running at the same time.
VxMatrix cParticleGeneratorModel::particleWorldMatrix(const ModelParticle& p, DrawView& v, f32 t) const {
    const VxVector4 pos = PolygonQuad::blendPosition(p, t);
    const VxVector4 rotation = modelLerp3(p.mRotation[p.previous()], p.mRotation[p.current()], t);
    const VxVector4 direction = modelLerp3(p.mDirection[p.previous()], p.mDirection[p.current()], t);
    const VxVector4 scale = modelLerp3(vxScale(p.mScaleVector[p.previous()], p.mSize[p.previous()]),
                                       vxScale(p.mScaleVector[p.current()], p.mSize[p.current()]), t);
    const u32 kind = v.mKind;
    VxMatrix M = buildParticleMatrix(p.mDirFlags, rotation, direction, scale, kind == 13 ? DRAW_KIND_LOCAL : 0);
    if (kind != 0) {
        // Look-at is tested first and wins over the matrix-first option. That option puts the
        // facing on the left, so it acts before the particle's own scale and rotation; in the
        // other cases the facing acts after them.
        if (v.mLookAt) {
            ParticleView::applyLookAtKind(v.mFacing, pos, v.mUp, kind);
            M = vxMul(M, v.mFacing);
        } else if (v.mMatrixFirst) {
            M = vxMul(v.mFacing, M);
        } else if (kind == 13) {
            M = faceViewports(M);
        } else {
            M = vxMul(M, v.mFacing);
        }
    }
    // buildParticleMatrix left row 3 all zero, so the position and the 1 in w have to be written
    // here.
    vxSetRow(M, 3, {pos.x, pos.y, pos.z, 1.0f});
    if (v.mOffsetOn) {
        // Shifts the model along the line from the eye through the particle. With the eye at the
        // origin, the particle at z = 10 and an offset of 2 it is drawn at z = 12; a negative
        // offset brings it nearer.
        const VxVector4 line = normalised4({pos.x - v.mEye.x, pos.y - v.mEye.y, pos.z - v.mEye.z, 1.0f - v.mEye.w});
        M.m[3][0] += line.x * v.mOffset;
        M.m[3][1] += line.y * v.mOffset;
        M.m[3][2] += line.z * v.mOffset;
        M.m[3][3] = 1.0f + line.w * v.mOffset;
    }
    return M;
}

void cParticleGeneratorModel::drawModelPass(cDraw* draw, u32 alpha, bool faded) {
    ParticleFade::DrawFade fade{};
    if (faded && !loadDrawFade(draw, &fade)) return;
    DrawStart start;
    if (!beginParticleDraw(draw, &start)) return;
    const u32 mask = start.mMask;
    ParticleRecord* first = ParticleDraw::findFirstDrawn(mpFirst, mask);
    while (first && (first->mIndex & mask)) first = first->mpNext;
    if (!first) return;
    u32 a = alpha;
    if (faded && !fade.perParticle()) {
        // A fade for the emitter as a whole is worked out once, at the emitter's place, and a
        // result of 0 ends the pass before anything is bound.
        a = fade.atFrame(mScaledMatrix, alpha);
        if (a == 0) return;
    }
    cPrim* c = start.mpContext;
    if (!bindModelDraw(draw, c)) return;
    const f32 t = mFrameFraction;
    const u32 t256 = mFrameWord;
    DrawView view = drawView(ParticleView::getCameraToWorldMatrix(draw));
    // The first particle drawn tells whether the particles carry texture
    // offsets: an animation that steps or texture-coordinate layers.
    const auto& lead = *static_cast<const ModelParticle*>(first);
    const bool offsets = lead.mAnim.mOptions != 0 || lead.mUvBlock != 0;
    const u8* table = mpAnim ? mpAnim->getData() : nullptr;
    const u32 tableSize = mpAnim ? mpAnim->getDataSize() : 0;
    for (ParticleRecord* r = first; r; r = r->mpNext) {
        // Passes over particles whose index has a bit in common with the low two bits of the
        // draw's mask: a mask of 1 leaves out the odd ones.
        if (r->mIndex & mask & 3u) continue;
        const auto& p = *static_cast<const ModelParticle*>(r);
        u32 pa = a;
        if (faded && fade.perParticle()) {
            // Starts from the alpha passed in, as the emitter-wide fade above is not applied in
            // this mode.
            pa = fade.at(PolygonQuad::blendPosition(p, t), alpha);
            if (pa == 0) continue;
        }
        const u32 colour = ParticleTrack::blendColor8(p.mColor[p.previous()], p.mColor[p.current()], t256);
        // Alpha runs to 256, so 256 keeps the colour's byte unchanged and 128 turns 128 into 64. A
        // result of 0 skips the particle before its matrix is built.
        const u32 alphaByte = (((colour >> 24) * pa) >> 8) & 0xFFu;
        if (alphaByte == 0) continue;
        const VxMatrix M = particleWorldMatrix(p, view, t);
        const s64 l0 = p.mVertexValue[p.previous()], l1 = p.mVertexValue[p.current()];
        const s64 level = l0 + (((l1 - l0) * static_cast<s64>(t256)) >> 8);
        const u8 rgba[4] = {static_cast<u8>(colour), static_cast<u8>(colour >> 8), static_cast<u8>(colour >> 16),
                            static_cast<u8>(alphaByte)};
        // The texture offsets of the first three material channels.
        cPrim::ModelLightInfo uv{};
        if (offsets) {
            ParticlePattern::UvOffsetList list{};
            ParticlePattern::buildTextureOffsets(p, &list, table, tableSize, t);
            // The channel record takes at most three pairs, so a longer list is cut to its first
            // three.
            uv.mCount = list.mCount < 3 ? list.mCount : 3;
            for (u32 k = 0; k < uv.mCount; ++k) {
                uv.mPair[k][0] = list.mPairs[k][0];
                uv.mPair[k][1] = list.mPairs[k][1];
            }
        }
        // A negative level is raised to 0 before the cast, which would otherwise turn it into a
        // huge unsigned value. Without offsets a null pointer is passed instead of an empty
        // record.
        c->drawModelPrimitive(draw, p.drawnPrimitive(), M, rgba, static_cast<u32>(level < 0 ? 0 : level), p.mDrawState,
                              p.mDrawState2, 0, p.mDrawValue, offsets ? &uv : nullptr);
        ++mDrawnNum;
    }
}

void cParticleGeneratorModel::draw(cDraw* draw, u32 alpha, void*) {
    // Reset before the early return, so a draw with no particles reports 0 and not the count of
    // the draw before.
    mDrawnNum = 0;
    if (!mpFirst || !mpParticleParam) return;
    if (mDrawType == 5)
        drawModels(draw, alpha);
    else if (mDrawType == 30)
        drawModelsFaded(draw, alpha);
}
