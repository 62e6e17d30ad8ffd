#pragma once
// Object utilities of the collision resources built on the property system:
// copies of an object through its class record and its properties, and the
// format version an object declares. Any thread, on objects no other thread
// changes meanwhile.

#include "engine/base/VxTypes.h"

class VxObject;

namespace nCollisionUtil {

// A new object of src's exact class filled by copyByProperties; null for a
// null src or a class that cannot make an instance.
VxObject* createFromDti(VxObject* src, bool deep, u32 skipMask);

// Copies src into dst property by property (both of one class): embedded
// and pointed-at objects are copied into dst's own or into new ones (a
// shared reference is taken as it is), resources are shared with their
// count kept, arrays copy their elements (an owning array) or share them.
// Properties whose attribute bits meet skipMask are left. Answers dst, or
// null (nothing copied) when either is null or their classes differ.
VxObject* copyByProperties(VxObject* src, VxObject* dst, bool deep, u32 skipMask);

// The value of the object's first property when it is a u16 named "ver";
// 0 for a null object or any other first property.
u16 getObjectVersion(VxObject* object);

}  // namespace nCollisionUtil
