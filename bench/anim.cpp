// Animated models: 200 models of 80 joints playing four motion slots, moved
// once per frame with the fast and the full pose decoder, serially and on
// 3 and on 7 job threads (the main system's counts on a two-core and an
// eight-core machine), as fractions of a 33.3 ms frame; and one slot's blend
// over those models beside the same blend written with glm::slerp and
// glm::mix (the tracks decoded the same way in front of it).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <glm/gtc/quaternion.hpp>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/sMain.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/model/rModel.h"
#include "engine/model/rModelWriter.h"
#include "engine/model/rMotionList.h"
#include "engine/model/rMotionListWriter.h"
#include "engine/model/uModel.h"

namespace {

constexpr u32 kModels = 200, kJoints = 80, kSlots = 4, kFrames = 61;
constexpr double kFrameSeconds = 1.0 / 30.0;

VxVector4 turn(f32 x, f32 y, f32 z, f32 degrees) {
    const f32 h = degrees * 3.14159265f / 360.0f, s = std::sin(h);
    const f32 n = std::sqrt(x * x + y * y + z * z);
    return {x / n * s, y / n * s, z / n * s, std::cos(h)};
}

// A resource loaded from the bytes a writer builds.
template <class R, class W>
R* loaded(const W& writer) {
    std::vector<u8> bytes;
    writer.build(&bytes);
    auto* r = new R;
    VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    r->load(&s);
    return r;
}

rModel* makeModel() {
    rModelWriter w;
    for (u32 i = 0; i < kJoints; ++i) {
        rModelWriter::JointDesc d;
        const u8 parent = i == 0 ? rModel::kNoJoint : static_cast<u8>((i - 1) / 2);
        d.mJoint = {static_cast<u8>(i), parent, rModel::kNoJoint, 0, 0, 1.0f, {0.0f, i ? 0.5f : 0.0f, 0.0f}};
        w.mJoints.push_back(d);
    }
    return loaded<rModel>(w);
}

// Four looping motions: an 11-bit rotation and a 16-bit translation track
// per joint with a key every 6 frames, and the two root tracks.
rMotionList* makeMotions() {
    rMotionListWriter w;
    for (u32 n = 0; n < kSlots; ++n) {
        rMotionListWriter::MotionDesc m;
        m.mFrameNum = kFrames;
        m.mLoopFrame = 0;
        for (u32 j = 0; j < kJoints; ++j) {
            rMotionListWriter::TrackDesc rot, trans;
            rot.mFormat = nMotion::FORMAT_QUAT11;
            rot.mJointNo = static_cast<u8>(j);
            trans.mFormat = nMotion::FORMAT_U16;
            trans.mUsage = 1;
            trans.mJointNo = static_cast<u8>(j);
            for (u32 f = 0; f < kFrames; f += 6) {
                const f32 a = static_cast<f32>((f + j * 7 + n * 13) % 60) * 1.5f;
                rot.mKeys.push_back({f, turn(1.0f, 0.3f * static_cast<f32>(n), 0.2f, a)});
                trans.mKeys.push_back({f, {0.01f * a, 0.5f, 0.0f, 0.0f}});
            }
            m.mTracks.push_back(rot);
            m.mTracks.push_back(trans);
        }
        rMotionListWriter::TrackDesc root;
        root.mFormat = nMotion::FORMAT_F32;
        root.mUsage = 4;
        root.mKeys = {{0, {0, 0, 0, 0}}, {kFrames - 1, {0, 0, 2, 0}}};
        m.mTracks.push_back(root);
        w.addMotion(&m);
    }
    return loaded<rMotionList>(w);
}

struct Crowd {
    rModel* model = makeModel();
    rMotionList* list = makeMotions();
    std::vector<std::unique_ptr<uModel>> units;
    explicit Crowd(bool full) {
        for (u32 i = 0; i < kModels; ++i) {
            auto u = std::make_unique<uModel>();
            u->setModel(model);
            u->setMotionList(0, list);
            for (u32 s = 0; s < kSlots; ++s) {
                u->setMotion(s, s, 0, static_cast<f32>((i * 3 + s) % kFrames), 1.0f, 0);
                if (s > 0) u->getMotionSlot(s).mBlend = 0.4f;
            }
            if (full) u->mMotionCalcFlag |= 0x80000000u;
            u->move();
            units.push_back(std::move(u));
        }
    }
    ~Crowd() {
        for (auto& u : units) {
            u->setMotionList(0, nullptr);
            u->setModel(nullptr);
        }
        units.clear();
        list->release();
        model->release();
    }
};

sMain& mainSystem() {
    static sMain* main = [] {
        auto* m = new sMain;  // lives for the whole run
        m->mCPULogicalProcessorNum = 8;
        m->mFps = 0.0f;
        return m;
    }();
    return *main;
}

void frames(benchmark::State& state, bool full, bool threads) {
    Crowd crowd(full);
    sMain& main = mainSystem();
    // The job runs: as many job threads as the benchmark's argument.
    main.setJobThreadNum(threads ? static_cast<u32>(state.range(0)) : 1);
    main.waitFrame();
    for (auto _ : state) {
        if (threads) {
            for (auto& u : crowd.units) main.addJob(sMain::JOB_PLAIN, u.get(), sMain::jobMethod<&uModel::move>());
            main.runJobs(sMain::JOB_PLAIN);
        } else {
            for (auto& u : crowd.units) u->move();
        }
    }
    state.counters["threads"] = threads ? main.getJobThreadNum() : 1;
}

void BM_FastSerial(benchmark::State& s) { frames(s, false, false); }
void BM_FullSerial(benchmark::State& s) { frames(s, true, false); }
void BM_FastJobs(benchmark::State& s) { frames(s, false, true); }
void BM_FullJobs(benchmark::State& s) { frames(s, true, true); }
BENCHMARK(BM_FastSerial);
BENCHMARK(BM_FullSerial);
BENCHMARK(BM_FastJobs)->ArgName("threads")->Arg(3)->Arg(7)->UseRealTime();
BENCHMARK(BM_FullJobs)->ArgName("threads")->Arg(3)->Arg(7)->UseRealTime();

// One blend slot over the crowd: slot 0 overwrites, slot 1 blends at 0.4.
struct BlendCrowd : Crowd {
    BlendCrowd() : Crowd(false) {
        for (auto& u : units) {
            u->setBlendNum(2);
            u->move();
        }
    }
};

void BM_SlotBlend(benchmark::State& state) {
    BlendCrowd crowd;
    for (auto _ : state)
        for (auto& u : crowd.units) u->blendJointsFast();
}
BENCHMARK(BM_SlotBlend);

// The same decode, the blend written with glm.
void BM_GlmSlotBlend(benchmark::State& state) {
    BlendCrowd crowd;
    for (auto _ : state) {
        for (auto& u : crowd.units) {
            uModel::Motion& s0 = u->getMotionSlot(0);
            uModel::Motion& s1 = u->getMotionSlot(1);
            for (u32 j = 0; j < kJoints; ++j) {
                uModel::Joint& jt = *u->getJoint(j);
                uModel::Motion::JointTracks& a = s0.mpJointTracks[j];
                uModel::Motion::JointTracks& b = s1.mpJointTracks[j];
                const VxVector4 qa = nMotion::evalTrack(&a.mRot, s0.mEvalFrame);
                const VxVector4 va = nMotion::evalTrack(&a.mTrans, s0.mEvalFrame);
                const VxVector4 qb = nMotion::evalTrack(&b.mRot, s1.mEvalFrame);
                const VxVector4 vb = nMotion::evalTrack(&b.mTrans, s1.mEvalFrame);
                const glm::quat q = glm::slerp(glm::quat(qa.w, qa.x, qa.y, qa.z), glm::quat(qb.w, qb.x, qb.y, qb.z),
                                               b.mRot.mWeight * s1.mBlend);
                const glm::vec3 v =
                    glm::mix(glm::vec3(va.x, va.y, va.z), glm::vec3(vb.x, vb.y, vb.z), b.mTrans.mWeight * s1.mBlend);
                jt.mQuat = {q.x, q.y, q.z, q.w};
                jt.mTrans = {v.x, v.y, v.z, 0.0f};
                jt.mScale = {1.0f, 1.0f, 1.0f, 0.0f};
            }
        }
    }
}
BENCHMARK(BM_GlmSlotBlend);

// Notes each run's real time per iteration: the median of its repetitions,
// read from the iterations or, when only the aggregates are reported, from
// the median aggregate.
class FractionReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred || r.iterations <= 0) continue;
            const double seconds = r.real_accumulated_time / static_cast<double>(r.iterations);
            const std::string name = r.run_name.str();
            if (r.run_type == Run::RT_Iteration)
                mRuns[name].push_back(seconds);
            else if (r.aggregate_name == "median")
                mMedians[name] = seconds;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // 0 for a run that did not happen; `name` as "BM_Name/threads:3/real_time".
    double seconds(const std::string& name) const {
        const auto m = mMedians.find(name);
        if (m != mMedians.end()) return m->second;
        const auto it = mRuns.find(name);
        if (it == mRuns.end() || it->second.empty()) return 0.0;
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }

private:
    std::map<std::string, std::vector<double>> mRuns;
    std::map<std::string, double> mMedians;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    FractionReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nFraction of a 33.3 ms frame (200 models, 80 joints, 4 slots):\n");
    for (const char* name : {"BM_FastSerial", "BM_FullSerial"})
        std::printf("  %-34s %.3f\n", name, reporter.seconds(name) / kFrameSeconds);
    for (const char* name : {"BM_FastJobs", "BM_FullJobs"})
        for (const char* t : {"3", "7"}) {
            const std::string run = std::string(name) + "/threads:" + t + "/real_time";
            std::printf("  %-34s %.3f\n", run.c_str(), reporter.seconds(run) / kFrameSeconds);
        }
    const double glm = reporter.seconds("BM_GlmSlotBlend");
    if (glm > 0.0) std::printf("Slot blend / glm slerp+mix blend: %.2f\n", reporter.seconds("BM_SlotBlend") / glm);
    benchmark::Shutdown();
    return 0;
}
