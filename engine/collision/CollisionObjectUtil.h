#pragma once
// Object utilities of the collision resources built on the property system:
// the format version an object declares. Any thread, on an object no other
// thread changes meanwhile.

#include "engine/base/VxTypes.h"

class VxObject;

namespace nCollisionUtil {

// The value of the object's first property when it is a u16 named "ver";
// 0 for a null object or any other first property.
u16 getObjectVersion(VxObject* object);

}  // namespace nCollisionUtil
