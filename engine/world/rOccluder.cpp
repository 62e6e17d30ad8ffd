/*
 * Reads, writes and flattens lists of four-cornered quads. Loading checks the header, gathers the
 * raw records in a byte vector, decodes them into a new array and swaps that in as the last step,
 * so array and count change together. Saving writes the same layout back, record by record. The
 * flattening step is static and works on bare corners; a quad's edit event runs it on its own
 * four.
 */
#include "engine/world/rOccluder.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "engine/base/VxBytes.h"
#include "engine/core/VxProperty.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxStream.h"
#include "engine/math/VxConstants.h"

VX_DTI_DEFINE(rOccluder, cResource, 0);
VX_DTI_DEFINE_NAMED(rOccluder::cQuad, "rOccluder::cQuad", VxObject, 0);

namespace {

// The event property's attributes.
constexpr u32 kOccluderEventAttr = 0xA0000;

void occluderRefuse(const char* path, const char* what) {
    std::fprintf(stderr, "occluder %s: %s\n", path && *path ? path : "(stream)", what);
}

}  // namespace

void rOccluder::cQuad::registerProperties(VxPropertyList* list) {
    list->addMember<VX_TYPE_VECTOR3>(this, "mQuad[0]", &mQuad[0]);
    list->addMember<VX_TYPE_VECTOR3>(this, "mQuad[1]", &mQuad[1]);
    list->addMember<VX_TYPE_VECTOR3>(this, "mQuad[2]", &mQuad[2]);
    list->addMember<VX_TYPE_VECTOR3>(this, "mQuad[3]", &mQuad[3]);
    list->addEvent<&cQuad::fitting>(this, "fitting", kOccluderEventAttr);
    list->addMember<VX_TYPE_BOOL>(this, "mActive", &mActive);
}

void rOccluder::cQuad::fitting() { planarise(mQuad, false); }

void rOccluder::planarise(VxVector4 q[4], bool unitOnly) {
    const VxVector4& p0 = q[0];
    const f32 ax = q[1].x - p0.x, ay = q[1].y - p0.y, az = q[1].z - p0.z;
    const f32 bx = q[2].x - p0.x, by = q[2].y - p0.y, bz = q[2].z - p0.z;
    f32 n[3] = {ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx};
    const f32 len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (unitOnly && !(len > 0.0f && std::isfinite(len))) return;
    if (len >= kVxEpsilon || unitOnly)
        for (f32& c : n) c /= len;
    // With a unit normal, t is the signed distance that brings the fourth corner back to the
    // plane. Corners (100,100,0), (-100,100,0), (-100,-100,0) give the normal (0,0,1); a fourth
    // corner at z = 5 gives t = -5 and ends at z = 0.
    VxVector4& p3 = q[3];
    const f32 t = (p0.x * n[0] + p0.y * n[1] + p0.z * n[2]) - (p3.x * n[0] + p3.y * n[1] + p3.z * n[2]);
    p3.x += n[0] * t;
    p3.y += n[1] * t;
    p3.z += n[2] * t;
}

rOccluder::rOccluder() { mAttr = 0x12; }

rOccluder::~rOccluder() { delete[] mpOccluder; }

void rOccluder::registerProperties(VxPropertyList* list) {
    cResource::registerProperties(list);
    // Read-only because the count is the bound of the array: getQuad and save index by it without
    // another check.
    list->addMember<VX_TYPE_U32>(this, "mOccluderCount", &mOccluderCount, VxProperty::ATTR_READONLY);
    list->addIndexedAccessor<VX_TYPE_CLASS, &rOccluder::getQuad, nullptr, &rOccluder::getQuadCount>(this, "mpOccluder");
}

bool rOccluder::load(VxStream* stream) {
    if (!stream) return false;
    u8 header[kHeaderSize];
    if (stream->read(header, kHeaderSize) != kHeaderSize || readLE32(header) != kMagic ||
        readLE16(header + 4) != kVersion) {
        occluderRefuse(mPath, "not an occluder file");
        return false;
    }
    const u32 count = readLE32(header + 8);
    // The records are read before anything is kept, so the memory taken
    // follows the bytes that are there, not the count the file claims.
    std::vector<u8> records;
    u8 record[kQuadSize];
    for (u32 i = 0; i < count; ++i) {
        if (stream->read(record, kQuadSize) != kQuadSize) {
            occluderRefuse(mPath, "fewer quads than the count");
            return false;
        }
        records.insert(records.end(), record, record + kQuadSize);
    }
    // A count of 0 still yields a non-null array, so null here means only that the allocation
    // failed.
    cQuad* quads = new (std::nothrow) cQuad[count];
    if (!quads) {
        occluderRefuse(mPath, "no memory for the quads");
        return false;
    }
    for (u32 i = 0; i < count; ++i) {
        const u8* r = records.data() + static_cast<size_t>(i) * kQuadSize;
        quads[i].mActive = r[0] != 0;
        for (u32 k = 0; k < 4; ++k) {
            // Corners follow the flag byte without alignment: corner 3 starts at 1 + 48 = 49 and
            // ends at 65, the record size. That is why the floats are read bytewise.
            const u8* c = r + 1 + 16 * k;
            quads[i].mQuad[k] = VxVector4{readLEF32(c), readLEF32(c + 4), readLEF32(c + 8), readLEF32(c + 12)};
        }
    }
    // Every refusal has returned by now. Quad pointers handed out earlier by getQuad end here.
    delete[] mpOccluder;
    mpOccluder = quads;
    mOccluderCount = count;
    return true;
}

bool rOccluder::save(VxStream* stream) {
    if (!stream) return false;
    // Zeroed so that the two padding bytes, 6 and 7, are written as 0.
    u8 header[kHeaderSize] = {};
    writeLE32(header, kMagic);
    writeLE16(header + 4, kVersion);
    writeLE32(header + 8, mOccluderCount);
    if (stream->write(header, kHeaderSize) != kHeaderSize) return false;
    for (u32 i = 0; i < mOccluderCount; ++i) {
        u8 r[kQuadSize];
        r[0] = mpOccluder[i].mActive ? 1 : 0;
        for (u32 k = 0; k < 4; ++k) {
            const VxVector4& c = mpOccluder[i].mQuad[k];
            const f32 v[4] = {c.x, c.y, c.z, c.w};
            for (u32 j = 0; j < 4; ++j) {
                u32 bits;
                std::memcpy(&bits, &v[j], sizeof bits);
                writeLE32(r + 1 + 16 * k + 4 * j, bits);
            }
        }
        // A refused write ends the save at once; records already written stay in the stream.
        if (stream->write(r, kQuadSize) != kQuadSize) return false;
    }
    return true;
}
