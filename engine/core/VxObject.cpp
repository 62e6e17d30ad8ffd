/*
 * Supplies the defaults that derived classes override, the type test and the allocation of
 * objects. The type test asks the virtual getDTI, so it goes by the object's actual class.
 */
#include "engine/core/VxObject.h"

#include "engine/core/VxAllocator.h"
#include "engine/core/VxMemory.h"

namespace {
constexpr u32 kObjectGlobalCategory = 1;

VxObject* createRootObject(const VxDTI*) { return new VxObject(); }
}  // namespace

// Abstract, yet its record still builds a bare root object.
constinit VxDTI VxObject::DTI{"VxObject", nullptr, sizeof(VxObject), 0, VxDTI::ATTR_ABSTRACT, 0, &createRootObject};
// The record is constant-initialised, so it is complete before this registrar runs at start-up,
// whatever the order of the source files.
static VxDTIRegistrar sVxObjectRegistrar(VxObject::DTI);

void* VxObject::getLinkedObject(void*) { return nullptr; }
void VxObject::registerProperties(VxPropertyList*) {}
VxDTI* VxObject::getDTI() const { return &VxObject::DTI; }

bool VxObject::isKindOf(const VxDTI* dti) const { return getDTI()->isKindOf(dti); }

void* VxObject::operator new(size_t size) {
    return vxCategoryAlloc(kObjectGlobalCategory, size, 16, VxObject::DTI.mId, "VxObject");
}
void* VxObject::operator new(size_t size, std::align_val_t align) {
    return vxCategoryAlloc(kObjectGlobalCategory, size, static_cast<size_t>(align), VxObject::DTI.mId, "VxObject");
}
// Must name the same category as operator new, since the block goes back through that category.
void VxObject::operator delete(void* p) { vxCategoryFree(kObjectGlobalCategory, p); }
void VxObject::operator delete(void* p, std::align_val_t) { vxCategoryFree(kObjectGlobalCategory, p); }
