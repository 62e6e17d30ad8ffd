#pragma once
// A resource manager over a temporary tree and a render system over the
// null device, for shader system tests; helpers to write packages.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/VxCrc.h"
#include "engine/core/sResource.h"
#include "engine/render/device/sRender.h"
#include "engine/render/shader/rShader2.h"
#include "engine/render/shader/rShader2Writer.h"
#include "engine/render/shader/sShader2.h"
#include "testing/NullFixture.h"
#include "testing/TempTree.h"

namespace shadertest {

using W = rShader2Writer;

inline W::Object object(u32 kind, const char* name) {
    W::Object o;
    o.mKind = kind;
    o.mName = name;
    return o;
}

inline W::Object function(const char* name, std::vector<u16> dependencies = {}) {
    W::Object o = object(rShader2::KIND_FUNCTION, name);
    o.mDependencies = std::move(dependencies);
    return o;
}

inline std::vector<u8> bytesOf(W& writer) {
    std::vector<u8> out;
    EXPECT_TRUE(writer.write(&out));
    return out;
}

inline void put32(std::vector<u8>& b, u32 pos, u32 v) {
    for (u32 i = 0; i < 4; ++i) b[pos + i] = static_cast<u8>(v >> (8 * i));
}

inline u32 get32(const std::vector<u8>& b, u32 pos) { return readLE32(b.data() + pos); }

// A whole file's bytes (empty when it cannot be read).
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The low 20 bits of the name's CRC register, as object ids carry it.
inline u32 hashOf(const char* name) { return crc32(name, 0xFFFFFFFFu) & 0xFFFFF; }

class ShaderFixture : public gputest::NullFixture {
protected:
    void SetUp() override {
        gputest::NullFixture::SetUp();
        resources = new sResource();
        resources->setRootDirectory(tree.root().c_str());
        render = new sRender();
        render->setDevice(device, context);
    }

    void TearDown() override {
        delete shader;
        shader = nullptr;
        delete render;
        delete resources;
        gputest::NullFixture::TearDown();
    }

    // Writes the package where the shader system looks for it.
    void install(W& writer) {
        const std::vector<u8> bytes = bytesOf(writer);
        ASSERT_TRUE(tree.write("nativeDX11/system/shader/ShaderPackage.mfx", std::string(bytes.begin(), bytes.end())));
    }

    // Installs the package and starts the shader system on it.
    sShader2* start(W& writer) {
        install(writer);
        shader = new sShader2(sShader2::kDefaultPath, true);
        return shader;
    }

    testing_fs::TempTree tree;
    sResource* resources = nullptr;
    sRender* render = nullptr;
    sShader2* shader = nullptr;
};

}  // namespace shadertest
