// The generated system textures read back from the device, the loaded
// ones, the shared meshes and the texture-info list.
#include <cmath>
#include <string>

#include "engine/core/VxRandom.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/scene/sSceneMeshes.h"
#include "engine/render/texture/rTexture.h"
#include "engine/render/texture/rTextureWriter.h"
#include "platform/gpu/Device.h"
#include "testing/SceneDrawFixture.h"

namespace system_textures_test {

using namespace scenetest;
namespace gpu = platform::gpu;

namespace {

// Fixture for the tests that need a live scene. It adds a way to read texture contents back
// through the device and a way to plant small texture files in the test's file tree.
class SystemTextures : public SceneDraw {
protected:
    // The words of subresource `sub` of a system texture, rows packed.
    std::vector<u32> texels(u32 index, u32 sub = 0) {
        // A missing texture or handle yields an empty vector, which then fails the caller's size
        // or content comparison. The function returns a value, so it has to use EXPECT with
        // explicit returns; ASSERT only works in functions returning void.
        nDraw::Texture* t = scene->getSystemTexture(index);
        if (!t || !t->getHandle()) return {};
        gpu::TextureDesc d;
        t->getHandle()->getDesc(&d);
        // The copy keeps the size, format and level layout of the source, which copyResource
        // needs, and changes only what makes it readable by the CPU: staging usage, read access,
        // and no bind or misc flags.
        d.usage = gpu::Usage::Staging;
        d.cpuAccess = gpu::kCpuRead;
        d.bindFlags = 0;
        d.flags = 0;
        gpu::Texture* staging = nullptr;
        EXPECT_EQ(device->createTexture(d, nullptr, &staging), gpu::Result::Ok);
        if (!staging) return {};
        gpu::Context* context = render->getDeviceContext();
        context->copyResource(staging, t->getHandle());
        gpu::MappedSubresource m;
        // `sub` goes straight to map as a subresource index, so passing a cube face number works
        // only where each face has a single level.
        EXPECT_EQ(context->map(staging, sub, gpu::MapType::Read, &m), gpu::Result::Ok);
        std::vector<u32> out;
        for (u32 r = 0; r < t->getHeight(); ++r) {
            // Rows are located by rowPitch, because the device may pad them beyond the texel
            // width. Height and width are those of the whole texture, so `sub` has to name a
            // full-size level, and a texel has to be four bytes wide.
            const u32* row = reinterpret_cast<const u32*>(static_cast<const u8*>(m.data) + r * m.rowPitch);
            out.insert(out.end(), row, row + t->getWidth());
        }
        context->unmap(staging, sub);
        staging->release();
        return out;
    }

    // Writes a 4x4 texture file with every byte 0x40, giving the writer one level buffer per face.
    // A failed ASSERT leaves only this helper, not the test that called it.
    void writeTexture(const std::string& name, u32 kind, u32 faces) {
        rTextureWriter::Description d;
        d.kind = kind;
        d.faces = faces;
        d.width = d.height = 4;
        std::vector<std::vector<u8>> levels(faces, std::vector<u8>(rTextureWriter::levelBytes(d, 0), 0x40));
        std::vector<u8> bytes;
        ASSERT_TRUE(rTextureWriter::write(d, levels, &bytes));
        ASSERT_TRUE(tree.write("nativeDX11/system/texture/" + name + ".tex", std::string(bytes.begin(), bytes.end())));
    }
};

// Byte k of a word, counted from the lowest: byteOf(0xFF808080, 3) is 0xFF and byteOf(0xFF808080,
// 0) is 0x80.
u32 byteOf(u32 word, u32 k) { return (word >> (8 * k)) & 0xFF; }

TEST_F(SystemTextures, GeneratedTexelsByteExact) {
    // Comparing with a one-element vector also checks that the texture is a single texel.
    EXPECT_EQ(texels(sScene::TEX_WHITE), (std::vector<u32>{0xFFFFFFFFu}));
    EXPECT_EQ(texels(sScene::TEX_GREY), (std::vector<u32>{0xFF808080u}));
    EXPECT_EQ(texels(sScene::TEX_BLACK), (std::vector<u32>{0u}));

    // The expected noise is replayed from a generator with the same seed, so the texture must use
    // one draw per texel in row order. A skipped or extra draw would shift every later value.
    VxRandom random(12345);
    const std::vector<u32> noise = texels(sScene::TEX_NOISE);
    ASSERT_EQ(noise.size(), 1024u);
    for (u32 i = 0; i < 1024; ++i) {
        // Bits 8 to 15 of the draw become the byte, and the multiplication copies it into all four
        // channels: a draw of 0x1234ABCD gives 0xAB and then the texel 0xABABABAB.
        const u32 b = (random.next() & 0xFFFF) >> 8;
        ASSERT_EQ(noise[i], b * 0x01010101u) << i;
    }

    // The sixteen thresholds are 8, 24, 40 and so on up to 248, each used once, so they divide the
    // byte range into even steps of 16.
    const u32 dither[16] = {8, 200, 56, 248, 136, 72, 184, 120, 40, 232, 24, 216, 168, 104, 152, 88};
    const std::vector<u32> d = texels(sScene::TEX_DITHER);
    ASSERT_EQ(d.size(), 16u);
    for (u32 i = 0; i < 16; ++i) EXPECT_EQ(d[i], dither[i] * 0x01010101u) << i;

    // Opposite faces share a colour: faces 0 and 1 fill the lowest byte, 2 and 3 the second, 4 and
    // 5 the third. The top byte stays 0.
    const u32 axis[6] = {0xFF, 0xFF, 0xFF00, 0xFF00, 0xFF0000, 0xFF0000};
    for (u32 f = 0; f < 6; ++f) EXPECT_EQ(texels(sScene::TEX_AXIS_CUBE, f), (std::vector<u32>{axis[f]})) << f;
    const std::vector<u32> corner = texels(sScene::TEX_ATLAS_CORNER_CUBE, 4);
    ASSERT_EQ(corner.size(), 1u);
    // Each texel packs two 16-bit values. Here the low half is 65535 / 3 and the high half is
    // 65535 / 2 rounded down.
    EXPECT_EQ(corner[0] & 0xFFFF, 21845u);
    EXPECT_EQ(corner[0] >> 16, 32767u);
    const std::vector<u32> position = texels(sScene::TEX_ATLAS_POSITION_CUBE, 3);
    ASSERT_EQ(position.size(), 64u * 64u);
    // The low half grows along a row and the high half down the rows. Index 63 is the end of the
    // first row and 63 * 64 the start of the last, so these three corners pin both directions and
    // would expose swapped axes.
    EXPECT_EQ(position[0], 0u);
    EXPECT_EQ(position[63], 65535u);
    EXPECT_EQ(position[63 * 64], 65535u << 16);
}

TEST_F(SystemTextures, NormalDecodeTable) {
    const std::vector<u32> t = texels(sScene::TEX_NORMAL_DECODE);
    ASSERT_EQ(t.size(), 65536u);
    // The table is 256 x 256, indexed row * 256 + column. Entry (127, 127) is the closest below
    // the middle, where the encoded pair is about -0.008 on both axes and the normal points almost
    // straight along z. That gives bytes near 127, 127 and 255.
    const u32 centre = t[127 * 256 + 127];
    EXPECT_NEAR(byteOf(centre, 0), 127, 1);
    EXPECT_NEAR(byteOf(centre, 1), 127, 1);
    EXPECT_NEAR(byteOf(centre, 2), 255, 1);
    EXPECT_EQ(byteOf(centre, 3), 255u);
    // Outside the valid disc the root is taken of 0: x and y decode to 0,
    // z to 1 - f / 2 clamped.
    EXPECT_EQ(t[0], 127u | 127u << 8 | 0u << 16 | 255u << 24);
    // Every texel inside the disc decodes to a unit normal.
    for (u32 r = 0; r < 256; r += 5)
        for (u32 c = 0; c < 256; c += 5) {
            // Column and row map from 0..255 to -2..2. Steps of 5 land on both 0 and 255, so the
            // edges of the table are visited too.
            const f32 ex = static_cast<f32>(c) / 255.0f * 4.0f - 2.0f, ey = static_cast<f32>(r) / 255.0f * 4.0f - 2.0f;
            // The squared length reaches 4 at the rim of the valid disc. Stopping at 3.9 keeps out
            // the samples right beside the rim as well as those beyond it.
            if (ex * ex + ey * ey > 3.9f) continue;
            f32 len = 0.0f;
            for (u32 k = 0; k < 3; ++k) {
                // Adding half a step undoes the bias of truncation: byte 127 becomes 127.5 / 255 *
                // 2 - 1 = 0, where 127 alone would give a slightly negative value.
                const f32 n = (static_cast<f32>(byteOf(t[r * 256 + c], k)) + 0.5f) / 255.0f * 2.0f - 1.0f;
                len += n * n;
            }
            // One byte step is 2 / 255, about 0.008, so the tolerance of 0.02 leaves room for
            // rounding in the three components.
            EXPECT_NEAR(std::sqrt(len), 1.0f, 0.02f) << c << " " << r;
        }
}

TEST_F(SystemTextures, MissingResourcesEmptyOnlyTheirOwnEntries) {
    // Before any texture file is written, exactly these four entries are expected to be null. The
    // generated textures and the meshes must still exist beside them.
    for (u32 i : {3u, 5u, 6u, 12u}) EXPECT_EQ(scene->getSystemTexture(i), nullptr) << i;
    for (u32 i : {0u, 1u, 2u, 4u, 7u, 8u, 9u, 10u, 11u}) EXPECT_NE(scene->getSystemTexture(i), nullptr) << i;
    for (u32 i = 0; i < sScene::kMeshCount; ++i) EXPECT_NE(scene->getMesh(i), nullptr) << i;

    // The entries are checked right after construction with no separate load call, so the files
    // have to be in the tree before the new scene is built.
    delete scene;
    writeTexture("sysfont_AM_NOMIP", 2, 1);
    writeTexture("DefaultCube_CM", 6, 6);
    writeTexture("detail_sysfont_AM_NOMIP", 2, 1);
    scene = new sScene();
    EXPECT_NE(scene->getSystemTexture(sScene::TEX_FONT), nullptr);
    // Pointer equality shows that the table entry is the very texture held by the system resource,
    // not a second one made from the same file.
    EXPECT_EQ(scene->getSystemTexture(sScene::TEX_DEFAULT_CUBE), scene->getSystemResource(1)->getTexture());
    // No file was written for this entry, so it must stay null while its loaded neighbours are
    // filled.
    EXPECT_EQ(scene->getSystemTexture(sScene::TEX_COMPARE), nullptr);
    EXPECT_NE(scene->getSystemTexture(sScene::TEX_DETAIL_FONT), nullptr);
    // The lighting code binds the loaded cube.
    scene->setupSceneParams(draw.get());
    // The binding stores the texture as an integer, hence the cast of the pointer before the
    // comparison.
    EXPECT_EQ(binding(sScene::OBJ_ENV_CUBE).mValue,
              reinterpret_cast<uintptr_t>(scene->getSystemTexture(sScene::TEX_DEFAULT_CUBE)));
}

TEST_F(SystemTextures, TheBuiltSystemResourcesFillTheTable) {
    delete scene;
    for (const char* name : {"sysfont_AM_NOMIP", "DefaultCube_CM", "compare_NUKI_NOMIP", "detail_sysfont_AM_NOMIP"}) {
        const std::string file = std::string("system/texture/") + name + ".tex";
        // The built content has no nativeDX11 folder in its path, while the test tree expects one,
        // so the prefix is added on the writing side only.
        ASSERT_TRUE(tree.write("nativeDX11/" + file, drawtest::readFile(std::string(QEL_CONTENT_NATIVE) + "/" + file)));
    }
    scene = new sScene();
    // With the four files present, no entry of the table may be null.
    for (u32 i = 0; i < sScene::kSystemTextureCount; ++i) EXPECT_NE(scene->getSystemTexture(i), nullptr) << i;
    EXPECT_EQ(scene->getSystemTexture(sScene::TEX_DEFAULT_CUBE)->getKind(), nDraw::Texture::KIND_CUBE);
    EXPECT_EQ(scene->getSystemTexture(sScene::TEX_DETAIL_FONT)->getWidth(),
              2 * scene->getSystemTexture(sScene::TEX_FONT)->getWidth());
}

TEST_F(SystemTextures, TextureInfosNameTheShaderTextures) {
    // Without this check an empty list would skip the loop and its checks.
    ASSERT_GT(scene->getTextureInfoNum(), 0u);
    bool found = false;
    for (u32 i = 0; i < scene->getTextureInfoNum(); ++i) {
        const sScene::TextureInfo& info = scene->getTextureInfo(i);
        EXPECT_EQ(shader->getObjectKind(info.mIndex), 1u);
        EXPECT_TRUE(info.mEnable);
        // Indices must rise strictly, which means sorted and without duplicates. The first entry
        // has no predecessor, and i - 1 would wrap there.
        if (i) {
            EXPECT_LT(scene->getTextureInfo(i - 1).mIndex, info.mIndex);
        }
        found |= info.mIndex == sScene::OBJ_ENV_CUBE;
    }
    EXPECT_TRUE(found);
}

using nSceneMeshes::Point;

Point sub(Point a, Point b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// Every triangle faces away from the centre.
void expectOutward(const nSceneMeshes::Triangles& t, const char* what) {
    // Written as i + 2 < size so that an empty list does not wrap the unsigned subtraction. An
    // empty list passes, so callers check the vertex count separately.
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
        const Point u = sub(t[i + 1], t[i]), v = sub(t[i + 2], t[i]);
        // The cross product of two edges gives the facing. For (1,0,0), (0,1,0), (0,0,1) the edges
        // are (-1,1,0) and (-1,0,1), the normal is (1,1,1), and its product with the corner sum is
        // 3, which counts as outward. Reversed winding gives -3.
        const Point n = {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
        // The corner sum is three times the triangle's centre. Only the sign matters, so it is not
        // divided. A triangle without area gives 0 and fails.
        const Point c = {t[i].x + t[i + 1].x + t[i + 2].x, t[i].y + t[i + 1].y + t[i + 2].y,
                         t[i].z + t[i + 1].z + t[i + 2].z};
        ASSERT_GT(n.x * c.x + n.y * c.y + n.z * c.z, 0.0f) << what << " triangle " << i / 3;
    }
}

TEST(SceneMeshes, CountsUnitSpheresAndOutwardTriangles) {
    using namespace nSceneMeshes;
    struct Case {
        const char* what;
        Triangles t;
        size_t vertices;
        bool unit;
    };
    // The counts are for plain triangle lists, three vertices each: 384 vertices are 128
    // triangles, and one more sphere level multiplies that by four to 1536.
    const Case cases[] = {{"sphere 3", sphere(3), 1536, true},
                          {"sphere 2", sphere(2), 384, true},
                          {"bisected", bisectSphere(2), 96, true},
                          {"rounded box", roundedBox(4), 9216, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.t.size(), c.vertices) << c.what;
        for (const Point& p : c.t) {
            const f32 l = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
            if (c.unit) {
                ASSERT_NEAR(l, 1.0f, 1e-5f) << c.what;
            }
            // The box stays inside the cube with its corners pulled in.
            if (!c.unit) {
                // The largest absolute coordinate bounds the point by the cube. A sharp cube
                // corner would lie at length 1.732, so staying under 1.6 shows that the corners
                // are rounded.
                ASSERT_LE(std::fmax(std::fabs(p.x), std::fmax(std::fabs(p.y), std::fabs(p.z))), 1.0f + 1e-6f);
                ASSERT_LT(l, 1.6f);
            }
        }
        expectOutward(c.t, c.what);
    }
    // The smoothed normals of the box point outward too.
    const Triangles box = roundedBox(2);
    // The vertices come out in the order of the input triangles, so vertex i starts at i *
    // kVertexFloats and can be compared with box[i].
    const std::vector<f32> v = meshVertices(box, Fill::SMOOTHED);
    for (size_t i = 0; i < box.size(); ++i) {
        const f32* n = v.data() + i * kVertexFloats + EL_NORMAL;
        ASSERT_GT(n[0] * box[i].x + n[1] * box[i].y + n[2] * box[i].z, 0.0f) << i;
    }
    // Sphere vertices: texture coordinates in range, tangent w 1.
    const std::vector<f32> s = meshVertices(sphere(2), Fill::SPHERE);
    for (size_t i = 0; i < s.size(); i += kVertexFloats) {
        ASSERT_GE(s[i + EL_TEXCOORD], 0.0f);
        ASSERT_LE(s[i + EL_TEXCOORD], 1.0f);
        ASSERT_GE(s[i + EL_TEXCOORD + 1], 0.0f);
        ASSERT_LE(s[i + EL_TEXCOORD + 1], 1.0f);
        ASSERT_EQ(s[i + EL_TANGENT + 3], 1.0f);
    }
    // A position-only fill must leave every float from EL_NORMAL to the end of the vertex at zero.
    const std::vector<f32> b = meshVertices(bisectSphere(1), Fill::POSITION);
    for (size_t i = 0; i < b.size(); i += kVertexFloats)
        for (u32 k = EL_NORMAL; k < kVertexFloats; ++k) ASSERT_EQ(b[i + k], 0.0f);
}

TEST_F(SystemTextures, MeshBuffersHoldTheirVertices) {
    // Buffer sizes are in bytes, four per float. The vertex counts are the ones the generators
    // gave in the test above.
    const u32 stride = nSceneMeshes::kVertexFloats * 4;
    EXPECT_EQ(scene->getMesh(sScene::MESH_SPHERE3)->getSize(), 1536 * stride);
    EXPECT_EQ(scene->getMesh(sScene::MESH_ROUNDED_BOX)->getSize(), 9216 * stride);
    // The quad and the index stream do not use the common mesh vertex, so their sizes are fixed
    // byte counts.
    EXPECT_EQ(scene->getMesh(sScene::MESH_SCREEN_QUAD)->getSize(), 96u);
    EXPECT_EQ(scene->getMesh(sScene::MESH_INDEX_STREAM)->getSize(), 16384u);
    EXPECT_EQ(scene->getMesh(sScene::MESH_SPHERE2)->getSize(), 384 * stride);
    EXPECT_EQ(scene->getMesh(sScene::MESH_BISECT_SPHERE)->getSize(), 96 * stride);
}

}  // namespace

namespace {

TEST_F(SystemTextures, PropertiesInTheirOrder) {
    VxPropertyList list;
    scene->registerProperties(&list);
    std::vector<std::string> names;
    // The walk follows getPrev, so the expected names run from the starting property back towards
    // the head of the list. A property linked after the starting one would not be seen.
    for (VxProperty* p = list.findByName("mUseBalanceSimulatedLighting"); p; p = p->getPrev())
        names.push_back(p->getName());
    EXPECT_EQ(
        names,
        (std::vector<std::string>{"mUseBalanceSimulatedLighting", "mUseApproximateLighting", "mUseBruteForceLighting",
                                  "mUberWindThreshold", "mUnitNum", "mUseBVH", "mShowLightTree", "mShowWindTree",
                                  "mDebugView", "mTestParam", "mTestPosition", "mTestDirection", "mTestColor",
                                  "mTestType", "mDummyColor", "mpTestTexture", "mWireFrame", "mTextureInfos"}));
    // The light is created after the properties were registered, and mUnitNum must still read 1,
    // so the property has to read the scene's current value.
    TestLight light(true);
    EXPECT_EQ(list.findByName("mUnitNum")->getU32(), 1u);
    EXPECT_EQ(list.findByName("mTextureInfos")->getCount(), scene->getTextureInfoNum());
}

}  // namespace

}  // namespace system_textures_test
