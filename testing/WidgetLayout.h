#pragma once
// Small layouts for the widget tests, built with the engine's writer: named
// parts (animation instances of one animation whose sequences all last
// kFrames layout frames), named items inside every part, named variables of
// any class, and a flow that executes every part from its first frame.
// Also: a resource manager over a temporary tree that serves layouts by
// path, and a frame step of a widget as the unit system runs it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/sResource.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObject.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rGUIWriter.h"
#include "engine/gui/sGUI.h"
#include "engine/scene/cUnit.h"
#include "testing/TempTree.h"

namespace widget_test {

constexpr u32 kFrames = 3;
constexpr u32 kNone = rGUI::kNone;

struct Var {
    const char* mpName;
    const VxDTI* mpClass;
    u32 mInit = 0;
};

struct LayoutDesc {
    std::vector<std::string> mParts;
    std::vector<std::string> mItems = {"setnum", "setmlt"};
    std::vector<Var> mVars;
    // Sequences every part knows (others end at once).
    std::vector<u32> mSequences = {1, 2, 3, 7, 10012, 10013, 10019, 10020, 10021, 10022, 10023, 10024, 10025};
    // Instances of other classes (name, class), after the parts.
    std::vector<std::pair<std::string, const VxDTI*>> mOthers;
    // The flow's play step ends after kFrames layout frames and the flow
    // returns: the layout's flow ends there.
    bool mFlowEnds = false;
};

inline std::vector<u8> buildLayout(const LayoutDesc& desc) {
    rGUIWriter w;
    // Animation 1: a root with one nested animation root per item name.
    const u32 firstSeq = w.count(rGUI::T_SEQUENCE);
    for (u32 n : desc.mSequences) w.sequence(n, "s", kFrames);
    const u16 seqCount = static_cast<u16>(desc.mSequences.size());
    auto noTracks = [&] {
        const u32 at = w.objectSequence(0, 0, 0, 0, 0, 0, 0);
        for (u16 i = 1; i < seqCount; ++i) w.objectSequence(0, 0, 0, 0, 0, 0, 0);
        return at;
    };
    const u32 first = w.count(rGUI::T_OBJECT);
    const u32 items = static_cast<u32>(desc.mItems.size());
    w.object(0, 0, 0, kNone, items ? first + 1 : kNone, "root", cGUIObjRoot::DTI.getId(), 0, noTracks(), kNone);
    for (u32 i = 0; i < items; ++i)
        w.object(100 + i, 0, 0, i + 1 < items ? first + 2 + i : kNone, kNone, desc.mItems[i].c_str(),
                 cGUIObjChildAnimationRoot::DTI.getId(), 0, noTracks(), kNone);
    w.animation(1, static_cast<u16>(items + 1), seqCount, 0, 0, first, "part", firstSeq);

    for (const Var& v : desc.mVars)
        w.variable(static_cast<u32>(w.count(rGUI::T_VARIABLE)) + 1, v.mpName, v.mpClass->getId(), v.mInit, 0, 100000);

    // Instances: the parts, then the others, all below the root.
    const u32 n = static_cast<u32>(desc.mParts.size() + desc.mOthers.size());
    for (u32 i = 0; i < n; ++i) {
        const bool part = i < desc.mParts.size();
        const std::string& name = part ? desc.mParts[i] : desc.mOthers[i - desc.mParts.size()].first;
        const VxDTI* cls = part ? &cGUIInstAnimation::DTI : desc.mOthers[i - desc.mParts.size()].second;
        u32 firstParam = 0, params = 0;
        if (part) {
            firstParam = w.param(18, "AnimationId", 1);
            params = 1;
        }
        w.instance(10 + i, i + 1 < n ? i + 1 : kNone, kNone, params, name.c_str(), cls->getId(), firstParam, kNone);
    }
    // The flow: a jump to one play step that never ends (or, with
    // mFlowEnds, ends and returns); every instance executes from frame 0.
    if (desc.mFlowEnds)
        w.flowSequence(kFrames, 0, 0, 0, 0, 0, 2, 0);
    else
        w.flowSequence(0, 0, 0, 0, 2, 0, kNone, 0);
    w.flowStep(0, 0, "start", 1);
    w.flowStep(1, 2, "play", 0);
    if (desc.mFlowEnds) w.flowStep(2, 1, "done", 0);
    w.setStartStep(0);
    for (u32 i = 0; i < n; ++i) {
        const u32 key = w.key(0, 0, 0);
        w.track(3, 1, 10 + i, "Execute", key, w.bytes({1}));
    }
    w.setExecuteTracks(0, n);
    return w.build();
}

// A layout object held by the test (the one reference it is made with).
inline rGUI* makeLayout(const LayoutDesc& desc) {
    const std::vector<u8> bytes = buildLayout(desc);
    auto* layout = new rGUI();
    EXPECT_TRUE(layout->loadFromMemory(bytes.data(), static_cast<u32>(bytes.size()))) << layout->getError();
    return layout;  // made with the one reference
}

// One frame of a unit as the unit system runs it: the move pass, then the
// last pass.
inline void frame(cUnit& unit, u32 n = 1) {
    for (u32 i = 0; i < n; ++i) {
        unit.move();
        unit.movePassB();
    }
}

// A resource manager over a temporary tree; put() writes a layout under a
// resource path ("st\\x\\y") and loads it, so that cache lookups find it.
class Resources {
public:
    Resources() { mResources.setRootDirectory(mTree.root().c_str()); }
    ~Resources() {
        for (cResource* r : mHeld) r->release();
    }
    void put(const std::string& path, const LayoutDesc& desc) {
        std::string file = path;
        for (char& c : file)
            if (c == '\\') c = '/';
        const std::vector<u8> bytes = buildLayout(desc);
        const std::string data(bytes.begin(), bytes.end());
        ASSERT_TRUE(mTree.write("nativeDX11/" + file + ".gui", data));
        ASSERT_TRUE(mTree.write("resource/" + file + ".gui", data));
        cResource* r = mResources.getResource(&rGUI::DTI, path.c_str(), sResource::REQ_LOAD_NOW);
        ASSERT_NE(r, nullptr) << path;
        mHeld.push_back(r);
    }

private:
    testing_fs::TempTree mTree;
    sResource mResources;
    std::vector<cResource*> mHeld;
};

// A fixture for widgets bound to layouts of the test: the GUI system, the
// layouts (released at the end), the sequence of a part and an item, and a
// bounded run of frames.
class WidgetTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (rGUI* l : mLayouts) l->release();
    }
    // Binds a new layout built from the description to the widget.
    template <class W>
    void bind(W& widget, const LayoutDesc& desc) {
        rGUI* layout = makeLayout(desc);
        mLayouts.push_back(layout);
        widget.setResource(layout);
    }
    static s32 seq(cGUIInstAnimation* part) { return part ? part->getSequence() : -2; }
    static s32 item(cGUIObjChildAnimationRoot* it) { return it ? static_cast<s32>(it->getChildSequenceId()) : -2; }
    // Frames until the predicate holds (at most 50); the frames taken.
    template <class F>
    static u32 until(cUnit& unit, F done) {
        u32 n = 0;
        while (!done() && n < 50) {
            frame(unit);
            ++n;
        }
        return n;
    }

    sGUI mGui{sGUI::Values{64, 4096, 4096, 1}};
    std::vector<rGUI*> mLayouts;
};

}  // namespace widget_test
