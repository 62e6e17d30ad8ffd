/*
 * Manages what the sway data owns: one counted reference to a texture and a private copy of the
 * entries.
 */
#include "engine/animation/rSwing.h"

#include <cstring>
#include <new>

#include "engine/render/device/Texture.h"

VX_DTI_DEFINE_UNLISTED(rSwing, cResource, 0);

rSwing::~rSwing() {
    setData(nullptr);
    freeEntries();
}

void rSwing::setData(nDraw::Texture* data) {
    if (data == mpData) return;
    // Takes the new reference before dropping the old one.
    if (data) data->addRef();
    if (mpData) mpData->release();
    mpData = data;
}

void rSwing::freeEntries() {
    if (mpEntries) vxObjectFree(&DTI, mpEntries);
    mpEntries = nullptr;
    mEntryNum = 0;
}

bool rSwing::setEntries(const Entry* entries, u32 count) {
    // The old entries go first, so the source must not point into them, and a failed allocation
    // leaves none.
    freeEntries();
    if (!entries || count == 0) return true;
    void* block = vxObjectTryAlloc(&DTI, size_t{count} * sizeof(Entry), 16);
    if (!block) return false;
    mpEntries = static_cast<Entry*>(block);
    for (u32 i = 0; i < count; ++i) new (&mpEntries[i]) Entry(entries[i]);
    mEntryNum = count;
    return true;
}
