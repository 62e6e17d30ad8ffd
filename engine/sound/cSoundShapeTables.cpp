/*
 * Checks, loads and saves four linked tables whose entries name each other by index. fit belongs
 * before read, which sizes its vectors from the counts straight away. read fills local vectors and
 * moves them in only after the indices and the reader have passed. write appends the tables in A
 * to D order and records where each began.
 */
#include "engine/sound/cSoundShapeTables.h"

#include "engine/sound/cSoundBytes.h"

bool cSoundShapeTables::fit(const u32 offsets[4], const u32 counts[4], size_t block) {
    for (u32 k = 0; k < 4; ++k) {
        if (counts[k] == 0) continue;
        if (offsets[k] == kNone) return false;
        // Summed in 64 bits, as offset 0xFFFFFFF8 plus two D entries would wrap to 8 in 32 bits
        // and seem to fit.
        if (static_cast<u64>(offsets[k]) + static_cast<u64>(counts[k]) * kSize[k] > block) return false;
    }
    return true;
}

u64 cSoundShapeTables::firstOffset(const u32 offsets[4], const u32 counts[4], size_t block) {
    u64 first = block;
    for (u32 k = 0; k < 4; ++k)
        if (counts[k] && offsets[k] < first) first = offsets[k];
    return first;
}

bool cSoundShapeTables::read(cSoundByteReader& in, const u32 offsets[4], const u32 counts[4]) {
    auto index = [](u32 v, u32 count, u32* out) {
        *out = v;
        return v == kNone || v < count;
    };
    std::vector<TableD> d(counts[3]);
    std::vector<TableC> c(counts[2]);
    std::vector<TableB> b(counts[1]);
    std::vector<TableA> a(counts[0]);
    if (counts[3]) in.seek(offsets[3]);
    for (TableD& e : d) e.mValue[0] = in.u32v(), e.mValue[1] = in.u32v();
    if (counts[2]) in.seek(offsets[2]);
    for (TableC& e : c) {
        for (u32& v : e.mValue) v = in.u32v();
        if (!index(in.u32v(), counts[3], &e.mD)) return false;
    }
    if (counts[1]) in.seek(offsets[1]);
    for (TableB& e : b) {
        for (u32& v : e.mValue) v = in.u32v();
        if (!index(in.u32v(), counts[2], &e.mC)) return false;
    }
    if (counts[0]) in.seek(offsets[0]);
    for (TableA& e : a) {
        e.mType = in.u32v();
        e.mCount = in.u32v();
        if (!index(in.u32v(), counts[1], &e.mFirstB)) return false;
        // With ten B entries a run of 2 from 8 fits and a run of 3 fails; an entry without a run
        // must have count 0.
        if (e.mFirstB == kNone ? e.mCount != 0 : static_cast<u64>(e.mFirstB) + e.mCount > counts[1]) return false;
    }
    if (!in.ok()) return false;
    mA = std::move(a);
    mB = std::move(b);
    mC = std::move(c);
    mD = std::move(d);
    return true;
}

void cSoundShapeTables::write(cSoundByteWriter& out, size_t offsetWords) const {
    // The offset is the size of out at this moment, so place must run just before its table is
    // written. An empty table's word stays as the caller left it.
    auto place = [&](u32 slot, size_t count) {
        if (count) out.patch32(offsetWords + 4 * slot, static_cast<u32>(out.mBytes.size()));
    };
    place(0, mA.size());
    for (const TableA& e : mA) out.u32v(e.mType), out.u32v(e.mCount), out.u32v(e.mFirstB);
    place(1, mB.size());
    for (const TableB& e : mB) {
        for (u32 v : e.mValue) out.u32v(v);
        out.u32v(e.mC);
    }
    place(2, mC.size());
    for (const TableC& e : mC) {
        for (u32 v : e.mValue) out.u32v(v);
        out.u32v(e.mD);
    }
    place(3, mD.size());
    for (const TableD& e : mD) out.u32v(e.mValue[0]), out.u32v(e.mValue[1]);
}

void cSoundShapeTables::clear() {
    mA.clear();
    mB.clear();
    mC.clear();
    mD.clear();
}
