#include "engine/collision/CollisionObjectUtil.h"

#include <cstring>

#include "engine/core/VxObject.h"
#include "engine/core/VxPropertyList.h"

namespace nCollisionUtil {

u16 getObjectVersion(VxObject* object) {
    if (!object) return 0;
    VxPropertyList list;
    object->registerProperties(&list);
    const VxProperty* first = list.getAt(0);
    if (!first || first->getType() != VX_TYPE_U16 || std::strcmp(first->getName(), "ver") != 0) return 0;
    return first->getU16();
}

}  // namespace nCollisionUtil
