/*
 * Defines how movie resources take in a stream: the disk form keeps just the path, the memory form
 * copies the bytes into an aligned block from its class's allocator. Each load releases the old
 * content first, so a failed load leaves the resource empty.
 */
#include "engine/app/rMovie.h"

#include <string_view>

#include "engine/core/VxAllocator.h"
#include "engine/core/VxFile.h"
#include "engine/core/VxFileStream.h"

VX_DTI_DEFINE(rMovie, cResource, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE(rMovieOnDisk, rMovie, 0);
VX_DTI_DEFINE(rMovieOnDiskInterMediate, rMovieOnDisk, 0);
VX_DTI_DEFINE(rMovieOnMemory, rMovie, 0);
VX_DTI_DEFINE(rMovieOnMemoryInterMediate, rMovieOnMemory, 0);

// ---- On disk ----

rMovieOnDisk::~rMovieOnDisk() { releaseData(); }

bool rMovieOnDisk::load(VxStream* stream) {
    releaseData();
    if (!stream || !stream->getDTI()->isKindOf(&VxFileStream::DTI)) return false;
    const VxFile* file = static_cast<VxFileStream*>(stream)->getFile();
    if (!file) return false;
    if (std::string_view(mFilePath.getText()) != file->getPath()) mFilePath = file->getPath();
    return true;
}

// ---- In memory ----

rMovieOnMemory::~rMovieOnMemory() { releaseData(); }

void rMovieOnMemory::releaseData() {
    if (mpData) {
        // Named through rMovieOnMemory, as in load, so a derived class frees with the same
        // allocator that supplied the block.
        if (VxAllocator* allocator = rMovieOnMemory::DTI.getAllocator()) allocator->free(mpData);
    }
    mpData = nullptr;
    mDataSize = 0;
}

bool rMovieOnMemory::load(VxStream* stream) {
    releaseData();
    if (!stream) return false;
    const u32 size = stream->getSize();
    VxAllocator* allocator = rMovieOnMemory::DTI.getAllocator();
    if (!allocator) return false;
    // An empty stream still gets a 1-byte block, so it loads with non-null data and size 0.
    mpData = static_cast<u8*>(allocator->alloc(size ? size : 1, 16));
    if (!mpData) return false;
    mDataSize = size;
    if (stream->read(mpData, size) != size) {
        releaseData();
        return false;
    }
    return true;
}
