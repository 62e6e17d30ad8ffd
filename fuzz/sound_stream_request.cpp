// The stream request's loader over arbitrary bytes. A request it accepts
// must find every record by its number, give every record its source entry
// with a path shorter than the limit, keep its shape references inside the
// tables, and write back to bytes that load to the same records.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "engine/core/VxMemoryStream.h"
#include "engine/sound/rSoundStreamRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    auto* req = new rSoundStreamRequest;
    VxMemoryStream in(const_cast<uint8_t*>(data), static_cast<uint32_t>(size), VxMemoryStream::FLAG_READ);
    if (req->load(&in)) {
        for (uint32_t i = 0; i < req->getRecordCount(); ++i) {
            const rSoundStreamRequest::Record* r = req->getRecord(i);
            const rSoundStreamRequest::Record* found = req->findRecord(r->getNumber());
            if (!found || found->getNumber() != r->getNumber()) abort();
            const rSoundStreamRequest::Source* s = req->getSourceEntry(r);
            if (!s || s->mPath.size() >= rSoundStreamRequest::kPathMax) abort();
            const auto* shape = req->getShape(r);
            if (shape && shape->mFirstB != rSoundStreamRequest::kNone &&
                shape->mFirstB + static_cast<uint64_t>(shape->mCount) > req->getTables().mB.size())
                abort();
        }
        VxMemoryStream out;
        if (!req->save(&out)) abort();
        if (req->getRecordCount() != 0) {
            auto* again = new rSoundStreamRequest;
            VxMemoryStream back(out.getBuffer(), out.tell(), VxMemoryStream::FLAG_READ);
            if (!again->load(&back) || again->getRecordCount() != req->getRecordCount()) abort();
            for (uint32_t i = 0; i < req->getRecordCount(); ++i)
                if (memcmp(again->getRecord(i)->mRaw, req->getRecord(i)->mRaw, rSoundStreamRequest::kRecordBytes) != 0)
                    abort();
            again->release();
        }
    }
    req->release();
    return 0;
}
