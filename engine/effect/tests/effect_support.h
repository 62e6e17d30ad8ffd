#pragma once
// Builders of effect resource files for the effect tests, and a resource
// manager over a temporary folder for the nested loads.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/VxBytes.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/core/sResource.h"
#include "engine/math/VxVector.h"
#include "testing/TempTree.h"

namespace fxtest {

using Bytes = std::vector<u8>;

inline void put32(Bytes& b, size_t at, u32 v) {
    if (b.size() < at + 4) b.resize(at + 4);
    writeLE32(b.data() + at, v);
}
inline u32 get32(const Bytes& b, size_t at) { return readLE32(b.data() + at); }
inline void put16(Bytes& b, size_t at, u16 v) {
    if (b.size() < at + 2) b.resize(at + 2);
    writeLE16(b.data() + at, v);
}
inline void putF(Bytes& b, size_t at, f32 v) {
    u32 bits;
    std::memcpy(&bits, &v, 4);
    put32(b, at, bits);
}
inline void putText(Bytes& b, size_t at, const char* s) {
    const size_t n = std::strlen(s) + 1;
    if (b.size() < at + n) b.resize(at + n);
    std::memcpy(b.data() + at, s, n);
}
inline Bytes cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
inline std::string str(const Bytes& b) { return std::string(b.begin(), b.end()); }

// A read stream over a copy of the bytes.
class Stream {
public:
    explicit Stream(const Bytes& b)
        : mBytes(b.empty() ? Bytes(1) : b), mStream(mBytes.data(), static_cast<u32>(b.size()), 1) {}
    VxStream* get() { return &mStream; }
    operator VxStream*() { return &mStream; }

private:
    Bytes mBytes;
    VxMemoryStream mStream;
};

// What a resource writes through save.
template <class R>
Bytes saved(R& resource) {
    VxMemoryStream out(0x10000, VxMemoryStream::FLAG_WRITE | VxMemoryStream::FLAG_GROW);
    EXPECT_TRUE(resource.save(&out));
    return Bytes(out.getBuffer(), out.getBuffer() + out.tell());
}

// Header + block files of the simple resources.
inline Bytes eanFile(const Bytes& block, u32 value, u8 flag) {
    Bytes f(16);
    put32(f, 0, 0x004E4145);
    put32(f, 4, 0x20120224);
    put32(f, 8, static_cast<u32>(block.size()));
    put32(f, 12, value | (u32{flag} << 24));
    return cat(f, block);
}

// A strip vertex: position, palette indices, normal, weights.
struct StripVertex {
    f32 p[3];
    u8 j[4];
    f32 n[3];
    u8 w[4];
};
// One part per vector; triangles as index triples.
inline Bytes efsFile(const std::vector<std::vector<StripVertex>>& parts, const std::vector<std::vector<u16>>& triangles,
                     u32 jointNum) {
    Bytes buf(4 * parts.size());
    u32 totalV = 0, totalI = 0;
    for (size_t p = 0; p < parts.size(); ++p) {
        const size_t at = buf.size();
        put32(buf, 4 * p, static_cast<u32>(at));
        const auto& verts = parts[p];
        const auto& tris = p < triangles.size() ? triangles[p] : std::vector<u16>{};
        put32(buf, at, static_cast<u32>(verts.size()));
        put32(buf, at + 4, static_cast<u32>(tris.size() / 3));
        size_t v = at + 8;
        for (const StripVertex& s : verts) {
            buf.resize(v + 32);
            for (int k = 0; k < 3; ++k) putF(buf, v + 4 * k, s.p[k]);
            for (int k = 0; k < 4; ++k) buf[v + 12 + k] = s.j[k];
            for (int k = 0; k < 3; ++k) putF(buf, v + 16 + 4 * k, s.n[k]);
            for (int k = 0; k < 4; ++k) buf[v + 28 + k] = s.w[k];
            v += 32;
        }
        for (size_t t = 0; t < tris.size(); t += 3) {
            for (int k = 0; k < 3; ++k) put16(buf, v + 2 * k, tris[t + k]);
            put16(buf, v + 6, 0);
            v += 8;
        }
        totalV += static_cast<u32>(verts.size());
        totalI += static_cast<u32>(tris.size());
    }
    Bytes f(32);
    put32(f, 0, 0x00534645);
    put32(f, 4, 0x20080912);
    put32(f, 8, static_cast<u32>(buf.size()));
    put32(f, 16, static_cast<u32>(parts.size()));
    put32(f, 20, jointNum);
    put32(f, 24, totalV);
    put32(f, 28, totalI);
    return cat(f, buf);
}

// An effect list body under construction: the list and joint tables first,
// blocks appended behind them at 16-byte boundaries.
class EflBuilder {
public:
    EflBuilder(u16 listNum, u16 jointNum) : mListNum(listNum), mJointNum(jointNum) {
        mBody.resize(size_t{listNum} * 16 + size_t{jointNum} * 4);
        for (u16 j = 0; j < jointNum; ++j) put32(mBody, size_t{listNum} * 16 + 4 * j, block(unitScaleJoint()));
    }
    // Appends a block; answers its body offset.
    u32 block(const Bytes& b) {
        while (mBody.size() % 16) mBody.push_back(0);
        if (mBody.size() < 256) mBody.resize(256);
        const u32 at = static_cast<u32>(mBody.size());
        mBody.insert(mBody.end(), b.begin(), b.end());
        return at;
    }
    // Slot j's joint block: kind (flag bits 16-19 through word 0 bits
    // 12-15), local position, bone number and quaternion.
    // A joint block of unit scale (the scale pairs at 8, 16 and 24 (1, 0)).
    static Bytes unitScaleJoint() {
        Bytes b(112);
        putF(b, 8, 1.0f);
        putF(b, 16, 1.0f);
        putF(b, 24, 1.0f);
        return b;
    }
    void joint(u32 j, u32 word0, VxVector4 pos, s32 bone, VxVector4 quat = {0, 0, 0, 1}) {
        Bytes b = unitScaleJoint();
        put32(b, 0, word0);
        putF(b, 32, pos.x);
        putF(b, 36, pos.y);
        putF(b, 40, pos.z);
        put32(b, 44, static_cast<u32>(bone));
        putF(b, 48, quat.x);
        putF(b, 52, quat.y);
        putF(b, 56, quat.z);
        putF(b, 60, quat.w);
        put32(b, 76, 0xFFFFFFFFu);
        putF(b, 92, 1.0f);
        put32(mBody, size_t{mListNum} * 16 + 4 * j, block(b));
    }
    void entry(u32 i, u32 emitterWord, u32 paramWord, u32 extraWord, u32 moveWord) {
        put32(mBody, 16 * i, emitterWord);
        put32(mBody, 16 * i + 4, paramWord);
        put32(mBody, 16 * i + 8, extraWord);
        put32(mBody, 16 * i + 12, moveWord);
    }
    // An emitter block with the masks and optional named paths.
    u32 emitter(u32 group = ~0u, u32 material = ~0u, const char* strip = nullptr, const char* sound = nullptr) {
        Bytes b(192);
        put32(b, 0, group);
        put32(b, 4, material);
        if (strip) {
            put16(b, 184, 192);
            putText(b, 192, strip);
        }
        if (sound) {
            put16(b, 188, static_cast<u16>(b.size()));
            putText(b, b.size(), sound);
        }
        return block(b);
    }
    // A standard parameter block.
    u32 standard(const char* anim = "", const char* tex0 = "", const char* tex1 = "", u32 flags = 0) {
        Bytes b(304 + 64);
        put32(b, 4, flags);
        put16(b, 104, 500);
        put16(b, 106, 250);
        putF(b, 108, 2.0f);
        putText(b, 112, tex0);
        putText(b, 176, tex1);
        putText(b, 304, anim);
        return block(b);
    }
    // A move block with a collision block of two link records.
    u32 moveWithLinks(const char* child0, const char* child1) {
        Bytes b(16 + 32 + 160);
        put16(b, 6, 16);
        put16(b, 16 + 28, 32);
        put16(b, 16 + 30, 32 + 80);
        putText(b, 16 + 32, child0);
        putText(b, 16 + 32 + 80, child1);
        return block(b);
    }
    // The option block with a chain record to `next`.
    void chain(const char* next, u16 trigger = 1, u16 countdown = 0, u8 flags = 0) {
        Bytes b(16 + 80);
        b[0] = flags;
        put16(b, 10, 16);
        putText(b, 16, next);
        put16(b, 16 + 72, static_cast<u16>(trigger << 8));
        put16(b, 16 + 74, countdown);
        put32(b, 16 + 76, 0xFFFFFFFFu);
        mOption = block(b);
    }
    Bytes file(u32 flagWord = 0x100, f32 fps = 60.0f, u32 unitEmitter = 0, u32 unitMove = 0) const {
        Bytes f(48);
        put32(f, 0, 0x004C4645);
        put32(f, 4, 0x20120306);
        put32(f, 8, static_cast<u32>(mBody.size()));
        putF(f, 12, fps);
        put16(f, 16, mListNum);
        put16(f, 18, mJointNum);
        put32(f, 20, flagWord);
        put32(f, 24, mVolume);
        put32(f, 32, unitEmitter);
        put32(f, 36, unitMove);
        put32(f, 44, mOption);
        return cat(f, mBody);
    }
    Bytes& body() { return mBody; }
    u32 mOption = 0;
    // The shared volume block's offset (0 none).
    u32 mVolume = 0;

private:
    u16 mListNum, mJointNum;
    Bytes mBody;
};

inline u32 word(u32 offset, u32 code) { return (offset << 8) | code; }

// A resource manager over a temporary folder. The effect resources are
// native classes: their files go under "nativeDX11".
class ManagerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        mManager = new sResource();
        mManager->setRootDirectory(mTree.root().c_str());
    }
    void TearDown() override {
        for (cResource* r : mResident) r->release();
        delete mManager;
    }
    // A resource entered in the table without a file (it counts as
    // resident); the fixture gives its reference back at the end.
    cResource* resident(const VxDTI* dti, const char* path) {
        cResource* r = mManager->createEntry(dti, path, 0, 2);
        if (r) mResident.push_back(r);
        return r;
    }
    // A file for the resource path (backslashes as folder separators).
    void file(std::string path, const char* ext, const Bytes& bytes) {
        for (char& c : path)
            if (c == '\\') c = '/';
        ASSERT_TRUE(mTree.write("nativeDX11/" + path + "." + ext, str(bytes)));
    }

    testing_fs::TempTree mTree;
    sResource* mManager = nullptr;
    std::vector<cResource*> mResident;
};

}  // namespace fxtest
