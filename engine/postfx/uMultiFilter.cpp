#include "engine/postfx/uMultiFilter.h"

VX_DTI_DEFINE(uMultiFilter, uFilter, VxDTI::ATTR_ABSTRACT | VxDTI::ATTR_HIDDEN);

bool uMultiFilter::setEntryCapacity(u32 n) {
    mEntryCapacity = n;
    return n != 0;
}

void uMultiFilter::addRequest(const void*, u32) {}
