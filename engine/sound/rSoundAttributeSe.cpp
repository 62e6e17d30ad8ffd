/*
 * Keeps a table of heap-allocated rows that map a ground attribute to a sound request number, and
 * forwards play calls to the sound system. The serializer fills the table through the registered
 * properties: the count and array accessors end in resize, which rebuilds the table, and in
 * setData, which copies into rows that exist. The resource owns its rows, so a row pointer from
 * getData is good only until the next resize or successful load.
 */
#include "engine/sound/rSoundAttributeSe.h"

#include <cstdio>

#include "engine/core/VxPropertyList.h"
#include "engine/core/VxSerializer.h"
#include "engine/sound/sSound.h"
#include "engine/sound/uSoundSe.h"

VX_DTI_DEFINE(rSoundAttributeSe, cResource, 0);
VX_DTI_DEFINE_NAMED(rSoundAttributeSe::cSoundAttributeSeData, "rSoundAttributeSe::cSoundAttributeSeData", VxObject, 0);

namespace {

// A row count from outside: far more rows than any table has is refused.
constexpr u32 kMaxRows = 0x10000;

// Entry i names mSeReqId[i], so the list must stay in order and grow together with kAttributes; a
// missing name would be a null pointer.
const char* const kReqIdNames[rSoundAttributeSe::cSoundAttributeSeData::kAttributes] = {
    "SeReqID_00", "SeReqID_01", "SeReqID_02", "SeReqID_03", "SeReqID_04", "SeReqID_05", "SeReqID_06", "SeReqID_07",
    "SeReqID_08", "SeReqID_09", "SeReqID_10", "SeReqID_11", "SeReqID_12", "SeReqID_13", "SeReqID_14", "SeReqID_15"};

}  // namespace

void rSoundAttributeSe::cSoundAttributeSeData::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_BOOL>(this, "UseFindIntersect", &mUseFindIntersect);
    list->addMember<VX_TYPE_U32>(this, "ReqType", &mReqType);
    for (u32 i = 0; i < kAttributes; ++i) list->addMember<VX_TYPE_U32>(this, kReqIdNames[i], &mSeReqId[i]);
}

// Copies the row's own fields only; nothing of the VxObject base is touched.
void rSoundAttributeSe::cSoundAttributeSeData::copyFrom(const cSoundAttributeSeData& source) {
    mUseFindIntersect = source.mUseFindIntersect;
    mReqType = source.mReqType;
    for (u32 i = 0; i < kAttributes; ++i) mSeReqId[i] = source.mSeReqId[i];
}

rSoundAttributeSe::rSoundAttributeSe() { mAttr = 0x10; }

// resize(0) is what deletes the rows; the vector alone would free just the pointers.
rSoundAttributeSe::~rSoundAttributeSe() { resize(0); }

void rSoundAttributeSe::registerProperties(VxPropertyList* list) {
    cResource::registerProperties(list);
    list->addAccessor<VX_TYPE_S32, &rSoundAttributeSe::getDataNumProperty, &rSoundAttributeSe::setDataNumProperty>(
        this, "mAttributeSeDataNum");
    list->addIndexedAccessor<VX_TYPE_CLASS, &rSoundAttributeSe::getDataProperty, &rSoundAttributeSe::setDataProperty,
                             &rSoundAttributeSe::getCountProperty, &rSoundAttributeSe::resizeProperty>(
        this, "mpAttributeSeData");
}

bool rSoundAttributeSe::load(VxStream* stream) {
    // Read into a scratch table, so that a refused file keeps the rows.
    rSoundAttributeSe scratch;
    VxSerializer s;
    s.setObjectCapacity(VxSerializer::kDefaultCapacity);
    if (!stream || !s.loadBinary(stream, kFormatId, &scratch, VxSerializer::MODE_ALL)) return false;
    // The old rows are deleted first, so the swap leaves scratch with an empty table and its
    // destructor has nothing to free.
    resize(0);
    mData.swap(scratch.mData);
    return true;
}

// Returns true although nothing is written, so a caller sees success.
bool rSoundAttributeSe::save(VxStream*) { return true; }

rSoundAttributeSe::cSoundAttributeSeData* rSoundAttributeSe::getData(u32 index) const {
    return index < mData.size() ? mData[index] : nullptr;
}

u32 rSoundAttributeSe::getSeReqId(u32 index, u32 attribute) const {
    const cSoundAttributeSeData* row = getData(index);
    if (!row) return 0;
    // Attribute 5 reads entry 5; 0 and 20 both read entry 0.
    return row->mSeReqId[attribute >= 1 && attribute < cSoundAttributeSeData::kAttributes ? attribute : 0];
}

bool rSoundAttributeSe::getUseFindIntersect(u32 index) const {
    const cSoundAttributeSeData* row = getData(index);
    return row && row->mUseFindIntersect;
}

// Existing rows are never kept: they are deleted before the count is looked at, so a refused count
// leaves the table empty. On success all rows are new, with default values.
bool rSoundAttributeSe::resize(u32 count) {
    for (cSoundAttributeSeData* row : mData) delete row;
    mData.clear();
    if (count > kMaxRows) return false;
    mData.reserve(count);
    for (u32 i = 0; i < count; ++i) mData.push_back(new cSoundAttributeSeData());
    return true;
}

// Copies the values, so source stays the caller's. An index past the table or a null source
// changes nothing.
void rSoundAttributeSe::setData(u32 index, const cSoundAttributeSeData* source) {
    if (cSoundAttributeSeData* row = getData(index); row && source) row->copyFrom(*source);
}

// Without a sound system the request is dropped silently, as in the two calls below.
void rSoundAttributeSe::playOnJoint(cResource* request, s32 number, intptr_t owner, cUnit* model, s32 joint) {
    if (sSound* s = sSound::getInstance()) s->playSeOnJoint(request, number, owner, model, joint);
}

void rSoundAttributeSe::playAtPosition(cResource* request, s32 number, intptr_t owner, const VxVector4& p) {
    // The position is passed on as words in a local array that lasts only for this call.
    u32 position[5];
    nSoundUnit::positionWords(p, position);
    if (sSound* s = sSound::getInstance()) s->playSeAtPosition(request, number, owner, position);
}

void rSoundAttributeSe::play(cResource* request, s32 number, intptr_t owner) {
    if (sSound* s = sSound::getInstance()) s->playSe(request, number, owner);
}
