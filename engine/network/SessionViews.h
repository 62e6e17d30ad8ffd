#pragma once
// Views that give the session layer's packed records names and types
// through property lists, so that the property tools (debug menus, object
// dumps) can show and edit them: search keys and filters, session records
// with their attributes, search results and score records. A view holds a
// pointer to its record (a view over nothing registers no properties) and,
// for list records, child views bound to the record's elements. Views own
// nothing; binding sets the pointers.

#include "engine/core/VxObject.h"

struct VxNetLanSearchResult;
struct VxNetLanSessionRecord;
struct VxNetSessionAttributes;

namespace nNetwork {

// An 8-byte search key: Type (+0), Value (+4).
class SearchKeyPtr : public VxObject {
    VX_DTI_DECLARE(SearchKeyPtr)

public:
    SearchKeyPtr() = default;
    ~SearchKeyPtr() override = default;
    void registerProperties(VxPropertyList* list) override;
    void bind(u8* record) { mpRecord = record; }

    u8* mpRecord = nullptr;
};

// The 80-byte session info: Attribute, GameType, GameMode, Num and eight
// keys from +16.
class SearchKeyListPtr : public VxObject {
    VX_DTI_DECLARE(SearchKeyListPtr)

public:
    static constexpr u32 kKeys = 8;
    SearchKeyListPtr() = default;
    ~SearchKeyListPtr() override = default;
    void registerProperties(VxPropertyList* list) override;
    void bind(u8* record);
    void trace() {}

    u8* mpRecord = nullptr;
    SearchKeyPtr mList[kKeys];
};

// A 16-byte search filter: Target (+0), Operator (+4), and the key view
// over Type (+8) and Value (+12).
class SearchFilterPtr : public VxObject {
    VX_DTI_DECLARE(SearchFilterPtr)

public:
    SearchFilterPtr() = default;
    ~SearchFilterPtr() override = default;
    void registerProperties(VxPropertyList* list) override;
    void bind(u8* record);

    u8* mpRecord = nullptr;
    SearchKeyPtr mKey;
};

// The 152-byte search parameters: ProcIndex (+0), Attribute, GameType,
// GameMode, NumUsers, Num (+20) and eight filters from +24.
class SearchFilterListPtr : public VxObject {
    VX_DTI_DECLARE(SearchFilterListPtr)

public:
    static constexpr u32 kFilters = 8;
    SearchFilterListPtr() = default;
    ~SearchFilterListPtr() override = default;
    void registerProperties(VxPropertyList* list) override;
    void bind(u8* record);
    void trace() {}

    u8* mpRecord = nullptr;
    SearchFilterPtr mList[kFilters];
};

// A 16-byte score option: Kind (+0) and the 8-byte value at +8 in each of
// its forms.
class ScoreOptionPtr : public VxObject {
    VX_DTI_DECLARE(ScoreOptionPtr)

public:
    ScoreOptionPtr() = default;
    ~ScoreOptionPtr() override = default;
    void registerProperties(VxPropertyList* list) override;
    void bind(u8* record) { mpRecord = record; }

    u8* mpRecord = nullptr;
};

// A score update record: BoardId (+0), UniqueId (64 bytes at +4), Value
// (+128), OptionNum (+136) and eight options from +144.
class UpdaterPtr : public VxObject {
    VX_DTI_DECLARE(UpdaterPtr)

public:
    static constexpr u32 kOptions = 8;
    static constexpr u32 kSize = 272;
    UpdaterPtr() = default;
    ~UpdaterPtr() override = default;
    void registerProperties(VxPropertyList* list) override;
    void bind(u8* record);

    u8* mpRecord = nullptr;
    ScoreOptionPtr mScoreOptionPtr[kOptions];
};

// The 260-byte attribute block: 256 data bytes and their length.
class AttributePtr : public VxObject {
public:
    AttributePtr() = default;
    ~AttributePtr() override = default;
    void registerProperties(VxPropertyList* list) override;
    void bind(VxNetSessionAttributes* record) { mpBinary = record; }
    // Clears the block, then copies the given one (its length limited to
    // the 256 data bytes, a negative length taken as 0).
    void set(const VxNetSessionAttributes* from);

    VxNetSessionAttributes* mpBinary = nullptr;
};

// A session record: its session info, NONCE, IP, PORT and the attributes.
class SessionRecordPtr : public VxObject {
public:
    SessionRecordPtr() = default;
    ~SessionRecordPtr() override = default;
    void registerProperties(VxPropertyList* list) override;
    void bind(VxNetLanSessionRecord* record);

    VxNetLanSessionRecord* mpRecord = nullptr;
    SearchKeyListPtr mKeys;
    AttributePtr mBinary;
};

// One search result: Name, Rtt (its answer time in ms) and its session
// record.
class SearchResultPtr : public VxObject {
public:
    SearchResultPtr() = default;
    ~SearchResultPtr() override = default;
    void registerProperties(VxPropertyList* list) override;
    void bind(VxNetLanSearchResult* result, u64* time);
    const char* getName() const;
    u64 getRtt() const { return mpTime ? *mpTime : 0; }

    VxNetLanSearchResult* mpResult = nullptr;
    u64* mpTime = nullptr;
    SessionRecordPtr mRecord;
};

// The search results: "SearchResultList" over up to 32 entries, its count
// the owner's result count (read as 0 when negative, capped at 32 when
// set).
class SearchResultListPtr : public VxObject {
public:
    static constexpr u32 kEntries = 32;
    SearchResultListPtr() = default;
    ~SearchResultListPtr() override = default;
    void registerProperties(VxPropertyList* list) override;
    // Entry i over results[i] and times[i]; the count over *count.
    void bind(VxNetLanSearchResult* results, u64* times, u32* count);
    SearchResultPtr* getEntry(u32 i) { return i < kEntries ? &mEntry[i] : nullptr; }
    u32 getCount() const;
    bool setCount(u32 n);

    u32* mpCount = nullptr;
    SearchResultPtr mEntry[kEntries];
};

}  // namespace nNetwork
