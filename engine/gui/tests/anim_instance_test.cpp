// Animation instances: building the object tree, timed playback, stop
// frames, sequences, masks, foundation, billboards, picking, bounds, bad
// animation records; the variable-driven frame and the range control.

#include <cmath>
#include <cstring>

#include "engine/core/VxPropertyList.h"
#include "engine/gui/cGUIObject.h"
#include "engine/gui/cGUIVariable.h"
#include "engine/gui/tests/instance_support.h"

namespace anim_instance_test {

namespace {

// The "no record" index: it ends a chain of objects or marks an object without children.
// bindDriven also uses it as the default count, meaning "write the real number of ranges".
constexpr u32 N = rGUI::kNone;
// Layout records name their classes by these run-time type ids, and bind receives them to say what
// kind of instance each record becomes.
const u32 kAnim = cGUIInstAnimation::DTI.getId();
const u32 kVariable = cGUIInstAnimVariable::DTI.getId();
const u32 kControl = cGUIInstAnimControl::DTI.getId();
const u32 kCount = cCountInst::DTI.getId();

// Animation 1: root - A (polygon; PosX follows the frame from 0 to 60 in
// sequence 5, 40 frames long; 6 is 20 frames) - B (polygon).
// Animation 2: a root whose child link leaves the animation.
// Animation 3 (written with `objects`): a root and `objects` - 1 polygons.
void writeAnimations(rGUIWriter& w, u32 objects = 3) {
    // Sequence 5 is written directly before 6, so an animation that gives `seq` as its first
    // sequence and a count of 2 covers both. All three animations share this pair.
    const u32 seq = w.sequence(5, "run", 40);
    w.sequence(6, "idle", 20);
    const u32 root = cGUIObjRoot::DTI.getId(), poly = cGUIObjPolygon::DTI.getId();
    // An object needs one sequence record for each of the animation's two sequences, stored next
    // to each other. This writes two empty ones and returns the index of the first, which is what
    // the object record refers to.
    auto none = [&] {
        const u32 at = w.objectSequence(0, 0, 0, 0, 0, 0, 0);
        w.objectSequence(0, 0, 0, 0, 0, 0, 0);
        return at;
    };
    // Object links are indices into the whole layout's object table, not into one animation, so
    // the start is taken before anything is added and the links are counted from it.
    const u32 first = w.count(rGUI::T_OBJECT);
    w.object(0, 0, 0, N, first + 1, "root", root, 0, none(), N);
    // Keys at frames 0 and 60 carry the values 0 and 60, so A's PosX equals the frame number:
    // frame 2.5 gives 2.5. The tests use this to see which frame reached the objects.
    const u32 k0 = w.key(0, 3, 0);
    w.key(60, 3, 0);
    const u32 track = w.track(2, 2, 0, "PosX", k0, w.floats({0.0f, 60.0f}));
    // The track belongs to the first of A's two records, the one for sequence 5. The empty second
    // record leaves A without movement in sequence 6.
    const u32 aSeq = w.objectSequence(1, 0, 1, 0, 59, 0, track);
    w.objectSequence(0, 0, 0, 0, 0, 0, 0);
    // A is chained to B by the fourth argument. The fifth is the child link, which the root uses
    // to reach A.
    w.object(11, 0, 1, first + 2, N, "A", poly, 0, aSeq, N);
    w.object(12, 0, 0, N, N, "B", poly, 0, none(), N);
    w.animation(1, 3, 2, 0, 1, first, "main", seq);

    // Three records are written but animation 2 claims two. Index bad + 2 is therefore a real
    // entry of the layout's table, "other", and still outside the animation, so a check against
    // the table's size alone would accept it.
    const u32 bad = w.count(rGUI::T_OBJECT);
    w.object(0, 0, 0, N, bad + 2, "root", root, 0, none(), N);  // reaches past its two records
    w.object(21, 0, 0, N, N, "lost", poly, 0, none(), N);
    w.object(22, 0, 0, N, N, "other", poly, 0, none(), N);
    w.animation(2, 2, 2, 0, 0, bad, "bad", seq);

    // The root's child link leads to the first polygon and each polygon chains to the next; the
    // last one ends with N. With `objects` at 1 the root stands alone and has no child link.
    const u32 third = w.count(rGUI::T_OBJECT);
    for (u32 i = 0; i < objects; ++i)
        w.object(i == 0 ? 0 : 30 + i, 0, 0, (i == 0 || i + 1 == objects) ? N : third + i + 1,
                 i == 0 && objects > 1 ? third + 1 : N, i == 0 ? "root" : "p", i == 0 ? root : poly, 0, none(), N);
    w.animation(3, static_cast<u16>(objects), 2, 0, 0, third, "third", seq);
}

// Animation tests mostly work on one top-level instance with id 10. The unit, the layout and the
// draw context come from the base class.
class AnimInstanceTest : public InstanceTest {
protected:
    cGUIInstAnimation* anim(u32 id) { return inst<cGUIInstAnimation>(id); }
    // Needs a built tree: on an instance whose animation was refused getTree() is null, so tests
    // of bad animations must not call this.
    cGUIObject* object(u32 id, const char* name) { return anim(id)->getTree()->findObjectByName(name); }
    // The cast is unchecked, so the name must belong to a 2D object. The position is the local
    // one, before any matrix walk.
    f32 posX(u32 id, const char* name) { return static_cast<cGUIObj2D*>(object(id, name))->mPos[0]; }
    // One unit update: the walk, then the variables' changed bits cleared.
    void tick(f32 frames = 1.0f) {
        // The walk has to come first: instances driven by a variable look at its changed state,
        // and clearing it beforehand would hide the new value from them.
        root()->updateTree(frames);
        for (u32 i = 0; i < mUnit.getVariables().getLength(); ++i)
            if (auto* v = static_cast<cGUIVariable*>(mUnit.getVariables().get(i))) v->clearChanged();
    }
    // Binds a single instance, id 10 without a parent (-1). The 3D attribute is set on the layout,
    // so it applies to the whole unit.
    void bindAnimation(std::vector<InstParam> params, bool is3D = false) {
        rGUIWriter w;
        if (is3D) w.setAttr(rGUI::ATTR_3D);
        writeAnimations(w);
        bind(w, {{10, -1, kAnim, std::move(params)}});
    }
};

}  // namespace

// Three objects are the root, A and B. The tree also carries the id of the instance that owns it.
TEST_F(AnimInstanceTest, BuildsTheTreeFromTheLayoutParameters) {
    bindAnimation({intParam("AnimationId", 1), intParam("SequenceId", 5)});
    cGUIInstAnimation* a = anim(10);
    ASSERT_NE(a->getTree(), nullptr);
    EXPECT_EQ(a->getTree()->getObjectCount(), 3u);
    EXPECT_EQ(a->getTree()->mOwnerId, 10u);
    EXPECT_EQ(a->getSequence(), 5);
    EXPECT_TRUE(a->mFlags & cGUIInstance::FLAG_ANIMATED);
    EXPECT_EQ(a->mFrame, -1.0f);  // reset at binding
    // Setting the same id keeps the tree.
    cGUIObjRoot* tree = a->getTree();
    // The pointer comparison shows that nothing was rebuilt; a rebuild would lose the state of the
    // running objects.
    a->setAnimationId(1);
    EXPECT_EQ(a->getTree(), tree);
    a->unload();
    EXPECT_EQ(a->getTree(), nullptr);
    EXPECT_EQ(a->mAnimationId, -1);
}

// An instance without a tree must stay usable: updating, walking, drawing and picking all run on
// it here and must cope with the null tree.
TEST_F(AnimInstanceTest, BadAnimationsBuildNoTree) {
    bindAnimation({intParam("AnimationId", 2)});
    cGUIInstAnimation* a = anim(10);
    EXPECT_EQ(a->getTree(), nullptr);
    EXPECT_EQ(a->mpObjects, nullptr);
    // No SequenceId was given, so this is the default id. The layout has no sequence 1, only 5 and
    // 6.
    EXPECT_EQ(a->getSequence(), 1);
    EXPECT_TRUE(a->isAnimationEnd());
    a->setSequence(5);
    tick();
    walkMatrices();
    draw();
    EXPECT_FALSE(a->hitTest(VxVector4{0, 0, 0, 0}, 1.0f, nullptr, nullptr));
    // Ids the layout has no animation for, one positive and one negative.
    for (s32 id : {9, -7}) {
        a->setAnimationId(id);
        EXPECT_EQ(a->getTree(), nullptr);
    }
    cGUIObject** objects = nullptr;
    // Called directly, the builder reports failure by returning null, both without a layout and
    // for the broken animation 2. The object array must stay null too, so that a caller has
    // nothing left to give back.
    EXPECT_EQ(cGUIInstAnimation::createGUIAnimation(nullptr, nullptr, 1, &objects), nullptr);
    EXPECT_EQ(cGUIInstAnimation::createGUIAnimation(nullptr, mLayout, 2, &objects), nullptr);
    EXPECT_EQ(objects, nullptr);
}

// The frame moves by elapsed frames times Speed. At 0.5 the first update only goes from -1 to 0,
// the next adds 0.5, and one of 4 frames adds 2, which makes 2.5.
TEST_F(AnimInstanceTest, SpeedAndTheFirstUpdate) {
    bindAnimation({intParam("AnimationId", 1), intParam("SequenceId", 5), floatParam("Speed", 0.5f)});
    cGUIInstAnimation* a = anim(10);
    tick();
    EXPECT_EQ(a->mFrame, 0.0f);  // from -1 without stepping
    EXPECT_EQ(posX(10, "A"), 0.0f);
    tick();
    EXPECT_EQ(a->mFrame, 0.5f);
    tick(4.0f);
    EXPECT_EQ(a->mFrame, 2.5f);
    EXPECT_FLOAT_EQ(posX(10, "A"), 2.5f);
    // The objects' matrices follow their tracks while the instance stays put.
    walkMatrices();
    EXPECT_FLOAT_EQ(object(10, "A")->mWorldMatrix.m[3][0], 2.5f);
    tick();
    walkMatrices();
    EXPECT_FALSE(a->mFlags & cGUIInstance::FLAG_MATRIX_CHANGED);
    EXPECT_FLOAT_EQ(object(10, "A")->mWorldMatrix.m[3][0], 3.0f);
    // 65535 is the upper limit of the frame. A float could hold 65535.5, so the unchanged value
    // comes from the limit and not from rounding.
    a->mFrame = 65535.0f;
    tick();
    EXPECT_EQ(a->mFrame, 65535.0f);
}

// Playback must land exactly on the stop frame, pass that frame to the objects in the same update,
// and then clear both the play flag and the stop frame.
TEST_F(AnimInstanceTest, StopFrameEndsPlaybackOnTheFrame) {
    bindAnimation({intParam("AnimationId", 1), intParam("SequenceId", 5)});
    cGUIInstAnimation* a = anim(10);
    tick();
    a->mStopFrame = 30.0f;
    // The update above went from -1 to 0, so 29 more reach frame 29, one short of the stop. The
    // next one arrives at 30.
    for (u32 i = 0; i < 29; ++i) tick();
    EXPECT_TRUE(a->mFlags & cGUIInstance::FLAG_PLAY);
    EXPECT_FALSE(a->isAnimationEnd());
    tick();
    EXPECT_FALSE(a->mFlags & cGUIInstance::FLAG_PLAY);
    EXPECT_EQ(a->mStopFrame, -1.0f);
    EXPECT_EQ(object(10, "A")->mFrame, 30.0f);
    EXPECT_FLOAT_EQ(posX(10, "A"), 30.0f);
    tick();
    EXPECT_EQ(a->mFrame, 30.0f);  // stopped
    // Without a stop frame the sequence's 40 frames end it.
    EXPECT_FALSE(a->isAnimationEnd());
    // The end is reached when the frame equals the count: 30 of 40 is not the end, 40 is.
    a->mFrame = 40.0f;
    EXPECT_TRUE(a->isAnimationEnd());
}

// Changing to a different sequence restarts at frame 0, while setting the current one again must
// not disturb playback.
TEST_F(AnimInstanceTest, Sequences) {
    bindAnimation({intParam("AnimationId", 1), intParam("SequenceId", 5)});
    cGUIInstAnimation* a = anim(10);
    a->mFrame = 7.0f;
    a->setSequence(5);
    EXPECT_EQ(a->mFrame, 7.0f);  // the current one: nothing
    a->setSequence(6);
    EXPECT_EQ(a->getSequence(), 6);
    EXPECT_EQ(a->mFrame, 0.0f);
    EXPECT_EQ(a->getSequenceFrameCount(), 20u);
    a->mFrame = 3.0f;
    // An unknown id is not ignored: the sequence becomes -1 and the old one stops, rather than
    // playing on under a wrong id.
    a->setSequence(99);
    EXPECT_EQ(a->getSequence(), -1);
    EXPECT_EQ(a->mFrame, 0.0f);
    EXPECT_TRUE(a->isAnimationEnd());  // no sequence: 0 frames
    // Frame Reset goes back to frame 0.
    a->setSequence(5);
    a->mFrame = 12.0f;
    // The event is called through the property list by its name, the way a tool or script would
    // reach it, so renaming the property breaks this test. The list must be released afterwards.
    VxPropertyList events;
    a->registerEventProperties(&events);
    events.findByName("Frame Reset")->invoke();
    events.release();
    EXPECT_EQ(a->mFrame, 0.0f);
}

// After five updates the frame is 4. A reset returns the instance and its objects to -1, so that
// the next update starts at 0 without stepping, and it also drops a pending stop frame.
TEST_F(AnimInstanceTest, ResetAndStop) {
    bindAnimation({intParam("AnimationId", 1), intParam("SequenceId", 5)});
    cGUIInstAnimation* a = anim(10);
    for (u32 i = 0; i < 5; ++i) tick();
    a->mStopFrame = 20.0f;
    a->reset();
    EXPECT_EQ(a->mFrame, -1.0f);
    EXPECT_EQ(a->mStopFrame, -1.0f);
    EXPECT_EQ(object(10, "A")->mFrame, -1.0f);
    a->setExecute(false);  // reaches the objects without harm
    EXPECT_FALSE(a->mFlags & cGUIInstance::FLAG_EXECUTE);
}

// Instance 11 is a child of 10 and records the stencil state at the moment it is drawn. That is
// the only way to see the mask at work, because it is closed again by the time draw() returns.
TEST_F(AnimInstanceTest, MaskDrawsTheChildInstancesMasked) {
    rGUIWriter w;
    writeAnimations(w);
    bind(w,
         {{10,
           -1,
           kAnim,
           {intParam("AnimationId", 1), intParam("Mask", 1), intParam("ColorControl", 0),
            floatParam("Saturation", 0.5f)}},
          {11, 0, kCount, {}}});
    walkMatrices();
    draw();
    EXPECT_EQ(inst<cCountInst>(11)->mDraws, 1u);
    EXPECT_EQ(inst<cCountInst>(11)->mStencilAtDraw, static_cast<u32>(nGUI::Draw::STENCIL_INSIDE));
    // ColorControl and Saturation make the instance change the colour state for its subtree; a
    // depth of 0 shows that every push was matched by a pop.
    EXPECT_EQ(mCtx.mColorDepth, 0u);
    EXPECT_EQ(mCtx.mStencilFunc, static_cast<u32>(nGUI::Draw::STENCIL_OFF));  // closed again
    EXPECT_EQ(mCtx.mStencilClears, 1u);
}

// Foundation confines the children by the stencil as the 2D mask does, and it changes the depth
// mode as well, which must not leak into whatever is drawn next.
TEST_F(AnimInstanceTest, FoundationIn3D) {
    rGUIWriter w;
    w.setAttr(rGUI::ATTR_3D);
    writeAnimations(w);
    bind(w, {{10, -1, kAnim, {intParam("AnimationId", 1), boolParam("Foundation", true)}}, {11, 0, kCount, {}}});
    walkMatrices();
    draw(true);
    EXPECT_EQ(inst<cCountInst>(11)->mDraws, 1u);
    EXPECT_EQ(inst<cCountInst>(11)->mStencilAtDraw, static_cast<u32>(nGUI::Draw::STENCIL_INSIDE));
    EXPECT_EQ(mCtx.mDepthMode, 4u);  // back after the subtree
}

// A billboard replaces the unit's base matrix in the draw context. Anything drawn later depends on
// that matrix, so the kind is tracked and has to return to 0 when the billboard is switched off.
TEST_F(AnimInstanceTest, BillboardDrawWritesTheBaseMatrix) {
    bindAnimation({intParam("AnimationId", 1), intParam("Billboard", 1), floatParam("SclX", 2.0f)}, true);
    walkMatrices();
    mCtx.begin(&mRec, true);
    mCtx.mFlags |= nGUI::Draw::FLAG_VISIBLE;
    anim(10)->draw(&mCtx);
    EXPECT_EQ(mCtx.mMatrixKind, 1u);
    // Billboard 0 goes back to the unit's matrix once.
    VxPropertyList list;
    anim(10)->registerProperties(&list);
    // Set through the property rather than the field, so that the setter runs and marks the matrix
    // dirty. Without that mark the old facing would stay.
    list.findByName("Billboard")->setInteger(0);
    list.release();
    EXPECT_TRUE(anim(10)->mFlags & cGUIInstance::FLAG_MATRIX_DIRTY);
    anim(10)->draw(&mCtx);
    EXPECT_EQ(mCtx.mMatrixKind, 0u);
}

TEST_F(AnimInstanceTest, SortDepthClampsBeforeTruncation) {
    rGUIWriter w;
    writeAnimations(w);
    bind(w, {{10, -1, kAnim, {intParam("AnimationId", 1), intParam("DrawPass", 3)}}});
    struct Case {
        f32 z;
        u32 d;
    };
    // Converting NaN, a negative or a huge float to an unsigned integer is undefined in C++, so
    // the depth is brought into 0 to 32767 first. NaN ends at 0, infinity at 32767, and 100.5
    // loses its fraction afterwards.
    const Case cases[] = {{100.5f, 100}, {-5.0f, 0}, {NAN, 0}, {1e30f, 32767}, {INFINITY, 32767}};
    for (const Case& c : cases) {
        mCtx.begin(&mRec, false);
        mCtx.mFlags |= nGUI::Draw::FLAG_VISIBLE;
        mCtx.mTargetSet = nGUI::Draw::SET_3D;
        mCtx.mDepthOffset = 0.0f;
        // The depth is written straight into the world matrix, so no matrix walk may run between
        // this line and the draw.
        anim(10)->mWorldMatrix.m[3][2] = c.z;
        anim(10)->draw(&mCtx);
        // The bits from 17 upwards hold the depth inverted, so that nearer and farther swap their
        // order in the sort: depth 100 is stored as 32767 - 100 = 32667.
        EXPECT_EQ(mRec.mSortWord >> 17, 32767u - c.d) << c.z;
    }
}

// The polygons are 32 x 32, so at position (100, 50) the box ends at (132, 82). The point (10, 10)
// would hit only if the instance's own position were left out.
TEST_F(AnimInstanceTest, PickingAndBoundsIn2D) {
    bindAnimation({intParam("AnimationId", 1), floatParam("PosX", 100.0f), floatParam("PosY", 50.0f)});
    walkMatrices();
    cGUIInstAnimation* a = anim(10);
    EXPECT_TRUE(a->hitTest(VxVector4{110, 60, 0, 0}, 1.0f, nullptr, nullptr));
    EXPECT_FALSE(a->hitTest(VxVector4{10, 10, 0, 0}, 1.0f, nullptr, nullptr));
    nGUI::Box box;
    a->getBoundingBox(&box, nullptr);
    EXPECT_EQ(box.min[0], 100.0f);
    EXPECT_EQ(box.max[0], 132.0f);
    EXPECT_EQ(box.max[1], 82.0f);
    a->unload();
    a->getBoundingBox(&box, nullptr);
    EXPECT_EQ(box.max[0], 0.0f);
}

// The unit is moved by 1000 in x, so a box that ignored the unit's matrix would lie near 0. The 32
// wide polygon must stay within 1000 to 1032 for each kind of billboard.
TEST_F(AnimInstanceTest, BoundsIn3DUseTheUnitOrTheFacing) {
    for (u32 billboard : {0u, 1u, 3u}) {
        bindAnimation({intParam("AnimationId", 1), intParam("Billboard", billboard)}, true);
        mUnit.mWorldMatrix.m[3][0] = 1000.0f;
        walkMatrices();
        nGUI::Box box;
        const VxMatrix camera = vxIdentity();
        anim(10)->getBoundingBox(&box, &camera);
        EXPECT_GE(box.min[0], 1000.0f) << billboard;
        EXPECT_LE(box.max[0], 1032.0f) << billboard;
        EXPECT_LE(box.min[0], box.max[0]);
        // The unit lets go of its instances before the layout they were built from is deleted. The
        // pointer is then nulled so that the next round does not meet a deleted layout.
        mUnit.clear();
        delete mLayout;
        mLayout = nullptr;
    }
}

// Animation 3 exists in both layouts with different object counts, 2 in the instance's own and 5
// in the referenced one, so the count tells which layout the tree came from.
TEST_F(AnimInstanceTest, ResourceIdRebuildsFromTheReferencedLayout) {
    rGUIWriter other;
    writeAnimations(other, 5);
    std::vector<u8> bytes = other.build();
    rGUI referenced;
    ASSERT_TRUE(referenced.loadFromMemory(bytes.data(), static_cast<u32>(bytes.size())));
    rGUIWriter w;
    writeAnimations(w, 2);
    w.childLayout(7, "other");
    bind(w, {{10, -1, kAnim, {intParam("AnimationId", 3)}}});
    // The reference is connected by hand, without loading a resource. `referenced` lives on the
    // stack, which is why the pointer is taken out again at the end of the test.
    const_cast<rGUI::Ref*>(mLayout->findChildLayout(7))->mpResource = &referenced;
    cGUIInstAnimation* a = anim(10);
    ASSERT_NE(a->getTree(), nullptr);
    EXPECT_EQ(a->getTree()->getObjectCount(), 2u);
    a->setResourceId(7);
    ASSERT_NE(a->getTree(), nullptr);
    EXPECT_EQ(a->getTree()->getObjectCount(), 5u);
    EXPECT_EQ(a->mAnimationId, 3);
    a->setResourceId(8);  // no such reference: no tree
    EXPECT_EQ(a->getTree(), nullptr);
    // -1 selects the instance's own layout again. The animation id is then set explicitly to build
    // the tree from there.
    a->setResourceId(-1);
    a->setAnimationId(3);
    EXPECT_EQ(a->getTree()->getObjectCount(), 2u);
    // The tree built from a layout has to go before the reference is cut.
    a->unload();
    const_cast<rGUI::Ref*>(mLayout->findChildLayout(7))->mpResource = nullptr;
}

// ---- Variable-driven ----

namespace {

// Instances whose frame comes from a variable: either the value is the frame, or the value picks a
// range record that is then played.
class VariableTest : public AnimInstanceTest {
protected:
    // A layout with int variable 4 (range -100..100) and float variable 5,
    // an instance of `cls` on animation 1 and the range records.
    void bindDriven(u32 cls, u32 variable, std::vector<std::vector<u32>> ranges, bool useSequence = false,
                    u32 declaredCount = N) {
        // Each range is five 32-bit words: the second holds the flags (1 loops, 2 reverses), the
        // third the variable value it answers to, and the last two the first and last frame as
        // float bits. With useSequence the fourth is a sequence id as a plain integer. A vector
        // with fewer than five entries would be read past its end.
        rGUIWriter w;
        writeAnimations(w);
        w.variable(4, "v", cGUIVarInt::DTI.getId(), 0, static_cast<u32>(-100), 100);
        w.variable(5, "f", cGUIVarFloat::DTI.getId(), 0, 0xC2C80000u /* -100 */, 0x42C80000u /* 100 */);
        std::vector<u8> block(4 + 20 * ranges.size());
        // The count can be declared apart from the records, which lets a test write a table that
        // claims more than its block holds.
        const u32 count = declaredCount == N ? static_cast<u32>(ranges.size()) : declaredCount;
        std::memcpy(block.data(), &count, 4);
        for (size_t i = 0; i < ranges.size(); ++i) std::memcpy(block.data() + 4 + 20 * i, ranges[i].data(), 20);
        const u32 ext = w.extension(block);
        std::vector<InstParam> params = {intParam("AnimationId", 1), intParam("SequenceId", 5),
                                         intParam("Variable", variable)};
        if (useSequence) params.push_back(boolParam("UseSequence", true));
        bind(w, {{10, -1, cls, params, ext}});
    }
    // Values go through the variable's own range of -100 to 100, so tests should stay inside it to
    // get back what they set.
    void setInt(s32 v) { mUnit.findVariableById(4)->as<cGUIVarInt>()->wrapValue(v, true); }
    void setFloat(f32 v) { mUnit.findVariableById(5)->as<cGUIVarFloat>()->wrapValue(v, true); }
    // Range records are raw words, so a float has to be stored by its bit pattern; a plain cast
    // would store the rounded number instead.
    static u32 bits(f32 f) {
        u32 b;
        std::memcpy(&b, &f, 4);
        return b;
    }
    cGUIInstAnimControl* control() { return inst<cGUIInstAnimControl>(10); }
};

}  // namespace

// The value itself is the frame, whatever the elapsed time. Negative values stop at 0: -5 gives
// frame 0.
TEST_F(VariableTest, FrameFollowsTheVariable) {
    bindDriven(kVariable, 4, {});
    cGUIInstAnimation* a = anim(10);
    setInt(-5);
    tick();
    EXPECT_EQ(a->mFrame, 0.0f);
    setInt(12);
    tick();
    EXPECT_EQ(a->mFrame, 12.0f);
    EXPECT_FLOAT_EQ(posX(10, "A"), 12.0f);
    // The object is moved to frame 3 behind the instance's back. If the update wrote the unchanged
    // value 12 again, the object would jump back, so 3 shows that it was skipped.
    object(10, "A")->setFrame(3.0f, true);
    tick();  // the same value: no update
    EXPECT_EQ(object(10, "A")->mFrame, 3.0f);
    // No variable of that id: nothing moves.
    a->setVariableId(77);
    // Variable 4 changes, but the instance now looks for 77 and must hold frame 12.
    setInt(20);
    tick();
    EXPECT_EQ(a->mFrame, 12.0f);
}

TEST_F(VariableTest, FloatVariableDrivesTheFrameDirectly) {
    bindDriven(kVariable, 5, {});
    setFloat(7.5f);
    tick();
    EXPECT_EQ(anim(10)->mFrame, 7.5f);
}

// Setting the value starts its record at the first frame, or at the last in reverse, and that
// update does not advance. A loop counts both ends, so 10 to 20 is 11 frames long: 11 updates
// reach 21, which wraps to 10, and 14 reach 24, which wraps to 13.
TEST_F(VariableTest, RangeControl) {
    struct Case {
        const char* name;
        u32 flags;
        f32 first, last;
        // One more update runs before these, the one that starts the range.
        u32 updates;  // after the starting update
        f32 frame;
        bool ended;
    };
    const Case cases[] = {
        {"start does not advance", 0, 10, 20, 0, 10, false},
        {"forward", 0, 10, 20, 5, 15, false},
        {"non-looping stops at the end", 0, 10, 20, 10, 20, true},
        {"looping holds the last frame", 1, 10, 20, 10, 20, false},
        {"looping wraps past last + 1", 1, 10, 20, 11, 10, false},
        {"looping runs on", 1, 10, 20, 14, 13, false},
        {"reverse", 2, 10, 20, 4, 16, false},
        {"reverse non-looping ends at first", 2, 10, 20, 12, 10, true},
        {"reverse looping wraps", 3, 10, 20, 11, 20, false},
        {"first = last never advances", 1, 15, 15, 5, 15, false},
        {"first = last without loop ends", 0, 15, 15, 1, 15, true},
    };
    for (const Case& c : cases) {
        // The first record answers to value 2 and is there to be passed over: the search must
        // match the value 3 and not simply take the first entry.
        bindDriven(kControl, 4, {{0, 1, 2, bits(1), bits(1)}, {0, c.flags, 3, bits(c.first), bits(c.last)}});
        cGUIInstAnimControl* ctl = control();
        setInt(3);
        tick();
        for (u32 i = 0; i < c.updates; ++i) tick();
        EXPECT_FLOAT_EQ(ctl->mFrame, c.frame) << c.name;
        EXPECT_EQ(ctl->isAnimationEnd(), c.ended) << c.name;
        mUnit.clear();
        delete mLayout;
        mLayout = nullptr;
    }
}

// A new value replaces the running range at once, even in the middle of it: from frame 5 of 0 to
// 30 straight to 40.
TEST_F(VariableTest, RangeChangeMidRangeAndUnknownValues) {
    bindDriven(kControl, 4, {{0, 0, 1, bits(0), bits(30)}, {0, 0, 2, bits(40), bits(50)}});
    cGUIInstAnimControl* ctl = control();
    setInt(1);
    tick();
    for (u32 i = 0; i < 5; ++i) tick();
    EXPECT_EQ(ctl->mFrame, 5.0f);
    setInt(2);
    // Three frames have elapsed, yet the frame is 40 and not 43, because the starting update
    // ignores the elapsed time.
    tick(3.0f);  // starts the new range without advancing
    EXPECT_EQ(ctl->mFrame, 40.0f);
    EXPECT_FLOAT_EQ(posX(10, "A"), 40.0f);
    tick();
    EXPECT_EQ(ctl->mFrame, 41.0f);
    setInt(9);  // no record: ended, the frame held
    tick();
    EXPECT_TRUE(ctl->isAnimationEnd());
    tick();
    EXPECT_EQ(ctl->mFrame, 41.0f);
    // reset forgets the value: the same value starts again.
    setInt(2);
    tick();
    ctl->mFlags |= cGUIInstance::FLAG_EXECUTE;
    tick();
    ctl->reset();
    // -1 stands for "no value seen yet", which makes the unchanged value 2 count as new in the
    // next update.
    EXPECT_EQ(ctl->mLastValue, -1);
    tick();
    EXPECT_EQ(ctl->mFrame, 40.0f);
    // Frame Reset restarts the current record.
    tick();
    // Takes effect at once, without waiting for an update: the frame goes from 41 back to 40.
    ctl->resetFrame();
    EXPECT_EQ(ctl->mFrame, 40.0f);
}

// Here the record names sequence 6 instead of two frames, and its 20 frames set the range. It runs
// from 0 to 20 inclusive, so a loop needs 21 updates to come round, forward to 0 or in reverse to
// 20.
TEST_F(VariableTest, SequenceControl) {
    struct Case {
        const char* name;
        u32 flags;
        u32 updates;
        f32 frame;
        // Without a loop the end also drops the sequence, so the id becomes -1 and the frame 0, in
        // either direction.
        s32 sequence;
        bool ended;
    };
    const Case cases[] = {
        {"forward", 0, 5, 5, 6, false},
        {"non-looping ends without a sequence", 0, 20, 0, -1, true},
        {"looping wraps", 1, 21, 0, 6, false},
        {"reverse starts at the last frame", 2, 0, 20, 6, false},
        {"reverse plays down", 2, 5, 15, 6, false},
        {"reverse looping wraps to the last frame", 3, 21, 20, 6, false},
        {"reverse non-looping ends", 2, 20, 0, -1, true},
    };
    for (const Case& c : cases) {
        // The instance starts with SequenceId 5; seeing 6 afterwards shows that the record chose
        // the sequence.
        bindDriven(kControl, 4, {{0, c.flags, 3, 6, 0}}, true);
        cGUIInstAnimControl* ctl = control();
        setInt(3);
        tick();
        for (u32 i = 0; i < c.updates; ++i) tick();
        EXPECT_FLOAT_EQ(ctl->mFrame, c.frame) << c.name;
        EXPECT_EQ(ctl->getSequence(), c.sequence) << c.name;
        EXPECT_EQ(ctl->isAnimationEnd(), c.ended) << c.name;
        mUnit.clear();
        delete mLayout;
        mLayout = nullptr;
    }
}

// Record values are integers, so a float variable is converted before the search.
TEST_F(VariableTest, FloatVariableIsReadAsItsIntegerValue) {
    bindDriven(kControl, 5, {{0, 0, 3, bits(5), bits(9)}});
    setFloat(3.0f);  // the float's bits would never match 3
    tick();
    EXPECT_EQ(control()->mFrame, 5.0f);
    EXPECT_FALSE(control()->isAnimationEnd());
}

// 5000 records would need 100004 bytes, but the block has 24. The whole table is dropped rather
// than cut to the records that fit, so value 3 finds nothing although its record is there, and the
// animation counts as ended.
TEST_F(VariableTest, RangeTableLongerThanItsBlockIsRefused) {
    bindDriven(kControl, 4, {{0, 0, 3, bits(5), bits(9)}}, false, 5000);
    EXPECT_EQ(control()->mRangeNum, 0u);
    setInt(3);
    tick();
    EXPECT_TRUE(control()->isAnimationEnd());
    // Copying the layout parameters must not bring the refused count back in the new instance.
    cGUIInstAnimControl other;
    control()->copyLayoutParam(&other);
    EXPECT_EQ(other.mRangeNum, 0u);
}

}  // namespace anim_instance_test
