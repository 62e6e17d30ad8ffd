#pragma once
// Class records: every engine and game class owns one VxDTI that gives it a
// name, a 31-bit type identifier, its place in the class tree, its instance
// size, memory category and attribute bits, and the operation that creates
// an instance on the heap of its category.
//
// A record is a constant-initialised static object, so its fields are in
// place before any start-up code runs. Registration (linking the record into
// its parent's child list and into the identifier table) happens in a static
// initialiser of the class's own source file, in no fixed order across files:
// a child may register before its parent and stays attached.

#include <new>
#include <type_traits>

#include "engine/base/VxTypes.h"
#include "engine/core/VxCrc.h"

class VxObject;
class VxAllocator;
class VxCategoryPrefixTable;

class VxDTI {
public:
    using CreateFn = VxObject* (*)(const VxDTI* dti);

    // Attribute values (bits 29-31 of mFlags).
    static constexpr u32 ATTR_ABSTRACT = 1;
    static constexpr u32 ATTR_HIDDEN = 2;
    static constexpr u32 ATTR_RESERVED = 4;

    static constexpr u32 kSizeMask = 0x007FFFFFu;  // instance size / 4
    static constexpr u32 kCategoryShift = 23;
    static constexpr u32 kCategoryMask = 0x3Fu;
    static constexpr u32 kAttrShift = 29;
    static constexpr u32 kBucketCount = 256;
    static constexpr u32 kMaxNameLength = 511;  // names must fit the 512-byte scratch buffer

    // Fills the record. An identifier of 0 is computed from the name: the
    // CRC-32 register over its bytes, started at all ones, masked to 31 bits.
    constexpr VxDTI(const char* name, VxDTI* parent, u32 size, u32 id, u32 attr, u32 category,
                    CreateFn create = nullptr)
        : mName(name), mpNext(nullptr), mpChild(nullptr), mpParent(parent), mpLink(nullptr),
          mFlags(((size / 4) & kSizeMask) | ((category & kCategoryMask) << kCategoryShift) |
                 ((attr & 7u) << kAttrShift)),
          mId(id != 0 ? id : (name ? (crc32Constexpr(name, 0xFFFFFFFFu) & 0x7FFFFFFFu) : 0)), mpCreate(create) {}

    VxDTI(const VxDTI&) = delete;
    VxDTI& operator=(const VxDTI&) = delete;

    // Links the record at the end of its parent's child list (the top record
    // when it has no parent) and at the end of its identifier bucket. Never
    // touches the record's own child list. A second call does nothing.
    void registerRecord();

    // The record's create operation: a new object of the class on its
    // category's allocator, or null for a class that cannot be instantiated,
    // after the exit handlers have run, or when the allocator is exhausted.
    VxObject* newInstance() const { return mpCreate ? mpCreate(this) : nullptr; }
    // Puts the plain operation back (newInstance returns null from then on).
    void resetOperations() { mpCreate = nullptr; }

    VxAllocator* getAllocator() const;

    const char* getName() const { return mName; }
    u32 getId() const { return mId; }
    u32 getSize() const { return (mFlags & kSizeMask) * 4; }
    u32 getCategory() const { return (mFlags >> kCategoryShift) & kCategoryMask; }
    void setCategory(u32 category) {
        mFlags = (mFlags & ~(kCategoryMask << kCategoryShift)) | ((category & kCategoryMask) << kCategoryShift);
    }
    u32 getAttr() const { return mFlags >> kAttrShift; }
    bool isAbstract() const { return (getAttr() & ATTR_ABSTRACT) != 0; }
    bool isHidden() const { return (getAttr() & ATTR_HIDDEN) != 0; }
    VxDTI* getParent() const { return mpParent; }
    VxDTI* getChild() const { return mpChild; }
    VxDTI* getNext() const { return mpNext; }
    bool isRegistered() const { return mRegistered; }

    // True when this record is `other` or descends from it.
    bool isKindOf(const VxDTI* other) const;

    // Searches this record's descendants, depth first, in child-list order.
    VxDTI* findChild(const char* name) const;
    // Puts this record's child list into byte order of the names, recursively.
    void sortChildren();

    // The nameless top record: parent of every record registered without one.
    static VxDTI* getTop();
    static VxDTI* findById(u32 id);
    static VxDTI* findByName(const char* name, const VxDTI* start = getTop());
    static void sortAll();
    // Gives every record its memory category from a table of class and scope names.
    static void assignAllocators(const VxCategoryPrefixTable* table);

    const char* mName;
    VxDTI* mpNext;
    VxDTI* mpChild;
    VxDTI* mpParent;
    VxDTI* mpLink;
    u32 mFlags;
    u32 mId;

private:
    CreateFn mpCreate;
    bool mRegistered = false;
};

// Registration of one record in a static initialiser; at program exit the
// record gets its plain operation back, but stays linked and is never freed.
class VxDTIRegistrar {
public:
    explicit VxDTIRegistrar(VxDTI& dti) : mDTI(dti) { dti.registerRecord(); }
    ~VxDTIRegistrar() { mDTI.resetOperations(); }
    VxDTIRegistrar(const VxDTIRegistrar&) = delete;
    VxDTIRegistrar& operator=(const VxDTIRegistrar&) = delete;

private:
    VxDTI& mDTI;
};

// Allocation of an object of a class from its category's allocator. The
// object-creating paths end through the fatal handler when memory runs out.
void* vxObjectAlloc(const VxDTI* dti, size_t size, size_t align);
void* vxObjectTryAlloc(const VxDTI* dti, size_t size, size_t align);
void vxObjectFree(const VxDTI* dti, void* p);

template <class T>
VxObject* vxCreateInstance(const VxDTI* dti) {
    constexpr size_t align = alignof(T) > 16 ? alignof(T) : 16;
    void* mem = vxObjectTryAlloc(dti, sizeof(T), align);
    if (!mem) return nullptr;
    return ::new (mem) T();
}

template <class T, u32 Attr, bool ForceCreatable>
constexpr VxDTI::CreateFn vxCreateFunction() {
    if constexpr (ForceCreatable || (Attr & VxDTI::ATTR_ABSTRACT) == 0) {
        static_assert(!std::is_abstract_v<T>, "a class registered as creatable must not be abstract");
        static_assert(std::is_default_constructible_v<T>, "a creatable class needs a default constructor");
        return &vxCreateInstance<T>;
    } else {
        return nullptr;
    }
}

#define VX_DTI_CONCAT2(a, b) a##b
#define VX_DTI_CONCAT(a, b) VX_DTI_CONCAT2(a, b)

// In the class body: the class's record, its getDTI and its allocation.
#define VX_DTI_DECLARE(Class)                                                                                          \
public:                                                                                                                \
    static VxDTI DTI;                                                                                                  \
    VxDTI* getDTI() const override;                                                                                    \
    static void* operator new(size_t size);                                                                            \
    static void* operator new(size_t size, std::align_val_t align);                                                    \
    static void operator delete(void* p);                                                                              \
    static void operator delete(void* p, std::align_val_t align);                                                      \
                                                                                                                       \
private:

// In the class's own source file: constructs and registers the record.
#define VX_DTI_DEFINE_FULL(Class, NameText, Parent, Attr, ForceCreatable)                                              \
    static_assert(sizeof(Class) / 4 <= VxDTI::kSizeMask, "instance size does not fit the class record");               \
    constinit VxDTI Class::DTI{                                                                                        \
        NameText, &Parent::DTI, sizeof(Class), 0, Attr, 0, vxCreateFunction<Class, Attr, ForceCreatable>()};           \
    VxDTI* Class::getDTI() const { return &Class::DTI; }                                                               \
    void* Class::operator new(size_t size) { return vxObjectAlloc(&Class::DTI, size, 16); }                            \
    void* Class::operator new(size_t size, std::align_val_t align) {                                                   \
        return vxObjectAlloc(&Class::DTI, size, static_cast<size_t>(align));                                           \
    }                                                                                                                  \
    void Class::operator delete(void* p) { vxObjectFree(&Class::DTI, p); }                                             \
    void Class::operator delete(void* p, std::align_val_t) { vxObjectFree(&Class::DTI, p); }                           \
    static VxDTIRegistrar VX_DTI_CONCAT(sDTIRegistrar_, __COUNTER__)(Class::DTI)

#define VX_DTI_DEFINE(Class, Parent, Attr) VX_DTI_DEFINE_FULL(Class, #Class, Parent, Attr, false)
// A record that is kept out of the class tree: the class answers getDTI and
// isKindOf, but no lookup by name finds it and it is never created by name.
// For helper classes of a subsystem that the registered classes do not list.
#define VX_DTI_DEFINE_UNLISTED(Class, Parent, Attr)                                                                    \
    static_assert(sizeof(Class) / 4 <= VxDTI::kSizeMask, "instance size does not fit the class record");               \
    constinit VxDTI Class::DTI{#Class, &Parent::DTI, sizeof(Class), 0, Attr, 0, nullptr};                              \
    VxDTI* Class::getDTI() const { return &Class::DTI; }                                                               \
    void* Class::operator new(size_t size) { return vxObjectAlloc(&Class::DTI, size, 16); }                            \
    void* Class::operator new(size_t size, std::align_val_t align) {                                                   \
        return vxObjectAlloc(&Class::DTI, size, static_cast<size_t>(align));                                           \
    }                                                                                                                  \
    void Class::operator delete(void* p) { vxObjectFree(&Class::DTI, p); }                                             \
    void Class::operator delete(void* p, std::align_val_t) { vxObjectFree(&Class::DTI, p); }
#define VX_DTI_DEFINE_NAMED(Class, NameText, Parent, Attr) VX_DTI_DEFINE_FULL(Class, NameText, Parent, Attr, false)
