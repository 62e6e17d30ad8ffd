// The center's backup memory over an arbitrary 32 KB image (shorter inputs
// are padded with zeros, longer ones cut): the bank choice, the start-up
// read through a device, one save after it and a restart on what was saved.
//
// Checked on every input:
//  - chooseBank picks the newest bank of a known layout whose CRC holds and
//    that was ever sealed (a stamp of 0 or more, but not stamp 0 with
//    counter 0; ties to the lower bank), as an independent check over
//    zlib's CRC says;
//  - initialize on a device holding the image restores exactly that bank:
//    its layout and its data;
//  - a save after start-up goes to the bank after the restored one (bank 0
//    when none was restored), leaves the restored bank as it was, writes
//    only the header, the CRC and the data (the reserved bytes and, in a
//    bank of the same layout, the data bytes the save left alone keep what
//    the bank held), and a restart on the memory then chooses the saved
//    bank and reads back its data.
//  - the center's record comes back from the chosen bank through
//    restoreRecord, and the data area of bank 0 is also read through each of
//    the four layouts; every record read packs into "170116" and reads back
//    to the same packed bytes (no field changes on a second round), and its
//    settings copy equals its settings.
// The wall clock of the save is the 64-bit number in the reserved bytes past
// the CRC of banks 0 (low half) and 1 (high half), which no CRC covers, so
// the clock can stand before, at or after the stamps in the image.
// Nothing touches a file: the device is memory.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "game/center/records/cQelCenterRecord.h"
#include "game/center/records/sQelBackup.h"
#include "platform/backup/BackupLog.h"
#include "platform/backup/FakeBackupDevice.h"

namespace {

constexpr u32 kLayoutNew = 0x17011600;  // "170116"
constexpr u32 kLayoutOld = 0x09230000;  // "0923"
constexpr u32 kLayout0406 = 0x04060000;
constexpr u32 kLayout0329 = 0x03290000;
constexpr u32 kReservedOffset = sBackup::kCrcOffset + 4;

s64 gNow = 0;
s64 fuzzNow() { return gNow; }

// The center's own backup system: it reads the four layouts.
class FuzzBackup : public sQelBackup {
public:
    FuzzBackup() { setTimeSource(&fuzzNow); }
};

bool isKnown(u32 version) {
    return version == kLayoutNew || version == kLayoutOld || version == kLayout0406 || version == kLayout0329;
}

void quietLog(const char*) {}

u32 loadU32(const u8* p) { return u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24); }

s64 loadS64(const u8* p) { return s64(u64(loadU32(p)) | (u64(loadU32(p + 4)) << 32)); }

// The bank CRC through zlib: zlib inverts the register before and after.
u32 referenceBankCrc(const u8* bank, u32 start) {
    return ~u32(::crc32_z(~start & 0xFFFFFFFFu, bank, sBackup::kCrcOffset));
}

s32 referenceChoice(const u8* image) {
    s32 best = -1;
    s64 bestStamp = 0;
    u8 bestCounter = 0;
    for (u32 b = 0; b < sBackup::kBankCount; ++b) {
        const u8* bank = image + b * sBackup::kBankSize;
        const u32 version = loadU32(bank);
        if (!isKnown(version)) continue;
        if (referenceBankCrc(bank, version) != loadU32(bank + sBackup::kCrcOffset)) continue;
        const s64 stamp = loadS64(bank + sBackup::kStampOffset);
        const u8 counter = bank[sBackup::kCounterOffset];
        if (stamp < 0 || (stamp == 0 && counter == 0) || stamp > sBackup::kMaxStamp) continue;
        if (best < 0 || stamp > bestStamp || (stamp == bestStamp && counter > bestCounter)) {
            best = s32(b);
            bestStamp = stamp;
            bestCounter = counter;
        }
    }
    return best;
}

std::unique_ptr<FuzzBackup> startOn(const std::shared_ptr<platform::BackupMedium>& medium) {
    auto backup = std::make_unique<FuzzBackup>();
    backup->attachDevice(std::make_unique<platform::FakeBackupDevice>(medium));
    backup->initialize();
    return backup;
}

void check(bool condition) {
    if (!condition) abort();
}

// Packs the record, reads the pack back and packs again: the same bytes.
void checkStable(FuzzBackup& backup, const cQelCenterRecord& record, cQelCenterRecord& scratch) {
    check(record.settingsCopyMatches());
    static std::vector<u8> first(sBackup::kBankSize), second(sBackup::kBankSize);
    std::fill(first.begin(), first.end(), 0);
    std::fill(second.begin(), second.end(), 0);
    sQelBackup::packRecord(record, first.data() + sBackup::kDataOffset, gNow);
    backup.readLayout170116(&scratch, first.data() + sBackup::kDataOffset);
    check(scratch.settingsCopyMatches());
    sQelBackup::packRecord(scratch, second.data() + sBackup::kDataOffset, gNow);
    check(first == second);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool sQuiet = (platform::setBackupLogSink(&quietLog), true);
    (void)sQuiet;

    std::vector<u8> image(sBackup::kImageSize, 0);
    memcpy(image.data(), data, size < image.size() ? size : image.size());
    gNow = s64(u64(loadU32(image.data() + kReservedOffset)) |
               (u64(loadU32(image.data() + sBackup::kBankSize + kReservedOffset)) << 32));

    // Start-up through a device holding the image, and the choice over the
    // bytes alone. (Each backup system starts two threads: the target makes
    // no more of them than it needs.)
    const s32 expected = referenceChoice(image.data());
    auto medium = std::make_shared<platform::BackupMedium>(image);
    auto backup = startOn(medium);
    check(backup->chooseBank(image.data()) == expected);
    check(backup->isDeviceReady());
    check(backup->isLoaded() == (expected >= 0));
    if (expected >= 0) {
        const u8* chosen = image.data() + u32(expected) * sBackup::kBankSize;
        check(backup->getLoadedVersion() == loadU32(chosen));
        check(memcmp(backup->getLoadedData(), chosen + sBackup::kDataOffset, sBackup::kDataSize) == 0);
    } else {
        check(backup->getLoadedData() == nullptr);
    }
    // The record, from the chosen bank and from bank 0 in every layout.
    {
        static auto record = std::make_unique<cQelCenterRecord>();
        static auto scratch = std::make_unique<cQelCenterRecord>();
        backup->restoreRecord(record.get());
        checkStable(*backup, *record, *scratch);
        const u8* bank0 = image.data();
        const u8* data0 = bank0 + sBackup::kDataOffset;
        backup->readLayout170116(record.get(), data0);
        checkStable(*backup, *record, *scratch);
        backup->readLayout0923(record.get(), data0);
        checkStable(*backup, *record, *scratch);
        backup->readLayout0406(record.get(), data0);
        checkStable(*backup, *record, *scratch);
        backup->readLayout0329(record.get(), data0);
        checkStable(*backup, *record, *scratch);
    }
    const s32 target = expected >= 0 ? (expected + 1) % s32(sBackup::kBankCount) : 0;
    check(backup->getCurrentBank() == target);

    // One save: the restored layout kept (or the new one on a fresh memory),
    // a data byte changed so the bank differs from the restored one.
    const u32 version = expected >= 0 ? backup->getLoadedVersion() : kLayoutNew;
    const u8* targetBefore = image.data() + u32(target) * sBackup::kBankSize;
    const bool sameLayout = loadU32(targetBefore) == version;
    backup->setVersion(version);
    backup->getData()[0] ^= 0xA5;
    std::vector<u8> saved(backup->getData(), backup->getData() + sBackup::kDataSize);
    backup->enableSave();
    backup->seal();
    while (backup->getCurrentBank() == target) backup->update();
    check(medium->waitForFlushes(1, 10000));
    backup.reset();

    const std::vector<u8> after = medium->durable();
    for (u32 b = 0; b < sBackup::kBankCount; ++b) {
        if (s32(b) == target) continue;
        check(memcmp(after.data() + b * sBackup::kBankSize, image.data() + b * sBackup::kBankSize,
                     sBackup::kBankSize) == 0);
    }
    const u8* targetAfter = after.data() + u32(target) * sBackup::kBankSize;
    check(memcmp(targetAfter + 5, targetBefore + 5, 3) == 0);
    check(memcmp(targetAfter + kReservedOffset, targetBefore + kReservedOffset, 4) == 0);
    check(memcmp(targetAfter + sBackup::kDataOffset, saved.data(), saved.size()) == 0);
    check(saved[0] == u8((sameLayout ? targetBefore[sBackup::kDataOffset] : 0) ^ 0xA5));
    for (u32 i = 1; i < sBackup::kDataSize; ++i)
        check(saved[i] == (sameLayout ? targetBefore[sBackup::kDataOffset + i] : 0));

    // The restart finds the save.
    check(referenceChoice(after.data()) == target);
    auto restarted = startOn(medium);
    check(restarted->chooseBank(after.data()) == target);
    check(restarted->isLoaded() && restarted->getLoadedVersion() == version);
    check(memcmp(restarted->getLoadedData(), saved.data(), saved.size()) == 0);
    return 0;
}
