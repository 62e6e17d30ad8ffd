// Texture resources: the TEX file with its level choice and its checks, the
// render-target and scene-texture descriptions.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/sRender.h"
#include "engine/render/scene/sScene.h"
#include "engine/render/texture/rSceneTexture.h"
#include "engine/render/texture/rTexture.h"
#include "engine/render/texture/rTextureWriter.h"
#include "testing/NullFixture.h"

namespace {

using namespace platform::gpu;
using Desc = rTextureWriter::Description;

// i * 7 repeats every 256 bytes; i >> 9 adds one after each 512, so that rows read from a wrong
// offset further on show up. The seed shifts the start value, which tells one level from the next.
std::vector<u8> pattern(u32 size, u32 seed) {
    std::vector<u8> b(size);
    for (u32 i = 0; i < size; ++i) b[i] = static_cast<u8>(seed * 131 + i * 7 + (i >> 9));
    return b;
}

// Level data for every face and level of the description.
std::vector<std::vector<u8>> levelData(const Desc& d) {
    std::vector<std::vector<u8>> out;
    for (u32 f = 0; f < d.faces; ++f)
        for (u32 j = 0; j < d.levels; ++j) out.push_back(pattern(rTextureWriter::levelBytes(d, j), f * 64 + j));
    return out;
}

std::vector<u8> texFile(const Desc& d) {
    std::vector<u8> bytes;
    EXPECT_TRUE(rTextureWriter::write(d, levelData(d), &bytes));
    return bytes;
}

bool loads(cResource& r, std::vector<u8> bytes) {
    VxMemoryStream in(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    return r.load(&in);
}

// Gives each test a device with a renderer and a scene system, the two places a texture load takes
// its settings from: sRGB output and screen size from the one, detail and mip limit from the
// other.
class TextureResources : public gputest::NullFixture {
protected:
    void SetUp() override {
        gputest::NullFixture::SetUp();
        render = new sRender(sRender::kRegistriesOnly);
        render->setDevice(device, context);
        render->mScreenSize = sRender::Size{1280, 720};
        scene = new sScene();
    }
    void TearDown() override {
        delete scene;
        delete render;
        // Checked after both are deleted, so that misuse during their teardown counts too; the
        // resources a test holds as locals are released before this runs.
        EXPECT_EQ(device->misuseTotal(), 0u);
        gputest::NullFixture::TearDown();
    }

    // The bytes of one subresource of a device texture, rows packed at the
    // engine's pitch.
    std::vector<u8> subresource(Texture* t, u32 index, u32 rowBytes, u32 rows, u32 slices = 1) {
        // A default texture cannot be mapped for reading, so the same description is made again as
        // a staging texture without bind flags. Levels and faces stay, so index names the same
        // subresource in the copy.
        TextureDesc d;
        t->getDesc(&d);
        d.usage = Usage::Staging;
        d.cpuAccess = kCpuRead;
        d.bindFlags = 0;
        d.flags = 0;
        Texture* staging = nullptr;
        EXPECT_EQ(device->createTexture(d, nullptr, &staging), Result::Ok);
        if (!staging) return {};
        context->copyResource(staging, t);
        MappedSubresource m;
        EXPECT_EQ(context->map(staging, index, MapType::Read, &m), Result::Ok);
        std::vector<u8> out;
        for (u32 s = 0; s < slices; ++s)
            for (u32 r = 0; r < rows; ++r) {
                // The mapped pitches may be wider than the data, so only rowBytes of each row are
                // taken.
                const u8* row = static_cast<const u8*>(m.data) + s * m.depthPitch + r * m.rowPitch;
                out.insert(out.end(), row, row + rowBytes);
            }
        context->unmap(staging, index);
        staging->release();
        return out;
    }

    sRender* render = nullptr;
    sScene* scene = nullptr;
};

TEST_F(TextureResources, LevelsFollowDetailAndMipLimit) {
    struct Case {
        u32 size, levels, shift, detail, mipLimit;
        u32 top, loaded, bias, nominal;
    };
    // 1024 with 11 levels at detail 2 and limit 3 loses 1024 and 512 at the top, then the three
    // smallest: 11 - 2 - 3 = 6 levels from 256 down. Detail 4 on 512 stops after two drops, at
    // 128. A chain of three levels loses two and keeps 256, although the limit asks for eight
    // more.
    const Case cases[] =
        {
            {1024, 11, 0, 0, 1, 1024, 10, 0, 1024},  // HIGHEST: the mip limit drops 1 x 1
            {1024, 11, 0, 0, 0, 1024, 11, 0, 1024},
            {1024, 11, 0, 4, 0, 128, 8, 3, 1024},  // LOWEST: down to 128, never below
            {512, 10, 0, 4, 0, 128, 8, 2, 512},
            {256, 9, 0, 4, 0, 128, 8, 1, 256},
            {128, 8, 0, 4, 0, 128, 8, 0, 128},
            {512, 10, 1, 0, 0, 512, 10, 1, 1024},  // size shift 1: nominally 1024
            {1024, 11, 0, 2, 3, 256, 6, 2, 1024},  // MEDIUM drops two; the limit the three smallest
            {1024, 3, 0, 4, 8, 256, 1, 2, 1024},  // a short chain keeps one level
        };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " levels " << c.levels << " shift " << c.shift << " detail "
                                        << c.detail << " limit " << c.mipLimit);
        // Both settings act at load time, so they must be in place before this case's file is
        // loaded.
        scene->setTextureDetail(c.detail);
        scene->setTextureMipLimite(c.mipLimit);
        Desc d;
        d.width = d.height = c.size;
        d.levels = c.levels;
        d.sizeShift = c.shift;
        const std::vector<std::vector<u8>> data = levelData(d);
        std::vector<u8> file;
        ASSERT_TRUE(rTextureWriter::write(d, data, &file));
        rTexture tex;
        ASSERT_TRUE(loads(tex, file));
        const nDraw::Texture* t = tex.getTexture();
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->getWidth(), c.top);
        EXPECT_EQ(t->getLevelCount(), c.loaded);
        EXPECT_EQ(tex.getLevelBias(), c.bias);
        EXPECT_EQ(tex.getWidth(), c.nominal);
        EXPECT_FLOAT_EQ(tex.getInvHeight(), 1.0f / static_cast<f32>(c.nominal));
        // The initial data, byte for byte: the file's levels from the first
        // one loaded on.
        const u32 drop = c.bias - c.shift;
        // The bias also counts the size shift, which dropped no level of the file: 512 with shift
        // 1 has bias 1 but starts at the file's level 0.
        for (u32 j = 0; j < c.loaded; ++j) {
            const u32 side = std::max(1u, c.top >> j);
            EXPECT_EQ(subresource(t->getHandle(), j, side * 4, side), data[drop + j]) << "level " << j;
        }
    }
}

TEST_F(TextureResources, ACubeUploadsItsLevelsFaceByFace) {
    scene->setTextureDetail(1);
    scene->setTextureMipLimite(0);
    Desc d;
    d.kind = rTexture::KIND_CUBE;
    d.width = d.height = 256;
    d.levels = 4;
    d.faces = 6;
    for (u32 i = 0; i < 27; ++i) d.cubeBlock[i] = static_cast<f32>(i) * 0.5f;
    const std::vector<std::vector<u8>> data = levelData(d);
    std::vector<u8> file;
    ASSERT_TRUE(rTextureWriter::write(d, data, &file));
    rTexture tex;
    ASSERT_TRUE(loads(tex, file));
    const nDraw::Texture* t = tex.getTexture();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getKind(), nDraw::Texture::KIND_CUBE);
    EXPECT_EQ(t->getWidth(), 128u);
    ASSERT_EQ(t->getLevelCount(), 3u);
    EXPECT_EQ(tex.getLevelBias(), 1u);
    EXPECT_EQ(tex.getCubeBlock()[26], 13.0f);
    for (u32 f = 0; f < 6; ++f)
        for (u32 j = 0; j < 3; ++j) {
            const u32 side = 128u >> j;
            // The two indices have different strides: the device counts three loaded levels per
            // face, the data four, the first of them dropped. Face 2, level 1 is subresource 7 and
            // block 10.
            EXPECT_EQ(subresource(t->getHandle(), f * 3 + j, side * 4, side), data[f * 4 + 1 + j])
                << "face " << f << " level " << j;
        }
}

TEST_F(TextureResources, AVolumeKeepsItsSlices) {
    // 8 texels lie below the floor of 128, so no detail setting drops a level here; just the mip
    // limit has to be cleared.
    scene->setTextureMipLimite(0);
    Desc d;
    d.kind = rTexture::KIND_VOLUME;
    d.width = 8;
    d.height = 4;
    d.depth = 4;
    d.levels = 2;
    const std::vector<std::vector<u8>> data = levelData(d);
    std::vector<u8> file;
    ASSERT_TRUE(rTextureWriter::write(d, data, &file));
    rTexture tex;
    ASSERT_TRUE(loads(tex, file));
    ASSERT_NE(tex.getTexture(), nullptr);
    EXPECT_EQ(tex.getTexture()->getKind(), nDraw::Texture::KIND_3D);
    EXPECT_EQ(tex.getDepth(), 4u);
    // Level 1 is 4 x 2 x 2: rows of 16 bytes, two rows, two slices, 64 bytes in all.
    EXPECT_EQ(subresource(tex.getTexture()->getHandle(), 1, 16, 2, 2), data[1]);
}

TEST_F(TextureResources, ABadFileFailsAndKeepsTheTexture) {
    scene->setTextureMipLimite(0);  // every level is needed
    Desc good;
    good.width = good.height = 16;
    good.levels = 5;
    rTexture tex;
    ASSERT_TRUE(loads(tex, texFile(good)));
    // Compared by address and never read; it is valid only while the resource holds that texture.
    const nDraw::Texture* kept = tex.getTexture();
    ASSERT_NE(kept, nullptr);

    // Changes one trait of the good description. The blocks are zero-filled, as their contents
    // play no part in a refusal, and the writer's result is not asserted as it is in texFile.
    auto with = [&](void (*change)(Desc&)) {
        Desc d = good;
        change(d);
        std::vector<u8> bytes;
        std::vector<std::vector<u8>> data;
        for (u32 f = 0; f < d.faces; ++f)
            for (u32 j = 0; j < d.levels; ++j) data.push_back(std::vector<u8>(rTextureWriter::levelBytes(d, j)));
        rTextureWriter::write(d, data, &bytes);
        return bytes;
    };
    const std::vector<u8> file = texFile(good);
    // Overwrites one little-endian word of the good file: 0 is the magic, 8 the word with levels,
    // width and height, 16 the first level offset. 5 | (16u << 19) keeps five levels and height 16
    // and leaves the width 0.
    auto patched = [&](size_t at, u32 value) {
        std::vector<u8> b = file;
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<u8>(value >> (8 * i));
        return b;
    };
    struct Case {
        const char* what;
        std::vector<u8> bytes;
    };
    // The 20-byte cut ends after the first of five offsets, and the last byte missing cuts into
    // the 1 x 1 level. A 16 x 16 chain ends at five levels, so a sixth is one too many.
    const Case cases[] = {
        {"empty", {}},
        {"header only", std::vector<u8>(file.begin(), file.begin() + 16)},
        {"another magic", patched(0, 0x00584555)},
        {"the linear variant", with([](Desc& d) { d.srgb = false; })},
        {"cut in the offsets", std::vector<u8>(file.begin(), file.begin() + 20)},
        {"cut in the levels", std::vector<u8>(file.begin(), file.end() - 1)},
        {"an offset past the end", patched(16, 0x7FFFFFF0)},
        {"more levels than the chain", with([](Desc& d) { d.levels = 6; })},
        {"no levels", with([](Desc& d) { d.levels = 0; })},
        {"no width", patched(8, 5 | (16u << 19))},
        {"an unknown format", with([](Desc& d) { d.format = 200; })},
        {"a depth format", with([](Desc& d) { d.format = 15; })},
        {"an unknown kind", with([](Desc& d) { d.kind = 9; })},
        {"a cube of five faces", with([](Desc& d) {
             d.kind = rTexture::KIND_CUBE;
             d.faces = 5;
         })},
        {"a cube that is not square", with([](Desc& d) {
             // Six faces and four levels fit a 16 x 8 image, so that the unequal sides alone are
             // left to refuse.
             d.kind = rTexture::KIND_CUBE;
             d.faces = 6;
             d.height = 8;
             d.levels = 4;
         })},
        {"blocks of 4 x 4 on a 2 x 2 image", with([](Desc& d) {
             d.width = d.height = 2;
             d.levels = 1;
             d.format = 20;
         })},
        {"a volume too deep", with([](Desc& d) {
             // 4096 fits the 13-bit depth field, which goes up to 8191, so the refusal rests on
             // the device's limit; 1 x 1 slices keep the texels at 16 KB.
             d.kind = rTexture::KIND_VOLUME;
             d.width = d.height = 1;
             d.depth = 4096;
             d.levels = 1;
         })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(loads(tex, c.bytes));
        EXPECT_EQ(tex.getTexture(), kept);
    }
    // Kinds 4 and 5 are known but make no texture.
    EXPECT_FALSE(loads(tex, with([](Desc& d) { d.kind = 4; })));
    // This case comes last because it takes the texture away, after which kept must not be used.
    EXPECT_EQ(tex.getTexture(), nullptr);
}

TEST_F(TextureResources, TheOtherSRGBVariantIsRefused) {
    Desc d;
    d.width = d.height = 4;
    d.levels = 1;
    d.srgb = false;
    rTexture tex;
    // The flag alone decides: the same sRGB file fails while it is off and loads once it is on.
    // The linear file with the flag on is a case of ABadFileFailsAndKeepsTheTexture.
    render->mSRGBEnable = false;
    EXPECT_TRUE(loads(tex, texFile(d)));
    d.srgb = true;
    EXPECT_FALSE(loads(tex, texFile(d)));
    render->mSRGBEnable = true;
    EXPECT_TRUE(loads(tex, texFile(d)));
}

// Packs the four header words by hand, so that a wrong version or a missing target bit can be made
// too. Width and height have 13 bits each, levels six; values are not checked, and one too large
// would run into the next field.
std::vector<u8> rtx(u32 kind, u32 width, u32 height, u32 levels, u32 format, bool relative, u32 version = 158,
                    bool target = true) {
    std::vector<u8> b(16);
    const u32 words[4] = {rRenderTargetTexture::kMagic, version | (kind << 28), levels | (width << 6) | (height << 19),
                          format << 8 | (relative ? 1u << 29 : 0) | (target ? 1u << 30 : 0) | 1};
    for (u32 w = 0; w < 4; ++w)
        for (u32 i = 0; i < 4; ++i) b[w * 4 + i] = static_cast<u8>(words[w] >> (8 * i));
    return b;
}

TEST_F(TextureResources, RenderTargetDescriptions) {
    struct Case {
        const char* what;
        const char* path;
        std::vector<u8> file;
        u32 screenW, screenH;
        bool ok;
        u32 width, height, levels, format, misc;
    };
    // Relative sizes are 4096ths of the screen: 2048 of 1280 gives 640, and 8191 of 16384 gives
    // 32764, above the 16384 limit. Fixed sizes are halved until they fit the screen, a level
    // going with each halving: 2048 becomes 1024, still above 720, then 512, so 12 levels become
    // 10. Format 2 turns into 7 where NM is a token of its own in the path of a kind 2 target.
    const Case cases[] = {
        {"relative width 2048", "rt", rtx(2, 2048, 4096, 1, 7, true), 1280, 720, true, 640, 720, 1, 7, 2},
        {"fixed 2048 x 2048, 12 levels", "rt", rtx(2, 2048, 2048, 12, 7, false), 1280, 720, true, 512, 512, 10, 7, 0},
        {"a normal map by name", "tex\\wall_NM_01", rtx(2, 64, 64, 1, 2, false), 1280, 720, true, 64, 64, 1, 7,
         0xB0F000},
        {"NM inside a longer token", "tex\\wall_NMAP_01", rtx(2, 64, 64, 1, 2, false), 1280, 720, true, 64, 64, 1, 2,
         0},
        {"kind 1 takes no name", "tex\\wall_NM_01", rtx(1, 64, 64, 1, 2, false), 1280, 720, true, 64, 64, 1, 2, 0},
        {"a cube", "cube", rtx(6, 64, 64, 1, 7, false), 1280, 720, true, 64, 64, 1, 7, 0x408008},
        {"a zero screen stops at 1 x 1 and one level", "rt", rtx(2, 64, 64, 3, 7, false), 0, 0, true, 1, 1, 1, 7, 0},
        {"a relative size of 0 makes 1", "rt", rtx(2, 0, 1, 1, 7, true), 1280, 720, true, 1, 1, 1, 7, 2},
        {"another version", "rt", rtx(2, 64, 64, 1, 7, false, 157), 1280, 720, false, 0, 0, 0, 0, 0},
        {"no target bit", "rt", rtx(2, 64, 64, 1, 7, false, 158, false), 1280, 720, false, 0, 0, 0, 0, 0},
        {"above the device's largest", "rt", rtx(2, 8191, 8191, 1, 7, true), 16384, 16384, false, 0, 0, 0, 0, 0},
        {"a format no target takes", "rt", rtx(2, 64, 64, 1, 20, false), 1280, 720, false, 0, 0, 0, 0, 0},
        {"more levels than the chain", "rt", rtx(2, 64, 64, 9, 7, false), 1280, 720, false, 0, 0, 0, 0, 0},
        {"an unknown kind", "rt", rtx(3, 64, 64, 1, 7, false), 1280, 720, false, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        render->mScreenSize = sRender::Size{c.screenW, c.screenH};
        rRenderTargetTexture rt;
        // Set before the load, as the normal-map choice is made from the path while loading.
        rt.setPath(c.path);
        EXPECT_EQ(loads(rt, c.file), c.ok);
        const nDraw::Texture* t = rt.getTexture();
        if (!c.ok) {
            EXPECT_EQ(t, nullptr);
            continue;
        }
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->getWidth(), c.width);
        EXPECT_EQ(t->getHeight(), c.height);
        EXPECT_EQ(t->getLevelCount(), c.levels);
        EXPECT_EQ(t->getFormat(), c.format);
        // The mask picks out the flags the table lists; other flags may be set without failing.
        EXPECT_EQ(t->getMiscFlags() & 0xFFF00Au, c.misc);
        EXPECT_EQ(rt.getWidth(), c.width);
    }
}

TEST_F(TextureResources, ARelativeTargetSavedScalesWithTheScreen) {
    rRenderTargetTexture rt;
    ASSERT_TRUE(loads(rt, rtx(2, 1024, 2048, 1, 7, true)));
    EXPECT_EQ(rt.getTexture()->getWidth(), 320u);
    VxMemoryStream out(64, VxMemoryStream::FLAG_GROW);
    ASSERT_TRUE(rt.save(&out));
    ASSERT_EQ(out.tell(), 16u);
    std::vector<u8> bytes(static_cast<const u8*>(out.getBuffer()), static_cast<const u8*>(out.getBuffer()) + 16);
    // The file keeps the fraction, not the 320 pixels it gave, so the saved bytes equal the loaded
    // ones, and a 1920 x 1080 screen then gives 1024 / 4096 * 1920 = 480 and 2048 / 4096 * 1080 =
    // 540.
    EXPECT_EQ(bytes, rtx(2, 1024, 2048, 1, 7, true));
    render->mScreenSize = sRender::Size{1920, 1080};
    rRenderTargetTexture again;
    ASSERT_TRUE(loads(again, bytes));
    EXPECT_EQ(again.getTexture()->getWidth(), 480u);
    EXPECT_EQ(again.getTexture()->getHeight(), 540u);
    rRenderTargetTexture none;
    EXPECT_FALSE(none.save(&out));
}

std::vector<u8> stexFile(rSceneTexture& s) {
    VxMemoryStream out(256, VxMemoryStream::FLAG_GROW);
    EXPECT_TRUE(s.save(&out));
    // The length comes from tell(), because a growing buffer may be larger than what was written.
    const u8* p = static_cast<const u8*>(out.getBuffer());
    return std::vector<u8>(p, p + out.tell());
}

TEST_F(TextureResources, SceneTexturesFollowTheScreen) {
    rSceneTexture saved;
    saved.mAttributes = nDraw::Scene::FLAG_SCREEN_RELATIVE;
    saved.mWidth = 640;
    saved.mHeight = 360;
    saved.mHDR = 0;
    const std::vector<u8> file = stexFile(saved);
    EXPECT_FLOAT_EQ(saved.mWidthRate, 0.5f);

    render->mScreenSize = sRender::Size{1366, 768};
    rSceneTexture loaded;
    ASSERT_TRUE(loads(loaded, file));
    // Half of 1366 is 683, which comes out as 684; half of 768 is 384 and stays.
    EXPECT_EQ(loaded.mWidth, 684u);
    EXPECT_EQ(loaded.mHeight, 384u);
    ASSERT_NE(loaded.getScene(), nullptr);
    EXPECT_EQ(loaded.getTexture(), loaded.getScene()->mpPostTarget);
    EXPECT_EQ(loaded.getTexture()->getWidth(), 684u);

    // A fixed size as it stands.
    rSceneTexture fixed;
    fixed.mWidth = 64;
    fixed.mHeight = 32;
    fixed.mClearColor = 0xFF112233u;
    rSceneTexture fixedLoaded;
    ASSERT_TRUE(loads(fixedLoaded, stexFile(fixed)));
    EXPECT_EQ(fixedLoaded.getScene()->mClearColor, 0xFF112233u);
    EXPECT_EQ(fixedLoaded.getTexture()->getHeight(), 32u);
    fixedLoaded.unload();
    EXPECT_EQ(fixedLoaded.getScene(), nullptr);
}

TEST_F(TextureResources, SceneTexturesTheDeviceCannotMakeAreRefused) {
    struct Case {
        const char* what;
        u32 attributes, width, height;
        u32 saveScreenW;
    };
    // saveScreenW sets the rate that is saved: 8000 on a screen 100 wide is a rate of 80, which
    // asks for 102400 on the 1280 screen of the load.
    const Case cases[] = {
        {"no width", 0, 0, 32, 1280},
        {"wider than the largest target", 0, 20000, 32, 1280},
        {"a relative rate of 0", nDraw::Scene::FLAG_SCREEN_RELATIVE, 0, 32, 1280},
        {"a relative rate far above the largest target", nDraw::Scene::FLAG_SCREEN_RELATIVE, 8000, 32, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        render->mScreenSize = sRender::Size{c.saveScreenW, 720};
        rSceneTexture s;
        s.mAttributes = c.attributes;
        s.mWidth = c.width;
        s.mHeight = c.height;
        const std::vector<u8> file = stexFile(s);
        render->mScreenSize = sRender::Size{1280, 720};
        rSceneTexture loaded;
        EXPECT_FALSE(loads(loaded, file));
        EXPECT_EQ(loaded.getScene(), nullptr);
    }
    rSceneTexture garbage;
    EXPECT_FALSE(loads(garbage, std::vector<u8>(40, 0x5A)));
}

}  // namespace
