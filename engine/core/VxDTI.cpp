/*
 * Links class records into a tree under one nameless top record and into 256 identifier buckets,
 * and answers lookups from both. Records join through registerRecord; name searches walk the tree,
 * identifier searches a single bucket. Assigning allocators walks the tree below VxObject and
 * writes memory categories into the records, so it reaches only classes registered by then. The
 * object allocation functions read that category on every call. No lock is taken here, so changes
 * to the tree must not overlap with lookups on other threads.
 */
#include "engine/core/VxDTI.h"

#include <cstring>

#include "engine/core/VxAllocator.h"
#include "engine/core/VxCategoryPrefixTable.h"
#include "engine/core/VxMemory.h"
#include "engine/core/VxObject.h"

namespace {
// The nameless top record: all fields zero, plain operations, not in the
// identifier table.
constinit VxDTI sTop{nullptr, nullptr, 0, 0, 0, 0, nullptr};
// Null before any dynamic initialiser runs, so records can register from static initialisers in
// whatever order those come.
constinit VxDTI* sBuckets[VxDTI::kBucketCount] = {};

bool sameName(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

void propagateCategory(VxDTI* r, u32 category) {
    for (VxDTI* c = r->mpChild; c; c = c->mpNext) {
        c->setCategory(category);
        propagateCategory(c, category);
    }
}

// Looks up the ancestors of `r` from its parent upwards, stopping before VxObject.
s32 findAncestorEntry(const VxCategoryPrefixTable* table, const VxDTI* r) {
    // VxObject is left out because its category has already been pushed to the whole tree as the
    // default.
    for (const VxDTI* a = r->mpParent; a && a != &VxObject::DTI && a != &sTop; a = a->mpParent) {
        s32 c = table->find(a->mName);
        if (c != VxCategoryPrefixTable::kNotFound) return c;
    }
    return VxCategoryPrefixTable::kNotFound;
}

// Cuts the last "::"-separated component that lies outside angle brackets;
// false when there is none.
bool cutLastScope(char* text) {
    size_t len = std::strlen(text);
    int depth = 0;
    // Stops at index 1, so text[i - 1] stays in range. "a::B<c::D>" becomes "a": the inner "::" is
    // passed at depth 1, the outer one is cut at its first colon.
    for (size_t i = len; i-- > 1;) {
        char ch = text[i];
        if (ch == '>') {
            ++depth;
        } else if (ch == '<') {
            --depth;
        } else if (ch == ':' && depth == 0) {
            text[text[i - 1] == ':' ? i - 1 : i] = '\0';
            return true;
        }
    }
    return false;
}

// The record's own name wins, then its nearest listed ancestor, then its enclosing scopes from the
// inside out. With no match the record keeps the category inherited earlier.
void assignCategory(const VxCategoryPrefixTable* table, VxDTI* r, char* scratch) {
    s32 category = table->find(r->mName);
    if (category == VxCategoryPrefixTable::kNotFound) category = findAncestorEntry(table, r);
    if (category == VxCategoryPrefixTable::kNotFound && r->mName) {
        size_t n = std::strlen(r->mName);
        if (n > VxDTI::kMaxNameLength) n = VxDTI::kMaxNameLength;
        std::memcpy(scratch, r->mName, n);
        scratch[n] = '\0';
        while (category == VxCategoryPrefixTable::kNotFound && cutLastScope(scratch)) {
            category = table->find(scratch);
            if (category != VxCategoryPrefixTable::kNotFound) break;
            // A scope missing from the table may itself be a class, whose ancestors can still
            // supply the category.
            const VxDTI* scope = VxDTI::findByName(scratch);
            if (scope && scope != &VxObject::DTI) category = findAncestorEntry(table, scope);
        }
    }
    if (category != VxCategoryPrefixTable::kNotFound) {
        r->setCategory(static_cast<u32>(category));
        // Overwrites the whole subtree first; the recursion below then refines descendants that
        // have a match of their own. The shared scratch is no longer needed by this point.
        propagateCategory(r, static_cast<u32>(category));
    }
    for (VxDTI* c = r->mpChild; c; c = c->mpNext) assignCategory(table, c, scratch);
}
}  // namespace

VxDTI* VxDTI::getTop() { return &sTop; }

void VxDTI::registerRecord() {
    // The top record must stay out, or it would become its own parent and upward walks would never
    // end.
    if (mRegistered || this == &sTop) return;
    mRegistered = true;
    if (!mpParent) mpParent = &sTop;
    mpNext = nullptr;
    if (!mpParent->mpChild) {
        mpParent->mpChild = this;
    } else {
        VxDTI* last = mpParent->mpChild;
        while (last->mpNext) last = last->mpNext;
        last->mpNext = this;
    }
    mpLink = nullptr;
    // The low byte of the identifier picks the bucket: 0x1234 goes to bucket 0x34. Appending at
    // the end means the earliest registered of two equal identifiers is the one found.
    VxDTI** slot = &sBuckets[mId & 0xFF];
    while (*slot) slot = &(*slot)->mpLink;
    *slot = this;
}

VxAllocator* VxDTI::getAllocator() const { return getCategoryAllocator(getCategory()); }

bool VxDTI::isKindOf(const VxDTI* other) const {
    if (!other) return false;
    for (const VxDTI* r = this; r; r = r->mpParent) {
        // Names are compared by address, not by text.
        if (r == other || (other->mName && r->mName == other->mName)) return true;
    }
    return false;
}

VxDTI* VxDTI::findById(u32 id) {
    for (VxDTI* r = sBuckets[id & 0xFF]; r; r = r->mpLink) {
        if (r->mId == id) return r;
    }
    return nullptr;
}

VxDTI* VxDTI::findChild(const char* name) const {
    for (VxDTI* c = mpChild; c; c = c->mpNext) {
        if (sameName(c->mName, name)) return c;
        // A child's whole subtree is searched before its next sibling.
        if (VxDTI* found = c->findChild(name)) return found;
    }
    return nullptr;
}

VxDTI* VxDTI::findByName(const char* name, const VxDTI* start) {
    if (!name || !start) return nullptr;
    if (sameName(start->mName, name)) return const_cast<VxDTI*>(start);
    return start->findChild(name);
}

// Selection sort that relinks the records in place. The strict comparison keeps equal names in
// their existing order, and null names sort as empty text.
void VxDTI::sortChildren() {
    VxDTI* remaining = mpChild;
    VxDTI* head = nullptr;
    VxDTI** tail = &head;
    while (remaining) {
        // Unlink the smallest remaining name (the earliest on equal names).
        VxDTI** best = &remaining;
        for (VxDTI** p = &remaining; *p; p = &(*p)->mpNext) {
            const char* a = (*p)->mName ? (*p)->mName : "";
            const char* b = (*best)->mName ? (*best)->mName : "";
            if (std::strcmp(a, b) < 0) best = p;
        }
        VxDTI* picked = *best;
        *best = picked->mpNext;
        picked->mpNext = nullptr;
        *tail = picked;
        tail = &picked->mpNext;
    }
    mpChild = head;
    for (VxDTI* c = mpChild; c; c = c->mpNext) c->sortChildren();
}

void VxDTI::sortAll() { sTop.sortChildren(); }

void VxDTI::assignAllocators(const VxCategoryPrefixTable* table) {
    if (!table) return;
    VxDTI* root = &VxObject::DTI;
    s32 rootCategory = table->find(root->mName);
    if (rootCategory != VxCategoryPrefixTable::kNotFound) {
        root->setCategory(static_cast<u32>(rootCategory));
        propagateCategory(root, static_cast<u32>(rootCategory));
    }
    // One 512-byte buffer, room for 511 characters and the terminator, serves the entire
    // recursion. If it can't be had, only VxObject's own category has been applied.
    VxAllocator* scratchAllocator = getCategoryAllocator(0);
    char* scratch = scratchAllocator ? static_cast<char*>(scratchAllocator->alloc(kMaxNameLength + 1, 16)) : nullptr;
    if (!scratch) return;
    for (VxDTI* c = root->mpChild; c; c = c->mpNext) assignCategory(table, c, scratch);
    scratchAllocator->free(scratch);
}

void* vxObjectAlloc(const VxDTI* dti, size_t size, size_t align) {
    return vxCategoryAlloc(dti->getCategory(), size, align, dti->mId, dti->mName);
}

void* vxObjectTryAlloc(const VxDTI* dti, size_t size, size_t align) {
    VxAllocator* a = dti->getAllocator();
    // The allocator takes 32-bit arguments, so larger values are refused before the casts could
    // truncate them. 0x80000000 is the largest power of two that fits.
    if (!a || size > 0xFFFFFFFFu || align > 0x80000000u) return nullptr;
    return a->alloc(static_cast<u32>(size), static_cast<u32>(align), dti->mId);
}

// Uses the category the record has now, not one remembered from the allocation.
void vxObjectFree(const VxDTI* dti, void* p) { vxCategoryFree(dti->getCategory(), p); }
