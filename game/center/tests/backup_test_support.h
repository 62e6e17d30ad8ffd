#pragma once
// Shared pieces of the backup tests: a concrete backup system, a settable
// clock, banks built by hand with a CRC computed bit by bit, and bounded waits.

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <mutex>
#include <string>

#include "game/center/records/sBackup.h"
#include "platform/backup/BackupLog.h"
#include "platform/backup/FakeBackupDevice.h"
#include "testing/Eventually.h"

namespace backup_test {

constexpr u32 kLayoutNew = 0x17011600;  // "170116"
constexpr u32 kLayoutOld = 0x09230000;  // "0923"

inline std::atomic<s64> gNow{1500000000};
inline s64 testNow() { return gNow.load(); }

// A backup system that reads two layouts and takes its time from gNow.
class TestBackup : public sBackup {
public:
    TestBackup() { setTimeSource(&testNow); }
    bool isKnownVersion(u32 version) const override { return version == kLayoutNew || version == kLayoutOld; }
};

inline u32 loadU32(const u8* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u32>(p[3]) << 24); }
inline void storeU32(u8* p, u32 v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<u8>(v >> (8 * i));
}
inline s64 loadS64(const u8* p) { return static_cast<s64>(loadU32(p) | (static_cast<u64>(loadU32(p + 4)) << 32)); }

// CRC-32, reflected polynomial 0xEDB88320, one bit at a time, from `start`,
// without a final inversion.
inline u32 referenceCrc(const u8* data, size_t size, u32 start) {
    u32 crc = start;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return crc;
}

// The data byte i of a bank filled with `fill`.
inline u8 dataByte(u32 fill, u32 i) { return static_cast<u8>((fill * 131u) ^ (i * 7u) ^ (i >> 8)); }

inline void fillData(u8* data, u32 fill) {
    for (u32 i = 0; i < sBackup::kDataSize; ++i) data[i] = dataByte(fill, i);
}

inline bool dataIs(const u8* data, u32 fill) {
    for (u32 i = 0; i < sBackup::kDataSize; ++i)
        if (data[i] != dataByte(fill, i)) return false;
    return true;
}

// A sealed bank written by hand.
inline void makeBank(std::vector<u8>& image, u32 bank, u32 version, s64 stamp, u8 counter, u32 fill) {
    u8* b = image.data() + bank * sBackup::kBankSize;
    std::memset(b, 0, sBackup::kBankSize);
    storeU32(b, version);
    b[4] = counter;
    storeU32(b + 8, static_cast<u32>(stamp));
    storeU32(b + 12, static_cast<u32>(static_cast<u64>(stamp) >> 32));
    fillData(b + sBackup::kDataOffset, fill);
    storeU32(b + sBackup::kCrcOffset, referenceCrc(b, sBackup::kCrcOffset, version));
}

inline std::vector<u8> emptyImage() { return std::vector<u8>(sBackup::kImageSize, 0); }

// A backup system over a fake device on the medium, initialised.
inline std::unique_ptr<TestBackup> startOn(const std::shared_ptr<platform::BackupMedium>& medium, bool present = true) {
    auto backup = std::make_unique<TestBackup>();
    backup->attachDevice(std::make_unique<platform::FakeBackupDevice>(medium, present));
    backup->initialize();
    return backup;
}

// Polls until the predicate holds, bounded.
template <class F>
bool waitUntil(F predicate) {
    return testing_wait::eventually(predicate, testing_wait::kPatienceMs, std::chrono::microseconds(50));
}

// One save of the fill pattern in the given layout: fill, seal, and hand the
// bank over as soon as the writer is idle (update never waits, so the test
// calls it until the hand-over happens). Returns the bank handed over, or -1.
inline s32 saveNow(sBackup& backup, u32 fill, u32 version = kLayoutNew) {
    backup.setVersion(version);
    fillData(backup.getData(), fill);
    backup.seal();
    const s32 bank = backup.getCurrentBank();
    if (!waitUntil([&] {
            backup.update();
            return backup.getCurrentBank() != bank;
        }))
        return -1;
    return bank;
}

inline void quietLog(const char*) {}

// Collects the backup log while alive; the log is quiet afterwards (the
// tests install that for the whole program).
class LogCapture {
public:
    LogCapture() {
        std::lock_guard<std::mutex> lock(mutex());
        lines().clear();
        platform::setBackupLogSink(&sink);
    }
    ~LogCapture() { platform::setBackupLogSink(&quietLog); }
    size_t countContaining(const char* text) const {
        std::lock_guard<std::mutex> lock(mutex());
        size_t n = 0;
        for (const std::string& l : lines()) n += l.find(text) != std::string::npos;
        return n;
    }
    size_t count() const {
        std::lock_guard<std::mutex> lock(mutex());
        return lines().size();
    }

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<std::string>& lines() {
        static std::vector<std::string> l;
        return l;
    }
    static void sink(const char* message) {
        std::lock_guard<std::mutex> lock(mutex());
        lines().emplace_back(message);
    }
};

// The bank's header fields in an image.
struct BankHeader {
    u32 version;
    u8 counter;
    s64 stamp;
};
inline BankHeader headerOf(const u8* image, u32 bank) {
    const u8* b = image + bank * sBackup::kBankSize;
    return {loadU32(b), b[4], loadS64(b + 8)};
}

}  // namespace backup_test
