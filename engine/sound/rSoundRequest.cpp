/*
 * Turns a request block into checked records, bank names and shape tables, and writes them back.
 * load gathers all of these in locals and moves them into the members only after the last check,
 * then fetches the banks. Entry i of mBanks belongs to entry i of mRecords, so the two have to
 * change together. Lookups go from a request number through mIndex to a record, and from a
 * record's address back to its index and bank.
 */
#include "engine/sound/rSoundRequest.h"

#include <cstring>

#include "engine/core/sResource.h"
#include "engine/sound/cSoundBytes.h"
#include "engine/sound/rSoundBank.h"

VX_DTI_DEFINE(rSoundRequest, cResource, 0);

namespace {

constexpr u8 kSoundRequestMagic[4] = {'S', 'R', 'Q', 'R'};
// The words a record holds only in memory: written as 0.
constexpr u32 kMemoryWords[] = {88, 92, 128};

}  // namespace

rSoundRequest::rSoundRequest() { mAttr = 18; }

rSoundRequest::~rSoundRequest() { dropContents(); }

void rSoundRequest::unload() { dropContents(); }

// Each record holds its own reference, so a bank named by three records is released three times.
// The lists are emptied afterwards, so a second call, as from the destructor after unload,
// releases nothing.
void rSoundRequest::dropContents() {
    for (rSoundBank* bank : mBanks)
        if (bank) bank->release();
    mBanks.clear();
    mRecords.clear();
    mBankNames.clear();
    mTables.clear();
    mIndex.clear();
}

bool rSoundRequest::load(VxStream* stream) {
    std::vector<u8> block;
    if (!readWholeSoundStream(stream, &block)) return false;
    cSoundByteReader in(block.data(), block.size());
    // A file of another kind leaves what was loaded before.
    if (!checkSoundFileHeader(in, "sound request", getPath(), "SRQR", kVersion)) return false;
    // From here a refusal leaves the resource empty: the old contents are gone and the members are
    // set only after the last check.
    dropContents();
    const u32 N = in.u32v();
    const u32 countA = in.u32v(), countB = in.u32v(), countC = in.u32v(), countD = in.u32v();
    in.u32v();
    const u32 nameTable = in.u32v();
    const u32 offA = in.u32v(), offB = in.u32v(), offC = in.u32v(), offD = in.u32v();
    // mIndex keeps record indices in 16 bits with 0xFFFF for no record, so a count that reaches
    // that value is refused.
    if (!in.ok() || N >= kNoIndex) return false;
    if (kHeaderBytes + static_cast<u64>(N) * kRecordBytes > block.size()) return false;
    const u32 offsets[4] = {offA, offB, offC, offD};
    const u32 counts[4] = {countA, countB, countC, countD};
    if (!cSoundShapeTables::fit(offsets, counts, block.size())) return false;

    std::vector<Record> records(N);
    for (u32 i = 0; i < N; ++i) {
        in.bytes(records[i].mRaw, kRecordBytes);
        for (u32 o : kMemoryWords) std::memset(records[i].mRaw + o, 0, 4);
    }
    // Bank names: every index a record uses must name a terminated path
    // inside the block.
    // The names lie between the records and the first table.
    const u64 recordsEnd = kHeaderBytes + static_cast<u64>(N) * kRecordBytes;
    const u64 namesEnd = cSoundShapeTables::firstOffset(offsets, counts, block.size());
    std::vector<std::string> names;
    for (const Record& r : records) {
        const s32 index = r.getBankNameIndex();
        if (index == -1) continue;
        if (index < 0 || nameTable < recordsEnd) return false;
        // A stored index can come near 2^31, so four times its value needs 64 bits to be compared
        // without wrapping.
        const u64 entry = static_cast<u64>(nameTable) + 4 * static_cast<u64>(index);
        if (entry + 4 > namesEnd) return false;
        // The list grows to the highest index used: indices 0 and 3 make four names, and the two
        // between are read and checked below as well.
        if (static_cast<u32>(index) >= names.size()) names.resize(static_cast<u32>(index) + 1);
    }
    const u64 namesStart = nameTable + 4 * static_cast<u64>(names.size());
    for (u32 i = 0; i < names.size(); ++i) {
        // The reader ends where the first table starts, so a path cannot run on into table data.
        cSoundByteReader at(block.data(), static_cast<size_t>(namesEnd));
        at.seek(nameTable + 4 * static_cast<size_t>(i));
        const u32 offset = at.u32v();
        char path[cResource::kPathSize];
        if (!at.ok() || offset < namesStart || !at.seek(offset) || !at.string(path, sizeof path)) return false;
        names[i] = path;
    }
    // Tables D, C, B, A; each index checked against the table it names.
    cSoundShapeTables tables;
    if (!tables.read(in, offsets, counts)) return false;
    for (const Record& r : records) {
        if (!tables.validShape(r.getTableAIndex())) return false;
    }

    // The block is sound: take it, resolve the banks, index the numbers.
    u32 highest = 0;
    for (const Record& r : records) highest = r.getNumber() > highest ? r.getNumber() : highest;
    // One entry for each number up to the highest, at most 65536 since a number has 16 bits.
    // Records numbered 5, 9 and 5 give ten entries: 5 leads to record 0 and 9 to record 1, as the
    // first of equal numbers wins.
    mIndex.assign(static_cast<size_t>(highest) + 1, kNoIndex);
    for (u32 i = 0; i < N; ++i)
        if (mIndex[records[i].getNumber()] == kNoIndex) mIndex[records[i].getNumber()] = static_cast<u16>(i);
    mRecords = std::move(records);
    mBankNames = std::move(names);
    mTables = std::move(tables);
    mBanks.assign(mRecords.size(), nullptr);
    sResource* manager = sResource::getInstance();
    for (u32 i = 0; i < mRecords.size(); ++i) {
        const s32 name = mRecords[i].getBankNameIndex();
        if (name < 0 || !manager) continue;
        // The reference obtained here is kept in mBanks until dropContents gives it back; a null
        // result simply means the record has no bank.
        mBanks[i] = static_cast<rSoundBank*>(manager->getResource(
            &rSoundBank::DTI, mBankNames[static_cast<u32>(name)].c_str(), sResource::REQ_LOAD_NOW));
    }
    return true;
}

bool rSoundRequest::save(VxStream* stream) {
    if (mRecords.empty()) return true;
    cSoundByteWriter out;
    out.bytes(kSoundRequestMagic, 4);
    out.u32v(kVersion);
    out.u32v(static_cast<u32>(mRecords.size()));
    out.u32v(static_cast<u32>(mTables.mA.size()));
    out.u32v(static_cast<u32>(mTables.mB.size()));
    out.u32v(static_cast<u32>(mTables.mC.size()));
    out.u32v(static_cast<u32>(mTables.mD.size()));
    out.u32v(0);
    const size_t offsets = out.mBytes.size();
    // Holds the place of the name table offset and the four table offsets, bytes 32 to 51, which
    // are known only once the data before each is written.
    for (int i = 0; i < 5; ++i) out.u32v(kNone);
    for (const Record& r : mRecords) out.bytes(r.mRaw, kRecordBytes);
    out.patch32(offsets, static_cast<u32>(out.mBytes.size()));
    const size_t nameOffsets = out.mBytes.size();
    for (size_t i = 0; i < mBankNames.size(); ++i) out.u32v(0);
    for (size_t i = 0; i < mBankNames.size(); ++i) {
        out.patch32(nameOffsets + 4 * i, static_cast<u32>(out.mBytes.size()));
        out.string(mBankNames[i].c_str());
    }
    out.padTo(16);
    mTables.write(out, offsets + 4);
    if (out.mBytes.size() > 0xFFFFFFFFu) return false;
    return writeWholeSoundStream(stream, out.mBytes);
}

const rSoundRequest::Record* rSoundRequest::findRecord(u32 number) const {
    if (!mIndex.empty()) {
        if (number >= mIndex.size() || mIndex[number] == kNoIndex) return nullptr;
        return &mRecords[mIndex[number]];
    }
    for (const Record& r : mRecords)
        if (r.getNumber() == number) return &r;
    return nullptr;
}

// Works from the address alone, so a copy of a record has no index here, and pointers obtained
// before a load or unload must not be used after it.
u32 rSoundRequest::recordIndex(const Record* record) const {
    if (!record || mRecords.empty() || record < &mRecords[0] || record >= &mRecords[0] + mRecords.size()) return kNone;
    return static_cast<u32>(record - &mRecords[0]);
}

// The bank is lent: its reference count is not raised, and this resource may release it at the
// next load or unload.
rSoundBank* rSoundRequest::getBank(const Record* record) const {
    const u32 i = recordIndex(record);
    return i == kNone ? nullptr : mBanks[i];
}

const rSoundRequest::TableA* rSoundRequest::getShape(const Record* record) const {
    if (recordIndex(record) == kNone) return nullptr;
    return mTables.shape(record->getTableAIndex());
}
