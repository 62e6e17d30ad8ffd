/*
 * Gives the property system typed access to plain session, search and score records without
 * copying them. Each view is first bound to a record, and a list view binds its entries to fixed
 * offsets in the same memory; binding to null passes null on to the entries. Registration then
 * lists the fields by address, so a change made through a property lands in the record itself. An
 * unbound view registers nothing. The record must outlive both the view and the properties
 * registered from it.
 */
#include "engine/network/SessionViews.h"

#include <cstring>

#include "engine/core/VxPropertyList.h"
#include "engine/network/VxNetLanSessionRecord.h"

namespace nNetwork {

VX_DTI_DEFINE_NAMED(SearchKeyPtr, "nNetwork::SearchKeyPtr", VxObject, VxDTI::ATTR_HIDDEN);
VX_DTI_DEFINE_NAMED(SearchKeyListPtr, "nNetwork::SearchKeyListPtr", VxObject, VxDTI::ATTR_HIDDEN);
VX_DTI_DEFINE_NAMED(SearchFilterPtr, "nNetwork::SearchFilterPtr", VxObject, VxDTI::ATTR_HIDDEN);
VX_DTI_DEFINE_NAMED(SearchFilterListPtr, "nNetwork::SearchFilterListPtr", VxObject, VxDTI::ATTR_HIDDEN);
VX_DTI_DEFINE_NAMED(ScoreOptionPtr, "nNetwork::ScoreOptionPtr", VxObject, 0);
VX_DTI_DEFINE_NAMED(UpdaterPtr, "nNetwork::UpdaterPtr", VxObject, 0);

namespace {

// A field of a record viewed as T (the records keep their fields aligned).
template <class T>
T* at(u8* record, u32 offset) {
    // The offset counts bytes and is not checked, nor is the pointer, so callers test mpRecord
    // first and must keep to offsets aligned for T.
    return reinterpret_cast<T*>(record + offset);
}

}  // namespace

void SearchKeyPtr::registerProperties(VxPropertyList* list) {
    if (!mpRecord) return;
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_S32>(this, "Type", at<s32>(mpRecord, 0));
    list->addMember<VX_TYPE_U32>(this, "Value", at<u32>(mpRecord, 4));
}

// A record is a 16-byte head of four 32-bit fields, then keys of 8 bytes each. Key 2 starts at 16
// + 8 * 2 = 32, with its type at 32 and its value at 36. All kKeys entries are bound, whatever Num
// says.
void SearchKeyListPtr::bind(u8* record) {
    mpRecord = record;
    for (u32 i = 0; i < kKeys; ++i) mList[i].bind(record ? record + 16 + 8 * i : nullptr);
}

void SearchKeyListPtr::registerProperties(VxPropertyList* list) {
    if (!mpRecord) return;
    VxObject::registerProperties(list);
    list->addEvent<&SearchKeyListPtr::trace>(this, "Trace");
    list->addMember<VX_TYPE_U32>(this, "Attribute", at<u32>(mpRecord, 0));
    list->addMember<VX_TYPE_U32>(this, "GameType", at<u32>(mpRecord, 4));
    list->addMember<VX_TYPE_U32>(this, "GameMode", at<u32>(mpRecord, 8));
    list->addMember<VX_TYPE_S32>(this, "Num", at<s32>(mpRecord, 12));
    list->addMemberArray<VX_TYPE_CLASS>(this, "mList", mList);
}

void SearchFilterPtr::bind(u8* record) {
    mpRecord = record;
    // The filter's own two fields take bytes 0 to 7; the key follows with its 8 bytes, which makes
    // the 16-byte step used by SearchFilterListPtr.
    mKey.bind(record ? record + 8 : nullptr);
}

void SearchFilterPtr::registerProperties(VxPropertyList* list) {
    if (!mpRecord) return;
    // The key registers itself into the same list, so its Type and Value stand beside Operator and
    // Target rather than in a nested object. It also makes the base class call, in its own name.
    mKey.registerProperties(list);
    list->addMember<VX_TYPE_S32>(this, "Operator", at<s32>(mpRecord, 4));
    list->addMember<VX_TYPE_S32>(this, "Target", at<s32>(mpRecord, 0));
}

void SearchFilterListPtr::bind(u8* record) {
    mpRecord = record;
    // The head is 24 bytes here. Filter 1 starts at 24 + 16 = 40: target at 40, operator at 44,
    // key type at 48 and key value at 52.
    for (u32 i = 0; i < kFilters; ++i) mList[i].bind(record ? record + 24 + 16 * i : nullptr);
}

void SearchFilterListPtr::registerProperties(VxPropertyList* list) {
    if (!mpRecord) return;
    VxObject::registerProperties(list);
    list->addEvent<&SearchFilterListPtr::trace>(this, "Trace");
    list->addMember<VX_TYPE_U32>(this, "Attribute", at<u32>(mpRecord, 4));
    list->addMember<VX_TYPE_U32>(this, "GameType", at<u32>(mpRecord, 8));
    list->addMember<VX_TYPE_U32>(this, "GameMode", at<u32>(mpRecord, 12));
    list->addMember<VX_TYPE_U32>(this, "ProcIndex", at<u32>(mpRecord, 0));
    list->addMember<VX_TYPE_S32>(this, "NumUsers", at<s32>(mpRecord, 16));
    list->addMember<VX_TYPE_S32>(this, "Num", at<s32>(mpRecord, 20));
    list->addMemberArray<VX_TYPE_CLASS>(this, "mList", mList);
}

// Everything but Kind looks at the same bytes from offset 8, so changing one value changes the
// others. On a little-endian machine an Int64 of 5 also reads as 5 through Int8, Int16 and Int32,
// but as a tiny fraction through Float64. Kind does not limit which of them are listed.
void ScoreOptionPtr::registerProperties(VxPropertyList* list) {
    if (!mpRecord) return;
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_U8>(this, "Kind", at<u8>(mpRecord, 0));
    list->addMember<VX_TYPE_S8>(this, "Int8", at<s8>(mpRecord, 8));
    list->addMember<VX_TYPE_S16>(this, "Int16", at<s16>(mpRecord, 8));
    list->addMember<VX_TYPE_S32>(this, "Int32", at<s32>(mpRecord, 8));
    list->addMember<VX_TYPE_S64>(this, "Int64", at<s64>(mpRecord, 8));
    list->addMember<VX_TYPE_F32>(this, "Float32", at<f32>(mpRecord, 8));
    list->addMember<VX_TYPE_F64>(this, "Float64", at<f64>(mpRecord, 8));
    list->addMember<VX_TYPE_U64>(this, "Time", at<u64>(mpRecord, 8));
}

void UpdaterPtr::bind(u8* record) {
    mpRecord = record;
    // Options start at byte 144 and take 16 bytes each: option 2 is at 176, its Kind there and its
    // value at 184. As 144 and 16 are multiples of 8, the 64-bit values are aligned whenever the
    // record is.
    for (u32 i = 0; i < kOptions; ++i) mScoreOptionPtr[i].bind(record ? record + 144 + 16 * i : nullptr);
}

void UpdaterPtr::registerProperties(VxPropertyList* list) {
    if (!mpRecord) return;
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_S32>(this, "BoardId", at<s32>(mpRecord, 0));
    list->addMemberArrayCount<VX_TYPE_U8>(this, "UniqueId", at<u8>(mpRecord, 4), 64);
    list->addMember<VX_TYPE_S64>(this, "Value", at<s64>(mpRecord, 128));
    list->addMember<VX_TYPE_S32>(this, "OptionNum", at<s32>(mpRecord, 136));
    list->addMemberArray<VX_TYPE_CLASS>(this, "mScoreOptionPtr", mScoreOptionPtr);
}

void AttributePtr::registerProperties(VxPropertyList* list) {
    if (!mpBinary) return;
    VxObject::registerProperties(list);
    list->addMemberArray<VX_TYPE_U8>(this, "mpBinary->mBuffer", mpBinary->mData);
    list->addMember<VX_TYPE_S32>(this, "mpBinary->mDataLength", &mpBinary->mLength);
}

void AttributePtr::set(const VxNetSessionAttributes* from) {
    if (!mpBinary) return;
    // Clearing first leaves zeros behind a shorter attribute and an empty block when from is null.
    // It also means that from must not be the bound block itself, whose data would be gone before
    // the copy.
    std::memset(mpBinary, 0, sizeof *mpBinary);
    if (!from) return;
    // A length of -1 becomes 0 and one beyond the buffer becomes the buffer's size, so both the
    // copy and the stored length stay within mData.
    const s32 length = from->mLength < 0                           ? 0
        : from->mLength > static_cast<s32>(sizeof mpBinary->mData) ? static_cast<s32>(sizeof mpBinary->mData)
                                                                   : from->mLength;
    std::memcpy(mpBinary->mData, from->mData, static_cast<size_t>(length));
    mpBinary->mLength = length;
}

void SessionRecordPtr::bind(VxNetLanSessionRecord* record) {
    mpRecord = record;
    mKeys.bind(record ? record->mInfo : nullptr);
    // The attribute bytes and their length lie together as an attribute block.
    mBinary.bind(record ? reinterpret_cast<VxNetSessionAttributes*>(record->mAttributes) : nullptr);
}

void SessionRecordPtr::registerProperties(VxPropertyList* list) {
    if (!mpRecord) return;
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_CLASS>(this, "SEARCH KEY LIST", &mKeys);
    list->addMember<VX_TYPE_U32>(this, "NONCE", &mpRecord->mSessionKey.mNonce);
    // The address is shown as its four bytes in memory order, not as one number.
    list->addMemberArrayCount<VX_TYPE_U8>(this, "IP", reinterpret_cast<u8*>(&mpRecord->mSessionKey.mHostIp), 4);
    list->addMember<VX_TYPE_U16>(this, "PORT", &mpRecord->mSessionKey.mHostPort);
    list->addMember<VX_TYPE_CLASS>(this, "mBinary", &mBinary);
}

void SearchResultPtr::bind(VxNetLanSearchResult* result, u64* time) {
    mpResult = result;
    mpTime = time;
    mRecord.bind(result ? &result->mRecord : nullptr);
}

const char* SearchResultPtr::getName() const { return mpResult ? mpResult->mSessionName : ""; }

void SearchResultPtr::registerProperties(VxPropertyList* list) {
    if (!mpResult) return;
    VxObject::registerProperties(list);
    list->addAccessor<VX_TYPE_CSTRING, &SearchResultPtr::getName>(this, "Name", VxProperty::ATTR_READONLY);
    list->addAccessor<VX_TYPE_U64, &SearchResultPtr::getRtt>(this, "Rtt", VxProperty::ATTR_READONLY);
    list->addMember<VX_TYPE_CLASS>(this, "mRecord", &mRecord);
}

// Entry i is tied to results[i] and times[i] for all kEntries, so both arrays must have at least
// that many elements. The count may change later without a new binding.
void SearchResultListPtr::bind(VxNetLanSearchResult* results, u64* times, u32* count) {
    mpCount = count;
    for (u32 i = 0; i < kEntries; ++i) mEntry[i].bind(results ? &results[i] : nullptr, times ? &times[i] : nullptr);
}

u32 SearchResultListPtr::getCount() const {
    if (!mpCount) return 0;
    // Read as signed, a stored 0xFFFFFFFF is -1 and gives 0 entries, not the maximum.
    const s32 n = static_cast<s32>(*mpCount);
    return n < 0 ? 0u : n > static_cast<s32>(kEntries) ? kEntries : static_cast<u32>(n);
}

// Changes only the owner's counter; entries that come into view by raising it show whatever the
// array already holds.
bool SearchResultListPtr::setCount(u32 n) {
    if (!mpCount) return false;
    *mpCount = n > kEntries ? kEntries : n;
    return true;
}

void SearchResultListPtr::registerProperties(VxPropertyList* list) {
    if (!mpCount) return;
    VxObject::registerProperties(list);
    // Entries are handed out by reference and have no setter, so one can be edited in place but
    // not replaced; only the count can be set.
    list->addIndexedAccessor<VX_TYPE_CLASSREF, &SearchResultListPtr::getEntry, nullptr, &SearchResultListPtr::getCount,
                             &SearchResultListPtr::setCount>(this, "SearchResultList");
}

}  // namespace nNetwork
