/*
 * Holds a set of object records as one block of bytes and creates objects from it on request. load
 * keeps the block only if its header passes. The create methods go from the top-level offset table
 * to a record, make an instance of its class and let applyRecord fill it, descending into inner
 * records. A property or inner record with a bad offset is skipped and the rest still applies.
 */
#include "engine/zone/rMetaSet.h"

#include <cstring>
#include <vector>

#include "engine/base/VxBytes.h"
#include "engine/core/VxAllocator.h"
#include "engine/core/VxArray.h"
#include "engine/core/VxCrc.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxStream.h"
#include "engine/scene/cUnit.h"
#include "engine/scene/sUnit.h"
#include "engine/zone/ResourceBytes.h"
#include "engine/zone/cMetaSetPropertyData.h"

VX_DTI_DEFINE(rMetaSet, cResource, 0);

namespace {
// Files larger than this are refused rather than read whole.
constexpr u32 kMaxFileSize = 0x10000000u;
}  // namespace

rMetaSet::rMetaSet() { mAttr = 18; }

rMetaSet::~rMetaSet() { freeBlock(); }

// Null hashes like an empty name. rMetaSetXml writes its hashes with this function, so a change
// here breaks the match with files already written.
u32 rMetaSet::nameHash(const char* name) { return crc32(name ? name : "", 0xFFFFFFFFu); }

void rMetaSet::freeBlock() {
    if (mpBlock) DTI.getAllocator()->free(mpBlock);
    mpBlock = nullptr;
    mBlockSize = 0;
    mObjectCount = 0;
}

bool rMetaSet::load(VxStream* stream) {
    freeBlock();
    std::vector<u8> bytes;
    if (!readWholeStream(stream, &bytes, kMaxFileSize) || bytes.size() < kHeaderSize) return false;
    const u32 size = static_cast<u32>(bytes.size());
    u8* block = static_cast<u8*>(DTI.getAllocator()->alloc(size, 16));
    if (!block) return false;
    std::memcpy(block, bytes.data(), size);
    mpBlock = block;
    mBlockSize = size;
    u32 magic = 0, zero = 1, count = 0;
    readU32(0, &magic);
    readU32(4, &zero);
    readU32(8, &count);
    // The offset table of the top-level records must lie inside the file.
    if (magic != kMagic || zero != 0 || static_cast<u64>(count) * 4 + kHeaderSize > size) {
        // readU32 works only on an installed block, so the block is in place before the header is
        // checked and has to be dropped again here.
        freeBlock();
        return false;
    }
    // Five objects need 12 + 5 * 4 = 32 bytes. The 64-bit product above keeps a count of
    // 0x40000000 from wrapping to zero.
    mObjectCount = count;
    return true;
}

bool rMetaSet::save(VxStream* stream) {
    if (!mpBlock || !stream) return false;
    return stream->write(mpBlock, mBlockSize) == mBlockSize;
}

// The 64-bit sum stops an offset near the top of the range from wrapping. On failure out keeps its
// old value.
bool rMetaSet::readU32(u32 offset, u32* out) const {
    if (!mpBlock || static_cast<u64>(offset) + 4 > mBlockSize) return false;
    *out = readLE32(mpBlock + offset);
    return true;
}

bool rMetaSet::topRecordOffset(u32 index, u32* out) const {
    return index < mObjectCount && readU32(kHeaderSize + index * 4, out);
}

// Offset 0 is the file header, so it cannot be a record. A record at 32 with two properties and
// one inner object has its table at 60 and must fit up to 72.
bool rMetaSet::readRecord(u32 offset, Record* out) const {
    if (offset == 0 || static_cast<u64>(offset) + kRecordHeadSize > mBlockSize) return false;
    u32 w[7];
    for (u32 i = 0; i < 7; ++i) readU32(offset + i * 4, &w[i]);
    const u64 tables = (static_cast<u64>(w[5]) + w[6]) * 4;
    if (offset + static_cast<u64>(kRecordHeadSize) + tables > mBlockSize) return false;
    *out = Record{w[0], w[1], w[2], w[3], w[4], w[5], w[6], offset + kRecordHeadSize};
    return true;
}

VxObject* rMetaSet::createFor(const Record& record) const {
    const VxDTI* dti = VxDTI::findById(record.mDTI);
    return dti ? dti->newInstance() : nullptr;
}

void rMetaSet::enterUnit(VxObject* object, u32 line) {
    if (!object || !object->isKindOf(&cUnit::DTI)) return;
    if (sUnit* units = sUnit::getInstance()) units->addUnit(line, static_cast<cUnit*>(object), 0);
}

void rMetaSet::applyRecord(u32 offset, VxObject* object, VxArray* table, u32 depth) const {
    Record record;
    // The depth test ends the descent when inner records form a loop; depths 0 to 32 are applied.
    if (!object || depth > kMaxDepth || !readRecord(offset, &record)) return;
    VxPropertyList list;
    object->registerProperties(&list);
    const u32 count = list.getCount();
    for (u32 i = 0; i < record.mPropertyCount; ++i) {
        u32 at = 0, hash = 0, type = 0, n = 0, size = 0;
        if (!readU32(record.mTableOffset + i * 4, &at) || static_cast<u64>(at) + kPropertyHeadSize > mBlockSize) {
            continue;
        }
        readU32(at, &hash);
        readU32(at + 4, &type);
        readU32(at + 8, &n);
        readU32(at + 12, &size);
        if (static_cast<u64>(at) + kPropertyHeadSize + size > mBlockSize) continue;
        for (u32 k = 0; k < count; ++k) {
            VxProperty* property = list.getAt(k);
            if (property->getType() != type) continue;
            // A plain property counts as one value. Stored and live counts must agree: four stored
            // values are not applied to an array that now has three.
            const u32 live = property->isIndexed() ? property->getCount() : 1;
            if (live != n || nameHash(property->getName()) != hash) continue;
            cMetaSetPropertyData datum;
            datum.setObjectTable(table);
            if (datum.setupValues(property->getName(), type, n, mpBlock + at + kPropertyHeadSize, size)) {
                datum.applyTo(*property);
            }
            break;
        }
    }
    for (u32 i = 0; i < record.mInnerCount; ++i) {
        u32 at = 0;
        Record inner;
        // Inner offsets follow the property offsets in one table: with two properties, the first
        // inner object is entry 2, at mTableOffset + 8.
        if (!readU32(record.mTableOffset + (record.mPropertyCount + i) * 4, &at) || !readRecord(at, &inner)) continue;
        for (u32 k = 0; k < count; ++k) {
            VxProperty* property = list.getAt(k);
            if (property->getType() != VX_TYPE_CLASS || nameHash(property->getName()) != inner.mFirst) continue;
            applyRecord(at, property->getObject(), table, depth + 1);
            break;
        }
    }
}

void rMetaSet::createAll(VxArray* out) {
    if (!out) return;
    // Objects already in out stay. Record i lands at base + i, with a null slot if nothing was
    // created, and the second loop relies on that.
    const u32 base = out->getLength();
    out->reserve(base + mObjectCount);
    for (u32 i = 0; i < mObjectCount; ++i) {
        u32 at = 0;
        Record record;
        const bool ok = topRecordOffset(i, &at) && readRecord(at, &record) && record.mFirst != 0;
        out->push(ok ? createFor(record) : nullptr);
    }
    // Values wait until all slots are filled, because out is also the object table handed to them.
    for (u32 i = 0; i < mObjectCount; ++i) {
        VxObject* object = out->get(base + i);
        u32 at = 0;
        Record record;
        if (!object || !topRecordOffset(i, &at) || !readRecord(at, &record)) continue;
        applyRecord(at, object, out, 0);
        enterUnit(object, record.mMoveLine);
    }
}

void rMetaSet::createGroup(VxArray* out, u32 group, bool enter) {
    for (u32 i = 0; i < mObjectCount; ++i) {
        u32 at = 0;
        Record record;
        if (!topRecordOffset(i, &at) || !readRecord(at, &record) || record.mGroup != group) continue;
        VxObject* object = createFor(record);
        if (!object) continue;
        applyRecord(at, object, out, 0);
        if (enter) enterUnit(object, record.mMoveLine);
        // Added only after its values are applied, so until then the table lacks this object.
        if (out) out->push(object);
    }
}

VxObject* rMetaSet::createById(u32 id, bool enter) {
    for (u32 i = 0; i < mObjectCount; ++i) {
        u32 at = 0;
        Record record;
        if (!topRecordOffset(i, &at) || !readRecord(at, &record) || record.mID != id) continue;
        VxObject* object = createFor(record);
        // An unregistered class ends the search; later records with the same identifier are not
        // tried.
        if (!object) return nullptr;
        applyRecord(at, object, nullptr, 0);
        if (enter) enterUnit(object, record.mMoveLine);
        return object;
    }
    return nullptr;
}
