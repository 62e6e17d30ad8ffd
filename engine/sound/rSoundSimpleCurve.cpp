/*
 * Keeps a curve as a list of points and as two flat tables, mX and mY, that evaluation reads. The
 * tables add the fixed ends to the points, so they must be rebuilt whenever the points change;
 * setPoints does both, and load goes through it. evaluate checks the time and then hands over to
 * the linear or the cubic form.
 */
#include "engine/sound/rSoundSimpleCurve.h"

#include "engine/core/VxPropertyList.h"
#include "engine/core/VxSerializer.h"

VX_DTI_DEFINE(rSoundSimpleCurve, cResource, 0);
VX_DTI_DEFINE_NAMED(rSoundSimpleCurve::Element, "rSoundSimpleCurve::Element", VxObject, 0);

void rSoundSimpleCurve::Element::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_F32>(this, "mX", &mX);
    list->addMember<VX_TYPE_F32>(this, "mY", &mY);
}

rSoundSimpleCurve::rSoundSimpleCurve() {
    mAttr = 0x16;
    mElementArray.mAutoDelete = true;
    // With no points the tables hold just the two ends, so a new curve can be evaluated at once
    // and is the straight line from 0 to 1.
    rebuildTables();
}

void rSoundSimpleCurve::registerProperties(VxPropertyList* list) {
    list->addMember<VX_TYPE_CLASS>(this, "mElementArray", &mElementArray);
    cResource::registerProperties(list);
}

bool rSoundSimpleCurve::load(VxStream* stream) {
    // Read into a scratch curve, so that a refused file changes nothing.
    rSoundSimpleCurve scratch;
    VxSerializer s;
    s.setObjectCapacity(VxSerializer::kDefaultCapacity);
    if (!stream || !s.loadBinary(stream, kFormatId, &scratch, VxSerializer::MODE_ALL)) return false;
    std::vector<std::pair<f32, f32>> points;
    for (u32 i = 0; i < scratch.mElementArray.getLength(); ++i) {
        const auto* e = static_cast<const Element*>(scratch.mElementArray.get(i));
        // The values are copied out, so scratch keeps and deletes its own elements.
        if (e) points.emplace_back(e->mX, e->mY);
    }
    setPoints(points);
    return true;
}

bool rSoundSimpleCurve::save(VxStream* stream) {
    VxSerializer s;
    s.setObjectCapacity(VxSerializer::kDefaultCapacity);
    return stream && s.saveBinary(stream, kFormatId, this, VxSerializer::MODE_ALL, &DTI);
}

// The points are taken in the order given and are not sorted; evaluation expects x to rise from 0
// to 1.
void rSoundSimpleCurve::setPoints(const std::vector<std::pair<f32, f32>>& points) {
    mElementArray.deleteAll(true);
    for (const auto& [x, y] : points) {
        auto* e = new Element();
        e->mX = x;
        e->mY = y;
        mElementArray.push(e);
    }
    rebuildTables();
}

// One point (0.5, 0.2) gives mX = 0, 0.5, 1 and mY = 0, 0.2, 1.
void rSoundSimpleCurve::rebuildTables() {
    const u32 count = mElementArray.getLength();
    mX.assign(count + 2, 0.0f);
    mY.assign(count + 2, 0.0f);
    for (u32 i = 0; i < count; ++i) {
        const auto* e = static_cast<const Element*>(mElementArray.get(i));
        mX[i + 1] = e ? e->mX : 0.0f;
        mY[i + 1] = e ? e->mY : 0.0f;
    }
    mX[count + 1] = 1.0f;
    mY[count + 1] = 1.0f;
}

f32 rSoundSimpleCurve::evaluate(f32 t, bool reverse, u32 style) const {
    if (reverse) t = 1.0f - t;
    // Written as a negated test so that a NaN time is also answered with -1. It comes before the
    // style, so a time out of range gives -1 in any style.
    if (!(t >= 0.0f && t <= 1.0f) || mX.size() < 2) return -1.0f;
    if (style == STYLE_LINEAR) return evaluateLinear(t);
    if (style == STYLE_CUBIC) return evaluateCubic(t);
    return 0.0f;
}

f32 rSoundSimpleCurve::evaluateLinear(f32 t) const {
    const size_t n = mX.size();
    // Finds the first entry at or beyond t. With the point (0.5, 0.2), t = 0.75 lies in the second
    // segment and gives 0.2 + 0.8 * 0.25 / 0.5 = 0.6. The result is not clamped, unlike the cubic
    // one.
    for (size_t i = 1; i < n; ++i) {
        if (t > mX[i]) continue;
        const f32 width = mX[i] - mX[i - 1];
        // Two points at one place make a step: the later one holds.
        if (!(width > 0.0f)) return mY[i];
        return mY[i - 1] + (mY[i] - mY[i - 1]) * (t - mX[i - 1]) / width;
    }
    return mY[n - 1];
}

f32 rSoundSimpleCurve::evaluateCubic(f32 t) const {
    const size_t last = mX.size() - 1;
    size_t i = 0;
    // Picks the last inner point strictly before t, or entry 0. The final entry is left out so
    // that i + 1 stays inside the tables.
    for (size_t k = 1; k < last; ++k)
        if (mX[k] < t) i = k;
    const f32 width = mX[i + 1] - mX[i];
    if (!(width > 0.0f)) return mY[i + 1];
    const f32 rise = mY[i + 1] - mY[i];
    // g and h are the slopes at the segment's two ends, scaled to its width. Each is the mean of
    // this segment's slope and its neighbour's, so segments meet without a kink; at the outer
    // ends, or beside a neighbour of no width, the segment's own rise serves.
    f32 g = rise;
    if (i > 0 && mX[i] - mX[i - 1] > 0.0f) g = (rise + (mY[i] - mY[i - 1]) * width / (mX[i] - mX[i - 1])) * 0.5f;
    f32 h = rise;
    if (i + 1 < last && mX[i + 2] - mX[i + 1] > 0.0f)
        h = (rise + (mY[i + 2] - mY[i + 1]) * width / (mX[i + 2] - mX[i + 1])) * 0.5f;
    const f32 u = (t - mX[i]) / width;
    // A cubic through both points with those slopes. With the point (0.5, 0.2) and t = 0.25, g =
    // 0.2, h = 0.5 and u = 0.5 give 0.0625, where the linear form gives 0.1.
    const f32 v = (2.0f * mY[i] - 2.0f * mY[i + 1] + g + h) * u * u * u +
        (3.0f * mY[i + 1] - 3.0f * mY[i] - 2.0f * g - h) * u * u + g * u + mY[i];
    // The cubic can swing past its end points, so the result is held within 0 to 1.
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}
