/*
 * Gives typed access to one block of payout words that stays in file layout in memory. A constant
 * table describes where each roulette's rates and pocket rows lie, and the accessors turn table,
 * entry and pocket into a byte offset through it. The same description drives the property view,
 * which points straight into the block. load() and save() hand the block to QelPayoutFile with the
 * magic and version.
 */
#include "game/common/rQelPayoutCenterRoulette.h"

#include <string.h>

#include <string>
#include <vector>

#include "engine/base/VxBytes.h"
#include "engine/core/VxPropertyList.h"
#include "game/common/QelPayoutFile.h"

VX_DTI_DEFINE(rQelPayoutCenterRoulette, cResource, 0);

namespace {

using T = rQelPayoutCenterRoulette;

// Describes one table: mEntries rates of 4 bytes at mRateOffset and, if mRows is set, as many rows
// of kPockets words at mRowOffset. Offsets are in bytes from the start of the block.
struct TableInfo {
    u32 mEntries;
    bool mRows;
    u32 mRateOffset;
    u32 mRowOffset;
    const char* mRateLabel;
    const char* mRowPrefix;  // the row labels: prefix, two full-width digits, "情報"
};

// The order must match the Table enum, which indexes it. The tables lie without gaps: NORMAL has
// 72 rates in 288 bytes, then 72 rows of 72 bytes, which end at 5472 where LUCKY2 begins. The last
// table ends at 10468 + 7 * 4 = 10496, which is kBlockSize.
constexpr TableInfo kTables[T::TABLE_COUNT] = {
    {72, true, 0, 288, "通常発生率", "通常ルーレット"},
    {5, true, 5472, 5492, "ラッキー２発生率", "ラッキー２ルーレット"},
    {6, true, 5852, 5876, "GrummＪｒ発生率", "GrummＪｒルーレット"},
    {12, true, 6308, 6356, "Jibbo発生率", "Jibboルーレット"},
    {4, true, 7220, 7236, "fuseroy発生率", "fuseroyルーレット"},
    {38, true, 7524, 7676, "拡大発生率", "拡大ルーレット"},
    {6, false, 10412, 0, "事前ルーレット演出発生率", nullptr},
    {8, false, 10436, 0, "事後ルーレット演出発生率", nullptr},
    {7, false, 10468, 0, "ゲーム中ルーレット演出発生率", nullptr},
};

// The row labels, made once and kept for the life of the program (the
// property records point at them).
const std::vector<std::string>& rowLabels(u32 table) {
    static std::vector<std::string> labels[T::TABLE_COUNT];
    std::vector<std::string>& out = labels[table];
    // Filled on first use and not touched again, since growing the vector later could move the
    // strings away from the pointers already handed out. Row numbers start at 1 and have two
    // digits, so entry 6 is labelled "０７".
    if (out.empty() && kTables[table].mRows) {
        static const char* const kDigits[10] = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};
        for (u32 i = 1; i <= kTables[table].mEntries; ++i)
            out.push_back(std::string(kTables[table].mRowPrefix) + kDigits[i / 10] + kDigits[i % 10] + "情報");
    }
    return out;
}

}  // namespace

rQelPayoutCenterRoulette::rQelPayoutCenterRoulette() {
    mAttr = 22;
    clear();
}

void rQelPayoutCenterRoulette::clear() { memset(mBlock, 0, sizeof mBlock); }

// An invalid table has 0 entries, so the accessors' entry check also rejects a bad table before
// kTables is indexed.
u32 rQelPayoutCenterRoulette::getEntryCount(Table table) { return table < TABLE_COUNT ? kTables[table].mEntries : 0; }
bool rQelPayoutCenterRoulette::hasPockets(Table table) { return table < TABLE_COUNT && kTables[table].mRows; }
u32 rQelPayoutCenterRoulette::getRateOffset(Table table) {
    return table < TABLE_COUNT ? kTables[table].mRateOffset : 0;
}
// A table without rows also gives 0, which is a real position in the block, so ask hasPockets()
// first.
u32 rQelPayoutCenterRoulette::getRowOffset(Table table) { return table < TABLE_COUNT ? kTables[table].mRowOffset : 0; }

f32 rQelPayoutCenterRoulette::getRate(Table table, u32 entry) const {
    if (entry >= getEntryCount(table)) return 0.0f;
    return readLEF32(mBlock + kTables[table].mRateOffset + 4 * entry);
}

s32 rQelPayoutCenterRoulette::getPocket(Table table, u32 entry, u32 pocket) const {
    if (!hasPockets(table) || entry >= getEntryCount(table) || pocket >= kPockets) return 0;
    // Rows follow each other, 18 words each: NORMAL, entry 1, pocket 2 is at 288 + 4 * (18 + 2) =
    // 368.
    return static_cast<s32>(readLE32(mBlock + kTables[table].mRowOffset + 4 * (entry * kPockets + pocket)));
}

void rQelPayoutCenterRoulette::setRate(Table table, u32 entry, f32 rate) {
    if (entry >= getEntryCount(table)) return;
    u32 bits;
    // Copies the float's bit pattern, so that it can be written as a little-endian word without a
    // numeric conversion.
    memcpy(&bits, &rate, 4);
    writeLE32(mBlock + kTables[table].mRateOffset + 4 * entry, bits);
}

void rQelPayoutCenterRoulette::setPocket(Table table, u32 entry, u32 pocket, s32 value) {
    if (!hasPockets(table) || entry >= getEntryCount(table) || pocket >= kPockets) return;
    writeLE32(mBlock + kTables[table].mRowOffset + 4 * (entry * kPockets + pocket), static_cast<u32>(value));
}

bool rQelPayoutCenterRoulette::load(VxStream* stream) {
    // The previous contents are given up before the read, so a refused file does not bring them
    // back.
    clear();
    // A short file is refused whole, like another magic or version.
    return QelPayoutFile::load(stream, kMagic, kVersion, mBlock, kBlockSize);
}

bool rQelPayoutCenterRoulette::save(VxStream* stream) {
    return QelPayoutFile::save(stream, kMagic, kVersion, mBlock, kBlockSize);
}

void rQelPayoutCenterRoulette::registerProperties(VxPropertyList* list) {
    cResource::registerProperties(list);
    // The block holds little-endian words; on this little-endian build the
    // property view shows them in place.
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
    // The casts rely on the block's 4-byte alignment and on offsets that are multiples of 4. The
    // properties refer to the block itself, so they are valid only as long as this object.
    for (u32 t = 0; t < TABLE_COUNT; ++t) {
        const TableInfo& info = kTables[t];
        list->addMemberArrayCount<VX_TYPE_F32>(this, info.mRateLabel, reinterpret_cast<f32*>(mBlock + info.mRateOffset),
                                               info.mEntries);
        if (!info.mRows) continue;
        const std::vector<std::string>& labels = rowLabels(t);
        for (u32 i = 0; i < info.mEntries; ++i)
            list->addMemberArrayCount<VX_TYPE_S32>(
                this, labels[i].c_str(), reinterpret_cast<s32*>(mBlock + info.mRowOffset + 4 * kPockets * i), kPockets);
    }
}
