/*
 * Plays vibration requests from a fixed table of slots and mixes them into motor speeds per pad
 * and shake offsets per camera. The request functions fill a free slot through start, which takes
 * a reference on the resource; freeSlot gives it back. On each update, advance moves the requests
 * in use along their ramps and waves, then those of the highest priority are mixed into the
 * outputs. The pad callback below reads the pad outputs, and getShakenViewMatrix applies the
 * camera ones. The request functions, the stopping functions, reset and update hold the system
 * lock while they touch the table; the private helpers rely on their caller for it.
 */
#include "engine/scene/sVibration.h"

#include <cmath>

#include "engine/app/InputCommon.h"
#include "engine/app/rVibration.h"
#include "engine/app/sPad.h"
#include "engine/core/VxPropertyList.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/math/VxSinTable.h"
#include "engine/scene/sCamera.h"
#include "engine/scene/uCamera.h"
#include "engine/scene/uCoord.h"

VX_DTI_DEFINE(sVibration, cSystem, 0);

std::atomic<sVibration*> sVibration::sInstance{nullptr};

namespace {

// The pad system mixes this system's motor speeds into its own.
[[maybe_unused]] const bool kVibrationPadOutput = [] {
    // Installed during static initialisation, before a system need exist, so the callback looks
    // the instance up on each call. On false it leaves low and high unwritten.
    sPad::setVibrationOutput([](u32 pad, f32* low, f32* high) {
        const sVibration* vibration = sVibration::getInstance();
        if (!vibration || !vibration->isPadOutputActive(pad)) return false;
        const sVibration::PadOutput& out = vibration->getPadOutput(pad);
        *low = out.mLow;
        *high = out.mHigh;
        return true;
    });
    return true;
}();

}  // namespace

namespace {

// Full strength up to near, none from far on, linear between (0 for values
// that are not numbers).
f32 attenuation(f32 d, f32 nearDist, f32 farDist) {
    // With near 100 and far 500, a distance of 200 gives (500 - 200) / 400 = 0.75. Equal near and
    // far never reach the division, since one of the first two tests catches each distance.
    f32 gain;
    if (d <= nearDist)
        gain = 1.0f;
    else if (d >= farDist)
        gain = 0.0f;
    else
        gain = (farDist - d) / (farDist - nearDist);
    return std::isfinite(gain) ? gain : 0.0f;
}

// World matrices here keep their translation in row 3, so vectors multiply from the left. Dotting
// the rows with v applies the transpose instead, which for a rotation is the inverse: with a view
// matrix, a view-space offset comes out in world space.
VxVector4 mulColumn(const VxMatrix& m, const VxVector4& v) {
    // R v with v as a column vector: row i of R dotted with v.
    return {m.m[0][0] * v.x + m.m[0][1] * v.y + m.m[0][2] * v.z, m.m[1][0] * v.x + m.m[1][1] * v.y + m.m[1][2] * v.z,
            m.m[2][0] * v.x + m.m[2][1] * v.y + m.m[2][2] * v.z, 0.0f};
}

}  // namespace

sVibration::sVibration() {
    // The qualified calls name this class's own versions, because a derived class's part does not
    // exist yet while this runs.
    sVibration::reset();
    // This class's defaults; a derived system's come with initMasks().
    mVibPad = sVibration::getDefaultPadMask();
    mVibCamera = sVibration::getDefaultCameraMask();
    mPadVibrationEnable = true;
    mCameraVibrationEnable = true;
    // Stored last, with release order, so a reader that acquires the pointer sees the members set
    // above.
    sInstance.store(this, std::memory_order_release);
}

// To be called once the object is fully constructed, when the calls can reach a derived system's
// defaults; it overwrites the masks the constructor set.
void sVibration::initMasks() {
    mVibPad = getDefaultPadMask();
    mVibCamera = getDefaultCameraMask();
}

sVibration::~sVibration() {
    sVibration* self = this;
    // Clears the pointer only if it still names this system, so a newer one stays registered. The
    // local copy is needed because a failed exchange writes the current value into it.
    sInstance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    setVibration(nullptr);
    for (Request& r : mRequest) freeSlot(r);
}

void sVibration::registerProperties(VxPropertyList* list) {
    cSystem::registerProperties(list);
    list->addMember<VX_TYPE_BOOL>(this, "mPadVibrationEnable", &mPadVibrationEnable);
    list->addMember<VX_TYPE_BOOL>(this, "mCameraVibrationEnable", &mCameraVibrationEnable);
    list->addAccessorCustom<&sVibration::getVibrationProperty, &sVibration::setVibrationProperty>(this, "mpVibration",
                                                                                                  "resource");
    list->addMember<VX_TYPE_U32>(this, "mVibrationId", &mVibrationId);
    list->addAccessor<VX_TYPE_U32, &sVibration::getPadVibrationNum>(this, "mPadVibrationNum",
                                                                    VxProperty::ATTR_READONLY);
    list->addAccessor<VX_TYPE_U32, &sVibration::getCameraVibrationNum>(this, "mCameraVibrationNum",
                                                                       VxProperty::ATTR_READONLY);
    list->addMember<VX_TYPE_U32>(this, "mDeltaTime", &mDeltaTime);
    list->addMember<VX_TYPE_F32>(this, "mDeltaTimeScale", &mDeltaTimeScale);
    list->addIndexedAccessor<VX_TYPE_U32, &sVibration::getPadViewportNo, &sVibration::setPadViewportNo,
                             &sVibration::padViewportCount>(this, "mPadViewportNo");
    // The request type and the fields down to mVibUnitParentNo are the arguments requestEvent
    // reads; setting them starts nothing by itself.
    list->addMember<VX_TYPE_U32>(this, "mVibReqType", &mVibReqType);
    list->addMember<VX_TYPE_U32>(this, "mVibListNo", &mVibListNo);
    list->addMember<VX_TYPE_U32>(this, "mVibPriority", &mVibPriority);
    list->addMember<VX_TYPE_U32>(this, "mVibPad", &mVibPad);
    list->addMember<VX_TYPE_U32>(this, "mVibCamera", &mVibCamera);
    list->addMember<VX_TYPE_VECTOR3>(this, "mVibPos", &mVibPos);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpVibUnit", &mpVibUnit);
    list->addMember<VX_TYPE_S32>(this, "mVibUnitParentNo", &mVibUnitParentNo);
    list->addMember<VX_TYPE_F32>(this, "mVibFinishTime", &mVibFinishTime);
    list->addEvent<&sVibration::requestEvent>(this, "Request");
    list->addEvent<&sVibration::stopEvent>(this, "Stop");
    list->addEvent<&sVibration::finishEvent>(this, "Finish");
}

// Holds one reference on the current resource. The new one is taken before the old one is
// released; if it cannot be taken, the system ends up with no resource.
void sVibration::setVibration(rVibration* resource) {
    if (resource == mpVibration) return;
    if (resource && !resource->addRef()) resource = nullptr;
    if (mpVibration) mpVibration->release();
    mpVibration = resource;
}

cResource* sVibration::getVibrationProperty() const { return mpVibration; }

// A null value clears the resource, while one of another kind is ignored and the current one
// stays.
void sVibration::setVibrationProperty(cResource* const* value) {
    cResource* resource = value ? *value : nullptr;
    if (resource && !resource->isKindOf(&rVibration::DTI)) return;
    setVibration(static_cast<rVibration*>(resource));
}

// A value out of range wraps: stepping down from 0 gives 0xFFFFFFFF and lands on the last
// viewport, stepping up from the last one lands on 0.
void sVibration::setPadViewportNo(u32 value, u32 i) {
    if (i >= kPads) return;
    if (value < kViewports)
        mPadViewportNo[i] = value;
    else
        mPadViewportNo[i] = mPadViewportNo[i] == 0 ? kViewports - 1 : 0;
}

// Counts requests, not pads; a request that also shakes cameras is counted in
// getCameraVibrationNum too.
u32 sVibration::getPadVibrationNum() const {
    u32 n = 0;
    for (const Request& r : mRequest) n += (r.mParts & PART_PAD) ? 1 : 0;
    return n;
}

u32 sVibration::getCameraVibrationNum() const {
    u32 n = 0;
    for (const Request& r : mRequest) n += (r.mParts & PART_CAMERA) ? 1 : 0;
    return n;
}

u64 sVibration::getClock() { return nInput::mainClockMs(); }

void sVibration::clearOutputs() {
    for (PadOutput& p : mPadOutput) p = PadOutput();
    for (CameraOutput& c : mCameraOutput) c = CameraOutput();
}

// mParts at 0 is what marks a slot as free. The other fields, mId among them, keep old values
// until start fills them again. Freeing a free slot changes nothing, as its resource is already
// null.
void sVibration::freeSlot(Request& r) {
    if (r.mpResource) r.mpResource->release();
    r.mpResource = nullptr;
    r.mParts = 0;
    r.mState = 0;
    r.mSourceUnit = nullptr;
}

// Ids start again from 0, so an id kept from before a reset may name a new request. The masks,
// switches and last clock value are left alone.
void sVibration::reset() {
    VxSystemLock::Guard guard(getLock());
    setVibration(nullptr);
    for (Request& r : mRequest) freeSlot(r);
    mVibrationId = 0;
    clearOutputs();
}

// ---- Requests ----

s32 sVibration::start(u32 listNo, u32 priority, u32 target, rVibration* resource, u32* slotOut) {
    // The caller must hold the lock. A resource passed in wins over mpVibration; each failure
    // returns -1 with no slot taken.
    rVibration* res = resource ? resource : mpVibration;
    if (!res) return -1;
    rVibration::Entry entry;
    if (!res->getEntry(listNo, &entry)) return -1;
    // An entry with neither part would leave mParts at 0, so its slot would count as free while
    // holding a reference.
    if (entry.padKind() == 0 && entry.cameraKind() == 0) return -1;
    u32 slot = kSlots;
    for (u32 i = 0; i < kSlots && slot == kSlots; ++i)
        if (mRequest[i].mParts == 0) slot = i;
    // A full table refuses the request, whatever its priority. The reference is taken as the last
    // check, so no failure path has to give it back.
    if (slot == kSlots || !res->addRef()) return -1;

    Request& r = mRequest[slot];
    r.mpResource = res;
    r.mListNo = listNo;
    r.mPriority = priority;
    r.mId = static_cast<s32>(mVibrationId);
    // The counter goes from 0x7FFFFFFF back to 0, so counting never yields a negative id, which
    // callers read as failure.
    mVibrationId = (mVibrationId + 1) & 0x7FFFFFFFu;
    r.mState = 0;
    r.mParts = 0;
    // Bits 0-7 of target choose the pads and bits 16-23 the cameras: 0x00030001 means pad 0 and
    // cameras 0 and 1. A part the entry lacks is marked done from the start, so advance does not
    // wait for it.
    if (entry.padKind() != 0) {
        r.mParts |= PART_PAD;
        r.mPadMask = static_cast<u8>(target & 0xFF);
        r.mState |= RAMP1_RUNNING | RAMP2_RUNNING;
    } else {
        r.mPadMask = 0;
        r.mState |= RAMP1_DONE | RAMP2_DONE;
    }
    if (entry.cameraKind() != 0) {
        r.mParts |= PART_CAMERA;
        r.mCameraMask = static_cast<u8>(target >> 16);
        r.mState |= CAMERA_RUNNING;
    } else {
        r.mCameraMask = 0;
        r.mState |= CAMERA_DONE;
    }
    r.mElapsed = 0;
    r.mFadeLength = r.mFadeCount = 0;
    // Full strength, which a request without a position keeps, since computeGains returns early
    // for it.
    for (f32& g : r.mPadGain) g = 1.0f;
    for (f32& g : r.mCameraGain) g = 1.0f;
    r.mRamp[0] = r.mRamp[1] = 0.0f;
    r.mTargetFactor = 0.0f;
    r.mOffset = r.mListener = r.mSource = VxVector4{0.0f, 0.0f, 0.0f, 0.0f};
    r.mSourceUnit = nullptr;
    r.mSourceJoint = -1;
    *slotOut = slot;
    return r.mId;
}

s32 sVibration::request(u32 listNo, u32 priority, u32 target, rVibration* resource) {
    VxSystemLock::Guard guard(getLock());
    u32 slot = 0;
    return start(listNo, priority, target, resource, &slot);
}

s32 sVibration::requestAt(u32 listNo, u32 priority, const VxVector4& position, u32 target, rVibration* resource) {
    VxSystemLock::Guard guard(getLock());
    u32 slot = 0;
    const s32 id = start(listNo, priority, target, resource, &slot);
    if (id < 0) return id;
    Request& r = mRequest[slot];
    // Listener mode 1 turns distance attenuation on; source mode 2 is a fixed point.
    r.mState |= 1u << LISTENER_SHIFT | 2u << SOURCE_SHIFT;
    r.mSource = {position.x, position.y, position.z, 0.0f};
    computeGains(r);
    return id;
}

s32 sVibration::requestOnUnit(u32 listNo, u32 priority, uCoord* unit, s32 joint, u32 target, rVibration* resource) {
    VxSystemLock::Guard guard(getLock());
    u32 slot = 0;
    const s32 id = start(listNo, priority, target, resource, &slot);
    if (id < 0) return id;
    Request& r = mRequest[slot];
    // Checked after start, so the slot has to be freed again here; the id it used is skipped.
    if (!unit || !unit->isActive()) {
        freeSlot(r);
        return -1;
    }
    // Source mode 3 follows the unit's joint: computeGains reads its position anew on each call.
    r.mState |= 1u << LISTENER_SHIFT | 3u << SOURCE_SHIFT;
    r.mSourceUnit = unit;
    r.mSourceJoint = joint;
    computeGains(r);
    return id;
}

void sVibration::requestEvent() {
    if (!mpVibration) return;
    // Packs both masks in the layout start unpacks. The id of the new request is dropped, so the
    // event's requests are not kept track of here.
    const u32 t = mVibPad | (mVibCamera << 16);
    switch (mVibReqType) {
        case 1: requestAt(mVibListNo, mVibPriority, mVibPos, t, mpVibration); break;
        case 2: requestOnUnit(mVibListNo, mVibPriority, mpVibUnit, mVibUnitParentNo, t, mpVibration); break;
        default: request(mVibListNo, mVibPriority, t, mpVibration); break;
    }
}

void sVibration::cancel(s32 id) {
    if (id < 0) return;
    VxSystemLock::Guard guard(getLock());
    // The mParts test matters because a freed slot keeps its old id. The request ends without a
    // fade, and its last output stands until the next update rebuilds the outputs.
    for (Request& r : mRequest)
        if (r.mParts != 0 && r.mId == id) {
            freeSlot(r);
            return;
        }
}

void sVibration::stopAll() {
    VxSystemLock::Guard guard(getLock());
    for (Request& r : mRequest) freeSlot(r);
}

void sVibration::finishAll(f32 seconds) {
    // Written as a negation so that a value that is not a number is refused too.
    if (!(seconds > 0.001f)) return;
    VxSystemLock::Guard guard(getLock());
    const f32 ms = seconds * 1000.0f;
    // Clamped to what the 16-bit counter holds: 0.5 seconds gives 500, anything from 65.535
    // seconds on gives 65535.
    const u16 length = ms >= 65535.0f ? 65535 : static_cast<u16>(ms);
    for (Request& r : mRequest) {
        // A fade already under way keeps its length and progress, so repeated calls do not prolong
        // it.
        if (r.mParts == 0 || (r.mState & FINISHING)) continue;
        r.mFadeLength = length;
        r.mFadeCount = 0;
        r.mState |= FINISHING;
    }
}

// ---- The frame's update ----

void sVibration::computeGains(Request& r) {
    if (r.listenerMode() != 1) return;
    if (r.sourceMode() == 3) {
        cUnit* unit = r.mSourceUnit.get();
        uCoord* coord = unit && unit->isActive() ? unit->as<uCoord>() : nullptr;
        const VxMatrix* world = coord ? coord->getWorldMatrix(r.mSourceJoint) : nullptr;
        if (world) {
            r.mSource = {world->m[3][0], world->m[3][1], world->m[3][2], 0.0f};
        } else {
            // The unit is gone: the vibration stays where it was last seen.
            r.mState = (r.mState & ~(0xFu << SOURCE_SHIFT)) | 2u << SOURCE_SHIFT;
        }
    }
    rVibration::Entry entry;
    const bool haveEntry = r.mpResource && r.mpResource->getEntry(r.mListNo, &entry);
    const sCamera* cameras = sCamera::getInstance();
    auto listenerOf = [&](u32 viewport) {
        const uCamera* camera = cameras ? cameras->getViewportCamera(viewport) : nullptr;
        // Without a camera the listener is mListener, which start sets to the origin.
        return camera ? camera->getWorldEye() : r.mListener;
    };
    rVibration::PadRecord pad;
    // Gains change only when the record has its top flag bit set. Each pad listens from the
    // viewport assigned to it in mPadViewportNo, whereas camera i below listens from viewport i.
    if ((r.mParts & PART_PAD) && haveEntry && r.mpResource->getPadRecord(entry.padOffset(), &pad) &&
        (pad.mFlags & 0x80000000u)) {
        for (u32 b = 0; b < kPads; ++b)
            if (r.mPadMask & (1u << b))
                r.mPadGain[b] =
                    attenuation(vxLength3(vxSub(listenerOf(mPadViewportNo[b]), r.mSource)), pad.mNear, pad.mFar);
    }
    rVibration::CameraRecord camera;
    if ((r.mParts & PART_CAMERA) && haveEntry && r.mpResource->getCameraRecord(entry.cameraOffset(), &camera) &&
        (camera.mFlags & 0x80000000u)) {
        for (u32 i = 0; i < 8; ++i)
            if (r.mCameraMask & (1u << i))
                r.mCameraGain[i] = attenuation(vxLength3(vxSub(listenerOf(i), r.mSource)), camera.mNear, camera.mFar);
    }
}

// Returns true while the request is to be mixed, false once its slot is freed. The slot must be in
// use, as its resource is read without a check.
bool sVibration::advance(Request& r) {
    // While paused, time and ramps stand still but the gains still follow moving cameras and
    // units.
    if (nInput::mainPaused()) {
        computeGains(r);
        return true;
    }
    const f64 rate = nInput::mainFrameRate();
    // Converts the frame's time into the resource's ticks: a base rate of 30 at a frame rate of 60
    // turns a delta of 16 into 8 ticks. The clamps come before the cast because converting an
    // out-of-range value to an integer is undefined.
    f64 t = rate > 0.0 ? static_cast<f64>(r.mpResource->mBaseFps) / rate * static_cast<f64>(mDeltaTime) : 0.0;
    if (!(t >= 0.0)) t = 0.0;
    if (t > 4294967295.0) t = 4294967295.0;
    const u32 ticks = static_cast<u32>(t);

    f32 fade = 1.0f;
    if (r.mState & FINISHING) {
        // Counted past 16 bits, so a long frame cannot wrap the fade back to
        // its start.
        const u32 count = static_cast<u32>(r.mFadeCount) + (ticks > 0xFFFF ? 0xFFFFu : ticks);
        // The end of the fade frees the whole request, even if a ramp or the shake has time left.
        if (count >= r.mFadeLength) {
            freeSlot(r);
            return false;
        }
        r.mFadeCount = static_cast<u16>(count);
        // With length 500 and count 125 this is 375 / 500 = 0.75. The test above guarantees a
        // length of at least 1 here.
        fade = static_cast<f32>(r.mFadeLength - r.mFadeCount) / static_cast<f32>(r.mFadeLength);
    }

    rVibration::Entry entry;
    const bool haveEntry = r.mpResource->getEntry(r.mListNo, &entry);

    // Done flags set further down are acted on here at the next call, so a ramp's end value still
    // reaches the output once.
    if ((r.mState & (RAMP1_DONE | RAMP2_DONE)) == (RAMP1_DONE | RAMP2_DONE)) {
        r.mParts = static_cast<u8>(r.mParts & ~PART_PAD);
    } else if (haveEntry && entry.padKind() == 1) {
        rVibration::PadRecord pad;
        const bool haveRecord = entry.padOffset() != 0 && r.mpResource->getPadRecord(entry.padOffset(), &pad);
        for (u32 k = 0; k < 2; ++k) {
            const u32 running = k == 0 ? RAMP1_RUNNING : RAMP2_RUNNING;
            if (!(r.mState & running)) continue;
            // Relies on each done flag being the bit directly above its running flag.
            const u32 done = running << 1;
            // Also keeps a zero duration away from the division below.
            if (!haveRecord || pad.mDuration[k] == 0) {
                r.mState = (r.mState & ~running) | done;
            } else if (r.mElapsed < pad.mDuration[k]) {
                // From start 1 to end 0 over 200 ticks, elapsed 50 gives f = 0.25 and a strength
                // of 0.75, before the fade.
                const f32 f = static_cast<f32>(r.mElapsed) / static_cast<f32>(pad.mDuration[k]);
                r.mRamp[k] = ((1.0f - f) * pad.mStart[k] + f * pad.mEnd[k]) * fade;
            } else {
                // Once done, this ramp is not computed again and holds this value until the other
                // one ends too.
                r.mRamp[k] = pad.mEnd[k] * fade;
                r.mState = (r.mState & ~running) | done;
            }
        }
    }

    if (r.mState & CAMERA_DONE) {
        r.mParts = static_cast<u8>(r.mParts & ~PART_CAMERA);
    } else if (haveEntry && entry.cameraKind() == 1) {
        rVibration::CameraRecord camera;
        const bool haveRecord =
            entry.cameraOffset() != 0 && r.mpResource->getCameraRecord(entry.cameraOffset(), &camera);
        if (!haveRecord || r.mElapsed >= camera.mDuration) {
            r.mOffset = VxVector4{0.0f, 0.0f, 0.0f, 0.0f};
            r.mState = (r.mState & ~CAMERA_RUNNING) | CAMERA_DONE;
        } else {
            f32 s = 0.0f;
            // A period of 0 has no phase: no offset.
            if (camera.mPeriod != 0) {
                // One period spans 4096 steps, rounded to the nearest: period 100 at elapsed 25
                // gives 102450 / 100 = 1024, a quarter turn. The product needs 64 bits once
                // elapsed reaches 1048576; the mask folds later periods onto the table.
                const u64 k = (static_cast<u64>(r.mElapsed) * 4096 + camera.mPeriod / 2) / camera.mPeriod;
                s = gSinTable.mSin[k & VxSinTable::kMask];
            }
            f32 scale = s * fade;
            // Linear tail: duration 400 and fade-out 100 at elapsed 350 scale by 50 / 100 = 0.5. A
            // fade-out of 0 never divides, since elapsed is below the duration here.
            if (r.mElapsed > camera.mDuration - camera.mFadeOut)
                scale *= static_cast<f32>(camera.mDuration - r.mElapsed) / static_cast<f32>(camera.mFadeOut);
            r.mOffset = vxScale(camera.mAmplitude, scale);
            r.mOffset.w = 0.0f;
        }
        if (haveRecord) r.mTargetFactor = camera.mTargetFactor;
    }

    if (r.mParts == 0) {
        freeSlot(r);
        return false;
    }
    // Advanced after the values are computed, so a new request's first update plays tick 0.
    r.mElapsed += ticks;
    computeGains(r);
    return true;
}

void sVibration::update() {
    VxSystemLock::Guard guard(getLock());
    const u64 now = getClock();
    // The first update has no earlier clock value to compare with, so it moves nothing forward.
    const u32 delta = mLastClock == 0 ? 0 : static_cast<u32>(now - mLastClock);
    mLastClock = now;
    const f64 scaled = static_cast<f64>(delta) * static_cast<f64>(mDeltaTimeScale);
    // Fractions are dropped; a negative scale, or one that is not a number, gives 0.
    mDeltaTime = scaled >= 1.0 ? (scaled >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<u32>(scaled)) : 0;

    u32 padTop = 0, cameraTop = 0;
    // The top priorities are known only once each request has advanced, so mixing needs a second
    // loop. Requests that end in this loop no longer hold back lower ones. Pads and cameras have
    // separate tops, and a top of 0 still lets priority 0 play.
    for (Request& r : mRequest) {
        if (r.mParts == 0 || !advance(r)) continue;
        if ((r.mParts & PART_PAD) && r.mPriority > padTop) padTop = r.mPriority;
        if ((r.mParts & PART_CAMERA) && r.mPriority > cameraTop) cameraTop = r.mPriority;
    }

    clearOutputs();
    for (const Request& r : mRequest) {
        // Requests of lower priority stay silent but keep advancing, so they come back part-way
        // through, not from their start.
        if ((r.mParts & PART_PAD) && r.mPriority == padTop) {
            for (u32 b = 0; b < kPads; ++b) {
                if (!(r.mPadMask & (1u << b))) continue;
                PadOutput& out = mPadOutput[b];
                out.mActive = 1;
                const f32 low = r.mRamp[0] * r.mPadGain[b];
                const f32 high = r.mRamp[1] * r.mPadGain[b];
                // Requests of equal priority do not add up on a pad: each motor takes the
                // strongest. Camera offsets below are summed instead.
                if (low > out.mLow) out.mLow = low;
                if (high > out.mHigh) out.mHigh = high;
            }
        }
        if ((r.mParts & PART_CAMERA) && r.mPriority == cameraTop) {
            for (u32 i = 0; i < 8; ++i) {
                if (!(r.mCameraMask & (1u << i))) continue;
                CameraOutput& out = mCameraOutput[i];
                out.mActive = 1;
                out.mEyeOffset = vxAdd(out.mEyeOffset, vxScale(r.mOffset, r.mCameraGain[i]));
                // The factor is the target's share of the eye's offset: 1 shifts the whole view
                // sideways, 0 keeps the target in place so the view turns around it.
                out.mTargetOffset = vxAdd(out.mTargetOffset, vxScale(r.mOffset, r.mTargetFactor * r.mCameraGain[i]));
                out.mEyeOffset.w = out.mTargetOffset.w = 0.0f;
            }
        }
    }
}

// ---- The camera's shake ----

VxMatrix* sVibration::getShakenViewMatrix(VxMatrix* out, u32 viewport, uCamera* camera) {
    if (!out || !camera) return out;
    VxMatrix view;
    // The unshaken view is needed first, because its rotation carries the shake offsets into world
    // space.
    camera->getViewMatrix(&view);
    const CameraOutput& shake = getCameraOutput(viewport);
    // A viewport number out of range gets zero offsets, which leaves the camera's own eye and
    // target.
    const bool shaking = viewport < kViewports;
    const VxVector4 zero{0.0f, 0.0f, 0.0f, 0.0f};
    const VxVector4 eye = vxAdd(camera->getWorldEye(), mulColumn(view, shaking ? shake.mEyeOffset : zero));
    const VxVector4 target = vxAdd(camera->getWorldTarget(), mulColumn(view, shaking ? shake.mTargetOffset : zero));
    *out = matrixLookAt(eye, target, camera->mCameraUp);
    return out;
}
