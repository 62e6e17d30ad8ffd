#include "engine/sound/rSoundDirectionalSet.h"

#include "engine/sound/cSoundBytes.h"

VX_DTI_DEFINE(rSoundDirectionalSet, cResource, 0);

namespace {
constexpr u32 kSoundDirectionalSetMagic = 0x52534453;  // "SDSR"
constexpr u32 kNone = 0xFFFFFFFFu;
constexpr size_t kSoundDirectionalSetHeadSize = 16;
constexpr size_t kElementSize = 12;
constexpr size_t kCurveSize = 20;
}  // namespace

f32 rSoundDirectionalSet::Curve::evaluate(f32 x) const {
    if (!(x > 0.0f)) return mZeroValue;
    if (x >= 1.0f) return mPiValue;
    return evaluateSoundCurvePoints(mPoints, x, mZeroValue, mPiValue);
}

bool rSoundDirectionalSet::load(VxStream* stream) {
    std::vector<u8> bytes;
    if (!readWholeSoundStream(stream, &bytes)) return false;
    cSoundByteReader r(bytes.data(), bytes.size());
    if (r.u32v() != kSoundDirectionalSetMagic || r.u32v() != kVersion) return false;
    const u32 elementNum = r.u32v(), curveNum = r.u32v();
    if (!r.ok() || elementNum > r.left() / kElementSize) return false;
    std::vector<Element> elements(elementNum);
    std::vector<u32> curveOffsets(elementNum);
    for (u32 i = 0; i < elementNum; ++i) {
        elements[i].mNumber = static_cast<u16>(r.u32v());
        elements[i].mCarried = r.u32v();
        curveOffsets[i] = r.u32v();
    }
    const size_t curveTable = r.tell();
    if (curveNum > r.left() / kCurveSize) return false;
    std::vector<Curve> curves(curveNum);
    std::vector<std::pair<u32, u32>> pointArrays(curveNum);  // count, offset
    for (u32 i = 0; i < curveNum; ++i) {
        pointArrays[i].first = r.u32v();
        curves[i].mZeroValue = r.f32v();
        curves[i].mPiValue = r.f32v();
        curves[i].mCarried = r.u32v();
        pointArrays[i].second = r.u32v();
    }
    if (!r.ok()) return false;
    // An element names one of the curve entries, or none.
    for (u32 i = 0; i < elementNum; ++i) {
        const u32 at = curveOffsets[i];
        if (at == kNone) continue;
        if (at < curveTable || (at - curveTable) % kCurveSize || (at - curveTable) / kCurveSize >= curveNum)
            return false;
        elements[i].mCurve = static_cast<s32>((at - curveTable) / kCurveSize);
    }
    // Every point array lies wholly inside the file.
    for (u32 i = 0; i < curveNum; ++i) {
        const auto [count, at] = pointArrays[i];
        if (at == kNone) continue;
        if (at < kSoundDirectionalSetHeadSize || !r.seek(at) || count > r.left() / 8) return false;
        curves[i].mHasPoints = true;
        curves[i].mPoints.resize(count);
        for (Point& p : curves[i].mPoints) {
            p.mT = r.f32v();
            p.mValue = r.f32v();
        }
    }
    std::vector<u16> index;
    for (u32 i = 0; i < elementNum; ++i) {
        const u16 n = elements[i].mNumber;
        if (n == 0xFFFF) continue;
        if (n >= index.size()) index.resize(static_cast<size_t>(n) + 1, 0xFFFF);
        if (index[n] == 0xFFFF) index[n] = static_cast<u16>(i);
    }
    mElements = std::move(elements);
    mCurves = std::move(curves);
    mIndex = std::move(index);
    return true;
}

bool rSoundDirectionalSet::save(VxStream* stream) {
    cSoundByteWriter w;
    w.u32v(kSoundDirectionalSetMagic);
    w.u32v(kVersion);
    w.u32v(getElementNum());
    w.u32v(getCurveNum());
    const size_t curveTable = kSoundDirectionalSetHeadSize + kElementSize * mElements.size();
    for (const Element& e : mElements) {
        w.u32v(e.mNumber);
        w.u32v(e.mCarried);
        w.u32v(e.mCurve < 0 ? kNone : static_cast<u32>(curveTable + kCurveSize * static_cast<u32>(e.mCurve)));
    }
    size_t points = curveTable + kCurveSize * mCurves.size();
    for (const Curve& c : mCurves) {
        w.u32v(static_cast<u32>(c.mPoints.size()));
        w.f32v(c.mZeroValue);
        w.f32v(c.mPiValue);
        w.u32v(c.mCarried);
        w.u32v(c.mHasPoints ? static_cast<u32>(points) : kNone);
        if (c.mHasPoints) points += 8 * c.mPoints.size();
    }
    for (const Curve& c : mCurves) {
        if (!c.mHasPoints) continue;
        for (const Point& p : c.mPoints) {
            w.f32v(p.mT);
            w.f32v(p.mValue);
        }
    }
    return writeWholeSoundStream(stream, w.mBytes);
}

f32 rSoundDirectionalSet::evaluate(s32 element, f32 x) const {
    if (element < 0 || static_cast<u32>(element) >= mIndex.size()) return 1.0f;
    const u16 entry = mIndex[static_cast<size_t>(element)];
    if (entry == 0xFFFF) return 1.0f;
    const s32 curve = mElements[entry].mCurve;
    if (curve < 0) return 1.0f;
    return mCurves[static_cast<size_t>(static_cast<u16>(curve))].evaluate(x);
}
