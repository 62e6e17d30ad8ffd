/*
 * Registers the service class with the type system and exposes its name, class name and ID as
 * properties; a service creates its own lock on construction and frees it on destruction.
 */
#include "engine/ai/cAIService.h"

#include "engine/core/VxPropertyList.h"

VX_DTI_DEFINE(cAIService, cAIObject, 0);

cAIService::cAIService() : mpLock(std::make_unique<VxSystemLock>()) {}

cAIService::~cAIService() = default;

const char* cAIService::getClassName() const { return getDTI()->getName(); }

void cAIService::registerProperties(VxPropertyList* list) {
    cAIObject::registerProperties(list);
    list->addMember<VX_TYPE_STRING>(this, "mName", &mName);
    list->addAccessor<VX_TYPE_CSTRING, &cAIService::getClassName>(this, "mDTI", 0x1);
    list->addMember<VX_TYPE_U32>(this, "mID", &mID, 0x1);
}
