// The archive loader over arbitrary bytes, twice per input: once from a
// plain stream (members inflate one after the other on this thread) and
// once from the same bytes served as an asynchronous stream, as the loader
// thread's files are (members inflate on the manager's decompression
// workers out of the read-ahead ring). Whatever loads is walked and given
// back; nothing of a failed archive may stay behind.

#include <stddef.h>
#include <stdint.h>

#include "engine/core/VxMemoryStream.h"
#include "engine/core/cResource.h"
#include "engine/core/rArchive.h"
#include "engine/core/sResource.h"

// The members' class: it reads its bytes through in small pieces (so a
// member that claims a large size costs no large allocation) and keeps a sum.
class rFuzzBlob : public cResource {
    VX_DTI_DECLARE(rFuzzBlob)

public:
    const char* getExtension() const override { return "fzb"; }
    bool load(VxStream* stream) override {
        uint8_t piece[4096];
        uint32_t left = stream->getSize();
        while (left > 0) {
            const uint32_t want = left < sizeof(piece) ? left : static_cast<uint32_t>(sizeof(piece));
            const uint32_t got = stream->read(piece, want);
            if (got != want) return false;
            for (uint32_t i = 0; i < got; ++i) mSum += piece[i];
            left -= got;
        }
        return true;
    }
    uint32_t mSum = 0;
};

VX_DTI_DEFINE(rFuzzBlob, cResource, 0);

namespace {

class AsyncMemoryStream : public VxMemoryStream {
public:
    AsyncMemoryStream(void* buffer, u32 size) : VxMemoryStream(buffer, size, FLAG_READ) {}
    bool isAsync() const override { return true; }
};

sResource* manager() {
    static sResource* sManager = new sResource(sResource::kDefaultReadAheadSize, 2);
    return sManager;
}

void loadOnce(VxStream* stream, const char* path) {
    cResource* resource = manager()->createFromStream(stream, &rArchive::DTI, path, 2);
    if (!resource) return;
    rArchive* archive = resource->as<rArchive>();
    if (archive) {
        for (u32 i = 0; i < archive->getResourceNum(); ++i) {
            cResource* member = archive->getResource(i);
            if (member && !member->isValid()) __builtin_trap();
        }
        (void)archive->getTotalSize();
    }
    resource->release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    void* bytes = const_cast<uint8_t*>(data);
    VxMemoryStream plain(bytes, static_cast<u32>(size), VxMemoryStream::FLAG_READ);
    loadOnce(&plain, "fuzz\\plain");
    AsyncMemoryStream async(bytes, static_cast<u32>(size));
    loadOnce(&async, "fuzz\\async");
    return 0;
}
