// A timeline fires an effect through an emitter unit on the GL back end:
// the timeline's unit track makes the emitter, a resource track gives it
// its list, a vector track places it and a flag track pulses its
// "mEmitFlag" once; the effect it starts plays
// the content's hit sparks, which show round the emitter's place.
#include "engine/render/glimages/tests/EffectPictureFixture.h"

#include <cstring>
#include <memory>
#include <vector>

#include "engine/base/VxBytes.h"
#include "engine/core/rArchive.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/uEffect.h"
#include "engine/effect/uEffectEmitter.h"
#include "engine/gui/rScheduler.h"
#include "engine/gui/rSchedulerWriter.h"
#include "engine/gui/uScheduler.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/primitive/sPrimitive.h"
#include "engine/scene/sUnit.h"

namespace effect_emitter_gl_test {

using namespace glrender;

constexpr u32 kSize = 96;
constexpr u32 kEmitterLine = 8;
constexpr u32 kFireFrame = 4;

struct Spread {
    u32 pixels = 0;
    f32 centreX = 0.0f;
};

Spread spreadOf(const Image& image) {
    Spread s;
    f64 sum = 0.0;
    for (u32 y = 0; y < image.height; ++y)
        for (u32 x = 0; x < image.width; ++x) {
            const u8* p = image.at(x, y);
            if (p[0] <= 24 && p[1] <= 24 && p[2] <= 24) continue;
            ++s.pixels;
            sum += x;
        }
    if (s.pixels) s.centreX = static_cast<f32>(sum / s.pixels);
    return s;
}

// A timeline of one emitter: placed at x from frame 0, fired at kFireFrame.
std::vector<u8> timeline(f32 x) {
    rSchedulerWriter w;
    w.mEndFrame = 120;
    rSchedulerWriter::TrackDesc unit;
    unit.mKind = rScheduler::KIND_UNIT;
    unit.mArg = kEmitterLine;
    unit.mName = "sparks";
    unit.mElement = uEffectEmitter::DTI.getId();
    EXPECT_TRUE(w.addTrack(unit));
    rSchedulerWriter::TrackDesc pos;
    pos.mKind = rScheduler::KIND_VECTOR;
    pos.mArg = 0;
    pos.mName = "mPos";
    pos.mKeys = {0u | (6u << 24)};
    pos.mValues.resize(16);
    u32 bits = 0;
    std::memcpy(&bits, &x, 4);
    writeLE32(pos.mValues.data(), bits);
    EXPECT_TRUE(w.addTrack(pos));
    rSchedulerWriter::TrackDesc fire;
    fire.mKind = rScheduler::KIND_BOOL;
    fire.mArg = 0;
    fire.mName = "mEmitFlag";
    fire.mKeys = {0, kFireFrame, kFireFrame + 1};
    fire.mValues = {0, 1, 0};
    EXPECT_TRUE(w.addTrack(fire));
    // The list: a value track of one key that becomes a resource track
    // below (the writer leaves resource references to the caller).
    rSchedulerWriter::TrackDesc list;
    list.mKind = rScheduler::KIND_S32;
    list.mArg = 0;
    list.mName = "mpEffectList";
    list.mKeys = {0};
    list.mValues.resize(4);
    EXPECT_TRUE(w.addTrack(list));
    std::vector<u8> file;
    EXPECT_TRUE(w.build(&file));
    // Its reference (class, then path) at the end of the string area,
    // which runs to the end of the file.
    const u32 area = readLE32(file.data() + 20);
    const u32 refAt = static_cast<u32>(file.size());
    u8 cls[4];
    writeLE32(cls, rEffectList::DTI.getId());
    file.insert(file.end(), cls, cls + 4);
    const char path[] = "eff\\cmn\\efl\\ef_c_hit_nm";
    file.insert(file.end(), path, path + sizeof(path));
    u8* track = file.data() + 24 + 32 * 3;
    track[0] = rScheduler::KIND_RESOURCE;
    writeLE32(file.data() + readLE32(track + 28), refAt - area);
    return file;
}

class EffectEmitterGl : public effectpicture::EffectPictureFixture {
protected:
    void SetUp() override {
        const bool ready = setUpEffects(kSize);
        if (IsSkipped()) return;
        ASSERT_TRUE(ready);
        list = static_cast<rEffectList*>(
            resources->getResource(&rEffectList::DTI, "eff\\cmn\\efl\\ef_c_hit_nm", sResource::REQ_LOOKUP));
        ASSERT_NE(list, nullptr);
    }

    // The looked-up list, then the timelines (their scheduler units are
    // gone with the units).
    void releaseTaken() override {
        if (list) resources->releaseResource(list);
        list = nullptr;
        for (rScheduler* s : timelines) s->release();
        timelines.clear();
    }

    void frame() {
        units->update();
        units->updatePassC();
        units->updatePassB();
    }

    // The timeline played until some frames after it fired; the effect it
    // started, or null.
    uEffect* play(f32 x) {
        const std::vector<u8> file = timeline(x);
        auto* t = new rScheduler();
        timelines.push_back(t);
        EXPECT_TRUE(t->loadFromMemory(file.data(), static_cast<u32>(file.size()))) << t->getError();
        auto* sched = new uScheduler();
        sched->setScheduler(t);
        sched->mLoop = false;
        sched->setPause(false);
        EXPECT_TRUE(units->addUnit(0, sched, 0));
        frame();
        cUnit* made = sched->getTrackObject(0);
        EXPECT_TRUE(made && made->isKindOf(&uEffectEmitter::DTI));
        if (!made) return nullptr;
        EXPECT_EQ(static_cast<uEffectEmitter*>(made)->getEffectList(), list) << "the timeline set no list";
        for (u32 k = 0; k < kFireFrame + 8; ++k) frame();
        for (cUnit* u = units->getLine(kEmitterLine + 1)->getTop(); u; u = u->getNext())
            if (u->isKindOf(&uEffect::DTI) && u->isActive()) return static_cast<uEffect*>(u);
        return nullptr;
    }

    Image draw(uEffect* e) { return drawEffect(e, {0.0f, 0.6f, -2.4f, 1.0f}, {0.0f, 0.1f, 0.0f, 1.0f}); }

    rEffectList* list = nullptr;
    std::vector<rScheduler*> timelines;
};

// Fired at the left and at the right of the view: the sparks show on the
// side of the emitter, one effect each.
TEST_F(EffectEmitterGl, ATimelineFiresSparksAtTheEmittersPlace) {
    struct Case {
        f32 x;
        bool right;
    };
    for (const Case& c : {Case{-0.7f, false}, Case{0.7f, true}}) {
        uEffect* e = play(c.x);
        ASSERT_NE(e, nullptr) << c.x;
        EXPECT_NEAR(e->mPos.x, c.x, 1e-5);
        const Spread s = spreadOf(draw(e));
        EXPECT_GT(s.pixels, 40u) << c.x << ": the sparks have no area";
        if (c.right)
            EXPECT_GT(s.centreX, kSize * 0.6f) << c.x;
        else
            EXPECT_LT(s.centreX, kSize * 0.4f) << c.x;
        units->reset();
    }
}

}  // namespace effect_emitter_gl_test
