/*
 * Turns a short list of specs into a live instance tree and runs its walks on demand. The fixture
 * writes the specs into layout bytes in memory, loads them as a resource and binds that to its
 * unit; tests then look instances up by id. Binding has to come first, and the matrix walk goes
 * before a draw where placement matters. Unit, recorder and draw context are members, so what one
 * step sets is there for the next.
 */
#pragma once
// Instance-tree tests: a unit bound to a layout of instances that the test
// describes as (id, parent, class, parameters), a recorder and a draw
// context on it.

#include <gtest/gtest.h>

#include <vector>

#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIInstNull.h"
#include "engine/gui/nGUIDraw.h"
#include "engine/gui/rGUIWriter.h"
#include "engine/gui/sGUI.h"
#include "engine/gui/uGUI.h"
#include "engine/render/draw/cDraw.h"

// A null that counts its stops, draws and updates (it is animated, so the
// update walk calls it).
class cCountInst : public cGUIInstNull {
    VX_DTI_DECLARE(cCountInst)

public:
    cCountInst() { mFlags |= FLAG_ANIMATED; }
    void onStop() override { ++mStops; }
    void update(f32 frames) override { mUpdated += frames; }
    void draw(nGUI::Draw* context) override {
        // The base draw runs first, so the two values captured below show the context after the
        // null has applied its own state.
        cGUIInstNull::draw(context);
        ++mDraws;
        mDrawnVisible = (context->mFlags & nGUI::Draw::FLAG_VISIBLE) != 0;
        mStencilAtDraw = context->mStencilFunc;
    }
    u32 mStops = 0;
    u32 mDraws = 0;
    f32 mUpdated = 0;
    bool mDrawnVisible = false;
    u32 mStencilAtDraw = 0;
};

class InstUnit : public uGUI {
public:
    void onEvent(u32 stepId, u32 event) override { mEvents.emplace_back(stepId, event); }
    std::vector<std::pair<u32, u32>> mEvents;
    using uGUI::mWorldMatrix;
};

struct InstParam {
    const char* mpName;
    u8 mType;  // 18 integer, 2 float, 17 byte
    u32 mInt;
    f32 mFloat;
};
inline InstParam intParam(const char* name, u32 v) { return InstParam{name, 18, v, 0.0f}; }
inline InstParam floatParam(const char* name, f32 v) { return InstParam{name, 2, 0, v}; }
inline InstParam boolParam(const char* name, bool v) { return InstParam{name, 17, v ? 1u : 0u, 0.0f}; }

struct InstSpec {
    u32 mId;
    // A parent has to stand before its children, because addInstances looks for children only
    // further down the list.
    s32 mParent;  // index into the list, -1: below the root
    u32 mClassId;
    std::vector<InstParam> mParams;
    u32 mExtension = rGUI::kNone;
};

class InstanceTest : public ::testing::Test {
protected:
    void SetUp() override { mGui = new sGUI(sGUI::Values{64, 4096, 4096, 1}); }
    // The unit lets go of its instances before the layout goes, and the manager is deleted last.
    void TearDown() override {
        mUnit.clear();
        delete mLayout;
        delete mGui;
    }
    // Adds the instances to the writer (call after the writer's other
    // tables, or before: indices are the writer's own).
    static void addInstances(rGUIWriter& w, const std::vector<InstSpec>& specs) {
        // Links are stored as file indices, so list positions are shifted by the instances already
        // written. With parents -1, 0, 0, -1 and base 0, entry 0 gets child 1 and next 3, and
        // entry 1 gets next 2.
        const u32 base = w.count(rGUI::T_INSTANCE);
        const u32 n = static_cast<u32>(specs.size());
        for (u32 i = 0; i < n; ++i) {
            u32 child = rGUI::kNone, next = rGUI::kNone;
            for (u32 j = i + 1; j < n && child == rGUI::kNone; ++j)
                if (specs[j].mParent == static_cast<s32>(i)) child = base + j;
            for (u32 j = i + 1; j < n && next == rGUI::kNone; ++j)
                if (specs[j].mParent == specs[i].mParent) next = base + j;
            // Read before the loop adds anything, so the instance's parameters form one run from
            // here.
            const u32 firstParam = w.count(rGUI::T_PARAM);
            for (const InstParam& p : specs[i].mParams)
                w.param(p.mType, p.mpName, p.mType == 2 ? w.floats({p.mFloat}) : p.mInt);
            w.instance(specs[i].mId, next, child, static_cast<u32>(specs[i].mParams.size()), "inst", specs[i].mClassId,
                       firstParam, specs[i].mExtension);
        }
    }
    // A failed assertion leaves this function but not the calling test. To bind twice in one test,
    // first clear the unit and delete the layout, since the pointer is overwritten here.
    void bind(rGUIWriter& w, const std::vector<InstSpec>& specs, bool executeAll = true) {
        addInstances(w, specs);
        std::vector<u8> bytes = w.build();
        mLayout = new rGUI();
        ASSERT_TRUE(mLayout->loadFromMemory(bytes.data(), static_cast<u32>(bytes.size()))) << mLayout->getError();
        mLayout->addRef();
        mUnit.setResource(mLayout);
        ASSERT_NE(mUnit.getRoot(), nullptr);
        const s32 screen[4] = {0, 0, 1280, 720};
        mUnit.updateScreenRect(screen);
        if (executeAll)
            for (cGUIInstance* in = mUnit.getRoot(); in; in = cGUIInstance::walkNext(in, mUnit.getRoot(), true))
                in->setExecute(true);
    }
    void bind(const std::vector<InstSpec>& specs, bool executeAll = true) {
        rGUIWriter w;
        bind(w, specs, executeAll);
    }
    template <class T = cGUIInstance>
    T* inst(u32 id) {
        cGUIInstance* in = mUnit.findInstanceById(id);
        return in ? in->as<T>() : nullptr;
    }
    cGUIInstance* root() { return mUnit.getRoot(); }
    void walkMatrices() { root()->updateMatrices(vxIdentity()); }
    void draw(bool is3D = false) {
        mCtx.begin(&mRec, is3D);
        root()->drawTree(&mCtx);
    }

    sGUI* mGui = nullptr;
    rGUI* mLayout = nullptr;
    InstUnit mUnit;
    cDraw mRec;
    nGUI::Draw mCtx;
};
