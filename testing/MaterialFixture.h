/*
 * Builds a shader package in memory and starts the shader system on it for each test, so that
 * materials made by the test can name objects that exist. SetUp fills a sparse object table by
 * index; a test then describes a material with writer(), param() and constants(), and hands its
 * bytes to loadInto(). The second fixture adds a command recorder over its own tag array, opened
 * once the shader system is set up and dropped before that is torn down.
 */
#pragma once
// A shader system over the null device whose package holds the objects the
// materials name: the fixed state objects, the material constant block, the
// base texture slot, a sampler, a function slot and two functions.

#include <memory>
#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/material/Material.h"
#include "engine/render/material/rMaterial.h"
#include "testing/ShaderFixture.h"

namespace materialtest {

// Set on both the package and each writer(), so the two carry the same stamp.
constexpr u32 kStamp = 0x4D52u;
// Indices into the package's object table. They must stay distinct, since a second set() at an
// index replaces the first object.
constexpr u32 kSampler = 20, kSlot = 21, kFunctionA = 22, kFunctionB = 23, kConstants = 508, kBaseTexture = 843;
constexpr u32 kSecondTexture = 24, kSecondConstants = 25;
// The slot the extra lighting pass reads (at its own default).
constexpr u32 kLightingPassSlot = 1325;
// The subsurface material's settings and weight kernel.
constexpr u32 kSSSSettings = 0x275, kSSSKernel = 630;
// The mask pass's stencil ranges and channel block.
constexpr u32 kMaskRanges = 579, kMaskChannels = 580;

class MaterialFixture : public shadertest::ShaderFixture {
protected:
    void SetUp() override {
        shadertest::ShaderFixture::SetUp();
        using shadertest::W;
        W w;
        w.mStamp = kStamp;
        // set() indexes without a bounds check, so the size must exceed the highest index in use,
        // 1325. Sizing once up front also keeps the references it returns valid.
        w.mObjects.resize(1820);
        for (W::Object& o : w.mObjects) o.mEmpty = true;
        // Returns the stored object, so that a descriptor or block size can be filled in within
        // the same statement.
        auto set = [&](u32 i, u32 kind, const char* name) -> W::Object& {
            W::Object& o = w.mObjects[i] = shadertest::object(kind, name);
            return o;
        };
        set(371, rShader2::KIND_BLEND, "BSColourMaskAll").mDesc = {0, 0, 0, 0};
        set(423, rShader2::KIND_DEPTH_STENCIL, "DSFixed423").mDesc = {0, 0};
        set(432, rShader2::KIND_RASTERIZER, "RSFixed432").mDesc = {0, 0, 0, 0};
        set(kSampler, rShader2::KIND_SAMPLER, "SLinear").mDesc = {0, 0, 0, 0, 0, 0, 0, 0};
        set(kConstants, rShader2::KIND_CONSTANT_BLOCK, "CBFixed508").mBlockWords = 16;
        set(kSecondConstants, rShader2::KIND_CONSTANT_BLOCK, "CBOther").mBlockWords = 4;
        set(kBaseTexture, rShader2::KIND_TEXTURE, "TexFixed843");
        set(kSecondTexture, rShader2::KIND_TEXTURE, "tDetail");
        set(kSlot, rShader2::KIND_FUNCTION, "FSlot");
        set(kFunctionA, rShader2::KIND_FUNCTION, "FA");
        set(kFunctionB, rShader2::KIND_FUNCTION, "FB");
        set(kLightingPassSlot, rShader2::KIND_FUNCTION, "FLightingPass");
        set(kSSSSettings, rShader2::KIND_CONSTANT_BLOCK, "CBSSSSettings").mBlockWords = 8;
        set(kSSSKernel, rShader2::KIND_CONSTANT_BLOCK, "CBSSSKernel").mBlockWords = 24;
        set(kMaskRanges, rShader2::KIND_CONSTANT_BLOCK, "CBMaskRanges").mBlockWords = 44;
        set(kMaskChannels, rShader2::KIND_CONSTANT_BLOCK, "CBMaskChannels").mBlockWords = 8;
        // The shadow pass's caster rasterizer states.
        set(587, rShader2::KIND_CONSTANT_BLOCK, "CBFixed587").mBlockWords = 8;
        ASSERT_NE(start(w), nullptr);
    }

    // The bytes and the stream live only for this call, so postLoad runs while both still exist,
    // and only if load succeeded.
    static bool loadInto(rMaterial* r, std::vector<u8> bytes) {
        VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
        return r->load(&s) && r->postLoad();
    }

    static rMaterialWriter writer() {
        rMaterialWriter w;
        w.mStamp = kStamp;
        return w;
    }

    static rMaterialWriter::Parameter param(u32 kind, const char* object, const char* value = "", u32 word = 0) {
        rMaterialWriter::Parameter p;
        p.mKind = kind;
        p.mObject = object;
        p.mValueObject = value;
        p.mValue = word;
        return p;
    }

    // A parameter of kind 1 that carries its words in mData; its value object stays empty and its
    // value word 0.
    static rMaterialWriter::Parameter constants(const char* object, std::vector<u32> data) {
        rMaterialWriter::Parameter p = param(1, object);
        p.mData = std::move(data);
        return p;
    }

    // Reads the count through the sampler's default value, which holds a resource pointer; compare
    // it before and after a load or release to see references taken or dropped.
    s32 samplerRefs() const {
        return reinterpret_cast<nDraw::Resource*>(shader->getDefaults()[kSampler].mValue)->getRefCount();
    }
};

// The same with a recorder of its own frame.
class MaterialDrawFixture : public MaterialFixture {
protected:
    static constexpr u32 kTags = 1024;

    void SetUp() override {
        MaterialFixture::SetUp();
        tags.assign(kTags, nDraw::CommandTag{});
        draw = std::make_unique<cDraw>();
        // The recorder gets a raw pointer into tags, so the vector must not be resized while
        // recording.
        draw->beginFrame(tags.data(), kTags);
    }
    void TearDown() override {
        draw.reset();
        MaterialFixture::TearDown();
    }

    std::vector<nDraw::CommandTag> tags;
    std::unique_ptr<cDraw> draw;
};

}  // namespace materialtest
