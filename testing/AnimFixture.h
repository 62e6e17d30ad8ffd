#pragma once
// Fixtures of the animated-model tests: small skeletons and motion lists
// built with the engine's writers and loaded as resources, and a motion
// list's sequence and key-frame tables appended to its bytes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/math/VxConstants.h"
#include "engine/model/rModel.h"
#include "engine/model/rModelWriter.h"
#include "engine/model/rMotionList.h"
#include "engine/model/rMotionListWriter.h"
#include "testing/FileBytes.h"

namespace animtest {

using modeltest::peek;
using modeltest::poke;

// A joint of a chain: number, parent index (255 root), translation of its
// bind pose relative to the parent.
struct JointSpec {
    u8 no;
    u8 parent;
    VxVector4 offset;
    f32 radius = 0.0f;
};

// Joints in bind pose: rotations identity, world translations the sums of
// the offsets along the chain.
inline rModelWriter skeleton(const std::vector<JointSpec>& joints) {
    rModelWriter w;
    std::vector<VxVector4> world;
    for (const JointSpec& j : joints) {
        rModelWriter::JointDesc d;
        d.mJoint = {j.no, j.parent, rModel::kNoJoint, 0, 0, 1.0f, {j.offset.x, j.offset.y, j.offset.z}};
        std::memcpy(&d.mJoint.mReserved1, &j.radius, 4);
        VxVector4 p = j.offset;
        if (j.parent != rModel::kNoJoint) p = vxAdd(p, world[j.parent]);
        world.push_back(p);
        d.mBind.m[3][0] = p.x, d.mBind.m[3][1] = p.y, d.mBind.m[3][2] = p.z;
        w.mJoints.push_back(d);
    }
    return w;
}

inline rModel* loadModel(const rModelWriter& w) {
    std::vector<u8> bytes;
    EXPECT_TRUE(w.build(&bytes));
    auto* m = new rModel;
    VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    EXPECT_TRUE(m->load(&s));
    return m;
}

// A chain of n joints numbered 0..n-1, each 1.0 above its parent.
inline rModel* chainModel(u32 n) {
    std::vector<JointSpec> js;
    for (u32 i = 0; i < n; ++i)
        js.push_back({static_cast<u8>(i),
                      i == 0 ? rModel::kNoJoint : static_cast<u8>(i - 1),
                      {0.0f, i == 0 ? 0.0f : 1.0f, 0.0f, 0.0f}});
    return loadModel(skeleton(js));
}

using Track = rMotionListWriter::TrackDesc;
using MotionDesc = rMotionListWriter::MotionDesc;

inline Track constant(u8 usage, u8 jointNo, const VxVector4& v, f32 weight = 1.0f, u8 kind = 2) {
    Track t;
    t.mFormat = nMotion::FORMAT_CONSTANT;
    t.mUsage = usage;
    t.mJointNo = jointNo;
    t.mJointKind = kind;
    t.mWeight = weight;
    t.mKeys = {{0, v}};
    return t;
}

// A linear f32 track from a at frame 0 to b at frame `last`.
inline Track linear(u8 usage, u8 jointNo, const VxVector4& a, const VxVector4& b, u32 last) {
    Track t;
    t.mFormat = nMotion::FORMAT_F32;
    t.mUsage = usage;
    t.mJointNo = jointNo;
    t.mKeys = {{0, a}, {last, b}};
    return t;
}

// Extra tables of one motion, appended to the file after the writer's
// bytes: sequence tracks of {bits, frames} segments and key-frame channels
// of {code, frame, value} keys.
struct KeyFrameKey {
    u32 code;
    u32 frame;
    u32 value;
    f32 out = 0.0f, in = 0.0f;
};
struct Channel {
    u8 kind;
    std::vector<KeyFrameKey> keys;
    u16 work = 0;  // bits 8-23 of the channel word
};
struct Extras {
    std::vector<std::pair<u32, u32>> sequence[4];
    std::vector<Channel> channels;
};

inline void align(std::vector<u8>* b) { b->resize((b->size() + 15u) & ~size_t{15}); }

inline void appendExtras(std::vector<u8>* f, u32 motion, const Extras& x) {
    const size_t rec = peek<u32>(*f, 8 + motion * 4);
    align(f);
    const size_t seq = f->size();
    f->resize(seq + 4 * rMotionList::kSequenceRecordSize, 0);
    for (u32 s = 0; s < 4; ++s) {
        if (x.sequence[s].empty()) continue;
        align(f);
        const size_t at = f->size();
        for (auto [bits, frames] : x.sequence[s]) {
            f->resize(f->size() + 8);
            poke<u32>(f, f->size() - 8, bits);
            poke<u32>(f, f->size() - 4, frames);
        }
        poke<u32>(f, seq + s * 72 + 64, static_cast<u32>(x.sequence[s].size()));
        poke<u32>(f, seq + s * 72 + 68, static_cast<u32>(at));
    }
    poke<u32>(f, rec + 52, static_cast<u32>(seq));
    if (x.channels.empty()) return;
    align(f);
    const size_t table = f->size();
    f->resize(table + x.channels.size() * 12, 0);
    for (size_t c = 0; c < x.channels.size(); ++c) {
        align(f);
        const size_t keys = f->size();
        for (const KeyFrameKey& k : x.channels[c].keys) {
            f->resize(f->size() + 16);
            poke<u32>(f, f->size() - 16, (k.code & 0xFF) | (k.frame << 8));
            poke<u32>(f, f->size() - 12, k.value);
            poke<f32>(f, f->size() - 8, k.out);
            poke<f32>(f, f->size() - 4, k.in);
        }
        poke<u32>(f, table + c * 12, x.channels[c].kind | (u32{x.channels[c].work} << 8));
        poke<u32>(f, table + c * 12 + 4, static_cast<u32>(x.channels[c].keys.size()));
        poke<u32>(f, table + c * 12 + 8, static_cast<u32>(keys));
    }
    poke<u16>(f, rec + 50, static_cast<u16>(x.channels.size()));
    poke<u32>(f, rec + 56, static_cast<u32>(table));
}

inline rMotionList* loadList(const std::vector<MotionDesc>& motions,
                             const std::vector<std::pair<u32, Extras>>& extras = {}) {
    rMotionListWriter w;
    for (const MotionDesc& m : motions) EXPECT_TRUE(w.addMotion(&m));
    std::vector<u8> bytes;
    EXPECT_TRUE(w.build(&bytes));
    for (const auto& [n, x] : extras) appendExtras(&bytes, n, x);
    auto* l = new rMotionList;
    VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    EXPECT_TRUE(l->load(&s));
    return l;
}

inline u32 floatBits(f32 f) {
    u32 v;
    std::memcpy(&v, &f, 4);
    return v;
}

inline VxVector4 axisAngle(f32 x, f32 y, f32 z, f32 degrees) {
    const f32 h = degrees * kVxPi / 360.0f;
    return {x * std::sin(h), y * std::sin(h), z * std::sin(h), std::cos(h)};
}

inline void expectNear4(const VxVector4& a, const VxVector4& b, f32 tol = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
    EXPECT_NEAR(a.w, b.w, tol);
}

}  // namespace animtest
