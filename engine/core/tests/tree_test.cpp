/*
 * Checks how VxTree and its nodes release what they own and how they describe their pointers as
 * properties. Each Leaf appends its name to a shared log when it is destroyed, so the extent and
 * order of a deletion can be read back as a list of strings. The fixture empties that log before
 * each test. Trees are linked by hand through the public pointers, and deleting a node or a tree
 * then sets off the release.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/VxPropertyList.h"
#include "engine/core/VxTree.h"

namespace tree_test {

namespace {

std::vector<std::string> gLog;

class Leaf : public VxObject {
public:
    explicit Leaf(std::string name) : mName(std::move(name)) {}
    ~Leaf() override { gLog.push_back(mName); }
    std::string mName;
};

// A node holding a leaf object of the same name.
VxTree::Node* node(const char* name) {
    VxTree::Node* n = new VxTree::Node();
    n->mpObject = new Leaf(name);
    return n;
}

// Appends child to the end of the parent's list. Only the first child hangs directly off mpChild;
// later ones are reached through mpNext and point back with mpBack. The first child's mpBack is
// left untouched.
void addChild(VxTree::Node* parent, VxTree::Node* child) {
    child->mpParent = parent;
    if (!parent->mpChild) {
        parent->mpChild = child;
        return;
    }
    VxTree::Node* last = parent->mpChild;
    while (last->mpNext) last = last->mpNext;
    last->mpNext = child;
    child->mpBack = last;
}

class VxTreeTest : public ::testing::Test {
protected:
    void SetUp() override { gLog.clear(); }
};

}  // namespace

TEST_F(VxTreeTest, RegisteredUnderVxObject) {
    EXPECT_EQ(VxDTI::findByName("VxTree"), &VxTree::DTI);
    EXPECT_EQ(VxDTI::findByName("VxTree::Node"), &VxTree::Node::DTI);
    EXPECT_EQ(VxTree::Node::DTI.mpParent, &VxObject::DTI);
    EXPECT_EQ(VxTree::DTI.mpParent, &VxObject::DTI);
    VxObject* n = VxTree::Node::DTI.newInstance();
    ASSERT_NE(n, nullptr);
    VxTree::Node* created = static_cast<VxTree::Node*>(n);
    // A new node owns its object, its children and its next sibling, so a test that wants one of
    // them kept has to clear the flag.
    EXPECT_TRUE(created->mOwnObject && created->mOwnChild && created->mOwnNext);
    EXPECT_EQ(created->mpObject, nullptr);
    delete n;
}

TEST_F(VxTreeTest, DeletingARootNodeDeletesItsObjectThenSiblingsThenSubtree) {
    //  a ── b ── c      (siblings)
    //  └ a1 ─ a2        (children of a)
    //         └ a21
    VxTree::Node* a = node("a");
    VxTree::Node* b = node("b");
    VxTree::Node* c = node("c");
    a->mpNext = b;
    b->mpBack = a;
    b->mpNext = c;
    c->mpBack = b;
    VxTree::Node* a1 = node("a1");
    VxTree::Node* a2 = node("a2");
    addChild(a, a1);
    addChild(a, a2);
    addChild(a2, node("a21"));

    VxTree* tree = new VxTree();
    EXPECT_TRUE(tree->mOwnRoot);
    tree->mpRoot = a;
    delete tree;
    // A node's object goes first, then its mpNext chain, then its mpChild. For a that gives a,
    // then b and c, then a1; a1 passes on to its sibling a2, and a2 to its child a21.
    EXPECT_EQ(gLog, (std::vector<std::string>{"a", "b", "c", "a1", "a2", "a21"}));
}

TEST_F(VxTreeTest, OwnershipFlagsKeepWhatTheyDoNotOwn) {
    Leaf kept("kept");
    VxTree::Node* root = new VxTree::Node();
    root->mpObject = &kept;
    // kept lives on the stack, so the node must not delete it.
    root->mOwnObject = false;

    VxTree::Node* sibling = node("sibling");
    root->mpNext = sibling;
    root->mOwnNext = false;

    VxTree::Node* child = node("child");
    addChild(root, child);
    root->mOwnChild = false;

    delete root;
    EXPECT_TRUE(gLog.empty());
    delete sibling;
    delete child;
    // kept is not in the list because it lives until the end of the test.
    EXPECT_EQ(gLog, (std::vector<std::string>{"sibling", "child"}));

    gLog.clear();
    VxTree::Node* keep = node("unowned");
    {
        VxTree tree;
        tree.mpRoot = keep;
        tree.mOwnRoot = false;
        VxTree empty;  // no root: nothing to delete
    }
    EXPECT_TRUE(gLog.empty());
    delete keep;
    EXPECT_EQ(gLog, (std::vector<std::string>{"unowned"}));
}

TEST_F(VxTreeTest, PropertiesMarkTheBackPointersAsReferences) {
    VxTree tree;
    VxPropertyList treeList;
    tree.registerProperties(&treeList);
    ASSERT_EQ(treeList.getCount(), 1u);
    EXPECT_STREQ(treeList.getAt(0)->getName(), "mpRoot");
    EXPECT_EQ(treeList.getAt(0)->getType(), VX_TYPE_CLASSREF);
    // The property carries the address of the pointer member itself, not of what it points to, so
    // it is valid for an empty tree too.
    EXPECT_EQ(treeList.getAt(0)->mpAddress, &tree.mpRoot);

    VxTree::Node n;
    VxPropertyList list;
    n.registerProperties(&list);
    struct Expected {
        const char* name;
        u32 attr;
        void* address;
    };
    // The rows stand in the order of registration, since the loop below compares by index.
    const Expected expected[] = {
        {"mpObject", 0x0004, &n.mpObject}, {"mpParent", 0x0010, &n.mpParent}, {"mpChild", 0, &n.mpChild},
        {"mpBack", 0x0010, &n.mpBack},     {"mpNext", 0, &n.mpNext},
    };
    // Stops the test on a wrong count, so that the loop does not ask for entries that are not
    // there.
    ASSERT_EQ(list.getCount(), 5u);
    for (u32 i = 0; i < 5; ++i) {
        const VxProperty* p = list.getAt(i);
        EXPECT_STREQ(p->getName(), expected[i].name);
        EXPECT_EQ(p->getType(), VX_TYPE_CLASSREF) << expected[i].name;
        EXPECT_EQ(p->getAttr(), expected[i].attr) << expected[i].name;
        EXPECT_EQ(p->mpAddress, expected[i].address) << expected[i].name;
    }
}

}  // namespace tree_test
