#pragma once
// Effect lists of one particle entry written by the effect-list writer for
// the GL pictures of the generator families: an emitter block, a hold and a
// straight motion along +Y, and the family's particle block given by the
// test; and the covered part of a picture drawn against the black clear.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/base/VxBytes.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/rEffectListWriter.h"
#include "engine/effect/uEffect.h"
#include "engine/render/glimages/tests/EffectPictureFixture.h"
#include "testing/PngImage.h"

namespace effectentry {

using glrender::Image;

using Bytes = std::vector<u8>;

inline void put16(Bytes& b, size_t at, u16 v) { writeLE16(b.data() + at, v); }
inline void put32(Bytes& b, size_t at, u32 v) { writeLE32(b.data() + at, v); }
inline void putF(Bytes& b, size_t at, f32 v) {
    u32 w;
    std::memcpy(&w, &v, 4);
    writeLE32(b.data() + at, w);
}
inline void putText(Bytes& b, size_t at, const char* text) { std::memcpy(b.data() + at, text, std::strlen(text) + 1); }

// The content's soft spot texture (16 x 16) and its one-frame pattern
// table, from the scene content's archive.
constexpr const char* kSpotTexture = "eff\\cmn\\tex\\spot";
constexpr const char* kSpotPattern = "eff\\cmn\\efl\\ef_c_hit_nm";

// The texture and pattern table paths of a particle block.
inline void spotPaths(Bytes& p) {
    putText(p, 112, kSpotTexture);
    putText(p, 304, kSpotPattern);
}

// What the cases change of an entry.
struct EntryDesc {
    u32 kind = 0;  // generator kind
    u32 lite = 0;  // upper four bits of the entry's twelfth byte
    u16 capacity = 16;
    u16 count = 1;  // births a step
    f32 speed = 0.05f;  // along +Y a step
    f32 spread = 0.0f;  // box half size along X
    u16 run = 0;  // steps of a run (0: births every step)
    u16 repeat = 0;  // runs in all (0: no end)
    u32 motion = 2;  // the motion kind (0: the particles stay where they are born)
};

// The list: one joint of unit scale, one entry with the emitter block, the
// particle block p, a hold of 100 steps and a straight motion along +Y.
inline Bytes listFile(const EntryDesc& s, const Bytes& p) {
    Bytes joint(112, 0);
    putF(joint, 8, 1.0f);
    putF(joint, 16, 1.0f);
    putF(joint, 24, 1.0f);
    Bytes emitter(192, 0);
    put32(emitter, 0, ~0u);
    put32(emitter, 4, ~0u);
    put16(emitter, 0x0C, s.capacity);
    emitter[15] = 1;
    put32(emitter, 16, 7);  // the seed
    put16(emitter, 0x48, s.count);
    put16(emitter, 0x4C, s.repeat);
    put16(emitter, 0x50, s.run);
    putF(emitter, 0x40, 1.0f);
    for (u32 at : {0x88u, 0x90u, 0x98u}) putF(emitter, at, 1.0f);
    if (s.spread > 0.0f) {
        emitter[0x78] = 1;  // a box along X
        putF(emitter, 0x60, s.spread);
    }
    Bytes hold(20, 0);
    put16(hold, 4, 100);
    Bytes motion(0x50, 0);
    put32(motion, 4, 2u << 4);  // the base axis +Y
    putF(motion, 0x28, s.speed);
    putF(motion, 0x40, 1.0f);
    // The tables come before the blocks: a first writer with the same
    // tables gives the blocks' offsets that the entry names.
    rEffectListWriter layout;
    EXPECT_TRUE(layout.addJoint(joint));
    EXPECT_TRUE(layout.addEntry({}));
    const u32 eb = layout.addBlock(emitter), cb = layout.addBlock(hold), db = layout.addBlock(motion),
              pb = layout.addBlock(p);
    rEffectListWriter final;
    EXPECT_TRUE(final.addJoint(joint));
    rEffectListWriter::Entry entry;
    entry.mWords[0] = eb << 8;
    entry.mWords[1] = pb << 8 | s.kind;
    entry.mWords[2] = cb << 8;
    entry.mWords[3] = db << 8 | s.motion | (s.lite << 4);
    EXPECT_TRUE(final.addEntry(entry));
    final.addBlock(emitter);
    final.addBlock(hold);
    final.addBlock(motion);
    final.addBlock(p);
    Bytes out;
    EXPECT_TRUE(final.build(&out));
    return out;
}

// Covered pixels (not the black clear) and their box.
struct Coverage {
    u32 pixels = 0;
    u32 minX = ~0u, maxX = 0, minY = ~0u, maxY = 0;
};

inline Coverage coverageOf(const Image& image) {
    Coverage c;
    for (u32 y = 0; y < image.height; ++y)
        for (u32 x = 0; x < image.width; ++x) {
            const u8* p = image.at(x, y);
            if (p[0] <= 16 && p[1] <= 16 && p[2] <= 16) continue;
            ++c.pixels;
            c.minX = std::min(c.minX, x), c.maxX = std::max(c.maxX, x);
            c.minY = std::min(c.minY, y), c.maxY = std::max(c.maxY, y);
        }
    return c;
}

// A picture of the family: the effect units and the lists they play.
class EntryPictureFixture : public effectpicture::EffectPictureFixture {
public:
    // The pictures are squares of this size.
    static constexpr u32 kPictureSize = 64;

protected:
    void SetUp() override {
        const bool ready = setUpEffects(kPictureSize);
        if (IsSkipped()) return;
        ASSERT_TRUE(ready);
    }
    // The lists the effect units held.
    void releaseTaken() override {
        for (rEffectList* l : lists) delete l;
        lists.clear();
    }

    // The list played at the origin for `frames` frames.
    uEffect* play(const Bytes& file, u32 frames) {
        auto* list = new rEffectList();
        VxMemoryStream stream(const_cast<u8*>(file.data()), static_cast<u32>(file.size()), 1);
        EXPECT_TRUE(list->load(&stream));
        list->addRef();
        lists.push_back(list);
        return startEffect(list, frames);
    }

    // The effect drawn in one frame, seen from in front at a distance of
    // 2.5 looking at (0, 0.4, 0), cleared to black.
    Image draw(uEffect* e) { return drawEffect(e, {0.0f, 0.4f, -2.5f, 1.0f}, {0.0f, 0.4f, 0.0f, 1.0f}); }

    std::vector<rEffectList*> lists;
};

}  // namespace effectentry
