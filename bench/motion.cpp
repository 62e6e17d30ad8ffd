// Motion-key evaluation and model file loading.
//
// Evaluation: ns per evaluation of one track in each key format, with a
// kept cursor, in steady playback (half a frame a step, looping) and at
// random frames; beside them the reference: the same keys as floats,
// found by binary search and blended with glm::mix (vectors) or
// glm::slerp (quaternions). The counter "bytes_per_key" gives the key size.
//
// Loading: MOD and LMT files loaded from memory, in MB/s, against a plain
// read of the same bytes into a buffer.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#define GLM_FORCE_CTOR_INIT
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/VxMemoryStream.h"
#include "engine/core/nMotion.h"
#include "engine/core/nMotionEncoder.h"
#include "engine/model/rModel.h"
#include "engine/model/rModelWriter.h"
#include "engine/model/rMotionList.h"
#include "engine/model/rMotionListWriter.h"

namespace {

// Shared by the key maker, the encoder and the frame source, so the keys lie in 0 to 599 and
// playback stays within the track.
constexpr u32 kFrames = 600;

// The generator has a fixed seed, so each call with the same flag gives the same keys; this is
// what lets the codecs and the float reference be compared. Frames start at 0 and rise by 1 to 6,
// so no two keys share a frame and the last falls between 594 and 599.
std::vector<nMotion::EncoderKey> makeKeys(bool quat) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<f32> v(-1.0f, 1.0f);
    std::uniform_int_distribution<u32> gap(1, 6);
    std::vector<nMotion::EncoderKey> keys;
    for (u32 f = 0; f < kFrames; f += gap(rng)) {
        // A quaternion's w is drawn from 1 to 3, so its length is at least 1 and the normalising
        // below cannot divide by zero. The quaternion case draws one number more per key, so its
        // key frames differ from the vector case.
        VxVector4 x{v(rng), v(rng), v(rng), quat ? v(rng) + 2.0f : 0.0f};
        if (quat) x = vxScale(x, 1.0f / std::sqrt(vxDot4(x, x)));
        keys.push_back({f, x});
    }
    return keys;
}

// Frames in steady playback (half a frame a step, looping) or at random.
class FrameSource {
public:
    // The random frames are drawn here, so the timed loops pay for a table lookup and not for the
    // generator.
    explicit FrameSource(bool random) : mRandom(random) {
        std::mt19937 rng(9);
        std::uniform_real_distribution<f32> f(0.0f, static_cast<f32>(kFrames - 1));
        mFrames.resize(4096);
        for (f32& x : mFrames) x = f(rng);
    }
    f32 next() {
        // The mask wraps the index and works because the table size, 4096, is a power of two;
        // change both together.
        if (mRandom) return mFrames[mIndex++ & 4095];
        // Steps before returning: the first frame is 0.5, then 1.0 and so on up to 598.5, after
        // which 599 is replaced by 0.
        mFrame += 0.5f;
        if (mFrame >= static_cast<f32>(kFrames - 1)) mFrame = 0.0f;
        return mFrame;
    }

private:
    bool mRandom;
    std::vector<f32> mFrames;
    size_t mIndex = 0;
    f32 mFrame = 0.0f;
};

// One track with its data behind it; the offsets in the track count from the start of the block.
struct Encoded {
    std::vector<u8> block;
    u32 keyCount = 0;
};

Encoded encode(u32 format) {
    bool quat = nMotion::isQuaternion(format);
    std::vector<nMotion::EncoderKey> keys = makeKeys(quat);
    nMotion::EncodedTrack e;
    nMotion::encodeTrack(format, keys.data(), static_cast<u32>(keys.size()), kFrames, &e);
    Encoded out;
    // Layout: track at 0, bounds at 64, keys from 96. The track must fit in 64 bytes, or the
    // bounds would overwrite its end. Resizing zeroes the block, so the bounds area stays zero for
    // a format without bounds.
    out.block.resize(64 + 32 + e.mKeys.size());
    nMotion::Track t{};
    t.mFormat = static_cast<u8>(format);
    t.mWeight = 1.0f;
    t.mKeyOffset = 96;
    if (e.mHasBounds) {
        t.mBoundsOffset = 64;
        std::memcpy(&out.block[64], &e.mBounds, 32);
    }
    std::memcpy(out.block.data(), &t, sizeof t);
    std::memcpy(&out.block[96], e.mKeys.data(), e.mKeys.size());
    out.keyCount = e.mKeyCount;
    return out;
}

// The track pointer points into the block, so the encoded data must outlive the loop. Encoding and
// cursor setup stay outside the timing; taking the next frame is inside it, here as in the
// reference.
void evalCodec(benchmark::State& state, u32 format, bool random) {
    Encoded e = encode(format);
    const auto* track = reinterpret_cast<const nMotion::Track*>(e.block.data());
    nMotion::Cursor c;
    nMotion::initCursor(&c, track, e.block.data(), e.keyCount);
    FrameSource frames(random);
    for (auto _ : state) {
        f32 f = frames.next();
        VxVector4 v = nMotion::evalTrack(&c, f);
        benchmark::DoNotOptimize(v);
    }
    state.counters["bytes_per_key"] = static_cast<double>(nMotion::keySize(format));
}

// The reference: float keys, binary search, glm blend.
void evalReference(benchmark::State& state, bool quat, bool random) {
    std::vector<nMotion::EncoderKey> keys = makeKeys(quat);
    std::vector<f32> times;
    std::vector<glm::quat> quats;
    std::vector<glm::vec3> vecs;
    for (const auto& k : keys) {
        times.push_back(static_cast<f32>(k.mFrame));
        // The glm constructor takes w first, unlike the key's x, y, z, w order.
        quats.push_back(glm::quat(k.mValue.w, k.mValue.x, k.mValue.y, k.mValue.z));
        vecs.push_back(glm::vec3(k.mValue.x, k.mValue.y, k.mValue.z));
    }
    FrameSource frames(random);
    for (auto _ : state) {
        f32 f = frames.next();
        // Finds the first key after f, then steps back to the last key at or before it. With keys
        // at 0, 4 and 9 and f = 6.5, the search gives 2, so k = 1, n = 2 and t = 2.5 / 5 = 0.5.
        size_t k = static_cast<size_t>(std::upper_bound(times.begin(), times.end(), f) - times.begin());
        k = k == 0 ? 0 : k - 1;
        size_t n = std::min(k + 1, times.size() - 1);
        // Past the last key n equals k, and the test avoids dividing zero by zero; the last key is
        // then held.
        f32 t = n == k ? 0.0f : (f - times[k]) / (times[n] - times[k]);
        if (quat) {
            glm::quat q = glm::slerp(quats[k], quats[n], t);
            benchmark::DoNotOptimize(q);
        } else {
            glm::vec3 v = glm::mix(vecs[k], vecs[n], t);
            benchmark::DoNotOptimize(v);
        }
    }
    state.counters["bytes_per_key"] = quat ? 20.0 : 16.0;  // frame and value as floats
}

// A model of some size: 20 primitives over 60000 vertices of 32 bytes.
std::vector<u8> bigModel() {
    rModelWriter w;
    // The joints form one chain: the first has no parent index, each later one names the joint
    // before it.
    for (u8 j = 0; j < 60; ++j) {
        rModelWriter::JointDesc d;
        d.mJoint = {j, j ? static_cast<u8>(j - 1) : rModel::kNoJoint, j, 0, 0, 1.0f, {0, 1, 0}};
        w.mJoints.push_back(d);
    }
    w.mMaterials = {"a", "b", "c", "d", "e", "f"};
    w.mVertices.assign(60000u * 32u, 7);
    // Each primitive takes 9000 indices, three passes over 0 to 2999, which matches its own 3000
    // vertices and fits 16 bits.
    for (u32 i = 0; i < 180000; ++i) w.mIndices.push_back(static_cast<u16>(i % 3000));
    for (u32 p = 0; p < 20; ++p) {
        rModelWriter::PrimitiveDesc d;
        d.mPrimitive.mStride = 32;
        // p stays below 20, so it never reaches bit 12, where a value from 0 to 5 goes. For p = 7
        // the word is 7 | (1 << 12) = 0x1007.
        d.mPrimitive.mPartWord = p | ((p % 6) << 12);
        d.mPrimitive.mTopology = 4;
        d.mPrimitive.mVertexOffset = p * 3000u * 32u;
        d.mPrimitive.mIndexStart = p * 9000u;
        d.mPrimitive.mIndexNum = 9000;
        rModel::Bounding b{};
        b.mJoint = p;
        d.mBoundings = {b, b};
        w.mPrimitives.push_back(d);
    }
    std::vector<u8> out;
    w.build(&out);
    return out;
}

// A motion list of 100 motions of 60 tracks over 120 frames.
std::vector<u8> bigMotionList() {
    rMotionListWriter w;
    std::mt19937 rng(1);
    std::uniform_real_distribution<f32> v(-1.0f, 1.0f);
    for (int m = 0; m < 100; ++m) {
        rMotionListWriter::MotionDesc d;
        d.mFrameNum = 120;
        for (int t = 0; t < 60; ++t) {
            rMotionListWriter::TrackDesc td;
            td.mFormat = t % 2 ? nMotion::FORMAT_QUAT11 : nMotion::FORMAT_U16;
            // Thirty keys a track, at frames 0, 4 and so on to 116.
            for (u32 f = 0; f < 120; f += 4) td.mKeys.push_back({f, {v(rng), v(rng), v(rng), 1.0f}});
            d.mTracks.push_back(td);
        }
        w.addMotion(&d);
    }
    std::vector<u8> out;
    w.build(&out);
    return out;
}

// R needs a default constructor and a load taking a stream pointer. Stream and object are made
// anew each pass, so reading starts at the beginning and the object's destruction is timed too.
template <class R>
void loadFile(benchmark::State& state, const std::vector<u8>& file) {
    std::vector<u8> bytes = file;
    for (auto _ : state) {
        VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
        R r;
        bool ok = r.load(&s);
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

void plainRead(benchmark::State& state, const std::vector<u8>& file) {
    std::vector<u8> bytes = file;
    for (auto _ : state) {
        VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
        // Allocating and zeroing the buffer is part of the timed pass.
        std::vector<u8> copy(bytes.size());
        u32 n = s.read(copy.data(), static_cast<u32>(copy.size()));
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
    const u32 formats[] = {3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15};
    for (u32 f : formats) {
        for (bool random : {false, true}) {
            std::string name = "Eval/format" + std::to_string(f) + (random ? "/random" : "/steady");
            // Captured by value, because the benchmark runs after these loop variables are gone.
            benchmark::RegisterBenchmark(name.c_str(), [f, random](benchmark::State& s) { evalCodec(s, f, random); });
        }
    }
    for (bool quat : {false, true}) {
        for (bool random : {false, true}) {
            std::string name =
                std::string("Eval/reference_") + (quat ? "slerp" : "mix") + (random ? "/random" : "/steady");
            benchmark::RegisterBenchmark(name.c_str(),
                                         [quat, random](benchmark::State& s) { evalReference(s, quat, random); });
        }
    }
    // Static, so the lambdas below can use them without a capture; both files are built once,
    // before any timing.
    static const std::vector<u8> model = bigModel(), motions = bigMotionList();
    benchmark::RegisterBenchmark("Load/mod", [](benchmark::State& s) { loadFile<rModel>(s, model); });
    benchmark::RegisterBenchmark("Load/mod_plain_read", [](benchmark::State& s) { plainRead(s, model); });
    benchmark::RegisterBenchmark("Load/lmt", [](benchmark::State& s) { loadFile<rMotionList>(s, motions); });
    benchmark::RegisterBenchmark("Load/lmt_plain_read", [](benchmark::State& s) { plainRead(s, motions); });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
