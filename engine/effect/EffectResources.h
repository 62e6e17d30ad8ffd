#pragma once
// Small helpers of the effect resources for the references they hold on
// other resources: a request through the resource manager and a release
// that clears the holder's pointer. Any thread that may load resources.

#include "engine/base/VxTypes.h"

class cResource;
class VxDTI;

namespace nEffectFile {

// The resource of the class and path with one reference for the caller,
// or null (an empty path, no resource manager, or the request failed).
cResource* getResource(const VxDTI* dti, const char* path, u32 flags);
// Drops the reference (if any) and clears the pointer.
template <class T>
void dropResource(T*& resource);
void dropResourceBase(cResource* resource);

template <class T>
void dropResource(T*& resource) {
    if (resource) dropResourceBase(resource);
    resource = nullptr;
}

}  // namespace nEffectFile
