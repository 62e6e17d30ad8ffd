// The sound request's loader over arbitrary bytes. A request it accepts
// must find every record by its number, keep its shape references inside
// the tables, and write back to bytes that load to the same records.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "engine/core/VxMemoryStream.h"
#include "engine/sound/rSoundRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    auto* req = new rSoundRequest;
    VxMemoryStream in(const_cast<uint8_t*>(data), static_cast<uint32_t>(size), VxMemoryStream::FLAG_READ);
    if (req->load(&in)) {
        for (uint32_t i = 0; i < req->getRecordCount(); ++i) {
            const rSoundRequest::Record* r = req->getRecord(i);
            const rSoundRequest::Record* found = req->findRecord(r->getNumber());
            if (!found || found->getNumber() != r->getNumber()) abort();
            const rSoundRequest::TableA* shape = req->getShape(r);
            if (shape && shape->mFirstB != rSoundRequest::kNone &&
                shape->mFirstB + static_cast<uint64_t>(shape->mCount) > req->getTableB().size())
                abort();
            if (r->getBankNameIndex() >= 0 && !req->getBankName(static_cast<uint32_t>(r->getBankNameIndex()))) abort();
        }
        VxMemoryStream out;
        if (!req->save(&out)) abort();
        if (req->getRecordCount() != 0) {
            auto* again = new rSoundRequest;
            VxMemoryStream back(out.getBuffer(), out.tell(), VxMemoryStream::FLAG_READ);
            if (!again->load(&back) || again->getRecordCount() != req->getRecordCount()) abort();
            for (uint32_t i = 0; i < req->getRecordCount(); ++i)
                if (memcmp(again->getRecord(i)->mRaw, req->getRecord(i)->mRaw, rSoundRequest::kRecordBytes) != 0)
                    abort();
            again->release();
        }
    }
    req->release();
    return 0;
}
