#pragma once
// Model units over the null device with the engine's built shader package:
// models written by the model writer (or the content tool's), a material
// that sets up the clear technique as its one pass, a camera view and a
// unit manager whose draw pass records the models.

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/model/rModel.h"
#include "engine/model/rModelWriter.h"
#include "engine/model/uBaseModel.h"
#include "engine/render/material/Material.h"
#include "engine/scene/sUnit.h"
#include "testing/DrawFixture.h"

namespace modeltest {

inline u32 formatWord(const char* name) { return (crc32(name, 0xffffffffu) & 0xfffffu) << 12; }

// A material whose one pass is the clear technique; it counts its set-ups.
class TestMaterial : public nDraw::Material {
    VX_DTI_DECLARE(TestMaterial)

public:
    static u32 sTechnique;
    u32 beginShaderObject(cDraw* draw, u32 passKind) override {
        mBegun.fetch_add(1, std::memory_order_relaxed);
        mLastPassKind.store(passKind, std::memory_order_relaxed);
        draw->setTechnique(sTechnique, 1);
        return mPasses;
    }
    bool beginExtraPass(cDraw*, u32) override { return false; }
    void endExtraPass(cDraw*, u32) override {}

    std::atomic<u32> mBegun{0};
    std::atomic<u32> mLastPassKind{0};
    u32 mPasses = 1;
};

struct PrimSpec {
    u32 part = 0;
    u32 material = 0;
    u32 detail = 7;
    u32 passMask = 1;
    u8 flags = 1;
    u8 priority = 0;
    f32 x = 0.0f;  // the primitive's bounds moved along x
    u8 topology = 4;  // bit 7 makes the primitive's flag word negative
    f32 z = 0.0f;  // the primitive's bounding sphere moved along z
};

// A model of unit quads (one per spec), their vertices in the built
// package's position-colour format; the given box and sphere.
inline rModel* makeModel(const std::vector<PrimSpec>& prims, u32 materials, std::vector<u32> parts = {0},
                         const u8* kept = nullptr, f32 half = 0.5f, const rModelWriter::UpdateDesc* update = nullptr) {
    rModelWriter w;
    rModelWriter::JointDesc root;
    root.mJoint = {0, rModel::kNoJoint, rModel::kNoJoint, 0, 0, 1.0f, {0, 0, 0}};
    w.mJoints = {root};
    for (u32 p : parts) {
        rModel::Part part{};
        part.mPartNo = p;
        w.mParts.push_back(part);
    }
    for (u32 i = 0; i < materials; ++i) w.mMaterials.push_back("mat" + std::to_string(i));
    u32 idx = 0;
    for (const PrimSpec& s : prims) {
        rModel::Primitive p{};
        p.mPassMask = s.passMask;
        p.mPartWord = s.part | (s.material << 12) | (s.detail << 24);
        p.mFlags = s.flags;
        p.mPriority = s.priority;
        p.mStride = 28;
        p.mTopology = s.topology;
        p.mVertexFormat = formatWord("VFPositionColour");
        p.mIndexStart = idx;
        p.mIndexNum = 6;
        rModel::Bounding b{};
        b.mSphere[0] = s.x;
        b.mSphere[2] = s.z;
        b.mSphere[3] = 0.75f;
        b.mMin[0] = b.mMin[1] = b.mMin[2] = -0.5f;
        b.mMax[0] = b.mMax[1] = b.mMax[2] = 0.5f;
        b.mMin[0] += s.x;
        b.mMax[0] += s.x;
        b.mCentre[0] = s.x;
        b.mAxes[0][0] = b.mAxes[1][1] = b.mAxes[2][2] = 1.0f;
        b.mExtent[0] = b.mExtent[1] = b.mExtent[2] = 0.5f;
        w.mPrimitives.push_back({p, {b}});
        idx += 6;
    }
    w.mVertices.assign(4 * 28, 0);
    for (size_t i = 0; i < prims.size(); ++i)
        for (u16 v : {0, 1, 2, 2, 1, 3}) w.mIndices.push_back(v);
    if (w.mIndices.empty()) w.mIndices = {0, 1, 2};
    w.mVertexNum = 4;
    w.mPolygonNum = static_cast<u32>(prims.size() * 2);
    w.mSphere = {0, 0, 0, half * 2.0f};
    w.mBoxMin = {-half, -half, -half, 0};
    w.mBoxMax = {half, half, half, 0};
    if (kept) std::memcpy(w.mKept, kept, 16);
    if (update) {
        w.mHasUpdate = true;
        w.mUpdate = *update;
    }
    std::vector<u8> bytes;
    EXPECT_TRUE(w.build(&bytes));
    auto* m = new rModel();
    VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    EXPECT_TRUE(m->load(&s));
    m->postLoad();
    return m;
}

class ModelDrawFixture : public drawtest::DrawFixture {
protected:
    void SetUp() override {
        DrawFixture::SetUp();
        TestMaterial::sTechnique = technique;
        units = sUnit::create<sUnit>();
        camera(vxVector(0, 0, 10, 0));
        draw->mDrawModeAny = 1;
        draw->mView = 0;
    }

    void TearDown() override {
        units.reset();
        for (rModel* m : models) m->release();
        models.clear();
        DrawFixture::TearDown();
    }

    // A camera at the eye looking at the origin, 90 degrees, 64 x 64.
    void camera(const VxVector4& eye, cDraw* d = nullptr) {
        const VxMatrix view = matrixLookAt(eye, vxVector(0, 0, 0, 0), vxVector(0, 1, 0, 0));
        const VxMatrix proj = matrixPerspective(1.0f, 10000.0f, kVxHalfPi, 1.0f);
        const s32 vp[4] = {0, 0, 64, 64};
        (d ? d : draw.get())->setView(view, proj, vp, 1.0f);
    }

    rModel* makeModel(const std::vector<PrimSpec>& prims, u32 materials, std::vector<u32> parts = {0},
                      const u8* kept = nullptr, f32 half = 0.5f, const rModelWriter::UpdateDesc* update = nullptr) {
        rModel* m = modeltest::makeModel(prims, materials, parts, kept, half, update);
        models.push_back(m);
        return m;
    }

    // A model unit on line 0 showing the model, its materials test ones.
    uBaseModel* addUnit(rModel* model, const VxVector4& pos = vxVector(0, 0, 0, 0)) {
        auto* u = new uBaseModel();
        EXPECT_TRUE(units->addUnit(0, u, 0));
        u->setModel(model);
        useTestMaterials(u);
        u->mPos = pos;
        units->update();
        return u;
    }

    void useTestMaterials(uBaseModel* u) {
        for (u32 i = 0; i < u->getMaterialNum(); ++i) {
            auto* m = new TestMaterial();
            u->setMaterial(i, m);
            m->release();
        }
    }

    TestMaterial* material(uBaseModel* u, u32 n) { return static_cast<TestMaterial*>(u->getMaterial(n)); }

    // The draw records of the recorder's list: {sort key, index start}.
    struct Drawn {
        u32 key;
        u32 start;
    };
    std::vector<Drawn> drawn(const cDraw& d) const {
        std::vector<Drawn> out;
        for (u32 i = 0; i < d.getTagNum(); ++i) {
            const auto* r = static_cast<const nDraw::DrawRecord*>(d.getTags()[i].record);
            if (r && nDraw::commandKind(r->header) == nDraw::CMD_DRAW_INDEXED)
                out.push_back({d.getTags()[i].key, r->start});
        }
        return out;
    }
    std::vector<u32> starts(const cDraw& d) const {
        std::vector<u32> out;
        for (const Drawn& x : drawn(d)) out.push_back(x.start);
        return out;
    }

    // Runs the recorder's list on the null device: the indexed draws made.
    u32 executedDraws() {
        u32 n = 0;
        for (const platform::gpu::CallRecord& r : execute(draw->getTags(), draw->getTagNum()))
            if (r.call == platform::gpu::Call::DrawIndexed) ++n;
        return n;
    }

    std::unique_ptr<sUnit> units;
    std::vector<rModel*> models;
};

}  // namespace modeltest
