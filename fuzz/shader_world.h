// A shader system for the combination-package and cache-file fuzz targets:
// a small shader package in a temporary resource folder, a render system on
// the null device, and the shader system over them, made once per process.
#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "engine/core/VxCrc.h"
#include "engine/core/sResource.h"
#include "engine/render/device/sRender.h"
#include "engine/render/shader/InputLayout.h"
#include "engine/render/shader/rShader2.h"
#include "engine/render/shader/rShader2Writer.h"
#include "engine/render/shader/sShader2.h"
#include "platform/gpu/NullDevice.h"

namespace shaderworld {

inline u32 hashOf(const char* name) { return crc32(name, 0xFFFFFFFFu) & 0xFFFFF; }

// Slots: 1 FMain (depends on FSlot and tBase, calls FLeaf), 2 FSlot, 3 FLeaf,
// 4 tBase, 5 CBScene, 6 VFPos, 7 TMain (pass 0: FMain).
inline std::vector<u8> package() {
    rShader2Writer w;
    w.mStamp = 0x5151;
    w.mObjects.resize(8);
    const char* names[] = {"", "FMain", "FSlot", "FLeaf", "tBase", "CBScene", "VFPos", "TMain"};
    const u32 kinds[] = {0, 2, 2, 2, 1, 0, 9, 7};
    for (u32 i = 1; i < 8; ++i) {
        w.mObjects[i].mName = names[i];
        w.mObjects[i].mKind = kinds[i];
        w.mObjects[i].mSourceHash = i * 0x100;
    }
    w.mObjects[1].mDependencies = {2, 4};
    w.mObjects[1].mCallees = {3};
    w.mObjects[5].mBlockWords = 4;
    w.mObjects[6].mElements = {{"POSITION", nDraw::InputLayout::makeElementWord(1, 3, 0, 0, false)}};
    rShader2Writer::Pass pass;
    pass.mStage[0] = hashOf("FMain") << 12 | 1;
    w.mObjects[7].mPasses = {pass};
    std::vector<u8> out;
    w.write(&out);
    return out;
}

inline sShader2* start() {
    static sShader2* system = [] {
        char pattern[] = "/tmp/qel_shader_fuzz_XXXXXX";
        const std::string root = mkdtemp(pattern);
        std::string folder = root;
        for (const char* part : {"/nativeDX11", "/system", "/shader"}) {
            folder += part;
            mkdir(folder.c_str(), 0755);
        }
        const std::vector<u8> bytes = package();
        FILE* f = fopen((folder + "/ShaderPackage.mfx").c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        sResource* resources = new sResource();
        resources->setRootDirectory(root.c_str());
        platform::gpu::NullDevice* device = nullptr;
        platform::gpu::Context* context = nullptr;
        platform::gpu::NullDevice::create(platform::gpu::defaultNullConfig(), nullptr, 0, nullptr, &device, &context,
                                          nullptr);
        sRender* render = new sRender();
        render->setDevice(device, context);
        return new sShader2();
    }();
    return system;
}

}  // namespace shaderworld
