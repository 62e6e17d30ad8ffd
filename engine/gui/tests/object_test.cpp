// GUI objects: defaults, every class's property list, what the GUI system's
// parameter tables offer of them, the accessors' conversions and side
// effects, creation through the class records and deleting whole trees.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/VxAllocator.h"
#include "engine/core/VxMemory.h"
#include "engine/core/VxPropertyList.h"
#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/nGUIParam.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/sGUI.h"
#include "engine/math/VxConstants.h"

namespace object_test {

namespace {

// One expected property. notParam is checked twice: against the read-only attribute of the
// property and against its absence from the parameter table, so both have to agree for every
// entry.
struct Entry {
    const char* name;
    u32 type;
    bool notParam;
};
using List = std::vector<Entry>;

// Takes the first list by value, so the shared base lists stay unchanged. The order matters,
// because the lists are compared with the registered properties index by index.
List join(List a, const List& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// Marks entries without removing or moving them, since a class still registers what it withholds
// from layouts. A name that is not in the list has no effect.
List notParams(List a, std::initializer_list<const char*> names) {
    for (Entry& e : a)
        for (const char* n : names)
            if (std::strcmp(e.name, n) == 0) e.notParam = true;
    return a;
}

// These six come first in every class's list. The constants below copy one another while the
// program starts, so each must stay defined after the ones it is built from.
const List kBase = {
    {"mId", VX_TYPE_U32, true},    {"Visible", VX_TYPE_BOOL, false},       {"Priority", VX_TYPE_U32, false},
    {"Loop", VX_TYPE_BOOL, false}, {"LoopStartFrame", VX_TYPE_U32, false}, {"FixFrame", VX_TYPE_BOOL, false}};
// RotationZ and Rotation are two names for one value: both work on mRotation[2], as the accessor
// test shows.
const List k2D = join(kBase,
                      {{"ControlPoint", VX_TYPE_U32, false},
                       {"ReferencePosition", VX_TYPE_BOOL, false},
                       {"ReferenceRotation", VX_TYPE_BOOL, false},
                       {"ReferenceScaleX", VX_TYPE_U32, false},
                       {"ReferenceScaleY", VX_TYPE_U32, false},
                       {"ReferenceScaleZ", VX_TYPE_U32, false},
                       {"PosX", VX_TYPE_F32, false},
                       {"PosY", VX_TYPE_F32, false},
                       {"PosZ", VX_TYPE_F32, false},
                       {"RotationX", VX_TYPE_F32, false},
                       {"RotationY", VX_TYPE_F32, false},
                       {"RotationZ", VX_TYPE_F32, false},
                       {"Rotation", VX_TYPE_F32, false}});
const List kNull =
    join(k2D, {{"SclX", VX_TYPE_F32, false}, {"SclY", VX_TYPE_F32, false}, {"SclZ", VX_TYPE_F32, false}});
// The corner colours come first, then names that write several corners at once; VertexColorUp, for
// example, sets the two top corners.
const List kPolygon = join(k2D,
                           {{"BlendState", VX_TYPE_U32, false},
                            {"Size", VX_TYPE_FLOAT2, false},
                            {"Reverse", VX_TYPE_BOOL, false},
                            {"Mask", VX_TYPE_U32, false},
                            {"VertexColorLT", VX_TYPE_COLOR, false},
                            {"VertexColorRT", VX_TYPE_COLOR, false},
                            {"VertexColorLB", VX_TYPE_COLOR, false},
                            {"VertexColorRB", VX_TYPE_COLOR, false},
                            {"VertexColorUp", VX_TYPE_COLOR, false},
                            {"VertexColorDown", VX_TYPE_COLOR, false},
                            {"VertexColorLeft", VX_TYPE_COLOR, false},
                            {"VertexColorRight", VX_TYPE_COLOR, false},
                            {"VertexColor", VX_TYPE_COLOR, false},
                            {"VertexAlpha", VX_TYPE_U8, false},
                            {"VertexRGB", VX_TYPE_COLOR, false}});
const List kTexture = join(kPolygon,
                           {{"SamplerState", VX_TYPE_U32, false},
                            {"Tiling", VX_TYPE_U32, false},
                            {"Texture", VX_TYPE_U32, false},
                            {"mTextureRect", VX_TYPE_FLOAT4, false}});
List rootList() {
    // None of the base properties is offered for a root. Its parameters are the sixteen events
    // alone.
    List l = notParams(kBase, {"Visible", "Priority", "Loop", "LoopStartFrame", "FixFrame"});
    for (const char* n : {"Event00", "Event01", "Event02", "Event03", "Event04", "Event05", "Event06", "Event07",
                          "Event08", "Event09", "Event10", "Event11", "Event12", "Event13", "Event14", "Event15"})
        l.push_back({n, VX_TYPE_EVENT32, false});
    return l;
}
List messageList() {
    // ResolutionAdjust is registered right after ControlPoint, in the middle of the 2D properties,
    // so the list is cut after 6 base entries and 1 more. If kBase changes length, both sevens in
    // this function must follow.
    List l(k2D.begin(), k2D.begin() + 7);
    l.push_back({"ResolutionAdjust", VX_TYPE_U32, false});
    l.insert(l.end(), k2D.begin() + 7, k2D.end());
    return join(l, {{"Color", VX_TYPE_COLOR, false},         {"Alpha", VX_TYPE_U8, false},
                    {"RGB", VX_TYPE_COLOR, false},           {"Font", VX_TYPE_U32, false},
                    {"FontFilter0", VX_TYPE_U32, false},     {"FontFilter1", VX_TYPE_U32, false},
                    {"SamplerState", VX_TYPE_U32, false},    {"AutoWrap", VX_TYPE_U32, false},
                    {"AutoScale", VX_TYPE_BOOL, false},      {"Monospace", VX_TYPE_BOOL, false},
                    {"UseRuby", VX_TYPE_BOOL, false},        {"LineSpace", VX_TYPE_S32, false},
                    {"LetterSpace", VX_TYPE_S32, false},     {"Layout", VX_TYPE_U32, false},
                    {"LetterHAlign", VX_TYPE_U32, false},    {"LetterVAlign", VX_TYPE_U32, false},
                    {"IconColorType", VX_TYPE_U32, false},   {"FontSize", VX_TYPE_SIZE, false},
                    {"Size", VX_TYPE_FLOAT2, false},         {"MessageId", VX_TYPE_U32, false},
                    {"MessageIndex", VX_TYPE_CSTRING, false}});
}

struct ClassCase {
    const char* name;
    List list;
};

// Holds the classes that can be created by name. cGUIObject and cGUIObj2D are left out because
// their records create no instance; they are tested separately.
std::vector<ClassCase> classCases() {
    return {
        {"cGUIObjRoot", rootList()},
        {"cGUIObjColorAdjust",
         join(kBase,
              {{"ColorControl", VX_TYPE_U32, false},
               {"ColorScale", VX_TYPE_VECTOR4, false},
               {"AmbientColor", VX_TYPE_COLOR, false},
               {"Saturation", VX_TYPE_F32, false}})},
        {"cGUIObjNull", kNull},
        {"cGUIObjChildAnimationRoot",
         join(kNull,
              {{"ChildAnimPlay", VX_TYPE_BOOL, false},
               {"ChildAnimFrame", VX_TYPE_EVENT32, false},
               {"ChildSequenceId", VX_TYPE_U32, false}})},
        {"cGUIObjScissorMask", join(k2D, {{"Enable", VX_TYPE_BOOL, false}, {"Size", VX_TYPE_SIZE, false}})},
        {"cGUIObjPolygon", kPolygon},
        {"cGUIObjTexture", kTexture},
        {"cGUIObjTextureSet", notParams(kTexture, {"ControlPoint", "Size", "Reverse", "mTextureRect", "Tiling"})},
        {"cGUIObjMessage", messageList()},
        {"cGUIObjText",
         join(messageList(), {{"TypingSpeed", VX_TYPE_F32, false}, {"TypingEvent", VX_TYPE_BOOL, false}})},
    };
}

// Puts the property's name into the failure message when a lookup finds nothing.
VxProperty* find(VxPropertyList& list, const char* name) {
    VxProperty* p = list.findByName(name);
    EXPECT_NE(p, nullptr) << name;
    return p;
}

// A refusing allocator for one category.
class RefusingAllocator : public VxAllocator {
public:
    using VxAllocator::alloc;
    void* alloc(u32, u32, u32, u32) override { return nullptr; }
    // This allocator never hands out a block itself, so freeing and size queries are passed on to
    // the default one.
    void free(void* p) override { getDefaultAllocator()->free(p); }
    u32 getSize(const void* p) override { return getDefaultAllocator()->getSize(p); }
};

// An object that counts its deletions.
int sDeleted = 0;
// Counts through its virtual destructor, so deletion through a base pointer is seen too. Roots,
// messages and child animation roots in the same tree are not counted.
class CountedNull : public cGUIObjNull {
public:
    ~CountedNull() override { ++sDeleted; }
};

}  // namespace

TEST(GuiObjects, AFreshObjectIsVisibleResetAndPlaced) {
    cGUIObjNull o;
    EXPECT_TRUE(o.isVisible());
    EXPECT_EQ(o.mFrame, -1.0f);
    EXPECT_EQ(o.mResolutionAdjust, 1u);
    // Both flags start set, so a new object is due for a matrix calculation and for sorting
    // without anyone asking for it.
    EXPECT_EQ(o.mFlags & (cGUIObject::FLAG_MATRIX_DIRTY | cGUIObject::FLAG_SORT),
              cGUIObject::FLAG_MATRIX_DIRTY | cGUIObject::FLAG_SORT);
    // The matrix can be read as identity before it was ever calculated, although it is still
    // flagged as dirty.
    for (u32 r = 0; r < 4; ++r)
        for (u32 c = 0; c < 4; ++c) EXPECT_EQ(o.mWorldMatrix.m[r][c], r == c ? 1.0f : 0.0f);
    EXPECT_EQ(o.mTransformAttr, 0xFF0u);
    EXPECT_EQ(o.mScale[0], 1.0f);
    // The fourth components differ: 0 for the scale, 1 for the position.
    EXPECT_EQ(o.mScale[3], 0.0f);
    EXPECT_EQ(o.mPos[3], 1.0f);
    EXPECT_FALSE(o.isDrawable());
    // A polygon starts with visible corner colours, so unlike the null object it is drawable from
    // the start.
    cGUIObjPolygon p;
    EXPECT_TRUE(p.isDrawable());
    cGUIObjMessage m;
    EXPECT_FALSE(m.isDrawable());  // until it gets a text
    EXPECT_TRUE(m.mFlags & cGUIObject::FLAG_NEEDS_UPDATE);
    EXPECT_EQ(m.mMessageFlags, cGUIObjMessage::MSG_MARKUP);
}

TEST(GuiObjects, EveryClassListsItsPropertiesInOrder) {
    for (const ClassCase& c : classCases()) {
        SCOPED_TRACE(c.name);
        const VxDTI* dti = VxDTI::findByName(c.name);
        ASSERT_NE(dti, nullptr);
        VxObject* o = dti->newInstance();
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->getDTI(), dti);
        VxPropertyList list;
        o->registerProperties(&list);
        // Must stop the test on a mismatch, because the loop below indexes the expected list with
        // the registered count.
        ASSERT_EQ(list.getCount(), c.list.size());
        for (u32 i = 0; i < list.getCount(); ++i) {
            const VxProperty* p = list.getAt(i);
            EXPECT_STREQ(p->getName(), c.list[i].name) << i;
            EXPECT_EQ(p->getType(), c.list[i].type) << c.list[i].name;
            // Read-only is how a class marks a property that layouts may not drive, which is why
            // the same flag also decides the table test.
            EXPECT_EQ(p->hasAttr(VxProperty::ATTR_READONLY), c.list[i].notParam) << c.list[i].name;
        }
        // The properties work on the object o, so the list is released while o still exists.
        list.release();
        delete o;
    }
}

TEST(GuiObjects, ParameterTablesLeaveOutWhatIsNoLayoutParameter) {
    sGUI gui;  // built after every class registered: its tables list them
    sGUI tables(sGUI::Values{64, 1024, 1024, 0});
    const nGUI::ParamClass* objects = tables.getObjectParams();
    ASSERT_NE(objects, nullptr);
    for (const ClassCase& c : classCases()) {
        SCOPED_TRACE(c.name);
        const nGUI::ParamClass* entry = sGUI::findParamTable(objects, VxDTI::findByName(c.name)->getId());
        ASSERT_NE(entry, nullptr);
        u32 offered = 0;
        for (const Entry& e : c.list) {
            // Checks both directions at once: a withheld name must be missing and any other name
            // must be found.
            EXPECT_EQ(sGUI::findParam(entry, e.name) == nullptr, e.notParam) << e.name;
            offered += e.notParam ? 0 : 1;
        }
        // Catches a table entry that the expected list does not know, which the lookups by name
        // above would miss.
        EXPECT_EQ(entry->mCount, offered);
    }
    // The abstract classes get no table of their own; their properties appear in the tables of the
    // classes derived from them.
    EXPECT_EQ(sGUI::findParamTable(objects, cGUIObject::DTI.getId()), nullptr);
    EXPECT_EQ(sGUI::findParamTable(objects, cGUIObj2D::DTI.getId()), nullptr);
}

TEST(GuiObjects, AccessorConversionsAndSideEffects) {
    cGUIObjRoot root;
    cGUIObjNull parent;
    cGUIObjTexture t;
    // The tree is made of local variables, while a root deletes its children, so the links are cut
    // again at the end of the test.
    root.setFirstChild(&parent);
    parent.setFirstChild(&t);
    VxPropertyList list;
    t.registerProperties(&list);

    parent.mFlags &= ~cGUIObject::FLAG_SORT;
    // Priority is limited to 16 bits by clamping, so 70000 becomes 65535 and not the 4464 that
    // cutting off the high bits would give.
    find(list, "Priority")->setU32(70000);
    EXPECT_EQ(t.mPriority, 65535u);
    // The order among siblings is the parent's business, so the sort flag goes up on the parent
    // and not on the changed object.
    EXPECT_TRUE(parent.mFlags & cGUIObject::FLAG_SORT);

    t.mFlags &= ~cGUIObject::FLAG_MATRIX_DIRTY;
    find(list, "Rotation")->setF32(90.0f);
    // Properties speak degrees while the field holds radians: 90 is stored as half pi and
    // converted back on reading.
    EXPECT_EQ(t.mRotation[2], kVxHalfPi);
    EXPECT_EQ(find(list, "RotationZ")->getF32(), 90.0f);
    EXPECT_TRUE(t.mFlags & cGUIObject::FLAG_MATRIX_DIRTY);
    t.mFlags &= ~cGUIObject::FLAG_MATRIX_DIRTY;
    find(list, "RotationZ")->setF32(90.0f);  // equal: nothing
    // Setting an equal value must not trigger a new matrix calculation.
    EXPECT_FALSE(t.mFlags & cGUIObject::FLAG_MATRIX_DIRTY);

    // Only the two low bits are kept, 5 & 3 = 1. The Y setting still reads 3, which shows that the
    // surplus bit did not spill into its neighbour.
    find(list, "ReferenceScaleX")->setU32(5);
    EXPECT_EQ(find(list, "ReferenceScaleX")->getU32(), 1u);
    EXPECT_EQ(find(list, "ReferenceScaleY")->getU32(), 3u);
    find(list, "LoopStartFrame")->setU32(0x12345);
    // Unlike Priority this value is cut to its low 16 bits, so 0x12345 loses its leading 1.
    EXPECT_EQ(t.mLoopStartFrame, 0x2345u);

    find(list, "Tiling")->setU32(3);
    // A value of 3 is not kept and the property reads 0, while 2 is accepted below.
    EXPECT_EQ(find(list, "Tiling")->getU32(), 0u);
    find(list, "Tiling")->setU32(2);
    EXPECT_EQ(find(list, "Tiling")->getU32(), 2u);

    find(list, "VertexColorUp")->setColor(0xFFFF0000u);
    EXPECT_EQ(t.mVertexColor[0], 0xFFFF0000u);
    EXPECT_EQ(t.mVertexColor[1], 0xFFFF0000u);
    EXPECT_EQ(t.mVertexColor[2], 0xFFFFFFFFu);
    EXPECT_EQ(t.mVertexColor[3], 0xFFFFFFFFu);
    // All alphas 0: the polygon leaves the draw list.
    root.mRootFlags = 0;
    find(list, "VertexAlpha")->setU8(0);
    EXPECT_FALSE(t.isDrawable());
    EXPECT_TRUE(root.isDrawListDirty());
    find(list, "VertexRGB")->setColor(0x00102030u);
    // The corner's alpha was 0 already and the top byte of the new value is 0 too, so this proves
    // the colour bytes only.
    EXPECT_EQ(t.mVertexColor[3], 0x00102030u);

    // Texture ids resolve against the layout's table; without one the id
    // is dropped.
    find(list, "Texture")->setU32(7);
    // All bits set stands for no texture.
    EXPECT_EQ(t.mTextureId, 0xFFFFFFFFu);
    rGUI layout;
    t.mpLayout = &layout;
    find(list, "Texture")->setU32(7);
    EXPECT_EQ(t.mTextureId, 7u);
    // The id is kept even though the empty layout has no entry for it; just the pointer stays
    // null.
    EXPECT_EQ(t.mpTexture, nullptr);
    // The layout is declared after the texture object and so is destroyed before it; the pointer
    // must not outlive it.
    t.mpLayout = nullptr;
    list.release();

    cGUIObjColorAdjust c;
    VxPropertyList cl;
    c.registerProperties(&cl);
    find(cl, "Saturation")->setF32(0.5f);
    VxVector4 scale{};
    ASSERT_TRUE(find(cl, "ColorScale")->getVector4(scale));
    // Saturation has no storage of its own: it is the fourth component of the colour scale, and
    // setting it leaves x at 1.
    EXPECT_EQ(scale.w, 0.5f);
    EXPECT_EQ(scale.x, 1.0f);
    cl.release();

    // A root's events reach nothing without a unit; visibility still works
    // from code.
    VxPropertyList rl;
    root.registerProperties(&rl);
    EXPECT_TRUE(find(rl, "Event07")->invoke());
    find(rl, "Visible")->setU8(0);
    EXPECT_FALSE(root.isVisible());
    rl.release();
    // Cuts the links from the inside out. Locals are destroyed in reverse order, so the root goes
    // last and would otherwise delete children that lived on the stack and are already gone.
    parent.mpChild = nullptr;
    root.mpChild = nullptr;
}

TEST(GuiObjects, CreationThroughTheClassRecords) {
    for (const char* abstract : {"cGUIObject", "cGUIObj2D"}) {
        const VxDTI* dti = VxDTI::findByName(abstract);
        ASSERT_NE(dti, nullptr) << abstract;
        EXPECT_EQ(dti->newInstance(), nullptr) << abstract;
    }
    constexpr u32 kCategory = 41;
    RefusingAllocator refusing;
    ASSERT_TRUE(refusing.init("Refusing", 0, 0, 0));
    VxAllocator* saved = getCategoryAllocator(kCategory);
    setCategoryAllocator(kCategory, &refusing);
    const u32 category = cGUIObjText::DTI.getCategory();
    // Moves one class to the refusing allocator for a moment, so that its creation fails without
    // touching the memory of other classes.
    cGUIObjText::DTI.setCategory(kCategory);
    // Creation has to return null when there is no memory, without constructing an object. A check
    // that carries on after failure is used so that the restoring below still runs.
    EXPECT_EQ(cGUIObjText::DTI.newInstance(), nullptr);
    cGUIObjText::DTI.setCategory(category);
    // The allocator table outlives this test while the refusing allocator is a local variable, so
    // the saved one must be back before the function returns.
    setCategoryAllocator(kCategory, saved);

    // Work blocks come from the family's record.
    cGUIObjRoot root;
    root.mpWork = root.allocWork(256);
    ASSERT_NE(root.mpWork, nullptr);
    // Work memory is expected on a 16 byte boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(root.mpWork) % 16, 0u);
}

TEST(GuiObjects, DeletingARootDeletesEveryObjectOnceAtAnyDepth) {
    sDeleted = 0;
    auto* root = new cGUIObjRoot();
    // A chain deep enough to overflow a recursive delete, a wide level and
    // a child animation root with a nested tree of its own.
    constexpr int kDepth = 200000;
    cGUIObject* at = root;
    for (int i = 0; i < kDepth; ++i) {
        auto* o = new CountedNull();
        at->setFirstChild(o);
        at = o;
    }
    auto* anim = new cGUIObjChildAnimationRoot();
    auto* w1 = new CountedNull();
    auto* w2 = new CountedNull();
    // The head of the chain becomes the first of four siblings under the root, followed by w1, w2
    // and the animation root, so deletion has to go both deep and wide.
    root->mpChild->setNextSibling(w1);
    w1->setNextSibling(w2);
    w2->setNextSibling(anim);
    // The nested tree hangs on mpChildRoot and not on the ordinary child link, so walking children
    // and siblings alone would not reach it.
    anim->mpChildRoot = new cGUIObjRoot();
    auto* nested = new CountedNull();
    anim->mpChildRoot->setFirstChild(nested);
    nested->setFirstChild(new CountedNull());
    // A message with a text deep in the tree leaves the draw list as it goes.
    auto* message = new cGUIObjMessage();
    nested->mpChild->setFirstChild(message);
    // The test never frees this block; it belongs to the animation root from here on.
    anim->mpChildObjects = static_cast<cGUIObject**>(anim->allocWork(64));
    // Created before the text is set, as the text takes tags from it, and still alive when the
    // root is deleted, so that the tags have somewhere to return to.
    sGUI gui(sGUI::Values{64, 1024, 1024, 0});
    message->setText("text", 4, -1);
    delete root;
    // The chain, then w1 and w2, then the nested object and its child. A larger number would mean
    // that something was deleted twice.
    EXPECT_EQ(sDeleted, kDepth + 2 + 2);
    // All tags are free again, so deleting the message also gave back what its text had taken.
    EXPECT_EQ(gui.getTagFree(), gui.getTagCount());
}

}  // namespace object_test
