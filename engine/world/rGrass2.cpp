/*
 * Fills a grass field with blades. The field is a list of clusters, each holding source triangles,
 * a plan of blade runs per cell and channel, and a blade set with the packed vertices. load parses
 * the whole file before it touches the field, taking ready vertices from a prebaked file and
 * otherwise triangles, from which generateAll then makes blades. generateBlades throws random
 * points on the triangles, rejects those that fail its tests and packs the rest into the slots
 * their cell's plan reserves. A blade set keeps its progress between calls, and its vertex buffer
 * is made only once the attempts reach their target.
 */
#include "engine/world/rGrass2.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/core/EffectFile.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxStream.h"
#include "engine/core/sResource.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxDistance.h"
#include "engine/render/device/Buffer.h"
#include "engine/world/rGrass2Setting.h"
#include "engine/world/sGrass.h"

VX_DTI_DEFINE(rGrass2, cResource, 0);

namespace {
constexpr f32 kGrass2FloatMax = 3.4028235e38f;
// What one cluster may plan and try: a million blades (64 MB of vertices)
// and sixteen million placement attempts. A file asking for more is not a
// grass field this program can hold.
constexpr u64 kMaxPlannedBlades = 1u << 20;
constexpr u32 kMaxAttempts = 1u << 24;
// Each cluster starts from this same state, so generating a field again from the same data gives
// the same blades.
constexpr u32 kSeed[4] = {123456789u, 362436069u, 521288629u, 88675123u};
// Height limit of each of a blade's eight vertices, in pairs: the root, one third, two thirds and
// the tip of the 0 to 255 range.
constexpr u8 kLevel[8] = {0, 0, 85, 85, 170, 170, 255, 255};

void grass2Put32(std::vector<u8>* out, u32 v) {
    u8 b[4];
    writeLE32(b, v);
    out->insert(out->end(), b, b + 4);
}
void grass2PutF(std::vector<u8>* out, f32 v) {
    u32 bits;
    std::memcpy(&bits, &v, 4);
    grass2Put32(out, bits);
}
void putF64(std::vector<u8>* out, f64 v) {
    u8 b[8];
    std::memcpy(b, &v, 8);
    out->insert(out->end(), b, b + 8);
}
f64 readF64(const u8* p) {
    f64 v;
    std::memcpy(&v, p, 8);
    return v;
}
VxVector4 read3(const u8* p) { return {readLEF32(p), readLEF32(p + 4), readLEF32(p + 8), 0.0f}; }
void put3(std::vector<u8>* out, const VxVector4& v) {
    grass2PutF(out, v.x);
    grass2PutF(out, v.y);
    grass2PutF(out, v.z);
}

// The next output of the cluster's xorshift generator, as a fraction.
f32 nextFraction(u32* s) {
    // A xorshift step: the four words move down by one and the new word is mixed from the oldest
    // and the newest. The factor is 2 to the power -32, and since the conversion to f32 can round
    // up, the result runs from 0 to 1 with 1 included.
    const u32 t = s[0] ^ (s[0] << 15);
    s[0] = s[1];
    s[1] = s[2];
    s[2] = s[3];
    s[3] = s[3] ^ (s[3] >> 21) ^ t ^ (t >> 4);
    return static_cast<f32>(s[3]) * 2.3283064e-10f;
}

// value x 255, 255 at or above it, truncated.
u8 byteCode(f32 value) {
    // The cap comes before the cast because converting 256 or more to u8 is undefined. For example
    // 0.5 gives 127.5 and is stored as 127.
    const f32 code = value * 255.0f;
    return code >= 255.0f ? 255 : static_cast<u8>(code);
}

f32 grass2Lane(const VxVector4& v, int k) { return k == 0 ? v.x : k == 1 ? v.y : v.z; }
}  // namespace

// ---------------------------------------------------------------- cells

void rGrass2::cCell::clear() {
    // An inside-out box: contains is false for any point, and the first min and max taken with a
    // real box replace it entirely. generateAll relies on that when it joins the cells.
    mMin = {kGrass2FloatMax, kGrass2FloatMax, kGrass2FloatMax, 0.0f};
    mMax = {-kGrass2FloatMax, -kGrass2FloatMax, -kGrass2FloatMax, 0.0f};
    for (u32 c = 0; c < kChannels; ++c) mFirst[c] = mCount[c] = 0;
}

bool rGrass2::cCell::contains(const VxVector4& p) const {
    // All faces count as inside, so a point on a face shared by two cells is in both, and the
    // caller's search order decides.
    return mMin.x <= p.x && p.x <= mMax.x && mMin.y <= p.y && p.y <= mMax.y && mMin.z <= p.z && p.z <= mMax.z;
}

void rGrass2::cCell::read(const u8* p) {
    mMin = read3(p);
    mMax = read3(p + 12);
    for (u32 c = 0; c < kChannels; ++c) {
        // Each channel has a pair of words, the first blade slot and the blade count, after the 24
        // bytes of the box. Channel 1 therefore sits at bytes 32 and 36. write must keep the same
        // order.
        mFirst[c] = readLE32(p + 24 + 8 * c);
        mCount[c] = readLE32(p + 28 + 8 * c);
    }
}

void rGrass2::cCell::write(std::vector<u8>* out) const {
    put3(out, mMin);
    put3(out, mMax);
    for (u32 c = 0; c < kChannels; ++c) {
        grass2Put32(out, mFirst[c]);
        grass2Put32(out, mCount[c]);
    }
}

// ---------------------------------------------------------------- blade set

rGrass2::cBladeSet::cBladeSet() = default;

rGrass2::cBladeSet::~cBladeSet() { reset(); }

void rGrass2::cBladeSet::reset() {
    mAttempts = 0;
    mBladeCount = 0;
    for (u32& n : mChannelCount) n = 0;
    for (cCell& cell : mCells) cell.clear();
    if (mpVertexBuffer) mpVertexBuffer->release();
    mpVertexBuffer = nullptr;
    // Swapping with an empty vector gives the memory back, where clear would keep the capacity.
    std::vector<u8>().swap(mStaging);
    mDone = false;
}

// ---------------------------------------------------------------- cluster

rGrass2::cCluster::cCluster() { seed(); }

// The cluster owns its blade set, so deleting a half-read cluster in load also frees the vertices
// it already has.
rGrass2::cCluster::~cCluster() { delete mpBladeSet; }

void rGrass2::cCluster::seed() { std::memcpy(mState, kSeed, sizeof mState); }

// ---------------------------------------------------------------- resource

rGrass2::rGrass2() {
    mAttr = 18;
    // Inverted until load fills it, so that an unloaded field covers no space.
    mAABB.minpos = {kGrass2FloatMax, kGrass2FloatMax, kGrass2FloatMax, 0.0f};
    mAABB.maxpos = {-kGrass2FloatMax, -kGrass2FloatMax, -kGrass2FloatMax, 0.0f};
}

rGrass2::~rGrass2() {
    dropClusters();
    for (u32 c = 0; c < kChannels; ++c) setSetting(c, nullptr);
}

void rGrass2::dropClusters() {
    for (size_t i = mClusters.size(); i-- > 0;) delete mClusters[i];
    mClusters.clear();
}

void rGrass2::setSetting(u32 channel, rGrass2Setting* setting) {
    // Takes over the caller's reference without adding one, and gives up the one held before. Null
    // empties the slot.
    if (mpSetting[channel]) mpSetting[channel]->release();
    mpSetting[channel] = setting;
}

cResource* rGrass2::getSettingProperty(u32 i) const { return i < kChannels ? mpSetting[i] : nullptr; }

void rGrass2::setSettingProperty(cResource* r, u32 i) {
    if (i >= kChannels) return;
    // The new reference is taken before setSetting releases the old one, so assigning the setting
    // that is already held cannot drop its last reference in between. A resource of another class,
    // or one that refuses the reference, leaves the slot unchanged, while null clears it.
    if (r && (!r->isKindOf(&rGrass2Setting::DTI) || !r->addRef())) return;
    setSetting(i, static_cast<rGrass2Setting*>(r));
}

void rGrass2::registerProperties(VxPropertyList* list) {
    cResource::registerProperties(list);
    constexpr u32 kRO = VxProperty::ATTR_READONLY;
    list->addMember<VX_TYPE_BOOL>(this, "mOnlineMode", &mOnlineMode, kRO);
    list->addMember<VX_TYPE_U32>(this, "mChannelMask", &mChannelMask, kRO);
    list->addMember<VX_TYPE_F32>(this, "mDensity", &mDensity, kRO);
    list->addMember<VX_TYPE_F32>(this, "mClusterSize", &mClusterSize, kRO);
    list->addMember<VX_TYPE_F32>(this, "mAxisBlend", &mAxisBlend, kRO);
    list->addMember<VX_TYPE_F32>(this, "mAxisOffset", &mAxisOffset, kRO);
    list->addMember<VX_TYPE_F32>(this, "mMinThreshold", &mMinThreshold, kRO);
    list->addMember<VX_TYPE_F32>(this, "mMaxThreshold", &mMaxThreshold, kRO);
    list->addMember<VX_TYPE_F32>(this, "mMinScale", &mMinScale, kRO);
    list->addMember<VX_TYPE_F32>(this, "mMaxScale", &mMaxScale, kRO);
    // The settings go through accessors rather than as plain members so that the reference counts
    // stay right when a slot is changed.
    list->addIndexedAccessor<VX_TYPE_CLASSREF, &rGrass2::getSettingProperty, &rGrass2::setSettingProperty,
                             &rGrass2::getSettingCount>(this, "mpSetting");
    list->addMember<VX_TYPE_AABB>(this, "mAABB", &mAABB, kRO);
}

// White for any map, which gives a mapped triangle a height of 1 whatever its own attribute says.
VxVector4 rGrass2::sampleMap(u32, f32, f32) { return {1.0f, 1.0f, 1.0f, 1.0f}; }

bool rGrass2::load(VxStream* stream) {
    nEffectFile::Image file;
    // A stream that can't be read, or another magic or version, fails without a message. Later
    // failures are reported with the path.
    if (!file.read(stream) || file.size() < 8) return false;
    const u8* p = file.data();
    const u32 size = file.size();
    if (readLE32(p) != kMagic || readLE32(p + 4) != kVersion) return false;
    auto refuse = [this](const char* what) {
        nEffectFile::refuse("grass field", mPath, what);
        return false;
    };
    if (size < kHeaderSize) return refuse("a header cut short");
    const bool prebaked = readLE32(p + 12) != 0;
    const u32 count = readLE32(p + 76);

    // Every cluster is read into new records first: a refused file leaves
    // the field as it was.
    std::vector<cCluster*> clusters;
    auto drop = [&clusters, &refuse](const char* what) {
        for (cCluster* c : clusters) delete c;
        return refuse(what);
    };
    u32 at = kHeaderSize;
    for (u32 i = 0; i < count; ++i) {
        // The extra 4 bytes cover the triangle count that follows the fixed part when the file is
        // not prebaked, which is read without a check of its own.
        if (!nEffectFile::fits(size, at, kClusterFixedSize + 4)) return drop("a cluster past the end of the file");
        auto* c = new cCluster;
        // Listed before anything can fail, so that drop frees this cluster too.
        clusters.push_back(c);
        const u8* q = p + at;
        for (u32 k = 0; k < 4; ++k) c->mState[k] = readLE32(q + 4 * k);
        c->mBounds.minpos = read3(q + 16);
        c->mBounds.maxpos = read3(q + 28);
        for (u32 k = 0; k < kChannels; ++k) c->mPlanned[k] = readLE32(q + 40 + 4 * k);
        c->mArea = readF64(q + 52);
        // Summed in 64 bits because three u32 counts can wrap: 0xFFFFFFFF + 1 would come out as 0
        // and pass. The limit bounds the staging memory that generateBlades allocates from this
        // total.
        if (u64{c->mPlanned[0]} + c->mPlanned[1] + c->mPlanned[2] > kMaxPlannedBlades)
            return drop("a cluster planning more blades than a field may hold");
        // The area scales both the number of attempts and the choice of triangle, so NaN, infinity
        // and negative values are kept out here.
        if (!std::isfinite(c->mArea) || c->mArea < 0.0) return drop("a cluster with an impossible area");
        for (u32 k = 0; k < kCells; ++k) c->mCells[k].read(q + 60 + kCellRecordSize * k);
        at += kClusterFixedSize;
        if (prebaked) {
            if (!nEffectFile::fits(size, at, kBladeSetFixedSize)) return drop("a blade set past the end of the file");
            const u8* b = p + at;
            const u32 blades = readLE32(b + 4);
            // The product is widened before it is compared. With 64 bytes a blade, 67108864 blades
            // would wrap to 0 in 32 bits. Once it fits in the file, the 32-bit products below
            // cannot overflow.
            if (!nEffectFile::fits(size, at + kBladeSetFixedSize, u64{blades} * kBladeBytes))
                return drop("blades past the end of the file");
            auto* set = new cBladeSet;
            // Attached at once so that the cluster frees it if a later check fails.
            c->mpBladeSet = set;
            set->mAttempts = readLE32(b);
            set->mBladeCount = blades;
            for (u32 k = 0; k < kChannels; ++k) set->mChannelCount[k] = readLE32(b + 8 + 4 * k);
            set->mDone = readLE32(b + 20) != 0;
            set->mDelay = readLE32(b + 24);
            for (u32 k = 0; k < kCells; ++k) set->mCells[k].read(b + 28 + kCellRecordSize * k);
            at += kBladeSetFixedSize;
            if (blades > 0)
                set->mpVertexBuffer =
                    new nDraw::VertexBuffer(blades * kBladeBytes, nDraw::Buffer::USAGE_STATIC, p + at);
            at += blades * kBladeBytes;
        } else {
            const u32 triangles = readLE32(p + at);
            at += 4;
            // Checked before the resize, so a false count cannot ask for more triangles than the
            // file has bytes for.
            if (!nEffectFile::fits(size, at, u64{triangles} * kTriangleRecordSize))
                return drop("triangles past the end of the file");
            c->mTriangles.resize(triangles);
            for (cTriangle& t : c->mTriangles) {
                const u8* r = p + at;
                t.mCumulativeArea = readF64(r);
                t.mMapA = readLE32(r + 8);
                t.mMapB = readLE32(r + 12);
                for (u32 v = 0; v < 3; ++v) {
                    const u8* s = r + 16 + 44 * v;
                    for (u32 k = 0; k < 3; ++k) t.mPos[v][k] = readLEF32(s + 4 * k);
                    // Each attribute takes a whole 32-bit word in the file but only its low byte
                    // is used. Six words from byte 12 end at 36, where the texture coordinates
                    // begin.
                    for (u32 k = 0; k < 6; ++k) t.mAttr[v][k] = s[12 + 4 * k];
                    t.mUV[v][0] = readLEF32(s + 36);
                    t.mUV[v][1] = readLEF32(s + 40);
                }
                at += kTriangleRecordSize;
            }
        }
    }
    char paths[kChannels][kPathSize] = {};
    for (auto& path : paths) {
        if (!nEffectFile::fits(size, at, 4)) return drop("setting paths past the end of the file");
        const u32 length = readLE32(p + at);
        at += 4;
        if (length == 0) continue;
        if (!nEffectFile::fits(size, at, length)) return drop("a setting path past the end of the file");
        // Cut to the resource path's size, always terminated.
        const u32 keep = std::min(length, kPathSize - 1);
        std::memcpy(path, p + at, keep);
        path[keep] = 0;
        at += length;
    }

    // Nothing is refused from here on, so the field's own members may now be overwritten.
    mOnlineMode = readLE32(p + 8) != 0;
    mPrebaked = prebaked;
    mChannelMask = readLE32(p + 16);
    mDensity = readLEF32(p + 20);
    mClusterSize = readLEF32(p + 24);
    mMinThreshold = readLEF32(p + 28);
    mMaxThreshold = readLEF32(p + 32);
    mMinScale = readLEF32(p + 36);
    mMaxScale = readLEF32(p + 40);
    mAxisBlend = readLEF32(p + 44);
    mAxisOffset = readLEF32(p + 48);
    mAABB.minpos = read3(p + 52);
    mAABB.maxpos = read3(p + 64);
    dropClusters();
    mClusters = std::move(clusters);
    for (u32 ch = 0; ch < kChannels; ++ch) {
        if (!paths[ch][0]) continue;
        sResource* manager = sResource::getInstance();
        cResource* r =
            manager ? manager->getResource(&rGrass2Setting::DTI, paths[ch], sResource::REQ_LOAD_NOW) : nullptr;
        setSetting(ch, static_cast<rGrass2Setting*>(r));
    }
    // Comes last because generation reads the density, thresholds, scales and channel mask set
    // above.
    if (!mPrebaked) generateAll();
    return true;
}

bool rGrass2::write(VxStream* stream, u32 target) {
    if (!stream || mClusters.empty()) return false;
    std::vector<u8> out;
    grass2Put32(&out, kMagic);
    grass2Put32(&out, kVersion);
    grass2Put32(&out, mOnlineMode ? 1 : 0);
    grass2Put32(&out, mPrebaked ? 1 : 0);
    grass2Put32(&out, mChannelMask);
    for (f32 v : {mDensity, mClusterSize, mMinThreshold, mMaxThreshold, mMinScale, mMaxScale, mAxisBlend, mAxisOffset})
        grass2PutF(&out, v);
    put3(&out, mAABB.minpos);
    put3(&out, mAABB.maxpos);
    u32 kept = 0;
    // Clusters that plan no blades are left out below, and the count stands before the records, so
    // they have to be counted first. Five clusters of which two plan nothing are written as 3.
    for (const cCluster* c : mClusters) kept += c->plannedTotal() != 0 ? 1u : 0u;
    grass2Put32(&out, kept);
    for (const cCluster* c : mClusters) {
        if (c->plannedTotal() == 0) continue;
        for (u32 s : c->mState) grass2Put32(&out, s);
        put3(&out, c->mBounds.minpos);
        put3(&out, c->mBounds.maxpos);
        for (u32 n : c->mPlanned) grass2Put32(&out, n);
        putF64(&out, c->mArea);
        for (const cCell& cell : c->mCells) cell.write(&out);
        if (mPrebaked) {
            const cBladeSet* set = c->mpBladeSet;
            if (!set) continue;
            grass2Put32(&out, set->mAttempts);
            grass2Put32(&out, set->mBladeCount);
            for (u32 n : set->mChannelCount) grass2Put32(&out, n);
            grass2Put32(&out, set->mDone ? 1 : 0);
            grass2Put32(&out, set->mDelay);
            for (const cCell& cell : set->mCells) cell.write(&out);
            if (target == 0 && set->mBladeCount > 0) {
                const u8* data = set->mpVertexBuffer ? static_cast<const u8*>(set->mpVertexBuffer->map(0)) : nullptr;
                // The stream has received nothing yet, since all bytes are gathered in out and
                // written in one go at the end.
                if (!data) return false;
                out.insert(out.end(), data, data + set->mBladeCount * kBladeBytes);
                set->mpVertexBuffer->unmap();
            }
        } else {
            grass2Put32(&out, static_cast<u32>(c->mTriangles.size()));
            for (const cTriangle& t : c->mTriangles) {
                putF64(&out, t.mCumulativeArea);
                grass2Put32(&out, t.mMapA);
                grass2Put32(&out, t.mMapB);
                for (u32 v = 0; v < 3; ++v) {
                    for (f32 f : t.mPos[v]) grass2PutF(&out, f);
                    for (u8 a : t.mAttr[v]) grass2Put32(&out, a);
                    grass2PutF(&out, t.mUV[v][0]);
                    grass2PutF(&out, t.mUV[v][1]);
                }
            }
        }
    }
    for (const rGrass2Setting* s : mpSetting) {
        if (!s) {
            grass2Put32(&out, 0);
            continue;
        }
        const u32 length = static_cast<u32>(std::strlen(s->getPath()));
        grass2Put32(&out, length);
        out.insert(out.end(), s->getPath(), s->getPath() + length + 1);
    }
    return stream->write(out.data(), static_cast<u32>(out.size())) == out.size();
}

// ---------------------------------------------------------------- generation

void rGrass2::generateAll() {
    // In online mode no blades are made here and the clusters keep whatever blade set they have.
    if (mOnlineMode) return;
    for (cCluster* c : mClusters) {
        delete c->mpBladeSet;
        c->mpBladeSet = new cBladeSet;
        generateBlades(c, c->mpBladeSet, kUnlimited);
        // The generated cells hold the counts actually placed; here they are replaced by the
        // planned boxes and runs.
        for (u32 k = 0; k < kCells; ++k) c->mpBladeSet->mCells[k] = c->mCells[k];
        cCell all;
        all.clear();
        for (const cCell& cell : c->mCells) {
            all.mMin = {std::min(all.mMin.x, cell.mMin.x), std::min(all.mMin.y, cell.mMin.y),
                        std::min(all.mMin.z, cell.mMin.z), 0.0f};
            all.mMax = {std::max(all.mMax.x, cell.mMax.x), std::max(all.mMax.y, cell.mMax.y),
                        std::max(all.mMax.z, cell.mMax.z), 0.0f};
        }
        const VxVector4& lo = c->mBounds.minpos;
        const VxVector4& hi = c->mBounds.maxpos;
        const f32 own = (hi.x - lo.x) + (hi.y - lo.y) + (hi.z - lo.z);
        const f32 cells = (all.mMax.x - all.mMin.x) + (all.mMax.y - all.mMin.y) + (all.mMax.z - all.mMin.z);
        // Compares the sums of the three edge lengths and takes the joined cells if they are
        // smaller: a cluster of 10 x 10 x 10 (30) around cells of 10 x 4 x 10 (24) shrinks to the
        // cells. This must follow generateBlades, which tests its points against the bounds as
        // they were.
        if (own > cells) {
            c->mBounds.minpos = all.mMin;
            c->mBounds.maxpos = all.mMax;
        }
    }
}

void rGrass2::generateBlades(cCluster* c, cBladeSet* s, u32 budget) {
    if (!c || !s) return;
    const u32 total = c->plannedTotal();
    // A finished set is left alone, so calling again after completion costs nothing.
    if (total == 0 || s->mDone) return;
    if (s->mBladeCount == 0 && s->mAttempts == 0) {
        // A new generation. One whose earlier attempts were all rejected
        // goes on from where it stopped: starting over would replay the
        // same rejected attempts every frame and never finish.
        c->seed();
        s->reset();
        s->mStaging.assign(size_t{total} * kBladeBytes, 0);
    }
    f32 density = mDensity;
    if (const sGrass* grass = sGrass::getInstance(); grass && grass->mResourceOverrideVisiblePercent)
        density *= grass->mResourceVisiblePercent;
    // Attempts by the cluster's area; no more than a field may ever make.
    const f64 wanted = c->mArea * static_cast<f64>(density) * 0.0001;
    // An area of 50000 at density 20 gives 100 attempts. The range is tested before the cast
    // because a value too large for u32 would be undefined; NaN fails both tests and gives 0.
    const u32 target = wanted >= 0.0 && wanted < static_cast<f64>(kMaxAttempts) ? static_cast<u32>(wanted)
                                                                                : (wanted >= 0.0 ? kMaxAttempts : 0u);
    u32 placedThisCall = 0;
    // The budget limits one call and mAttempts counts across calls. Each continue below still uses
    // up an attempt, so rejected points cannot keep the loop from ending.
    for (u32 made = 0; s->mAttempts < target && made < budget; ++made, ++s->mAttempts) {
        // 1. A triangle by area.
        const f64 r = static_cast<f64>(nextFraction(c->mState)) * c->mArea;
        const cTriangle* tri = nullptr;
        for (const cTriangle& t : c->mTriangles) {
            if (t.mCumulativeArea >= r) {
                tri = &t;
                break;
            }
        }
        if (!tri) continue;
        // 2. A point on it.
        f32 a, b;
        // Pairs with a + b above 1 lie in the other half of the unit square, outside the triangle,
        // and are drawn again. This keeps the points evenly spread.
        do {
            a = nextFraction(c->mState);
            b = nextFraction(c->mState);
        } while (!(a + b <= 1.0f));
        // Weights the corners by 1 - a - b, a and b, the same for position, attributes and texture
        // coordinates, so all of them belong to the same point.
        auto lerp = [a, b](f32 v0, f32 v1, f32 v2) { return v0 + (v1 - v0) * a + (v2 - v0) * b; };
        const VxVector4 point{lerp(tri->mPos[0][0], tri->mPos[1][0], tri->mPos[2][0]),
                              lerp(tri->mPos[0][1], tri->mPos[1][1], tri->mPos[2][1]),
                              lerp(tri->mPos[0][2], tri->mPos[1][2], tri->mPos[2][2]), 0.0f};
        auto attr = [&](u32 k) {
            return lerp(static_cast<f32>(tri->mAttr[0][k]), static_cast<f32>(tri->mAttr[1][k]),
                        static_cast<f32>(tri->mAttr[2][k]));
        };
        // 3. Inside the cluster.
        if (aabbPointDistanceSq(c->mBounds, point) > kVxEpsilon) continue;
        // 4. The threshold map.
        const f32 t = nextFraction(c->mState);
        // Stretches the attribute from the threshold range to 0 to 1, which is then the chance of
        // keeping the point. With 153 (0.6) and a range of 0.2 to 1.0 the result is 0.5, so about
        // half survive.
        const f32 threshold = (attr(3) / 255.0f - mMinThreshold) * (1.0f / (mMaxThreshold - mMinThreshold));
        if (t > threshold) continue;
        // 5. The channel.
        const f32 w[3] = {attr(0) / 255.0f, attr(1) / 255.0f, attr(2) / 255.0f};
        const f32 u = nextFraction(c->mState);
        // Picks a channel in proportion to its weight. Weights 0.2, 0.3 and 0.5 with u = 0.4 give
        // x = 0.4, which the running sum first passes at channel 1. If all weights are zero,
        // channel 0 remains.
        const f32 x = (w[0] + w[1] + w[2]) * u;
        u32 channel = 0;
        f32 sum = 0.0f;
        for (u32 k = 0; k < 3; ++k) {
            sum += w[k];
            if (sum > x) {
                channel = k;
                break;
            }
        }
        if (!((mChannelMask >> channel) & 1u)) continue;
        // 6. The cell.
        u32 cellIndex = kCells;
        for (u32 k = 0; k < kCells; ++k) {
            if (c->mCells[k].contains(point)) {
                cellIndex = k;
                break;
            }
        }
        if (cellIndex == kCells) continue;
        const cCell& plan = c->mCells[cellIndex];
        cCell& placed = s->mCells[cellIndex];
        // A blade beyond its cell's planned run is not kept: it would land
        // on another cell's blades or past the staging buffer.
        if (placed.mCount[channel] >= plan.mCount[channel]) continue;
        // Blades of a cell and channel fill their planned run from its start: a run that begins at
        // 100 and holds 7 blades puts the next in slot 107.
        const u64 slot = u64{plan.mFirst[channel]} + placed.mCount[channel];
        if (slot >= total) continue;
        // 7. The blade's bytes.
        u8 code[3];
        for (int k = 0; k < 3; ++k) {
            f32 extent = grass2Lane(plan.mMax, k) - grass2Lane(plan.mMin, k);
            // A cell that is flat along this axis would divide by almost nothing, so its extent
            // counts as 1.
            if (extent < kVxEpsilon) extent = 1.0f;
            // Position within the cell in 255 steps: 15 in a cell from 10 to 20 gives 127.5,
            // stored as 127.
            const f32 q = (grass2Lane(point, k) - grass2Lane(plan.mMin, k)) * 255.0f / extent;
            code[k] = q >= 255.0f ? 255 : static_cast<u8>(q);
        }
        const f32 uu = lerp(tri->mUV[0][0], tri->mUV[1][0], tri->mUV[2][0]);
        const f32 vv = lerp(tri->mUV[0][1], tri->mUV[1][1], tri->mUV[2][1]);
        f32 brightness = attr(4) / 255.0f;
        if (tri->mMapA != kNoMap) {
            const VxVector4 m = sampleMap(tri->mMapA, uu, vv);
            // The usual luma weights turn the map's colour into one brightness.
            brightness = 0.299f * m.x + 0.587f * m.y + 0.114f * m.z;
        }
        f32 height = attr(5) / 255.0f;
        if (tri->mMapB != kNoMap) height = sampleMap(tri->mMapB, uu, vv).x;
        const u8 brightCode = byteCode(brightness);
        const u8 heightCode = byteCode(height);
        // The weight of the chosen channel moves the size between the two scales: 0.5 between 0.5
        // and 1.0 gives 0.75, stored as 191.
        const f32 scale = (mMinScale + w[channel] * (mMaxScale - mMinScale)) * 255.0f;
        const u8 scaleCode = scale >= 255.0f ? 255 : static_cast<u8>(static_cast<s64>(scale));
        const VxVector4 e1{tri->mPos[1][0] - tri->mPos[0][0], tri->mPos[1][1] - tri->mPos[0][1],
                           tri->mPos[1][2] - tri->mPos[0][2], 0.0f};
        const VxVector4 e2{tri->mPos[2][0] - tri->mPos[0][0], tri->mPos[2][1] - tri->mPos[0][1],
                           tri->mPos[2][2] - tri->mPos[0][2], 0.0f};
        VxVector4 n = vxCross3(e1, e2);
        const f32 nl = vxLength3(n);
        if (nl >= kVxEpsilon) n = vxScale(n, 1.0f / nl);
        // The heading of the triangle's normal around the y axis, mapped from -pi..pi to 0..1. A
        // normal along +x gives 0.75. One that points straight up or down has no heading and gets
        // the middle value.
        f32 angle = (std::atan2(n.x, n.z) * 0.31830987f + 1.0f) * 0.5f;
        if (std::fabs(n.x) < kVxEpsilon && std::fabs(n.z) < kVxEpsilon) angle = 0.5f;
        const u32 before = s->mBladeCount;
        const f32 rotation = angle * 255.0f + static_cast<f32>(before) * 31.415926f * mAxisBlend + mAxisOffset;
        // Only the low eight bits stay, so the rotation wraps as an angle does. With angle 0.75,
        // three blades before it, blend 1 and offset 0, 285.5 becomes 29.
        const u8 rotationCode = static_cast<u8>(static_cast<u64>(static_cast<s64>(rotation)) & 0xFFu);
        const u32 alternation = placedThisCall == 0 ? 0u : (before % 2 == 0 ? 1u : 0u);
        u8* blade = s->mStaging.data() + slot * kBladeBytes;
        for (u32 k = 0; k < 8; ++k) {
            u8* vtx = blade + 8 * k;
            vtx[0] = code[0];
            vtx[1] = code[1];
            vtx[2] = code[2];
            // The low four bits hold the blade number modulo 16, the next three the vertex index
            // and the top bit the alternation. Blade 18, vertex 5 with alternation 1 gives 2 + 13
            // x 16 = 210.
            vtx[3] = static_cast<u8>((before % 16) | ((k + 8 * alternation) << 4));
            vtx[4] = rotationCode;
            vtx[5] = brightCode;
            vtx[6] = scaleCode;
            // Cuts the blade off at its height: a height code of 128 gives the pairs 0, 85, 128
            // and 128.
            vtx[7] = std::min(heightCode, kLevel[k]);
        }
        // 8. Counted.
        placed.mMin = {plan.mMin.x, plan.mMin.y, plan.mMin.z, 0.0f};
        placed.mMax = {plan.mMax.x, plan.mMax.y, plan.mMax.z, 0.0f};
        ++placed.mCount[channel];
        ++s->mChannelCount[channel];
        ++s->mBladeCount;
        ++placedThisCall;
    }
    // The budget ran out first. The staging bytes and counts stay in the set, and the next call
    // goes on from them.
    if (s->mAttempts < target) return;
    if (s->mStaging.empty()) return;
    if (s->mBladeCount > 0) {
        s->mpVertexBuffer =
            new nDraw::VertexBuffer(s->mBladeCount * kBladeBytes, nDraw::Buffer::USAGE_STATIC, s->mStaging.data());
        std::vector<u8>().swap(s->mStaging);
    }
    s->mDelay = 3;
    s->mDone = true;
}
