// The textures and meshes the whole renderer takes for granted, made once
// when the scene system starts: plain colours, noise, dither, the normal
// decode table, the shadow-atlas cube tables, the light-volume spheres, the
// rounded box, the screen quad and the index stream; the three loaded
// system textures; and the texture-info list of the shader system.

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/VxPropertyList.h"
#include "engine/core/VxRandom.h"
#include "engine/core/sResource.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/device/Texture.h"
#include "engine/render/scene/sScene.h"
#include "engine/render/scene/sSceneMeshes.h"
#include "engine/render/shader/rShader2.h"
#include "engine/render/shader/sShader2.h"
#include "engine/render/texture/rTexture.h"

// The order is fixed: createSystemTextures takes entries 0 to 3 by position for the font, the
// default cube, the compare texture and the detail font.
const char* const sScene::kSystemResourcePaths[kSystemResourceCount] = {
    "system\\texture\\sysfont_AM_NOMIP", "system\\texture\\DefaultCube_CM", "system\\texture\\compare_NUKI_NOMIP",
    "system\\texture\\detail_sysfont_AM_NOMIP"};

namespace {

constexpr u32 kRGBA8 = 7;
constexpr u32 kRG16 = 12;

nDraw::Texture* texture2D(u32 w, u32 h, u32 format, const void* data) {
    return new nDraw::Texture(w, h, 1, 1, format, nDraw::Buffer::USAGE_STATIC, 0, nullptr, data);
}

// The data holds the six faces one after another, each side * side texels.
nDraw::Texture* cube(u32 side, u32 format, const void* data) {
    return new nDraw::Texture(side, side, 1, 6, format, nDraw::Buffer::USAGE_STATIC, nDraw::Texture::MISC_CUBE, nullptr,
                              data);
}

// The device texture of a loaded system resource, with one reference.
nDraw::Texture* heldTexture(rTexture* resource) {
    // This reference is separate from the one held on the resource, so releaseSystemObjects has to
    // release both. A null resource gives a null texture.
    nDraw::Texture* t = resource ? resource->getTexture() : nullptr;
    if (t) t->addRef();
    return t;
}

// The caller owns the returned reference. Null covers a missing resource system, a missing
// resource, a failed load and a resource of another type.
rTexture* loadTexture(const char* path) {
    sResource* resources = sResource::getInstance();
    if (!resources) return nullptr;
    cResource* r = resources->getResource(&rTexture::DTI, path, sResource::REQ_LOAD_NOW);
    if (!r) return nullptr;
    // The reference from getResource has to be given back before returning null here, or it would
    // leak. The type test is also what makes the cast below valid.
    if (!r->isLoaded() || !r->as<rTexture>()) {
        r->release();
        return nullptr;
    }
    return static_cast<rTexture*>(r);
}

// The contents of the generated textures and meshes depend on nothing but
// constants: they are worked out once per process, on first use (from any
// thread), and every scene makes its own device objects from them.
struct SystemData {
    std::vector<u32> mNoise, mNormalDecode, mDither, mAxisCube, mAtlasCorner, mAtlasPosition;
    std::vector<f32> mSphere3, mRoundedBox, mScreenQuad, mIndexStream, mSphere2, mBisectSphere;
};

const SystemData& systemData() {
    // A function-local static is initialised once even if several threads arrive together; the
    // others wait until the data is complete.
    static const SystemData data = [] {
        using namespace nSceneMeshes;
        SystemData d;
        d.mNoise = noiseTexels();
        d.mNormalDecode = normalDecodeTexels();
        d.mDither = ditherTexels();
        d.mAxisCube = axisCubeTexels();
        d.mAtlasCorner = atlasCornerTexels();
        d.mAtlasPosition = atlasPositionTexels();
        // Three levels give 8 * 64 = 512 triangles, or 1536 vertices of twenty floats.
        d.mSphere3 = meshVertices(sphere(3), Fill::SPHERE);
        d.mRoundedBox = meshVertices(roundedBox(4), Fill::SMOOTHED);
        d.mScreenQuad = screenQuad();
        d.mIndexStream = indexStream();
        d.mSphere2 = meshVertices(sphere(2), Fill::SPHERE);
        // The position alone is filled, but each of the 96 vertices still takes the full twenty
        // floats.
        d.mBisectSphere = meshVertices(bisectSphere(2), Fill::POSITION);
        return d;
    }();
    return data;
}

}  // namespace

namespace nSceneMeshes {

std::vector<u32> noiseTexels() {
    std::vector<u32> texels(32 * 32);
    // The seed is constant, so the noise is the same in every run.
    VxRandom random(12345);
    for (u32& t : texels) {
        // Bits 8 to 15 of the random number become one grey level repeated in all four channels:
        // 0x1234ABCD gives 0xABABABAB.
        const u32 b = (random.next() & 0xFFFFu) >> 8;
        t = b | b << 8 | b << 16 | b << 24;
    }
    return texels;
}

std::vector<u32> ditherTexels() {
    static const u32 kBayer[16] = {0, 12, 3, 15, 8, 4, 11, 7, 2, 14, 1, 13, 10, 6, 9, 5};
    std::vector<u32> texels(16);
    for (u32 i = 0; i < 16; ++i) {
        // The sixteen ranks become the middles of sixteen equal steps of 0 to 255, from 8 to 248.
        // Rank 12 gives 200, so neither pure black nor pure white occurs.
        const u32 b = 16 * kBayer[i] + 8;
        texels[i] = b | b << 8 | b << 16 | b << 24;
    }
    return texels;
}

// Column and row are the two encoded components of a normal, spread from 0..255 to -2..2. Each
// texel holds the decoded x, y and z in red, green and blue, so a lookup replaces the calculation.
std::vector<u32> normalDecodeTexels() {
    std::vector<u32> texels(256 * 256);
    const f32 step = 0.003921569f;
    auto store = [](f32 n) {
        // Maps -1..1 to a byte, rounding down, so 0 becomes 127. The clamp is needed because z
        // falls to -3 in the corners of the table, and converting a negative float to unsigned is
        // undefined.
        const f32 v = std::floor((n * 0.5f + 0.5f) * 255.0f);
        return static_cast<u32>(v < 0.0f ? 0.0f : v > 255.0f ? 255.0f : v);
    };
    for (u32 r = 0; r < 256; ++r) {
        for (u32 c = 0; c < 256; ++c) {
            const f32 ex = static_cast<f32>(c) * step * 4.0f - 2.0f;
            const f32 ey = static_cast<f32>(r) * step * 4.0f - 2.0f;
            const f32 f = ex * ex + ey * ey;
            // Outside the disc of valid encodings the root would be of a
            // negative number: those texels take g = 0.
            const f32 inside = 1.0f - f / 4.0f;
            const f32 g = inside > 0.0f ? std::sqrt(inside) : 0.0f;
            // At row 0, column 0 both components are -2 and f is 8, so g is 0 and z is -3. The
            // texel becomes 127, 127, 0 with full alpha.
            texels[r * 256 + c] = store(ex * g) | store(ey * g) << 8 | store(1.0f - f / 2.0f) << 16 | 0xFFu << 24;
        }
    }
    return texels;
}

std::vector<u32> axisCubeTexels() {
    // One texel per face: faces 0 and 1 set only red, 2 and 3 only green, 4 and 5 only blue, so a
    // sample tells which axis its direction belongs to.
    return {0x000000FFu, 0x000000FFu, 0x0000FF00u, 0x0000FF00u, 0x00FF0000u, 0x00FF0000u};
}

// Gives each cube face the corner of its cell in an atlas of three columns and two rows, as
// fractions in 16 bits. Face 5 is column 2, row 1: red is 43690 (two thirds) and green 32767 (a
// half, rounded down).
std::vector<u32> atlasCornerTexels() {
    std::vector<u32> texels(6);
    for (u32 f = 0; f < 6; ++f) {
        const u32 r = static_cast<u32>(static_cast<f32>(f % 3) * 0.33333334f * 65535.0f);
        const u32 g = static_cast<u32>(static_cast<f32>(f / 3) * 0.5f * 65535.0f);
        texels[f] = r | g << 16;
    }
    return texels;
}

// Gives the position within a face, red growing with the column and green with the row. Dividing
// by 63 instead of 64 makes the first texel exactly 0 and the last 65535, so the range covers the
// face from edge to edge.
std::vector<u32> atlasPositionTexels() {
    std::vector<u32> texels(6 * 64 * 64);
    const f32 step = 1.0f / 63.0f;
    for (u32 f = 0; f < 6; ++f)
        for (u32 r = 0; r < 64; ++r)
            for (u32 c = 0; c < 64; ++c) {
                const u32 red = static_cast<u32>(static_cast<f32>(c) * step * 65535.0f);
                const u32 green = static_cast<u32>(static_cast<f32>(r) * step * 65535.0f);
                // Faces are stored whole, one after another, which is the order cube() hands to
                // the device.
                texels[(f * 64 + r) * 64 + c] = red | green << 16;
            }
    return texels;
}

}  // namespace nSceneMeshes

void sScene::createSystemTextures() {
    const u32 white = 0xFFFFFFFFu, grey = 0xFF808080u, black = 0;
    mpSystemTextures[TEX_WHITE] = texture2D(1, 1, kRGBA8, &white);
    mpSystemTextures[TEX_GREY] = texture2D(1, 1, kRGBA8, &grey);
    mpSystemTextures[TEX_BLACK] = texture2D(1, 1, kRGBA8, &black);
    // A missing resource leaves only its own entry empty.
    for (u32 i = 0; i < kSystemResourceCount; ++i) mpSystemResources[i] = loadTexture(kSystemResourcePaths[i]);
    // These four read the resource table, so they must follow the loading loop.
    mpSystemTextures[TEX_FONT] = heldTexture(mpSystemResources[0]);
    mpSystemTextures[TEX_DEFAULT_CUBE] = heldTexture(mpSystemResources[1]);
    mpSystemTextures[TEX_COMPARE] = heldTexture(mpSystemResources[2]);
    mpSystemTextures[TEX_DETAIL_FONT] = heldTexture(mpSystemResources[3]);
    const SystemData& data = systemData();
    // The sizes given here must match what the generators fill, since only a bare pointer is
    // passed on: 32 * 32 words for the noise, 256 * 256 for the decode table.
    mpSystemTextures[TEX_NOISE] = texture2D(32, 32, kRGBA8, data.mNoise.data());
    mpSystemTextures[TEX_NORMAL_DECODE] = texture2D(256, 256, kRGBA8, data.mNormalDecode.data());
    mpSystemTextures[TEX_DITHER] = texture2D(4, 4, kRGBA8, data.mDither.data());
    mpSystemTextures[TEX_AXIS_CUBE] = cube(1, kRGBA8, data.mAxisCube.data());
    mpSystemTextures[TEX_ATLAS_CORNER_CUBE] = cube(1, kRG16, data.mAtlasCorner.data());
    mpSystemTextures[TEX_ATLAS_POSITION_CUBE] = cube(64, kRG16, data.mAtlasPosition.data());
}

void sScene::createMeshes() {
    // The buffer size is in bytes: the index stream's 4096 floats make 16384.
    auto make = [](const std::vector<f32>& data, s32 usage) {
        return new nDraw::VertexBuffer(static_cast<u32>(data.size() * sizeof(f32)), usage, data.data());
    };
    const SystemData& data = systemData();
    mpMeshes[MESH_SPHERE3] = make(data.mSphere3, nDraw::Buffer::USAGE_STATIC);
    mpMeshes[MESH_ROUNDED_BOX] = make(data.mRoundedBox, nDraw::Buffer::USAGE_STATIC);
    mpMeshes[MESH_SCREEN_QUAD] = make(data.mScreenQuad, nDraw::Buffer::USAGE_STATIC);
    mpMeshes[MESH_INDEX_STREAM] = make(data.mIndexStream, nDraw::Buffer::USAGE_STATIC);
    mpMeshes[MESH_SPHERE2] = make(data.mSphere2, nDraw::Buffer::USAGE_STATIC);
    mpMeshes[MESH_BISECT_SPHERE] = make(data.mBisectSphere, nDraw::Buffer::USAGE_STATIC);
}

// Each entry is set to null once released, so a second call does nothing and entries that were
// never filled are skipped.
void sScene::releaseSystemObjects() {
    for (nDraw::VertexBuffer*& m : mpMeshes) {
        if (m) m->release();
        m = nullptr;
    }
    for (nDraw::Texture*& t : mpSystemTextures) {
        if (t) t->release();
        t = nullptr;
    }
    for (rTexture*& r : mpSystemResources) {
        if (r) r->release();
        r = nullptr;
    }
}

// The list is rebuilt from the start on each call, and stays empty if no shader package is
// present. Only the name and index of an entry are written; mEnable keeps its value.
void sScene::fillTextureInfos() {
    mTextureInfoNum = 0;
    const sShader2* shader = sShader2::getInstance();
    const rShader2* package = shader ? shader->getPackage() : nullptr;
    if (!package) return;
    // Object 0 is passed over, and textures beyond kTextureInfoMax are left out. Skipped objects
    // use no entry, so mIndex is needed to get from a list position back to the shader object.
    for (u32 i = 1; i < shader->getObjectCount() && mTextureInfoNum < kTextureInfoMax; ++i) {
        if (shader->getObjectKind(i) != rShader2::KIND_TEXTURE) continue;
        const char* name = package->getObject(i).name();
        if (!name || !*name) continue;
        TextureInfo& info = mTextureInfos[mTextureInfoNum++];
        info.mName = name;
        info.mIndex = i;
    }
}

void sScene::TextureInfo::registerProperties(VxPropertyList* list) {
    list->addMember<VX_TYPE_BOOL>(this, "mEnable", &mEnable);
    list->addMember<VX_TYPE_CSTRING>(this, "mName", &mName, 0x00030000u);
}

void sScene::setTestTexture(rTexture* texture) {
    // Setting the same texture again must stop here: releasing it first could drop its last
    // reference before the new one is taken.
    if (texture == mpTestTexture) return;
    if (mpTestTexture) mpTestTexture->release();
    // The texture is kept only if its reference was obtained; otherwise, or when null is passed,
    // no test texture is set and setupSceneParams binds null.
    mpTestTexture = texture && texture->addRef() ? texture : nullptr;
}
