// The sound system's settings: levels, listeners, voice counts, speaker
// angles and held resources, and their property list.

#include <cmath>

#include "engine/core/VxPropertyList.h"
#include "engine/core/cResource.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxShapeOps.h"
#include "engine/sound/cSoundPanner.h"
#include "engine/sound/rSoundCurveSet.h"
#include "engine/sound/rSoundDirectionalSet.h"
#include "engine/sound/rSoundEQ.h"
#include "engine/sound/rSoundReverb.h"
#include "engine/sound/sSound.h"
#include "engine/sound/sSoundNativeSystemXAudio2.h"
#include "engine/sound/sSoundRing.h"
#include "engine/sound/sSoundVoice.h"

namespace {}  // namespace

// ---- Levels ----

bool sSound::dbToGain(f32 db, f32* gain) {
    // A NaN or infinite level is refused before *gain is touched, so a caller can keep its old
    // value. Otherwise anything at or below kSilenceDb becomes exactly 0 and the rest is
    // 10^(db/20): -6 dB gives about 0.501, +6 dB about 1.995.
    if (!std::isfinite(db)) return false;
    *gain = db <= kSilenceDb ? 0.0f : static_cast<f32>(std::pow(10.0, static_cast<double>(db) / 20.0));
    return true;
}

// Cannot report failure: a level that dbToGain refuses comes back as silence.
f32 sSound::dbToLinear(f32 db) {
    f32 gain = 0.0f;
    return dbToGain(db, &gain) ? gain : 0.0f;
}

const f32 sSound::UnitGain = static_cast<f32>(std::pow(10.0, 0.0));

// The test is false for zero, negative and NaN gains, so log10 sees positive input only. A gain of
// 0.5 gives about -6.02 dB.
f32 sSound::gainToDb(f32 gain) {
    return gain > 0.0f ? static_cast<f32>(20.0 * std::log10(static_cast<double>(gain))) : kSilenceDb;
}

// A refused level leaves the field as it was. Only the upper end needs a cap, since dbToGain never
// gives a negative factor.
void sSound::setMasterGain(f32* field, f32 db) {
    f32 gain;
    if (!dbToGain(db, &gain)) return;
    *field = gain > kMaxVolume ? kMaxVolume : gain;
}

// Answers in decibels, the unit setCategoryMasterVol takes, although the field holds a linear
// factor. An index past the last category reads as silence.
f32 sSound::getCategoryMasterVol(u32 category) const {
    return category < kCategoryNum ? gainToDb(mCategoryVol[category]) : kSilenceDb;
}

namespace {

// Returns a factor from 0 to kMaxVolume. Unlike setMasterGain it replaces bad input instead of
// refusing it, so the old volume is lost. Infinity depends on the unit: as decibels it becomes 0,
// as a linear factor it is capped at kMaxVolume.
f32 masterFactor(f32 value, bool inDecibels) {
    f32 gain = inDecibels ? sSound::dbToLinear(value) : value;
    // Written as a negated test because NaN fails every ordered comparison; gain <= 0.0f would let
    // it through.
    if (!(gain > 0.0f)) gain = 0.0f;  // negative and not-a-number factors are silence
    return gain > sSound::kMaxVolume ? sSound::kMaxVolume : gain;
}

}  // namespace

// Writes the same slot as setCategoryMasterVol(0, ...), but through masterFactor, so a NaN
// silences the category here and is ignored there.
void sSound::setSeMasterVolume(f32 value, bool inDecibels) { mCategoryVol[0] = masterFactor(value, inDecibels); }

void sSound::setBgmMasterVolume(f32 value, bool inDecibels) { mCategoryVol[1] = masterFactor(value, inDecibels); }

void sSound::setCategoryMasterVol(u32 category, f32 db) {
    if (category < kCategoryNum) setMasterGain(&mCategoryVol[category], db);
}

// A linear factor with the total master volume included, unlike getCategoryMasterVol: a total of
// 0.5 and a category of 0.5 give 0.25.
f32 sSound::getCategoryVolume(u32 category) const {
    return category < kCategoryNum ? mTotalMasterVol * mCategoryVol[category] : 0.0f;
}

// Both ends of the range are included and neither is checked against mOutputGain, so the caller
// must pass valid indices. The level is converted once before the loop, so a refused one changes
// no output.
void sSound::setOutputGains(u32 first, u32 last, f32 db) {
    f32 gain;
    if (!dbToGain(db, &gain)) return;
    for (u32 i = first; i <= last; ++i) mOutputGain[i] = gain;
    // Called after the loop so that the native system sees the whole range changed, and is asked
    // once rather than per output.
    if (mpNativeSystem) mpNativeSystem->updateOutputMatrix();
}

void sSound::defaultGains() {
    // -3 dB is a factor of about 0.708.
    for (f32& g : mOutputGain) dbToGain(-3.0f, &g);
    if (mpNativeSystem) mpNativeSystem->updateOutputMatrix();
}

void sSound::setDopplerMasterScaler(f32 value) {
    // The clamp below cannot catch NaN, which fails both comparisons and would be stored as it is.
    if (!std::isfinite(value)) return;
    mDopplerMasterScaler = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

// The threshold lives in the native system. Without one this reads kSilenceDb, and a value passed
// to the setter is dropped, not kept for later.
f32 sSound::getStreamSilentDetectThreshold() const {
    return mpNativeSystem ? mpNativeSystem->getStreamSilentDetectThreshold() : kSilenceDb;
}

void sSound::setStreamSilentDetectThreshold(f32 db) {
    if (mpNativeSystem && std::isfinite(db)) mpNativeSystem->setStreamSilentDetectThreshold(db);
}

// ---- Listeners ----

bool sSound::setListeningMatrix(u32 listener, const VxMatrix& matrix) {
    // The place, the inverse and the panner's matrix all follow from this one matrix, so a
    // listener must be moved through here; writing mMatrix alone would leave the other three
    // stale.
    if (listener >= kListenerNum) return false;
    Listener& l = mListener[listener];
    l.mMatrix = matrix;
    l.mPos = {matrix.m[3][0], matrix.m[3][1], matrix.m[3][2], 0.0f};  // the listener's place: row 3
    vxInverseOrIdentity(matrix, &l.mInverse);
    mpPanner->setListenerMatrix(listener, matrix);
    return true;
}

// An index out of range gives the identity, so the caller gets a usable matrix without testing the
// index.
VxMatrix sSound::getListeningMatrix(u32 listener) const {
    return listener < kListenerNum ? mListener[listener].mMatrix : vxIdentity();
}

VxMatrix sSound::getListeningInverse(u32 listener) const {
    return listener < kListenerNum ? mListener[listener].mInverse : vxIdentity();
}

void sSound::setListenerActive(u32 listener, bool on) {
    // One bit per listener; the range test also keeps the shift below within the mask.
    if (listener >= kListenerNum) return;
    if (on)
        mListenerActive |= 1u << listener;
    else
        mListenerActive &= ~(1u << listener);
    // The mask may not end up empty. Switching off the last active listener turns listener 0 on:
    // with only bit 2 set, clearing it gives 0, then 1. Switching off listener 0 when it is alone
    // therefore has no effect.
    if (mListenerActive == 0) mListenerActive = 1;
}

// ---- Voices in use ----

void sSound::setSeVoiceNum(u32 n) {
    // An unchanged count returns early because the steps below stop every voice in use.
    if (n == mSeVoiceNum || isInert()) return;
    platform::ScopedLock hold(mUpdateLock);
    // Runs over the old count, before it changes. Loops such as the one in exclusiveCut go up to
    // mSeVoiceNum, so a voice left playing beyond a smaller count would no longer be reached by
    // them.
    for (u32 i = 0; i < mSeVoiceNum; ++i) mpSeVoice[i].stop();
    // Taken after mUpdateLock, the same order as in setStreamVoiceNum; keep it, since opposite
    // orders can deadlock. Taking it only now leaves writers free to post while the voices are
    // being stopped.
    platform::ScopedLock w(mpSeRing->mWriteLock);
    // The count stays within 1 and kSeVoiceMax: 0 becomes 1, anything above the maximum becomes
    // the maximum.
    mSeVoiceNum = n == 0 ? 1 : (n > kSeVoiceMax ? kSeVoiceMax : n);
}

void sSound::setStreamVoiceNum(u32 n) {
    if (n == mStreamVoiceNum || isInert()) return;
    platform::ScopedLock hold(mUpdateLock);
    // Same sequence as setSeVoiceNum, but each stream goes through stopStreamAndWait, so this call
    // may take longer with mUpdateLock held.
    for (u32 i = 0; i < mStreamVoiceNum; ++i) stopStreamAndWait(&mpStreamVoice[i]);
    platform::ScopedLock w(mpStreamRing->mWriteLock);
    mStreamVoiceNum = n == 0 ? 1 : (n > kStreamVoiceMax ? kStreamVoiceMax : n);
}

// ---- Speaker angles ----

void sSound::updatePannerAngles() {
    // The channel count picks the angle set: 6 uses mAngleA (front, surround), 8 uses mAngleB
    // (front, surround, enhance). With another count nothing is passed on and the angles are only
    // stored. Each angle is mirrored to both sides: 45 degrees becomes about 0.785 and -0.785
    // radians.
    cSoundPanner* p = mpPanner.get();
    if (mPanChannelNum == 6) {
        p->setFrontPositiveAngle(mAngleA[0] * kVxDegToRad);
        p->setFrontNegativeAngle(-mAngleA[0] * kVxDegToRad);
        p->setSurroundPositiveAngle(mAngleA[1] * kVxDegToRad);
        p->setSurroundNegativeAngle(-mAngleA[1] * kVxDegToRad);
    } else if (mPanChannelNum == 8) {
        p->setFrontPositiveAngle(mAngleB[0] * kVxDegToRad);
        p->setFrontNegativeAngle(-mAngleB[0] * kVxDegToRad);
        p->setSurroundPositiveAngle(mAngleB[1] * kVxDegToRad);
        p->setSurroundNegativeAngle(-mAngleB[1] * kVxDegToRad);
        p->setEnhancePositiveAngle(mAngleB[2] * kVxDegToRad);
        p->setEnhanceNegativeAngle(-mAngleB[2] * kVxDegToRad);
    }
}

namespace {

// The front and rear ranges do not meet, so an accepted front angle is always smaller than an
// accepted rear one. NaN fails the comparisons and is refused too.
bool isFrontAngle(f32 x) { return x >= 0.0f && x < 89.9f; }
bool isRearAngle(f32 x) { return x >= 90.0f && x < 179.9f; }

}  // namespace

void sSound::setFrontAngleA(f32 degrees) {
    if (!isFrontAngle(degrees)) return;
    // Stored whatever the channel count, so it takes effect at the next updatePannerAngles with 6
    // channels.
    mAngleA[0] = degrees;
    updatePannerAngles();
}

void sSound::setSurroundAngleA(f32 degrees) {
    if (!isRearAngle(degrees)) return;
    mAngleA[1] = degrees;
    updatePannerAngles();
}

void sSound::defaultAngleA() {
    mAngleA[0] = 45.0f;
    updatePannerAngles();
    mAngleA[1] = 135.0f;
    updatePannerAngles();
}

void sSound::ituAngleA() {
    // 30 and 110 degrees are the front and surround placement of the ITU-R 5.1 layout.
    mAngleA[0] = 30.0f;
    updatePannerAngles();
    mAngleA[1] = 110.0f;
    updatePannerAngles();
}

void sSound::setFrontAngleB(f32 degrees) {
    if (!isFrontAngle(degrees)) return;
    mAngleB[0] = degrees;
    updatePannerAngles();
}

void sSound::setSurroundAngleB(f32 degrees) {
    if (!isRearAngle(degrees)) return;
    // The surround angle may not pass the enhance angle: with enhance at 150, asking for 160
    // stores 150. To move both further back, raise enhance first.
    mAngleB[1] = std::fmin(degrees, mAngleB[2]);
    updatePannerAngles();
}

void sSound::setEnhanceAngleB(f32 degrees) {
    if (!isRearAngle(degrees)) return;
    // The other half of the same rule: with surround at 135, asking for 120 stores 135. To bring
    // both forward, lower surround first.
    mAngleB[2] = std::fmax(degrees, mAngleB[1]);
    updatePannerAngles();
}

void sSound::defaultAngleB() {
    mAngleB[0] = 45.0f;
    updatePannerAngles();
    // Limited by the enhance angle held on entry, as in setSurroundAngleB, so the panner is not
    // given a surround angle behind the enhance one between the steps. With enhance at 150 the
    // result is 45, 135 and 150.
    mAngleB[1] = std::fmin(mAngleB[2], 135.0f);
    updatePannerAngles();
    mAngleB[2] = std::fmax(mAngleB[1], 150.0f);
    updatePannerAngles();
}

void sSound::ituAngleB() {
    mAngleB[0] = 30.0f;
    updatePannerAngles();
    // Same limits as in defaultAngleB: with enhance at 170, surround becomes 110 and enhance then
    // drops to 149.99998.
    mAngleB[1] = std::fmin(mAngleB[2], 110.0f);
    updatePannerAngles();
    mAngleB[2] = std::fmax(mAngleB[1], 149.99998f);
    updatePannerAngles();
}

// ---- Held resources ----

void sSound::holdResource(cResource** field, cResource* next, const VxDTI* kind) {
    // A resource of the wrong type is ignored and the held one stays. Null passes and empties the
    // field; a null kind skips the type test.
    if (next && kind && !next->isKindOf(kind)) return;
    if (next == *field) return;
    // The new reference is taken before the old one is given up, so a failed addRef leaves the
    // field and its reference intact.
    if (next && !next->addRef()) return;
    cResource* old = *field;
    *field = next;
    // Released only after the field has been rewritten, so the field never points at a resource
    // whose reference is already gone.
    if (old) old->release();
}

// The argument points to the resource pointer, the form the custom accessors below use. It must
// not be null itself, but *resource may be, which empties the field.
void sSound::setCurveSet(cResource* const* resource) { holdResource(&mpCurveSet, *resource, &rSoundCurveSet::DTI); }

void sSound::setDirectionalSet(cResource* const* resource) {
    holdResource(&mpDirectionalSet, *resource, &rSoundDirectionalSet::DTI);
}

void sSound::setReverb(cResource* const* resource) { holdResource(&mpReverb, *resource, &rSoundReverb::DTI); }

void sSound::setEQ(cResource* const* resource) { holdResource(&mpEQ, *resource, &rSoundEQ::DTI); }

// ---- Property list ----

VxObject* sSound::getNativeWinProperty() const {
    // A dynamic_cast of null gives null, so having no native system and having one of another type
    // both end in nullptr.
    auto* layer = dynamic_cast<NativeSystemXAudio2*>(mpNativeSystem.get());
    return layer ? layer->getWinProperty() : nullptr;
}

void sSound::registerProperties(VxPropertyList* list) {
    cSystem::registerProperties(list);
    constexpr u32 kStoredOnly = VxProperty::ATTR_READONLY | VxProperty::ATTR_NOSAVE;
    list->addAccessor<VX_TYPE_CLASS, &sSound::getNativeWinProperty>(this, "NativeSystemWindows");
    // The index is a template argument, so each listener has its own entries. "Active" and "Mute"
    // carry no index in their names; only their place after ListeningMatrix[n] tells which
    // listener they belong to.
    list->addAccessor<VX_TYPE_MATRIX44, &sSound::getListeningMatrixProperty<0>, &sSound::setListeningMatrixProperty<0>>(
        this, "ListeningMatrix[0]");
    list->addAccessor<VX_TYPE_BOOL, &sSound::getActiveProperty<0>, &sSound::setActiveProperty<0>>(this, "Active");
    // Bound to the pair getFalse and ignoreBool, with no listener index; SeRequestKill,
    // StreamRequestKill, Dry and Wet use the same pair.
    list->addAccessor<VX_TYPE_BOOL, &sSound::getFalse, &sSound::ignoreBool>(this, "Mute");
    list->addAccessor<VX_TYPE_MATRIX44, &sSound::getListeningMatrixProperty<1>, &sSound::setListeningMatrixProperty<1>>(
        this, "ListeningMatrix[1]");
    list->addAccessor<VX_TYPE_BOOL, &sSound::getActiveProperty<1>, &sSound::setActiveProperty<1>>(this, "Active");
    list->addAccessor<VX_TYPE_BOOL, &sSound::getFalse, &sSound::ignoreBool>(this, "Mute");
    list->addAccessor<VX_TYPE_MATRIX44, &sSound::getListeningMatrixProperty<2>, &sSound::setListeningMatrixProperty<2>>(
        this, "ListeningMatrix[2]");
    list->addAccessor<VX_TYPE_BOOL, &sSound::getActiveProperty<2>, &sSound::setActiveProperty<2>>(this, "Active");
    list->addAccessor<VX_TYPE_BOOL, &sSound::getFalse, &sSound::ignoreBool>(this, "Mute");
    list->addAccessor<VX_TYPE_MATRIX44, &sSound::getListeningMatrixProperty<3>, &sSound::setListeningMatrixProperty<3>>(
        this, "ListeningMatrix[3]");
    list->addAccessor<VX_TYPE_BOOL, &sSound::getActiveProperty<3>, &sSound::setActiveProperty<3>>(this, "Active");
    list->addAccessor<VX_TYPE_BOOL, &sSound::getFalse, &sSound::ignoreBool>(this, "Mute");
    list->addAccessor<VX_TYPE_F32, &sSound::getTotalMasterVol, &sSound::setTotalMasterVol>(this, "TotalMasterVol");
    // The template index is the slot in mCategoryVol, so the names must keep this order: 0 and 1
    // are also what setSeMasterVolume and setBgmMasterVolume write.
    list->addAccessor<VX_TYPE_F32, &sSound::getCategoryProperty<0>, &sSound::setCategoryProperty<0>>(this,
                                                                                                     "SeMasterVol");
    list->addAccessor<VX_TYPE_F32, &sSound::getCategoryProperty<1>, &sSound::setCategoryProperty<1>>(this,
                                                                                                     "BgmMasterVol");
    list->addAccessor<VX_TYPE_F32, &sSound::getCategoryProperty<2>, &sSound::setCategoryProperty<2>>(this,
                                                                                                     "EnvMasterVol");
    list->addAccessor<VX_TYPE_F32, &sSound::getCategoryProperty<3>, &sSound::setCategoryProperty<3>>(this,
                                                                                                     "VoiceMasterVol");
    list->addAccessor<VX_TYPE_F32, &sSound::getCategoryProperty<4>, &sSound::setCategoryProperty<4>>(this,
                                                                                                     "SystemMasterVol");
    list->addAccessor<VX_TYPE_F32, &sSound::getCategoryProperty<5>, &sSound::setCategoryProperty<5>>(this,
                                                                                                     "EventMasterVol");
    list->addAccessor<VX_TYPE_F32, &sSound::getLfeMasterVol, &sSound::setLfeMasterVol>(this, "LFEMasterVol");
    list->addAccessorCustom<&sSound::getCurveSet, &sSound::setCurveSet>(this, "mpCurveSet", "resource");
    list->addAccessorCustom<&sSound::getDirectionalSet, &sSound::setDirectionalSet>(this, "mpDirectionalSet",
                                                                                    "resource");
    list->addAccessorCustom<&sSound::getReverb, &sSound::setReverb>(this, "Reverb", "resource");
    list->addAccessorCustom<&sSound::getEQ, &sSound::setEQ>(this, "EQ", "resource");
    list->addAccessor<VX_TYPE_F32, &sSound::getDopplerMasterScaler, &sSound::setDopplerMasterScaler>(
        this, "DopplerMasterScaler");
    // Bound straight to the field, so a written value gets no range check, unlike
    // DopplerMasterScaler, which is clamped to 0 to 1.
    list->addMember<VX_TYPE_F32>(this, "mSonicSpeed", &mSonicSpeed);
    // "Front", "Surround" and the two angle events appear twice: first for the 6-channel set, then
    // for the 8-channel set, which adds "Enhance".
    list->addAccessor<VX_TYPE_F32, &sSound::getFrontAngleA, &sSound::setFrontAngleA>(this, "Front");
    list->addAccessor<VX_TYPE_F32, &sSound::getSurroundAngleA, &sSound::setSurroundAngleA>(this, "Surround");
    list->addEvent<&sSound::defaultAngleA>(this, "Default Angle");
    list->addEvent<&sSound::ituAngleA>(this, "ITU-R Angle");
    list->addAccessor<VX_TYPE_F32, &sSound::getFrontAngleB, &sSound::setFrontAngleB>(this, "Front");
    list->addAccessor<VX_TYPE_F32, &sSound::getSurroundAngleB, &sSound::setSurroundAngleB>(this, "Surround");
    list->addAccessor<VX_TYPE_F32, &sSound::getEnhanceAngleB, &sSound::setEnhanceAngleB>(this, "Enhance");
    list->addEvent<&sSound::defaultAngleB>(this, "Default Angle");
    list->addEvent<&sSound::ituAngleB>(this, "ITU-R Angle");
    list->addAccessor<VX_TYPE_F32, &sSound::getCenterGain, &sSound::setCenterGain>(this, "CenterGain");
    list->addAccessor<VX_TYPE_F32, &sSound::getLfeGain, &sSound::setLfeGain>(this, "LFEGain");
    list->addAccessor<VX_TYPE_F32, &sSound::getSurroundGain, &sSound::setSurroundGain>(this, "SurroundGain");
    list->addAccessor<VX_TYPE_F32, &sSound::getEnhanceGain, &sSound::setEnhanceGain>(this, "EnhanceGain");
    list->addEvent<&sSound::defaultGains>(this, "DefaultGains");
    list->addAccessor<VX_TYPE_BOOL, &sSound::getFalse, &sSound::ignoreBool>(this, "SeRequestKill");
    list->addAccessor<VX_TYPE_BOOL, &sSound::getFalse, &sSound::ignoreBool>(this, "StreamRequestKill");
    list->addEvent<&sSound::stopAllSe>(this, "SE All Stop");
    list->addEvent<&sSound::stopAllStream>(this, "Stream All Stop");
    list->addAccessor<VX_TYPE_BOOL, &sSound::getFalse, &sSound::ignoreBool>(this, "Dry");
    list->addAccessor<VX_TYPE_BOOL, &sSound::getFalse, &sSound::ignoreBool>(this, "Wet");
    list->addAccessor<VX_TYPE_U32, &sSound::getSeLinkMax, &sSound::setSeLinkMax>(this, "SeLinkMax");
    list->addAccessor<VX_TYPE_U32, &sSound::getStreamLinkMax, &sSound::setStreamLinkMax>(this, "StreamLinkMax");
    // Writing a different voice count here is not a passive edit: the setters stop every voice of
    // that kind in use.
    list->addAccessor<VX_TYPE_U32, &sSound::getSeVoiceNum, &sSound::setSeVoiceNum>(this, "SeVoiceNum");
    list->addAccessor<VX_TYPE_U32, &sSound::getStreamVoiceNum, &sSound::setStreamVoiceNum>(this, "StreamVoiceNum");
    list->addAccessor<VX_TYPE_U32, &sSound::getSeEntryNum, &sSound::setSeEntryNum>(this, "SeEntryNum");
    list->addAccessor<VX_TYPE_U32, &sSound::getStreamEntryNum, &sSound::setStreamEntryNum>(this, "StreamEntryNum");
    list->addAccessor<VX_TYPE_BOOL, &sSound::getIsStereoLFE, &sSound::setIsStereoLFE>(this, "IsStereoLFE");
    list->addAccessor<VX_TYPE_BOOL, &sSound::getIs51SourceDiffuse, &sSound::setIs51SourceDiffuse>(this,
                                                                                                  "Is51SourceDiffuse");
    list->addMember<VX_TYPE_BOOL>(this, "mIsPanDepthMinus3dB", &mIsPanDepthMinus3dB);
    list->addAccessor<VX_TYPE_F32, &sSound::getStreamSilentDetectThreshold, &sSound::setStreamSilentDetectThreshold>(
        this, "StreamSilentDetectThreshold");
    list->addMember<VX_TYPE_U32>(this, "mReverbChannelNum", &mReverbChannelNum, kStoredOnly);
}
