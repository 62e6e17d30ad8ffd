/*
 * Requests resources through the manager and releases them; an absent manager or empty path gives
 * null, and releasing null does nothing.
 */
#include "engine/effect/EffectResources.h"

#include "engine/core/sResource.h"

namespace nEffectFile {

cResource* getResource(const VxDTI* dti, const char* path, u32 flags) {
    sResource* manager = sResource::getInstance();
    if (!manager || !path || !*path) return nullptr;
    return manager->getResource(dti, path, flags);
}

void dropResourceBase(cResource* resource) {
    if (resource) resource->release();
}

}  // namespace nEffectFile
