/*
 * Drives one sound effect per curve of the held engine resource from a single control value. On
 * each move the value is mapped, then updateCurve looks it up among each curve's points, starts
 * the effect if it is not active and sets its volume and pitch. Every call to the sound system is
 * keyed by request, number and mpTarModel, so a sound can be reached again only with the same
 * target model it was started with. mbPlayResouce gates it all: while it is off, move releases the
 * curves' sounds.
 */
#include "engine/sound/uSoundEngine.h"

#include "engine/core/VxPropertyList.h"
#include "engine/sound/rSoundEngine.h"
#include "engine/sound/rSoundRequest.h"
#include "engine/sound/sSound.h"
#include "engine/sound/uSoundSe.h"

VX_DTI_DEFINE(uSoundEngine, cUnit, 0);
VX_DTI_DEFINE_NAMED(uSoundEngine::cPointVolume, "uSoundEngine::cPointVolume", VxObject, 0);

namespace {

// The address serves only as a key here and is never dereferenced.
intptr_t owner(const cUnit* requester) { return reinterpret_cast<intptr_t>(requester); }

// A curve's volume in decibels as a gain: exactly -96 dB is silence.
f32 linear(f32 db) { return db == -96.0f ? 0.0f : sSound::dbToLinear(db); }

}  // namespace

void uSoundEngine::cPointVolume::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_F32>(this, "mVolume", &mVolume);
}

// Sounds are released while the engine is still held, because their requests and numbers are read
// from its curves. In a destructor the virtual release resolves to this class's version, even for
// a derived object.
uSoundEngine::~uSoundEngine() {
    stopAllCurves();
    setSoundEngine(nullptr);
}

void uSoundEngine::registerProperties(VxPropertyList* list) {
    cUnit::registerProperties(list);
    list->addAccessorCustom<&uSoundEngine::getEngineProperty, &uSoundEngine::setEngineProperty>(this, "mpSoundEngine",
                                                                                                "resource");
    list->addMember<VX_TYPE_U8>(this, "mSoundEngineType", &mSoundEngineType);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpTarModel", &mpTarModel, 0x100000);
    list->addMember<VX_TYPE_S32>(this, "mJointId", &mJointId);
    list->addMember<VX_TYPE_VECTOR3>(this, "mSetPos", &mSetPos);
    list->addMember<VX_TYPE_F32>(this, "mCtrlParam", &mCtrlParam);
    list->addMember<VX_TYPE_F32>(this, "mCtrlAdjustedParam", &mCtrlAdjustedParam, 0x10000);
    list->addMember<VX_TYPE_BOOL>(this, "mbPlayResouce", &mbPlayResouce);
    list->addEvent<&uSoundEngine::playCurves>(this, "Play Resource Curve");
    list->addEvent<&uSoundEngine::stopAllCurves>(this, "Stop Resource Curve");
}

cResource* uSoundEngine::getEngineProperty() const { return mpSoundEngine; }

// A resource of another class counts as null: it clears the engine instead of leaving the old one
// in place.
void uSoundEngine::setEngineProperty(cResource* const* r) {
    cResource* next = r ? *r : nullptr;
    setSoundEngine(next && next->isKindOf(&rSoundEngine::DTI) ? static_cast<rSoundEngine*>(next) : nullptr);
}

void uSoundEngine::setSoundEngine(rSoundEngine* engine) {
    // Must come before the swap, since the old engine's curves name the sounds to release. It also
    // clears mbPlayResouce, so a new engine stays silent until playCurves is called.
    stopAllCurves();
    nSoundUnit::hold(&mpSoundEngine, engine);
}

void uSoundEngine::stopAllCurves() {
    if (mpSoundEngine)
        for (u32 i = 0; i < mpSoundEngine->getCurveNum(); ++i) {
            const rSoundEngine::EngineCurveData* c = mpSoundEngine->getCurve(i);
            release(c->mpReqSe, static_cast<s32>(c->mReqNo), mpTarModel);
        }
    mbPlayResouce = false;
}

void uSoundEngine::move() {
    const bool needsModel = mSoundEngineType == TYPE_JOINT || mSoundEngineType == TYPE_MODEL;
    // Joint and model sounds need a target to attach to. Without it, or without an engine, even
    // the adjusted value keeps its last state.
    if ((needsModel && !mpTarModel) || !mpSoundEngine) return;
    const rSoundEngineValue* value = mpSoundEngine->getValueResource();
    // Mapped before the play check, so the adjusted value follows the control value while the
    // curves are silent too.
    mCtrlAdjustedParam = value ? value->map(mCtrlParam) : mCtrlParam;
    if (!mbPlayResouce) {
        stopAllCurves();
        return;
    }
    for (u32 i = 0; i < mpSoundEngine->getCurveNum(); ++i) updateCurve(i);
}

// Volume and pitch are separate curves over the same points. Each point has its own x for either,
// so the two are searched independently and p may lie inside one range and outside the other.
void uSoundEngine::updateCurve(u32 index) {
    const rSoundEngine::EngineCurveData& c = *mpSoundEngine->getCurve(index);
    const u32 n = c.getPointNum();
    // One point makes no segment to interpolate in.
    if (!c.mpReqSe || n < 2) return;
    const s32 number = static_cast<s32>(c.mReqNo);
    const f32 p = mCtrlAdjustedParam;
    // An adjusted value of exactly zero means off, even where a segment covers zero.
    if (p == 0.0f) {
        release(c.mpReqSe, number, mpTarModel);
        return;
    }
    const auto* request = c.mpReqSe->as<rSoundRequest>();
    const rSoundRequest::Record* record = request ? request->findRecord(c.mReqNo) : nullptr;
    if (!record) return;

    bool found = false;
    for (u32 i = 0; i + 1 < n && !found; ++i) {
        const rSoundEngine::EnginePointData& a = *c.getPoint(i);
        const rSoundEngine::EnginePointData& b = *c.getPoint(i + 1);
        // Both ends are inclusive and the first match wins, so a p on a shared point uses the
        // segment below it. A NaN fails the test everywhere and ends in the release below.
        if (!(a.mVolumeX <= p && p <= b.mVolumeX)) continue;
        found = true;
        const f32 width = b.mVolumeX - a.mVolumeX;
        const f32 la = linear(a.mVolumeY), lb = linear(b.mVolumeY);
        // The blend is done in gain, not in decibels. From -96 dB at x 0 to 0 dB at x 10, p = 5
        // gives 0 + 5 * (1 - 0) / 10 = 0.5. Two points at the same x would divide by zero, so the
        // second one's gain is taken.
        f32 volume = width > 0.0f ? la + (p - a.mVolumeX) * (lb - la) / width : lb;
        if (volume > sSound::kMaxVolume) volume = sSound::kMaxVolume;
        // Started only when not active, so an effect that has ended by itself starts again on a
        // later move while p stays in range. The volume is set after the start and so reaches a
        // new sound in the same move.
        if (!isPlaying(c.mpReqSe, number, mpTarModel)) {
            switch (mSoundEngineType) {
                case TYPE_JOINT: playOnJoint(c.mpReqSe, number, mpTarModel, mpTarModel, mJointId); break;
                case TYPE_POSITION: playAtPosition(c.mpReqSe, number, mpTarModel, mSetPos); break;
                case TYPE_PLAIN: play(c.mpReqSe, number, mpTarModel); break;
                case TYPE_MODEL: playOnJoint(c.mpReqSe, number, mpTarModel, mpTarModel, -1); break;
                default: break;
            }
        }
        setVolume(c.mpReqSe, number, mpTarModel, volume);
    }
    if (!found) release(c.mpReqSe, number, mpTarModel);

    // Pitch: linear between the points around p, the nearer end's outside;
    // the request's own pitch is added in both cases.
    s32 pitch = p < c.getPoint(0)->mPitchX ? c.getPoint(0)->mPitchY : c.getPoint(n - 1)->mPitchY;
    for (u32 i = 0; i + 1 < n; ++i) {
        const rSoundEngine::EnginePointData& a = *c.getPoint(i);
        const rSoundEngine::EnginePointData& b = *c.getPoint(i + 1);
        if (!(a.mPitchX <= p && p <= b.mPitchX)) continue;
        const f32 width = b.mPitchX - a.mPitchX;
        // With pitch 0 at x 0 and 100 at x 10, p = 2.5 gives 100 / 10 * 2.5 + 0 = 25. The cast
        // drops the fraction towards zero.
        pitch = width > 0.0f ? static_cast<s32>(static_cast<f32>(b.mPitchY - a.mPitchY) / width * (p - a.mPitchX) +
                                                static_cast<f32>(a.mPitchY))
                             : b.mPitchY;
        break;
    }
    setPitch(c.mpReqSe, number, mpTarModel, pitch + record->getPitch());
}

// ---- Requests ----

void uSoundEngine::playAtPosition(cResource* request, s32 number, cUnit* requester, const VxVector4& p) {
    u32 position[5];
    nSoundUnit::positionWords(p, position);
    if (sSound* s = sSound::getInstance()) s->playSeAtPosition(request, number, owner(requester), position);
}

void uSoundEngine::playOnJoint(cResource* request, s32 number, cUnit* requester, cUnit* model, s32 joint) {
    if (sSound* s = sSound::getInstance()) s->playSeOnJoint(request, number, owner(requester), model, joint);
}

void uSoundEngine::play(cResource* request, s32 number, cUnit* requester) {
    if (sSound* s = sSound::getInstance()) s->playSe(request, number, owner(requester));
}

void uSoundEngine::stop(cResource* request, s32 number, cUnit* requester) {
    if (sSound* s = sSound::getInstance()) s->stopSe(request, number, owner(requester), false);
}

void uSoundEngine::release(cResource* request, s32 number, cUnit* requester) {
    if (sSound* s = sSound::getInstance()) s->releaseSe(request, number, owner(requester), false);
}

void uSoundEngine::setVolume(cResource* request, s32 number, cUnit* requester, f32 volume) {
    if (sSound* s = sSound::getInstance()) s->setSeVolume(request, number, owner(requester), volume, false);
}

void uSoundEngine::setPitch(cResource* request, s32 number, cUnit* requester, s32 pitch) {
    if (sSound* s = sSound::getInstance()) s->setSePitch(request, number, owner(requester), pitch, false);
}

// False without a sound system; updateCurve then tries a start, which does nothing either.
bool uSoundEngine::isPlaying(cResource* request, s32 number, cUnit* requester) {
    sSound* s = sSound::getInstance();
    return s && s->isSeActive(request, number, owner(requester));
}
