#pragma once
// Fixtures of the constraint tests: a small skeleton loaded as a model
// resource and bound to a model unit, matrix comparisons, and a probe
// constraint that records its runs.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/animation/uConstraint.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/math/VxConstants.h"
#include "engine/model/rModel.h"
#include "engine/model/rModelWriter.h"

namespace cnstest {

// Joint numbers of the skeleton: root 10 at the origin, 11 one above it,
// 12 one above that, 14 one above 12, 13 one along X from the root.
struct Skeleton {
    Skeleton() {
        rModelWriter w;
        const struct {
            u8 no, parent;
            f32 x, y;
        } joints[] = {{10, 255, 0, 0}, {11, 0, 0, 1}, {12, 1, 0, 2}, {13, 0, 1, 0}, {14, 2, 0, 3}};
        for (const auto& j : joints) {
            rModelWriter::JointDesc d;
            d.mJoint = {j.no, j.parent, rModel::kNoJoint, 0, 0, 1.0f, {0, 0, 0}};
            d.mBind.m[3][0] = j.x, d.mBind.m[3][1] = j.y;
            // The offset from the parent (the model poses joints from it).
            const f32 px = j.parent == 255 ? 0.0f : joints[j.parent].x;
            const f32 py = j.parent == 255 ? 0.0f : joints[j.parent].y;
            d.mJoint.mOffset[0] = j.x - px, d.mJoint.mOffset[1] = j.y - py;
            w.mJoints.push_back(d);
        }
        std::vector<u8> bytes;
        EXPECT_TRUE(w.build(&bytes));
        resource = new rModel;
        VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
        EXPECT_TRUE(resource->load(&s));
        model.setModel(resource);
    }
    ~Skeleton() {
        model.setModel(nullptr);
        resource->release();
    }
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    uModel::Joint* joint(u32 no) { return model.findJoint(no); }
    // Poses every joint and runs the constraints.
    void update() { model.updateJoints(0); }

    rModel* resource = nullptr;
    uModel model;
};

inline VxMatrix rows(const VxVector4& r0, const VxVector4& r1, const VxVector4& r2, const VxVector4& r3) {
    VxMatrix m;
    vxSetRow(m, 0, r0);
    vxSetRow(m, 1, r1);
    vxSetRow(m, 2, r2);
    vxSetRow(m, 3, r3);
    return m;
}

inline VxMatrix rotationX(f32 degrees) {
    const f32 a = degrees * kVxPi / 180.0f, c = std::cos(a), s = std::sin(a);
    return rows({1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 0, 0, 1});
}

inline VxMatrix rotationY(f32 degrees) {
    const f32 a = degrees * kVxPi / 180.0f, c = std::cos(a), s = std::sin(a);
    return rows({c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, 0, 1});
}

inline ::testing::AssertionResult matrixNear(const VxMatrix& a, const VxMatrix& b, f32 tol = 1e-4f) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!(std::fabs(a.m[r][c] - b.m[r][c]) <= tol))
                return ::testing::AssertionFailure()
                    << "element " << r << "," << c << ": " << a.m[r][c] << " vs " << b.m[r][c];
    return ::testing::AssertionSuccess();
}

inline bool finite(const VxMatrix& m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!std::isfinite(m.m[r][c])) return false;
    return true;
}

// A constraint that records the order of its runs.
class Probe : public uConstraint {
public:
    explicit Probe(u32 priority, std::vector<Probe*>* log = nullptr) : mpLog(log) { mPriority = priority; }
    void apply(uModel::Joint*, uModel*) override {
        if (mpLog) mpLog->push_back(this);
    }
    cResource* getResource() const override { return nullptr; }
    u32 getDependJointNum() const override { return mpDepend ? 1u : 0u; }
    uModel::Joint* getDependJoint(u32) const override { return mpDepend; }
    void remove() override { detachJoint(); }

    std::vector<Probe*>* mpLog;
    uModel::Joint* mpDepend = nullptr;
};

}  // namespace cnstest
