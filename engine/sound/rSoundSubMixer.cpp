/*
 * Keeps a preset of faders and moves it to and from a packed binary form and an XML form. The
 * binary load reads the header into locals, checks that the fader table fits, then replaces the
 * faders and rebuilds the number index. The XML load fills a scratch preset and takes over its
 * fader objects. The preset owns the faders in its array, and the index holds positions in that
 * array, so it has to be rebuilt after the faders change.
 */
#include "engine/sound/rSoundSubMixer.h"

#include <cstring>

#include "engine/core/VxPropertyList.h"
#include "engine/core/VxSerializer.h"
#include "engine/sound/cSoundBytes.h"
#include "engine/sound/rSoundSimpleCurve.h"

VX_DTI_DEFINE(rSoundSubMixer, cResource, 0);
VX_DTI_DEFINE_NAMED(rSoundSubMixer::Fader, "rSoundSubMixer::Fader", VxObject, 0);
VX_DTI_DEFINE(rSoundSubMixerXml, rSoundSubMixer, 0);

namespace {

constexpr char kSoundSubMixerMagic[4] = {'S', 'M', 'X', 'R'};
constexpr u32 kXmlCapacity = 0x10000;

}  // namespace

void rSoundSubMixer::Fader::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_U8>(this, "mFaderID", &mFaderID);
    list->addMember<VX_TYPE_S16>(this, "mSendID", &mSendID);
    list->addMember<VX_TYPE_F32>(this, "mVol", &mVol);
    list->addMember<VX_TYPE_BOOL>(this, "mAbs", &mAbs);
    list->addMember<VX_TYPE_S16>(this, "mCurve", &mCurve);
    list->addMember<VX_TYPE_U16>(this, "mTransitionTime", &mTransitionTime);
    list->addMember<VX_TYPE_U16>(this, "mSustainTime", &mSustainTime);
    list->addMember<VX_TYPE_U16>(this, "mReleaseTime", &mReleaseTime);
    list->addMember<VX_TYPE_S8>(this, "mEqNo", &mEqNo);
    list->addMember<VX_TYPE_S8>(this, "mEqEffectNo", &mEqEffectNo);
    list->addMember<VX_TYPE_S8>(this, "mEffectNo", &mEffectNo);
    list->addMember<VX_TYPE_BOOL>(this, "mSetFlag", &mSetFlag, 0x20000000);
}

rSoundSubMixer::rSoundSubMixer() {
    mAttr = 0x12;
    mFaders.mAutoDelete = true;
    mCurrentFaders.mAutoDelete = true;
}

rSoundSubMixer::~rSoundSubMixer() {
    for (u32 n = 0; n < kCurves; ++n) setCurve(n, nullptr);
    mCurrentFaders.deleteAll(true);
    clearFaders();
}

// The curves, mCurrentFaders and the number index are not listed here, so the XML form does not
// carry them.
void rSoundSubMixer::registerProperties(VxPropertyList* list) {
    cResource::registerProperties(list);
    list->addMember<VX_TYPE_BOOL>(this, "mActive", &mActive);
    list->addMember<VX_TYPE_S8>(this, "mPriority", &mPriority);
    list->addMemberArray<VX_TYPE_S32>(this, "mEQPreset", mEQPreset);
    list->addMemberArray<VX_TYPE_S32>(this, "mReverbPreset", mReverbPreset);
    list->addMember<VX_TYPE_U32>(this, "mCurveStyle", &mCurveStyle);
    list->addMember<VX_TYPE_CLASS>(this, "mFaders", &mFaders);
}

void rSoundSubMixer::clearFaders() { mFaders.deleteAll(true); }

// Copies the values into a new fader that mFaders owns; the returned pointer lasts until the
// faders are cleared. The number index is not updated, so buildFaderIndex has to follow the last
// addition.
rSoundSubMixer::Fader* rSoundSubMixer::addFader(const Fader& values) {
    auto* f = new Fader();
    f->mVol = values.mVol;
    f->mSendID = values.mSendID;
    f->mTransitionTime = values.mTransitionTime;
    f->mCurve = values.mCurve;
    f->mSustainTime = values.mSustainTime;
    f->mReleaseTime = values.mReleaseTime;
    f->mFaderID = values.mFaderID;
    f->mEqNo = values.mEqNo;
    f->mEqEffectNo = values.mEqEffectNo;
    f->mEffectNo = values.mEffectNo;
    f->mAbs = values.mAbs;
    f->mSetFlag = values.mSetFlag;
    mFaders.push(f);
    return f;
}

u8 rSoundSubMixer::highestFaderID() const {
    u8 high = 0;
    for (u32 i = 0; i < getFaderCount(); ++i)
        if (getFader(i)->mFaderID > high) high = getFader(i)->mFaderID;
    return high;
}

bool rSoundSubMixer::buildFaderIndex() {
    // Faders numbered 2, 5, 2 give six entries: position 2 holds 2, the later duplicate, position
    // 5 holds 1, and the rest hold kNoFader. Without faders there is one entry, kNoFader.
    mFaderIndex.assign(static_cast<size_t>(highestFaderID()) + 1, kNoFader);
    for (u32 i = 0; i < getFaderCount(); ++i) mFaderIndex[getFader(i)->mFaderID] = static_cast<u16>(i);
    return true;
}

bool rSoundSubMixer::acceptsOver(const rSoundSubMixer& incoming) const {
    // Against a preset of priority 5, an incoming 4 is refused while 5, -1 and -2 are accepted.
    return incoming.mPriority == -1 || incoming.mPriority == -2 || incoming.mPriority >= mPriority;
}

void rSoundSubMixer::setCurve(u32 n, rSoundSimpleCurve* curve) {
    if (n >= kCurves || mpCurve[n] == curve) return;
    // The new curve is counted before the old one is released, so a release that destroys the old
    // curve cannot take the new one with it.
    if (curve) curve->addRef();
    if (mpCurve[n]) mpCurve[n]->release();
    mpCurve[n] = curve;
}

bool rSoundSubMixer::load(VxStream* stream) {
    std::vector<u8> block;
    if (!readWholeSoundStream(stream, &block)) return false;
    cSoundByteReader in(block.data(), block.size());
    u8 magic[4] = {};
    in.bytes(magic, 4);
    if (!in.ok() || std::memcmp(magic, kSoundSubMixerMagic, 4) != 0 || in.u32v() != kVersion) return false;
    const bool active = in.u8v() != 0;
    // The byte is cast back to signed: the default priority -2 is stored as 0xFE and returns as
    // -2.
    const s8 priority = static_cast<s8>(in.u8v());
    // Skips the two filler bytes after the priority, from 10 to 12. Nine equaliser words, four
    // reverb words and the count then bring the header to 12 + 36 + 16 + 4 = 68 bytes.
    in.seek(12);
    s32 eq[kEqPresets], reverb[kReverbPresets];
    for (s32& v : eq) v = in.s32v();
    for (s32& v : reverb) v = in.s32v();
    const u32 count = in.u32v();
    // The count comes from the file: a table the file does not hold is
    // refused rather than read as zeros.
    if (!in.ok() || static_cast<u64>(count) * kFaderBytes > in.left()) return false;

    // Nothing in the preset changes before this point, which is what lets a refused file keep the
    // old faders. The layout has no place for mCurveStyle or the curves, so they stay as they
    // were.
    clearFaders();
    mActive = active;
    mPriority = priority;
    std::memcpy(mEQPreset, eq, sizeof eq);
    std::memcpy(mReverbPreset, reverb, sizeof reverb);
    for (u32 i = 0; i < count; ++i) {
        // Records are packed without alignment, 20 bytes each, so the third one starts at 68 + 2 *
        // 20 = 108.
        in.seek(kHeaderBytes + static_cast<size_t>(i) * kFaderBytes);
        // mSetFlag is not in the file; the default true marks each loaded fader as new values to
        // take over.
        Fader f;
        f.mFaderID = in.u8v();
        f.mSendID = in.s16v();
        f.mVol = in.f32v();
        f.mEqNo = static_cast<s8>(in.u8v());
        f.mEqEffectNo = static_cast<s8>(in.u8v());
        f.mEffectNo = static_cast<s8>(in.u8v());
        f.mAbs = in.u8v() != 0;
        in.u8v();
        f.mTransitionTime = in.u16v();
        f.mCurve = in.s16v();
        f.mSustainTime = in.u16v();
        f.mReleaseTime = in.u16v();
        addFader(f);
    }
    // The old index still describes the faders just deleted, so it is rebuilt before the load
    // reports success.
    return buildFaderIndex();
}

// Field order and widths must mirror load exactly, since neither form of the data names its
// fields. Three faders make 68 + 60 = 128 bytes.
bool rSoundSubMixer::save(VxStream* stream) {
    cSoundByteWriter out;
    out.bytes(kSoundSubMixerMagic, 4);
    out.u32v(kVersion);
    out.u8v(mActive ? 1 : 0);
    out.u8v(static_cast<u8>(mPriority));
    out.u16v(0);
    for (s32 v : mEQPreset) out.u32v(static_cast<u32>(v));
    for (s32 v : mReverbPreset) out.u32v(static_cast<u32>(v));
    out.u32v(getFaderCount());
    for (u32 i = 0; i < getFaderCount(); ++i) {
        const Fader& f = *getFader(i);
        out.u8v(f.mFaderID);
        out.u16v(static_cast<u16>(f.mSendID));
        out.u32v(soundFloatWord(f.mVol));
        out.u8v(static_cast<u8>(f.mEqNo));
        out.u8v(static_cast<u8>(f.mEqEffectNo));
        out.u8v(static_cast<u8>(f.mEffectNo));
        out.u8v(f.mAbs ? 1 : 0);
        out.u8v(0);
        out.u16v(f.mTransitionTime);
        out.u16v(static_cast<u16>(f.mCurve));
        out.u16v(f.mSustainTime);
        out.u16v(f.mReleaseTime);
    }
    writeWholeSoundStream(stream, out.mBytes);
    return true;
}

bool rSoundSubMixerXml::load(VxStream* stream) {
    // Read into a scratch preset, so that a refused document keeps the
    // faders this one has.
    rSoundSubMixerXml scratch;
    VxSerializer s;
    s.setObjectCapacity(kXmlCapacity);
    if (!stream || !s.loadXml(stream, VxSerializer::kSceneHeader, &scratch, VxSerializer::MODE_ALL)) return false;
    clearFaders();
    // Only Fader objects are taken, because getFader casts the array's elements without checking
    // them.
    for (u32 i = 0; i < scratch.mFaders.getLength(); ++i)
        if (VxObject* f = scratch.mFaders.get(i); f && f->isKindOf(&Fader::DTI)) mFaders.push(f);
    // The faders are now in both arrays. Scratch must stop owning them, and it must also be
    // emptied, because its destructor runs clearFaders and would delete the objects this preset
    // has just taken.
    scratch.mFaders.mAutoDelete = false;
    // Objects of other classes were not taken over and have no owner left, so they are deleted by
    // hand.
    for (u32 i = 0; i < scratch.mFaders.getLength(); ++i)
        if (VxObject* f = scratch.mFaders.get(i); f && !f->isKindOf(&Fader::DTI)) delete f;
    scratch.mFaders.resize(0);
    mActive = scratch.mActive;
    mPriority = scratch.mPriority;
    std::memcpy(mEQPreset, scratch.mEQPreset, sizeof mEQPreset);
    std::memcpy(mReverbPreset, scratch.mReverbPreset, sizeof mReverbPreset);
    mCurveStyle = scratch.mCurveStyle;
    return true;
}

bool rSoundSubMixerXml::save(VxStream* stream) {
    VxSerializer s;
    s.setObjectCapacity(kXmlCapacity);
    // A null stream gives false before the serializer is asked to write. The header has to be the
    // one load expects.
    return stream && s.saveXml(stream, VxSerializer::kSceneHeader, this, VxSerializer::MODE_ALL);
}
