// A lit, skinned model on the GL back end: a two-joint bar from the model
// writer with a standard material, bent at its second joint, lit by an
// ambient and an infinite light of the scene and recorded by the unit
// manager's draw pass; compared with a reference picture.
#include "GlRenderFixture.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/math/VxShapeOps.h"
#include "engine/model/rModel.h"
#include "engine/model/rModelWriter.h"
#include "engine/model/uModel.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/material/MaterialStd.h"
#include "engine/render/material/rMaterial.h"
#include "engine/render/scene/sScene.h"
#include "engine/scene/sUnit.h"
#include "engine/scene/uInfiniteLight.h"
#include "engine/scene/uLight.h"

using namespace glrender;

namespace {

constexpr u32 kSize = 256;
constexpr u32 kTags = 4096;
constexpr f32 kHalf = 0.25f;  // the bar's half width

// A skinned vertex: position (w 1), normal (w 0), two joint numbers and
// their weights.
struct SkinVertex {
    f32 position[4];
    f32 normal[4];
    f32 joints[4];
};
static_assert(sizeof(SkinVertex) == 48);

u32 formatWord(const char* name) { return (crc32(name, 0xffffffffu) & 0xfffffu) << 12; }

// A box from y0 to y1, its six faces bound to one joint.
void addBox(std::vector<SkinVertex>* vertices, std::vector<u16>* indices, f32 y0, f32 y1, f32 joint) {
    struct Face {
        f32 n[3];
        f32 u[3];
        f32 v[3];
    };
    // Each face: its normal and two edge directions, counter-clockwise seen
    // from outside.
    const Face faces[6] = {
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    };
    const f32 half[3] = {kHalf, (y1 - y0) * 0.5f, kHalf};
    const f32 centre[3] = {0.0f, (y0 + y1) * 0.5f, 0.0f};
    for (const Face& f : faces) {
        const auto base = static_cast<u16>(vertices->size());
        for (const f32 su : {-1.0f, 1.0f})
            for (const f32 sv : {-1.0f, 1.0f}) {
                SkinVertex v{};
                for (int k = 0; k < 3; ++k) {
                    v.position[k] = centre[k] + (f.n[k] + su * f.u[k] + sv * f.v[k]) * half[k];
                    v.normal[k] = f.n[k];
                }
                v.position[3] = 1.0f;
                v.joints[0] = v.joints[1] = joint;
                v.joints[2] = 1.0f;
                vertices->push_back(v);
            }
        // Corners: 0 (-u -v), 1 (-u +v), 2 (+u -v), 3 (+u +v).
        for (const u16 k : {0, 2, 3, 0, 3, 1}) indices->push_back(static_cast<u16>(base + k));
    }
}

// The bar: joint 0 at the origin, joint 1 one unit above it; the lower box
// (y 0 to 1) follows joint 0, the upper one (y 1 to 2) joint 1.
rModel* barModel() {
    rModelWriter w;
    for (u8 j = 0; j < 2; ++j) {
        rModelWriter::JointDesc d;
        d.mJoint = {j, j == 0 ? rModel::kNoJoint : u8{0}, rModel::kNoJoint, 0, 0, 1.0f, {0.0f, j ? 1.0f : 0.0f, 0.0f}};
        d.mBind.m[3][1] = j ? 1.0f : 0.0f;
        vxInverseOrIdentity(d.mBind, &d.mFurther);
        w.mJoints.push_back(d);
    }
    rModel::Part part{};
    w.mParts.push_back(part);
    w.mMaterials.push_back("bar");
    std::vector<SkinVertex> vertices;
    addBox(&vertices, &w.mIndices, 0.0f, 1.0f, 0.0f);
    addBox(&vertices, &w.mIndices, 1.0f, 2.0f, 1.0f);
    rModel::Primitive p{};
    p.mPassMask = 1;
    p.mPartWord = 7u << 24;
    p.mFlags = 1;
    p.mStride = sizeof(SkinVertex);
    p.mTopology = 3;  // triangle list
    p.mVertexFormat = formatWord("VFModelSkin");
    p.mIndexStart = 0;
    p.mIndexNum = static_cast<u32>(w.mIndices.size());
    // Bounds that hold the bar whichever way its upper joint turns.
    rModel::Bounding b{};
    b.mSphere[1] = 1.0f;
    b.mSphere[3] = 2.0f;
    for (int k = 0; k < 3; ++k) b.mMin[k] = -2.0f, b.mMax[k] = 2.0f;
    b.mCentre[1] = 1.0f;
    b.mAxes[0][0] = b.mAxes[1][1] = b.mAxes[2][2] = 1.0f;
    b.mExtent[0] = b.mExtent[1] = b.mExtent[2] = 2.0f;
    w.mPrimitives.push_back({p, {b}});
    w.mVertices.resize(vertices.size() * sizeof(SkinVertex));
    std::memcpy(w.mVertices.data(), vertices.data(), w.mVertices.size());
    w.mVertexNum = static_cast<u32>(vertices.size());
    w.mPolygonNum = static_cast<u32>(w.mIndices.size() / 3);
    w.mSphere = {0.0f, 1.0f, 0.0f, 2.0f};
    w.mBoxMin = {-2.0f, -1.0f, -2.0f, 0.0f};
    w.mBoxMax = {2.0f, 3.0f, 2.0f, 0.0f};
    std::vector<u8> bytes;
    EXPECT_TRUE(w.build(&bytes));
    auto* m = new rModel();
    VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    EXPECT_TRUE(m->load(&s));
    m->postLoad();
    return m;
}

// The bar's one standard material, opaque, as the content tool writes it.
rMaterial* barMaterial(u32 stamp) {
    rMaterialWriter w;
    w.mStamp = stamp;
    w.add("bar");
    rMaterialWriter::Material& m = w.mMaterials.back();
    m.mClassId = nDraw::MaterialStd::DTI.getId();
    m.mBlend = "BSModelOpaque";
    m.mDepthStencil = "DSModelOpaque";
    std::vector<u8> bytes;
    EXPECT_TRUE(w.build(&bytes));
    auto* r = new rMaterial();
    VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    EXPECT_TRUE(r->load(&s));
    EXPECT_TRUE(r->postLoad());
    return r;
}

class GlModel : public GlRenderFixture {
protected:
    void SetUp() override {
        GlRenderFixture::SetUp();
        if (IsSkipped()) return;
        make();
        ASSERT_FALSE(HasFatalFailure());
        render->mSkinningBorder = 64;
        scene = std::make_unique<sScene>();
        units = sUnit::create<sUnit>();
        colour = new nDraw::Texture(kSize, kSize, 1, 1, 7, 2, 0, nullptr, nullptr);
        depth = new nDraw::Texture(kSize, kSize, 1, 1, 15, 5, 0, nullptr, nullptr);
        ASSERT_NE(colour->getHandle(), nullptr);
        ASSERT_NE(depth->getDepthStencilView(0), nullptr);
        tags.assign(kTags, nDraw::CommandTag{});

        model = barModel();
        materials = barMaterial(shader->getStamp());
        bar = new uModel();
        ASSERT_TRUE(units->addUnit(0, bar, 0));
        bar->setModel(model);
        bar->setMaterialData(materials);
        ASSERT_EQ(bar->getMaterialNum(), 1u);
        ASSERT_TRUE(bar->getMaterial(0)->isKindOf(&nDraw::MaterialStd::DTI));
        ASSERT_NE(bar->getPaletteHandle(), sScene::kPaletteNone);

        auto* ambient = new uAmbientLight();
        ambient->mColor = {0.25f, 0.25f, 0.25f, 0.0f};
        ASSERT_TRUE(units->addUnit(0, ambient, 0));
        auto* sun = new uInfiniteLight();
        sun->mColor = {0.75f, 0.75f, 0.75f, 0.0f};
        sun->mDir = {0.0f, 1.0f, 0.0f, 0.0f};  // from straight above
        ASSERT_TRUE(units->addUnit(0, sun, 0));
        // The units start on the first pass.
        frameUpdate();
    }

    void TearDown() override {
        units.reset();
        scene.reset();
        if (materials) materials->release();
        if (model) model->release();
        if (colour) colour->release();
        if (depth) depth->release();
        GlRenderFixture::TearDown();
    }

    // The unit passes of a frame, then the scene's sorting.
    void frameUpdate() {
        units->update();
        units->updatePassC();
        units->updatePassB();
        scene->update();
    }

    // The camera above and to the right of the bar, 60 degrees, square.
    const VxMatrix view =
        matrixLookAt(vxVector(1.5f, 3.5f, 5.0f, 0), vxVector(-0.3f, 1.0f, 0, 0), vxVector(0, 1, 0, 0));
    const VxMatrix proj = matrixPerspective(0.5f, 100.0f, 1.0471976f, 1.0f);

    // Where a world point lands in the picture (row 0 at the top).
    void pixelOf(f32 x, f32 y, f32 z, u32* px, u32* py) const {
        const VxMatrix m = vxMul(view, proj);
        f32 c[4];
        for (int j = 0; j < 4; ++j) c[j] = x * m.m[0][j] + y * m.m[1][j] + z * m.m[2][j] + m.m[3][j];
        *px = static_cast<u32>((c[0] / c[3] + 1.0f) * 0.5f * kSize);
        *py = static_cast<u32>((1.0f - c[1] / c[3]) * 0.5f * kSize);
    }

    // One frame: the upper joint turned `degrees` about z, the units moved,
    // the scene sorted, the unit pass recorded into the colour and depth
    // targets and run.
    Image drawBar(f32 degrees) {
        render->beginFrame();
        const f32 h = degrees * 3.14159265f / 360.0f;
        bar->getJoint(1)->mQuat = {0.0f, 0.0f, std::sin(h), std::cos(h)};
        frameUpdate();

        auto draw = std::make_unique<cDraw>();
        draw->beginFrame(tags.data(), kTags);
        draw->setRenderTarget(colour->getRenderTargetView(0), depth->getDepthStencilView(0), 0);
        const s32 viewport[4] = {0, 0, static_cast<s32>(kSize), static_cast<s32>(kSize)};
        draw->setView(view, proj, viewport, 1.0f);
        // The clear first: set 0, sort value 0.
        draw->mSortWord = 0;
        const f32 sky[4] = {0.1f, 0.2f, 0.4f, 1.0f};
        draw->clear(0x3F, sky, 1.0f, 0);
        draw->mDrawModeAny = 1;
        draw->mView = 0;
        units->draw(draw.get());
        EXPECT_EQ(draw->getStatus() & cDraw::STATUS_BATCH_FAILED, 0u);
        EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);
        drawn = 0;
        for (u32 i = 0; i < draw->getTagNum(); ++i) {
            const auto* rec = static_cast<const nDraw::DrawRecord*>(draw->getTags()[i].record);
            if (rec && nDraw::commandKind(rec->header) == nDraw::CMD_DRAW_INDEXED) ++drawn;
        }
        const u32 n = draw->finish();
        // The palette rows and the dynamic buffers go back before the list runs.
        render->endFrame();
        render->executeList(draw->getTags(), n);
        return readBack(colour->getHandle());
    }

    ::testing::AssertionResult colourAt(const Image& image, f32 x, f32 y, f32 z, int r, int g, int b) const {
        u32 px = 0, py = 0;
        pixelOf(x, y, z, &px, &py);
        return isColour(image, px, py, r, g, b, 255, 3);
    }

    std::unique_ptr<sScene> scene;
    std::unique_ptr<sUnit> units;
    nDraw::Texture* colour = nullptr;
    nDraw::Texture* depth = nullptr;
    rModel* model = nullptr;
    rMaterial* materials = nullptr;
    uModel* bar = nullptr;
    std::vector<nDraw::CommandTag> tags;
    u32 drawn = 0;
};

}  // namespace

// The material's albedo (0.8, 0.6, 0.4) under ambient 0.25 alone, and with
// the infinite light's 0.75 at full Lambert.
constexpr int kShade[3] = {51, 38, 26};
constexpr int kLit[3] = {204, 153, 102};
constexpr int kSky[3] = {26, 51, 102};

TEST_F(GlModel, LitSkinnedBarThroughTheUnitPassAndTheSameFrameTwice) {
    const Image first = drawBar(90.0f);
    EXPECT_TRUE(noDriverError());
    ASSERT_EQ(first.width, kSize);
    EXPECT_EQ(drawn, 1u);
    struct Probe {
        const char* what;
        f32 x, y, z;
        const int* rgb;
    };
    const Probe probes[] = {
        // The lower half stands where it was bound; its sides face away
        // from the light: ambient only.
        {"lower front", 0.0f, 0.4f, kHalf, kShade},
        {"lower right side", kHalf, 0.4f, 0.0f, kShade},
        // The upper half lies along -x from the turned joint; its side that
        // faced +x now faces the light above, its front still faces +z.
        {"upper top (turned normal)", -0.65f, 1.0f + kHalf, 0.0f, kLit},
        {"upper front", -0.65f, 1.0f, kHalf, kShade},
        // Where the upper half stood before the bend: nothing.
        {"unbent upper half", 0.0f, 1.75f, kHalf, kSky},
    };
    for (const Probe& p : probes) EXPECT_TRUE(colourAt(first, p.x, p.y, p.z, p.rgb[0], p.rgb[1], p.rgb[2])) << p.what;
    EXPECT_TRUE(matchesReference("gl_render_model_lit_skinned_bar", first));

    const Image second = drawBar(90.0f);
    EXPECT_EQ(first.rgba, second.rgba) << "the same frame drew two different pictures";
    EXPECT_TRUE(noDriverError());

    // Straightened again, the upper half stands above the lower one, its
    // sides dark like the lower ones.
    const Image straight = drawBar(0.0f);
    EXPECT_TRUE(colourAt(straight, 0.0f, 1.75f, kHalf, kShade[0], kShade[1], kShade[2]));
    EXPECT_TRUE(colourAt(straight, -0.65f, 1.0f + kHalf, 0.0f, kSky[0], kSky[1], kSky[2]));
}
