#include "engine/sound/rSoundRequest.h"

#include <cstring>

#include "engine/core/sResource.h"
#include "engine/sound/cSoundBytes.h"
#include "engine/sound/rSoundBank.h"

VX_DTI_DEFINE(rSoundRequest, cResource, 0);

namespace {

constexpr u8 kMagic[4] = {'S', 'R', 'Q', 'R'};
constexpr u32 kSizeA = 12, kSizeB = 28, kSizeC = 16, kSizeD = 8;
// The words a record holds only in memory: written as 0.
constexpr u32 kMemoryWords[] = {88, 92, 128};

// A table of count entries of size bytes at offset lies inside the block
// (offset -1 only for an empty table).
bool tableFits(u32 offset, u32 count, u32 size, size_t block) {
    if (count == 0) return true;
    if (offset == rSoundRequest::kNone) return false;
    return static_cast<u64>(offset) + static_cast<u64>(count) * size <= block;
}

}  // namespace

f32 rSoundRequest::Record::atF32(u32 o) const {
    const u32 bits = at32(o);
    f32 f;
    std::memcpy(&f, &bits, 4);
    return f;
}

s32 rSoundRequest::Record::getUserValue(u32 i) const {
    if (i < 8) return static_cast<s32>((at32(68) >> (4 * i)) & 0xF);
    if (i < 12) return at8(72 + (i - 8));
    if (i < 16) return atS16(76 + 2 * (i - 12));
    return 0;
}

rSoundRequest::rSoundRequest() { mAttr = 18; }

rSoundRequest::~rSoundRequest() { dropContents(); }

void rSoundRequest::unload() { dropContents(); }

void rSoundRequest::dropContents() {
    for (rSoundBank* bank : mBanks)
        if (bank) bank->release();
    mBanks.clear();
    mRecords.clear();
    mBankNames.clear();
    mTableA.clear();
    mTableB.clear();
    mTableC.clear();
    mTableD.clear();
    mIndex.clear();
}

bool rSoundRequest::load(VxStream* stream) {
    dropContents();
    std::vector<u8> block;
    if (!readWholeSoundStream(stream, &block)) return false;
    cSoundByteReader in(block.data(), block.size());
    u8 magic[4] = {};
    in.bytes(magic, 4);
    if (!in.ok() || std::memcmp(magic, kMagic, 4) != 0 || in.u32v() != kVersion) return false;
    const u32 N = in.u32v();
    const u32 countA = in.u32v(), countB = in.u32v(), countC = in.u32v(), countD = in.u32v();
    in.u32v();
    const u32 nameTable = in.u32v();
    const u32 offA = in.u32v(), offB = in.u32v(), offC = in.u32v(), offD = in.u32v();
    if (!in.ok() || N >= kNoIndex) return false;
    if (kHeaderBytes + static_cast<u64>(N) * kRecordBytes > block.size()) return false;
    if (!tableFits(offA, countA, kSizeA, block.size()) || !tableFits(offB, countB, kSizeB, block.size()) ||
        !tableFits(offC, countC, kSizeC, block.size()) || !tableFits(offD, countD, kSizeD, block.size()))
        return false;

    std::vector<Record> records(N);
    for (u32 i = 0; i < N; ++i) {
        in.bytes(records[i].mRaw, kRecordBytes);
        for (u32 o : kMemoryWords) std::memset(records[i].mRaw + o, 0, 4);
    }
    // Bank names: every index a record uses must name a terminated path
    // inside the block.
    // The names lie between the records and the first table.
    const u64 recordsEnd = kHeaderBytes + static_cast<u64>(N) * kRecordBytes;
    u64 namesEnd = block.size();
    const u32 offsets[4] = {offA, offB, offC, offD};
    const u32 counts[4] = {countA, countB, countC, countD};
    for (u32 k = 0; k < 4; ++k)
        if (counts[k] && offsets[k] < namesEnd) namesEnd = offsets[k];
    std::vector<std::string> names;
    for (const Record& r : records) {
        const s32 index = r.getBankNameIndex();
        if (index == -1) continue;
        if (index < 0 || nameTable < recordsEnd) return false;
        const u64 entry = static_cast<u64>(nameTable) + 4 * static_cast<u64>(index);
        if (entry + 4 > namesEnd) return false;
        if (static_cast<u32>(index) >= names.size()) names.resize(static_cast<u32>(index) + 1);
    }
    const u64 namesStart = nameTable + 4 * static_cast<u64>(names.size());
    for (u32 i = 0; i < names.size(); ++i) {
        cSoundByteReader at(block.data(), static_cast<size_t>(namesEnd));
        at.seek(nameTable + 4 * static_cast<size_t>(i));
        const u32 offset = at.u32v();
        char path[cResource::kPathSize];
        if (!at.ok() || offset < namesStart || !at.seek(offset) || !at.string(path, sizeof path)) return false;
        names[i] = path;
    }
    // Tables D, C, B, A; each index checked against the table it names.
    auto index = [](u32 v, u32 count, u32* out) {
        *out = v;
        return v == kNone || v < count;
    };
    std::vector<TableD> d(countD);
    std::vector<TableC> c(countC);
    std::vector<TableB> b(countB);
    std::vector<TableA> a(countA);
    if (countD) in.seek(offD);
    for (TableD& e : d) e.mValue[0] = in.u32v(), e.mValue[1] = in.u32v();
    if (countC) in.seek(offC);
    for (TableC& e : c) {
        for (u32& v : e.mValue) v = in.u32v();
        if (!index(in.u32v(), countD, &e.mD)) return false;
    }
    if (countB) in.seek(offB);
    for (TableB& e : b) {
        for (u32& v : e.mValue) v = in.u32v();
        if (!index(in.u32v(), countC, &e.mC)) return false;
    }
    if (countA) in.seek(offA);
    for (TableA& e : a) {
        e.mType = in.u32v();
        e.mCount = in.u32v();
        if (!index(in.u32v(), countB, &e.mFirstB)) return false;
        if (e.mFirstB == kNone ? e.mCount != 0 : static_cast<u64>(e.mFirstB) + e.mCount > countB) return false;
    }
    if (!in.ok()) return false;
    for (const Record& r : records) {
        const s32 shape = r.getTableAIndex();
        if (shape != -1 && (shape < 0 || static_cast<u32>(shape) >= countA)) return false;
    }

    // The block is sound: take it, resolve the banks, index the numbers.
    u32 highest = 0;
    for (const Record& r : records) highest = r.getNumber() > highest ? r.getNumber() : highest;
    mIndex.assign(static_cast<size_t>(highest) + 1, kNoIndex);
    for (u32 i = 0; i < N; ++i)
        if (mIndex[records[i].getNumber()] == kNoIndex) mIndex[records[i].getNumber()] = static_cast<u16>(i);
    mRecords = std::move(records);
    mBankNames = std::move(names);
    mTableA = std::move(a);
    mTableB = std::move(b);
    mTableC = std::move(c);
    mTableD = std::move(d);
    mBanks.assign(mRecords.size(), nullptr);
    sResource* manager = sResource::getInstance();
    for (u32 i = 0; i < mRecords.size(); ++i) {
        const s32 name = mRecords[i].getBankNameIndex();
        if (name < 0 || !manager) continue;
        mBanks[i] = static_cast<rSoundBank*>(manager->getResource(
            &rSoundBank::DTI, mBankNames[static_cast<u32>(name)].c_str(), sResource::REQ_LOAD_NOW));
    }
    return true;
}

bool rSoundRequest::save(VxStream* stream) {
    if (mRecords.empty()) return true;
    cSoundByteWriter out;
    out.bytes(kMagic, 4);
    out.u32v(kVersion);
    out.u32v(static_cast<u32>(mRecords.size()));
    out.u32v(static_cast<u32>(mTableA.size()));
    out.u32v(static_cast<u32>(mTableB.size()));
    out.u32v(static_cast<u32>(mTableC.size()));
    out.u32v(static_cast<u32>(mTableD.size()));
    out.u32v(0);
    const size_t offsets = out.mBytes.size();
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
    auto place = [&](u32 slot, size_t count) {
        if (count) out.patch32(offsets + 4 * slot, static_cast<u32>(out.mBytes.size()));
    };
    place(1, mTableA.size());
    for (const TableA& e : mTableA) out.u32v(e.mType), out.u32v(e.mCount), out.u32v(e.mFirstB);
    place(2, mTableB.size());
    for (const TableB& e : mTableB) {
        for (u32 v : e.mValue) out.u32v(v);
        out.u32v(e.mC);
    }
    place(3, mTableC.size());
    for (const TableC& e : mTableC) {
        for (u32 v : e.mValue) out.u32v(v);
        out.u32v(e.mD);
    }
    place(4, mTableD.size());
    for (const TableD& e : mTableD) out.u32v(e.mValue[0]), out.u32v(e.mValue[1]);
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

u32 rSoundRequest::recordIndex(const Record* record) const {
    if (!record || mRecords.empty() || record < &mRecords[0] || record >= &mRecords[0] + mRecords.size()) return kNone;
    return static_cast<u32>(record - &mRecords[0]);
}

rSoundBank* rSoundRequest::getBank(const Record* record) const {
    const u32 i = recordIndex(record);
    return i == kNone ? nullptr : mBanks[i];
}

const rSoundRequest::TableA* rSoundRequest::getShape(const Record* record) const {
    if (recordIndex(record) == kNone) return nullptr;
    const s32 shape = record->getTableAIndex();
    return shape >= 0 && static_cast<u32>(shape) < mTableA.size() ? &mTableA[static_cast<u32>(shape)] : nullptr;
}
