#pragma once
// Network objects come from the allocator of VxNetObject's class record.
// vxNetNew answers null when that allocator has no room, so that the
// factories can report it; `delete` returns the object to the same
// allocator.

#include <new>
#include <utility>

#include "engine/core/VxNetObject.h"

template <class T, class... Args>
T* vxNetNew(Args&&... args) {
    static_assert(std::is_base_of_v<VxNetObject, T>, "network objects derive from VxNetObject");
    constexpr size_t align = alignof(T) > 16 ? alignof(T) : 16;
    void* memory = vxObjectTryAlloc(&VxNetObject::DTI, sizeof(T), align);
    if (!memory) return nullptr;
    return ::new (memory) T(std::forward<Args>(args)...);
}
