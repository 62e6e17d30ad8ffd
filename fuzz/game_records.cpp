// The game's record kinds and the minigames' payout tables over arbitrary
// bytes. The first byte picks the record kind or the table. A record takes
// the bytes as its packed form and packs to its fixed length; a record that
// unpacks its own packed form packs it again unchanged. A table that loads
// saves to the same bytes; the ranges it holds read as normalised.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "game/common/cQelRecordCenterMechanics.h"
#include "game/common/cQelRecordConfig.h"
#include "game/common/cQelRecordInspection.h"
#include "game/common/cQelRecordLog.h"
#include "game/common/rQelPayoutMinigame.h"

namespace {

// The caller owns the result. The same byte gives the same class each time, which the round trip
// relies on when it builds its second record. The caller passes values below 0x80, so several
// bytes share a class: 11, 40 and 69 all leave 11.
cQelRecordBase* makeRecord(u32 kind) {
    switch (kind % 29) {
        case 0: return new cQelRecordConfigGame("k");
        case 1: return new cQelRecordConfigExchange("k");
        case 2: return new cQelRecordPayout("k");
        case 3: return new cQelRecordSatelliteVolume("k");
        case 4: return new cQelRecordCenterVolume("k");
        case 5: return new cQelRecordConfigSystem("k");
        case 6: return new cQelRecordError("k");
        case 7: return new cQelRecordCredit("k");
        case 8: return new cQelRecordRental("k");
        case 9: return new cQelRecordJackpot("k");
        case 10: return new cQelRecordSatelliteLastGame("k");
        case 11: return new cQelRecordInspectionPlayProfile("k");
        case 12: return new cQelRecordInspectionLotPocketCount("k");
        case 13: return new cQelRecordInspectionEventLog("k");
        case 14: return new cQelRecordInspectionJackpot("k");
        case 15: return new cQelRecordInspectionCenterPocket("k");
        case 16: return new cQelRecordInspectionGamesBall("k");
        case 17: return new cQelRecordIncome("k");
        case 18: return new cQelRecordAttendant("k");
        case 19: return new cQelRecordCenterMechanicsCenterPocket("k");
        case 20: return new cQelRecordCenterMechanicsPocket("k");
        case 21: return new cQelRecordCenterMechanicsLifter("k");
        case 22: return new cQelRecordCenterMechanicsRoulette("k");
        case 23: return new cQelRecordCenterMechanicsStatus("k");
        case 24: return new cQelRecordRight("k");
        case 25: return new cQelRecordTestModeCenterPocketClear("k");
        case 26: return new cQelRecordTestModeClock("k");
        case 27: return new cQelRecordTestModeProjector("k");
        default: return new cQelRecordTestModeSpeaker("k");
    }
}

// The caller passes the byte with its top bit still set, so the choice starts at 128 % 6 = 2,
// which is rQelPayoutMinigame3; 132 is the first to give case 0. The caller must delete the
// result.
rQelPayoutMinigame* makeTable(u32 n) {
    switch (n % 6) {
        case 0: return new rQelPayoutMinigame1();
        case 1: return new rQelPayoutMinigame2();
        case 2: return new rQelPayoutMinigame3();
        case 3: return new rQelPayoutMinigame4();
        case 4: return new rQelPayoutMinigame5();
        default: return new rQelPayoutMinigame6();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const u8 pick = data[0];
    std::vector<u8> bytes(data + 1, data + size);
    // The top bit separates tables from records; the rest of the input is the same for both.
    if (pick & 0x80) {
        rQelPayoutMinigame* table = makeTable(pick);
        // The stream is laid over bytes, which also serves as the reference for the comparison
        // after saving, so the buffer has to stay alive until then.
        VxMemoryStream in(bytes.data(), u32(bytes.size()), VxMemoryStream::FLAG_READ);
        if (table->load(&in)) {
            VxMemoryStream out;
            // The length is checked first, so memcmp covers exactly the block and the 8 bytes
            // saved in addition to it. Input bytes beyond that length are not compared.
            if (!table->save(&out) || out.tell() != 8 + table->getBlockSize() ||
                memcmp(out.getBuffer(), bytes.data(), out.tell()) != 0)
                __builtin_trap();
            // Only ranges that fit whole are read. With a block size of 1640, offsets 1604 and
            // 1620 are visited and 1636 is not, as it would end at 1652; a block under 1620 has
            // none.
            for (u32 offset = 1604; offset + 16 <= table->getBlockSize(); offset += 16) {
                const cQelPayoutRange r = table->getRange(offset);
                // Equal bounds pass. The self-comparisons leave out a floating-point NaN, which is
                // unequal to itself and has no order.
                if (r.mLower > r.mUpper && r.mLower == r.mLower && r.mUpper == r.mUpper) __builtin_trap();
            }
        }
        // Reached whether or not the load succeeded, as nothing in between returns.
        delete table;
        return 0;
    }
    std::unique_ptr<cQelRecordBase> record(makeRecord(pick));
    // An input of one byte applies an empty vector, and the packed length must still hold.
    record->apply(bytes);
    const std::vector<u8> image = record->image();
    if (image.size() != record->getPackedSize()) __builtin_trap();
    // A fresh record is used so that no state of the first can hide a field lost in packing.
    std::unique_ptr<cQelRecordBase> again(makeRecord(pick));
    again->apply(image);
    // Packed form is compared with packed form, not with the input, because arbitrary bytes need
    // not survive the first apply unchanged.
    if (again->image() != image) __builtin_trap();
    return 0;
}
