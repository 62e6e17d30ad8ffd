/*
 * Tests set up a draw through the fixture, let the scene system answer its per-draw queries, then
 * read back what each shader object ended up bound to. The stub units answer the scene's calls
 * with values the test fixed, and most log or count those calls, so a test can tell which unit was
 * chosen. Each unit makes itself active in a constructor, the lights in that of their base.
 */
#pragma once
// The scene system over the null device with the engine's shader package,
// a recorder to query into, and small units of the kinds the per-draw
// queries read.

#include <cstring>
#include <vector>

#include "engine/scene/uToneMapControl.h"
#include "engine/shadow/uShadow.h"
#include "engine/world/uFog.h"
#include "testing/DrawFixture.h"
#include "testing/SceneFixture.h"

namespace scenetest {

class SceneDraw : public drawtest::DrawFixture {
protected:
    void SetUp() override {
        DrawFixture::SetUp();
        // Built last and deleted first, around the objects the base fixture makes.
        scene = new sScene();
    }
    void TearDown() override {
        delete scene;
        scene = nullptr;
        DrawFixture::TearDown();
    }

    const cDraw::Binding& binding(u32 index) const { return draw->getBinding(index); }
    // The floats of the block bound to an object (frame memory or defaults).
    std::vector<f32> block(u32 index, u32 floats) const {
        // A value equal to the object's default is used as an address unchanged; any other has its
        // low four bits cleared first, so 0x1234 reads from 0x1230. A null result gives an empty
        // vector, and floats must not exceed the block's length.
        const uintptr_t v = binding(index).mValue;
        const uintptr_t def = shader->getDefaults()[index].mValue;
        const f32* p = reinterpret_cast<const f32*>(v == def ? v : v & ~static_cast<uintptr_t>(15));
        return p ? std::vector<f32>(p, p + floats) : std::vector<f32>{};
    }
    // Whether a switch holds its own default, or the variant.
    bool ownDefault(u32 slot) const {
        return binding(slot).mValue == shader->getDefaults()[slot].mValue && binding(slot).mKey == slot;
    }
    // Unlike ownDefault, this compares only the low 12 bits of the key: 0x1518 matches v = 1304
    // (0x518) whatever the upper bits hold.
    bool variant(u32 slot, u32 v) const {
        return binding(slot).mValue == shader->getDefaults()[v].mValue && (binding(slot).mKey & 0xFFF) == v;
    }

    sScene* scene = nullptr;
};

// A light whose record is a recognisable word at every float, and whose
// harmonics are given.
class RecordLight : public TestLight {
public:
    using TestLight::TestLight;
    void writeLightRecord(cDraw* d, u32 slot, bool approximate) override {
        // Logged before the failure check, so a call that fails still shows in the lists.
        slots.push_back(slot);
        approximates.push_back(approximate);
        if (failBlock) {
            d->setBoundValue(sScene::OBJ_LIGHT_RECORDS, 0);
            return;
        }
        if (f32* b = d->writeConstantBlock(sScene::OBJ_LIGHT_RECORDS))
            for (u32 i = 0; i < sScene::kLightRecordFloats; ++i) b[i] = tag;
        if (f32* b = d->writeConstantBlock(sScene::OBJ_SHADOW_RECORDS))
            for (u32 i = 0; i < sScene::kLightRecordFloats; ++i) b[i] = -tag;
    }
    bool getSphericalHarmonics(cDraw*, const VxVector4&, f32* out) override {
        // A zero sh means no harmonics and leaves out untouched; sh = 2 gives 2, 4, 6 and so on.
        if (!sh) return false;
        for (u32 i = 0; i < uLight::kSHFloats; ++i) out[i] = sh * static_cast<f32>(i + 1);
        return true;
    }
    void setTechniques(u32 exact, u32 approximate) {
        mExactTechnique = exact;
        mApproximateTechnique = approximate;
    }

    f32 tag = 0.0f;
    f32 sh = 0.0f;
    bool failBlock = false;
    std::vector<u32> slots;
    std::vector<bool> approximates;
};

class TestShadow : public uShadow {
public:
    TestShadow(u32 group, u32 kind, bool cover = true) : cover(cover) {
        mShadowGroup = group;
        mShadowKind = kind;
        activate(*this);
    }
    bool covers(const VxVector4&) override { return cover; }
    void setupShadowReceiving(cDraw*, u32, u32) override { ++received; }
    void bindShadowSlot(cDraw*, u32 slot) override { bound.push_back(slot); }
    // While accepted is null, this refuses every real object.
    bool accepts(cUnit* object) override { return object == accepted; }

    bool cover;
    u32 received = 0;
    std::vector<u32> bound;
    cUnit* accepted = nullptr;
};

class TestRegion : public uShadowRegion {
public:
    TestRegion(u16 group, f32 factor, VxVector4 sphere) : factor(factor) {
        mShadowGroup = group;
        mSphere = sphere;
        activate(*this);
    }
    f32 getShadowFactor(const VxVector4&) override { return factor; }
    f32 factor;
};

class TestFog : public uFog {
public:
    TestFog(u32 classMask, uintptr_t answer) : answer(answer) {
        mClassMask = classMask;
        setDrawMode(1);
        activate(*this);
    }
    uintptr_t writeFogParameters(cDraw*) override { return answer; }
    uintptr_t answer;
};

class TestToneMap : public uToneMapControl {
public:
    TestToneMap() {
        setDrawMode(1);
        activate(*this);
    }
    void applyToneMap(cDraw*) override { ++writes; }
    u32 writes = 0;
};

}  // namespace scenetest
