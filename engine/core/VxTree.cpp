/*
 * Takes an owned tree down recursively, each node deleting what its flags say it owns, and lists
 * the links as properties, the upward and backward ones as references.
 */
#include "engine/core/VxTree.h"

#include "engine/core/VxPropertyList.h"

VX_DTI_DEFINE(VxTree, VxObject, 0);
VX_DTI_DEFINE_NAMED(VxTree::Node, "VxTree::Node", VxObject, 0);

VxTree::~VxTree() {
    if (mOwnRoot && mpRoot) delete mpRoot;
    mpRoot = nullptr;
}

// Neighbours that still point at this node are left as they are, so unlink it first; to keep its
// following siblings, clear mpNext or mOwnNext before deleting it.
VxTree::Node::~Node() {
    if (mOwnObject && mpObject) delete mpObject;
    if (mOwnNext && mpNext) delete mpNext;
    if (mOwnChild && mpChild) delete mpChild;
    mpObject = nullptr;
    mpNext = nullptr;
    mpChild = nullptr;
}

void VxTree::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpRoot", &mpRoot);
}

void VxTree::Node::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    // Attribute 0x0004 is carried with the record; nothing consults it.
    list->addMember<VX_TYPE_CLASSREF>(this, "mpObject", &mpObject, 0x0004);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpParent", &mpParent, VxProperty::ATTR_REFERENCE);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpChild", &mpChild);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpBack", &mpBack, VxProperty::ATTR_REFERENCE);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpNext", &mpNext);
}
