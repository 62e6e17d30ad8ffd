/*
 * Turns the bytes of one shader cache file into program blobs, vertex-format ids and a resolved
 * key record. load() reads the stream into a temporary buffer and passes it to loadFromMemory(),
 * which keeps its own copy because the blobs and constant data are addresses into it. The header
 * is checked first, then program ranges, names and keys, and last the source digest.
 * resolveKeyRecord() also serves computeDigest(), so loading and signing read a record the same
 * way. An sShader2 instance must exist beforehand, or loading fails.
 */
#include "engine/render/shader/rShaderCache.h"

#include <cstdio>

#include "engine/base/VxBytes.h"
#include "engine/core/VxStream.h"
#include "engine/render/shader/rShader2.h"

VX_DTI_DEFINE(rShaderCache, cResource, 0);

namespace {}  // namespace

rShaderCache::rShaderCache() { mAttr = kAttr; }

bool rShaderCache::load(VxStream* stream) {
    if (!stream) return false;
    const u32 size = stream->getSize();
    if (size == 0) return false;
    std::vector<u8> bytes(size);
    if (stream->read(bytes.data(), size) != size) return false;
    return loadFromMemory(bytes.data(), size);
}

bool rShaderCache::resolveKeyRecord(const u8* b, u32 size, sShader2::KeyRecord* out) {
    sShader2* system = sShader2::getInstance();
    if (!system || !b || size < kKeyRecordOffset + kKeyRecordBase) return false;
    const u8* r = b + kKeyRecordOffset;
    sShader2::KeyRecord& k = *out;
    k = {};
    k.mFnv = readLE32(r);
    k.mCrc = readLE32(r + 4);
    k.mKind = readLE32(r + 8);
    k.mSize = readLE32(r + 12);
    k.mExtra = readLE32(r + 36);
    k.mPass = readLE16(r + 44);
    const u32 pairs = readLE16(r + 46);
    // The 56 base bytes include the 8 spare ones after the pairs, so three pairs need exactly 80.
    // With this equality and the file limit both met, the pair reads below stay inside the record.
    if (k.mSize != kKeyRecordBase + 8 * pairs || k.mSize > size - kKeyRecordOffset) return false;
    if (k.mKind != 9) return false;
    k.mTechnique = system->findObject(readLE32(r + 16));
    if (k.mTechnique == 0) return false;
    for (u32 s = 0; s < sShader2::kStreamNum; ++s) {
        const u32 hash = readLE32(r + 20 + 4 * s);
        if (hash == 0) continue;
        k.mSelectors[s] = system->findObject(hash);
        if (k.mSelectors[s] == 0) return false;
    }
    k.mPairs.resize(pairs);
    for (u32 i = 0; i < pairs; ++i) {
        sShader2::KeyPair& p = k.mPairs[i];
        p = {system->findObject(readLE32(r + 48 + 8 * i)), readLE32(r + 52 + 8 * i), nullptr};
        if (p.mObject == 0) return false;
        // The low 12 bits of an object id are its slot in the package.
        const u32 index = p.mObject & 0xFFF;
        switch (system->getObjectKind(index)) {
            case rShader2::KIND_CONSTANT_BLOCK: {
                // Value 0 leaves mpData null, meaning the record has no data for this block.
                // Otherwise the whole block must fit; the sum is 64-bit so that a huge offset
                // cannot wrap past the test.
                if (p.mValue == 0) break;
                const u64 words = system->getPackage()->getObject(index).blockWords();
                if (u64{kKeyRecordOffset} + p.mValue + 4 * words > size) return false;
                p.mpData = r + p.mValue;
                break;
            }
            case rShader2::KIND_TEXTURE: break;
            case rShader2::KIND_FUNCTION:
                // The name hash is replaced by the id of the bound function, so mValue holds an id
                // from here on.
                p.mValue = system->findObject(p.mValue);
                if (p.mValue == 0 || system->getObjectKind(p.mValue & 0xFFF) != rShader2::KIND_FUNCTION) return false;
                break;
            default: return false;
        }
    }
    return true;
}

// Reads nothing before the key record, so the digest words already in the image have no effect on
// the result.
bool rShaderCache::computeDigest(const u8* bytes, u32 size, u32 out[5]) {
    sShader2::KeyRecord record;
    sShader2* system = sShader2::getInstance();
    return system && resolveKeyRecord(bytes, size, &record) &&
        system->digestKeyRecord(record, system->getPlatform(), out);
}

bool rShaderCache::loadFromMemory(const u8* b, u32 size) {
    mImage.clear();
    sShader2* system = sShader2::getInstance();
    if (!system || !b || size < kKeyRecordOffset + kKeyRecordBase) return false;
    if (readLE32(b) != kMagic || readLE16(b + 4) != kVersion || readLE16(b + 6) != kVersion2) return false;
    // The copy comes before any address is taken: the caller's buffer may go away after the call,
    // as the one in load() does.
    mImage.assign(b, b + size);
    const u8* image = mImage.data();
    bool ok = true;
    for (u32 s = 0; s < sShader2::kStageNum && ok; ++s) {
        const u8* e = image + 0x2C + 12 * s;
        mBlobs[s] = {nullptr, 0, readLE32(e + 4)};
        // The size sits above bit 9, so a word below 1024 means zero bytes; 0x1400 means 5 bytes.
        if (readLE32(e) < 1024) continue;
        const u32 codeSize = readLE32(e) >> 10, offset = readLE32(e + 8);
        if (offset == 0 || u64{offset} + codeSize > size) ok = false;
        mBlobs[s].mpCode = image + offset;
        mBlobs[s].mSize = codeSize;
    }
    for (u32 s = 0; s < sShader2::kStreamNum; ++s) {
        const u32 hash = readLE32(image + 0x14 + 4 * s);
        mSelectors[s] = hash ? system->findObject(hash) : 0;
    }
    mSelectors[sShader2::kStreamNum] = readLE32(image + 0x24);
    mFnv = readLE32(image + 8);
    mCrc = readLE32(image + 12);
    ok = ok && resolveKeyRecord(image, size, &mRecord);
    if (ok && !system->validateKeyRecord(mRecord)) {
        std::fprintf(stderr, "%s\n", system->describeKeyRecord("invalid", mRecord).c_str());
        ok = false;
    }
    u32 digest[5];
    if (ok && !system->digestKeyRecord(mRecord, system->getPlatform(), digest)) ok = false;
    for (u32 i = 0; ok && i < 5; ++i) ok = digest[i] == readLE32(image + 0x74 + 4 * i);
    // The record and the blobs point into mImage, so they are dropped together with it.
    if (!ok) {
        mImage.clear();
        mRecord = {};
        for (sShader2::Blob& blob : mBlobs) blob = {};
    }
    return ok;
}
