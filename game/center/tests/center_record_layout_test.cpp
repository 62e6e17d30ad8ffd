// The center data block's layout against the offsets the stations, the
// records and the backup store were built on: each field of
// cQelCenterRecord where the table of CenterRecordFields.h says it is, with
// the size it says, and every byte of the block in one field (what lies
// between two fields is no more than the alignment of the next).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "CenterRecordFields.h"
#include "game/center/records/QelBackupLayout.h"
#include "game/center/records/cQelCenterRecord.h"
#include "game/center/records/sQelBackup.h"

namespace center_record_layout_test {

using center_record_fields::Field;
using center_record_fields::fields;

TEST(CenterRecordLayout, EveryFieldLiesWhereTheStationsAndTheRecordsExpectIt) {
    for (const Field& f : fields()) {
        EXPECT_EQ(f.at, f.offset) << f.name << " at 0x" << std::hex << f.at << ", documented at 0x" << f.offset;
        EXPECT_EQ(f.bytes, f.size) << f.name;
    }
    EXPECT_EQ(sizeof(cQelCenterRecord), 11768u);
}

TEST(CenterRecordLayout, EveryByteOfTheBlockBelongsToOneField) {
    std::vector<Field> top;
    for (const Field& f : fields())
        if (f.top) top.push_back(f);
    std::sort(top.begin(), top.end(), [](const Field& a, const Field& b) { return a.at < b.at; });
    u32 end = 0;
    for (const Field& f : top) {
        EXPECT_GE(f.at, end) << f.name << " overlaps the field before it";
        // Between two fields only the padding that aligns the second.
        EXPECT_LT(f.at - end, 8u) << "unnamed bytes before " << f.name;
        end = f.at + f.bytes;
    }
    EXPECT_EQ(end, sizeof(cQelCenterRecord)) << "unnamed bytes at the end of the block";
}

// The rows that readers outside the center (the soak run) take from a
// store: where the center's packing puts the credits and the income totals.
TEST(CenterRecordLayout, TheStoreRowsReadOutsideTheCenterAreWhereThePackingPutsThem) {
    EXPECT_EQ(sBackup::parseVersion(sQelBackup::kLayout), qelBackupLayout::kVersion170116);
    cQelCenterRecord record;
    record.reset(1700000000);
    for (u32 i = 0; i < 12; ++i) record.mAttendantA[i] = 1000 + 7 * i;
    for (u32 k = 0; k < 4; ++k)
        for (u32 s = 0; s < 6; ++s) record.mIncomeTotalA[k][s] = 50000 + 100 * k + s;
    std::vector<u8> data(sBackup::kDataSize);
    sQelBackup::packRecord(record, data.data(), 1700000100);
    auto word = [&](u32 at) {
        return u32{data[at]} | u32{data[at + 1]} << 8 | u32{data[at + 2]} << 16 | u32{data[at + 3]} << 24;
    };
    for (u32 i = 0; i < 12; ++i)
        EXPECT_EQ(word(qelBackupLayout::kAttendantCredits + 4 * i), record.mAttendantA[i]) << i;
    for (u32 k = 0; k < 4; ++k)
        for (u32 s = 0; s < 6; ++s)
            EXPECT_EQ(word(qelBackupLayout::kIncomeTotals + 4 * (6 * k + s)), record.mIncomeTotalA[k][s])
                << k << " " << s;
}

}  // namespace center_record_layout_test
