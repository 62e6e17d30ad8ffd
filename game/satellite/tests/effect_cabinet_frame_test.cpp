// The satellite's own frame with a full load of effects: the program's main
// system over its table (null graphics and audio), 500 effect units on the
// effect line playing lists of eight generator kinds, and the frame's steps
// run as the program runs them (but the pacing) for a number of frames.
// Every effect moves and is drawn in every frame, no generator holds more
// particles than its pool, and the effects' particles stay in the scene to
// the end. Run under the thread checker this is the frame's load on the job
// threads, the render thread and the primitive flush together.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <vector>

#include "engine/app/RenderView.h"
#include "engine/base/VxBytes.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxRegistry.h"
#include "engine/core/VxSystemLock.h"
#include "engine/core/sResource.h"
#include "engine/effect/cParticleGenerator.h"
#include "engine/effect/rEffectAnim.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/rEffectListWriter.h"
#include "engine/effect/uEffect.h"
#include "engine/render/device/sRender.h"
#include "engine/render/texture/rTexture.h"
#include "engine/scene/sCamera.h"
#include "engine/scene/sUnit.h"
#include "engine/scene/uFreeCamera.h"
#include "game/common/sQelMain.h"
#include "testing/EffectLoadKinds.h"
#include "testing/ScopedEnv.h"
#include "testing/TempTree.h"

namespace effect_cabinet_frame_test {

using Bytes = std::vector<u8>;

void put16(Bytes& b, size_t at, u16 v) { writeLE16(b.data() + at, v); }
void put32(Bytes& b, size_t at, u32 v) { writeLE32(b.data() + at, v); }
void putF(Bytes& b, size_t at, f32 v) {
    u32 bits;
    std::memcpy(&bits, &v, 4);
    writeLE32(b.data() + at, bits);
}

using effect_load::kKinds;
constexpr u32 kEffects = 500, kFrames = 16, kCapacity = 8;
// The satellite's line of effect units.
constexpr u32 kEffectLine = 14;

// The texture and the pattern table the lists name, made in the program's
// resource system before the lists are read.
constexpr const char* kTexture = "fx\\frame_tex";
constexpr const char* kPattern = "fx\\frame_anim";

// A particle block of the kind: its texture and pattern table, a depth key
// per primitive, its size and colour, and what the kind needs to draw.
Bytes particleBlock(u32 kind) {
    Bytes p(0x300, 0);
    std::memcpy(p.data() + 112, kTexture, std::strlen(kTexture) + 1);
    std::memcpy(p.data() + 304, kPattern, std::strlen(kPattern) + 1);
    p[3] = 6;
    put32(p, 4, 1);
    putF(p, 0x20, 1.0f);
    putF(p, 0x28, 0.1f);
    put32(p, 0x48, 0xFFFFFFFFu);
    put32(p, 0x4C, 0xFFFFFFFFu);
    effect_load::writeKindSettings(p.data(), kind);
    return p;
}

// A list of one entry of the kind: two births a step (more than the pool
// of eight holds by the fifth step), rising along +Y at `speed`.
Bytes listFile(u32 kind, f32 speed) {
    Bytes joint(112, 0);
    putF(joint, 8, 1.0f);
    putF(joint, 16, 1.0f);
    putF(joint, 24, 1.0f);
    Bytes emitter(192, 0);
    put32(emitter, 0, ~0u);
    put32(emitter, 4, ~0u);
    put16(emitter, 0x0C, kCapacity);
    emitter[15] = 1;
    put32(emitter, 16, 7);  // the seed
    put16(emitter, 0x48, 2);
    putF(emitter, 0x40, 1.0f);
    for (u32 at : {0x88u, 0x90u, 0x98u}) putF(emitter, at, 1.0f);
    Bytes hold(20, 0);
    put16(hold, 4, 100);
    Bytes motion(0x50, 0);
    put32(motion, 4, 2u << 4);  // the base axis +Y
    putF(motion, 0x28, speed);
    putF(motion, 0x40, 1.0f);
    const Bytes p = particleBlock(kind);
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
    entry.mWords[1] = pb << 8 | kind;
    entry.mWords[2] = cb << 8;
    entry.mWords[3] = db << 8 | 2;
    EXPECT_TRUE(final.addEntry(entry));
    final.addBlock(emitter);
    final.addBlock(hold);
    final.addBlock(motion);
    final.addBlock(p);
    Bytes out;
    EXPECT_TRUE(final.build(&out));
    return out;
}

// An effect unit that counts the frames it was drawn in (the draw may run
// on a job thread).
class CountedEffect : public uEffect {
public:
    void draw(cDraw* d) override {
        mDraws.fetch_add(1, std::memory_order_relaxed);
        uEffect::draw(d);
    }
    std::atomic<u32> mDraws{0};
};

// Live particles of the effect's generators (lists walked against their
// counts and pools), and how far they have risen in all.
struct Census {
    u32 live = 0;
    f32 rise = 0.0f;
    bool overran = false;
};

Census census(const uEffect* e) {
    Census c;
    for (const cParticleGenerator* g = e->getGenerators(); g; g = g->mpNext) {
        u32 k = 0;
        for (const ParticleRecord* p = g->mpFirst; p && k <= g->mMaxCount; p = p->mpNext) {
            ++k;
            c.rise += p->mPos[p->current()].y;
        }
        if (k > g->mMaxCount || k != g->mLiveCount) c.overran = true;
        c.live += k;
    }
    return c;
}

TEST(EffectCabinetFrame, FiveHundredEffectsOfEightKindsPlayInTheSatellitesFrame) {
    testing_fs::TempTree dir;
    VxRegistry::getInstance().setPath(2, dir.path("config.ini").c_str(), 0);
    ScopedEnv env;
    env.set("QEL_GPU_BACKEND", "null");
    env.set("QEL_AUDIO_BACKEND", "null");
    env.set("QEL_SERIAL_COM1", dir.path("no-com1").c_str());
    env.set("QEL_SERIAL_COM2", dir.path("no-com2").c_str());
    env.set("QEL_SYS_DEBUGGER", "off");

    {
        sQelMain main;
        main.setFrameWait(false);
        sUnit* units = sUnit::getInstance();
        sResource* resources = sResource::getInstance();
        ASSERT_NE(units, nullptr);
        ASSERT_NE(resources, nullptr);
        cResource* texture = resources->createEntry(&rTexture::DTI, kTexture, 0, 2);
        cResource* pattern = resources->createEntry(&rEffectAnim::DTI, kPattern, 0, 2);
        ASSERT_NE(texture, nullptr);
        ASSERT_NE(pattern, nullptr);
        std::vector<rEffectList*> lists;
        for (u32 i = 0; i < kEffects; ++i) {
            const Bytes file = listFile(kKinds[i % kKinds.size()], 0.01f * static_cast<f32>(1 + i % 7));
            auto* list = new rEffectList();
            VxMemoryStream stream(const_cast<u8*>(file.data()), static_cast<u32>(file.size()), 1);
            ASSERT_TRUE(list->load(&stream)) << i;
            list->addRef();
            lists.push_back(list);
        }
        // A camera on view 0 looking at the effects: the frame draws the
        // units in its view. The test holds the view for its camera before
        // every step (the program's start-up flow takes the views over for
        // its own screens and displays after some frames).
        auto* camera = new uFreeCamera();
        ASSERT_TRUE(units->addUnit(1, camera, 0));
        sCamera* cameras = sCamera::getInstance();
        ASSERT_NE(cameras, nullptr);
        auto holdView = [cameras, camera] {
            VxSystemLock::Guard guard(cameras->getLock());
            cameras->getViewport(0).mVisible = true;
            cameras->getViewport(0).mDisplay = 0;
            cameras->setViewportCamera(0, camera);
        };
        // A frame as the program's loop runs it: the device reset the shell
        // runs first, then every step but the pacing.
        auto runFrame = [&main, &holdView] {
            if (RenderView* view = RenderView::getCurrent()) view->resetDevice();
            for (u32 step = 2; step <= sQelMain::kFrameSteps; ++step) {
                holdView();
                main.runFrameStep(step);
            }
        };
        // Effects start once the program is past its first frames: the
        // effect system has begun one (its work buffers exist from then on)
        // and the device has taken the display mode asked at start.
        runFrame();
        for (u32 k = 0; k < 100 && sRender::getInstance()->getResetRequest() != 0; ++k) runFrame();
        ASSERT_EQ(sRender::getInstance()->getResetRequest(), 0u);
        std::vector<CountedEffect*> effects;
        for (u32 i = 0; i < kEffects; ++i) {
            auto* e = new CountedEffect();
            e->setDrawMode(1);
            for (f32& t : e->mTransparency) t = 1.0f;
            ASSERT_TRUE(units->addUnit(kEffectLine, e, 0)) << i;
            ASSERT_TRUE(e->startFree(lists[i], ~0u, ~0u, {0, 0, 0, 1}, {0, 0, 0, 0}, 0))
                << "effect " << i << " kind " << kKinds[i % kKinds.size()] << std::hex << " flags " << e->mModeFlags
                << " missing " << lists[i]->getEntry(0)->mMissingFlags;
            effects.push_back(e);
        }

        std::vector<u32> moved(kEffects, 0);
        for (u32 frame = 0; frame < kFrames; ++frame) {
            SCOPED_TRACE(frame);
            std::vector<f32> before(kEffects);
            for (u32 i = 0; i < kEffects; ++i) before[i] = census(effects[i]).rise;
            runFrame();
            for (u32 i = 0; i < kEffects; ++i)
                if (census(effects[i]).rise > before[i]) ++moved[i];
        }
        for (u32 i = 0; i < kEffects; ++i) {
            SCOPED_TRACE(i);
            const u32 kind = kKinds[i % kKinds.size()];
            const Census c = census(effects[i]);
            EXPECT_EQ(moved[i], kFrames) << "kind " << kind;
            EXPECT_EQ(effects[i]->mDraws.load(), kFrames) << "kind " << kind;
            EXPECT_GT(c.live, 0u) << "kind " << kind;
            EXPECT_FALSE(c.overran) << "kind " << kind;
        }
        // The effects let their lists go before the lists and their
        // resources go; the units themselves end with the program.
        for (CountedEffect* e : effects) e->setEffectList(nullptr);
        for (rEffectList* l : lists) delete l;
        texture->release();
        pattern->release();
    }
}

}  // namespace effect_cabinet_frame_test
