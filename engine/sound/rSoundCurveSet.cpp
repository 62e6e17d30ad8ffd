#include "engine/sound/rSoundCurveSet.h"

#include "engine/sound/cSoundBytes.h"

VX_DTI_DEFINE(rSoundCurveSet, cResource, 0);

namespace {
constexpr u32 kSoundCurveSetMagic = 0x52534353;  // "SCSR"
constexpr size_t kHeadSize = 16;
}  // namespace

f32 rSoundCurveSet::Curve::evaluate(f32 x) const {
    if (x >= mMaxDistance || !(mMaxDistance > 0.0f)) return mMaxValue;
    return evaluateSoundCurvePoints(mPoints, x / mMaxDistance, mZeroValue, mMaxValue);
}

bool rSoundCurveSet::load(VxStream* stream) {
    std::vector<u8> bytes;
    if (!readWholeSoundStream(stream, &bytes)) return false;
    cSoundByteReader r(bytes.data(), bytes.size());
    if (r.u32v() != kSoundCurveSetMagic || r.u32v() != kVersion) return false;
    const u32 entryNum = r.u32v(), curveNum = r.u32v();
    if (!r.ok() || entryNum > r.left() / 8) return false;
    std::vector<Entry> entries(entryNum);
    for (Entry& e : entries)
        for (s16& c : e) c = r.s16v();
    if (curveNum > r.left() / 4) return false;
    std::vector<u32> offsets(curveNum);
    for (u32& o : offsets) o = r.u32v();
    std::vector<Curve> curves(curveNum);
    for (u32 i = 0; i < curveNum; ++i) {
        // Every curve lies wholly inside the file.
        if (offsets[i] < kHeadSize || !r.seek(offsets[i])) return false;
        Curve& c = curves[i];
        const u32 n = r.u32v();
        c.mMaxDistance = r.f32v();
        c.mZeroValue = r.f32v();
        c.mMaxValue = r.f32v();
        if (!r.ok() || n > r.left() / 8) return false;
        c.mPoints.resize(n);
        for (Point& p : c.mPoints) {
            p.mT = r.f32v();
            p.mValue = r.f32v();
        }
    }
    if (!r.ok()) return false;
    mEntries = std::move(entries);
    mCurves = std::move(curves);
    mLoaded = true;
    return true;
}

bool rSoundCurveSet::save(VxStream* stream) {
    cSoundByteWriter w;
    w.u32v(kSoundCurveSetMagic);
    w.u32v(kVersion);
    w.u32v(getEntryNum());
    w.u32v(getCurveNum());
    for (const Entry& e : mEntries)
        for (s16 c : e) w.u16v(static_cast<u16>(c));
    const size_t offsetTable = w.mBytes.size();
    for (size_t i = 0; i < mCurves.size(); ++i) w.u32v(0);
    for (size_t i = 0; i < mCurves.size(); ++i) {
        const Curve& c = mCurves[i];
        w.patch32(offsetTable + 4 * i, static_cast<u32>(w.mBytes.size()));
        w.u32v(static_cast<u32>(c.mPoints.size()));
        w.f32v(c.mMaxDistance);
        w.f32v(c.mZeroValue);
        w.f32v(c.mMaxValue);
        for (const Point& p : c.mPoints) {
            w.f32v(p.mT);
            w.f32v(p.mValue);
        }
    }
    return writeWholeSoundStream(stream, w.mBytes);
}

f32 rSoundCurveSet::getCurveValue(u32 column, s32 entry, f32 distance) const {
    if (!mLoaded || column < 1 || column > 3 || entry < 0 || static_cast<u32>(entry) >= mEntries.size()) return 1.0f;
    const s16 curve = mEntries[static_cast<size_t>(entry)][static_cast<size_t>(column)];
    if (curve < 0 || static_cast<u32>(curve) >= mCurves.size()) return 1.0f;
    return mCurves[static_cast<size_t>(static_cast<u16>(curve))].evaluate(distance);
}
