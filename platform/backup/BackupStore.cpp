/*
 * Keeps the backup memory in a locked file of fixed room. The settings are read first, then the
 * constructor runs open(), which creates the file if needed, locks it, reserves its room and only
 * then hands over the descriptor. After that the base class checks each access and calls the read,
 * write and flush means here, which work on that one descriptor until the destructor closes it.
 */
#include "platform/backup/BackupStore.h"

#include "platform/backup/BackupLog.h"
#include "platform/fs/FileIo.h"
#include "platform/fs/Path.h"
#include "platform/ini/PlatformSettings.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <new>

namespace platform {

namespace {

constexpr const char* kSection = "backup";
constexpr uint32_t kMaxWatchdogTimeoutMs = 3600000;
constexpr size_t kSlowPiece = 512;

// A whole number in the text (decimal, or hexadecimal after 0x) up to max.
bool parseNumber(const std::string& text, uint32_t max, uint32_t& out) {
    const char* s = text.c_str();
    while (*s == ' ' || *s == '\t') ++s;
    // strtoull would take a minus sign and wrap the value round, so the text must start with a
    // digit here.
    if (*s < '0' || *s > '9') return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = strtoull(s, &end, 0);
    while (*end == ' ' || *end == '\t') ++end;
    // The whole text must be used up: "12 " gives 12, "12x" is refused. On refusal out keeps its
    // old value.
    if (errno != 0 || *end != '\0' || v > max) return false;
    out = static_cast<uint32_t>(v);
    return true;
}

// Puts a zero-filled store at path unless a file is there already. False
// with errno set when it cannot be made.
bool createZeroFilled(const std::string& path) {
    static const uint8_t kZeros[kBackupMemorySize] = {};
    // KeepExisting matters when two processes start together: a store the other one has just put
    // there stays as it is.
    return fs::replaceFileAtomically(path, 0600, fs::Replace::KeepExisting,
                                     [](int fd) { return fs::writeFull(fd, kZeros, sizeof(kZeros)); });
}

}  // namespace

BackupSettings BackupSettings::fromPlatformSettings() {
    using platform::ini::platformSetting;
    BackupSettings s;
    s.path = fs::resolvePath(platformSetting(kSection, "path", s.path.c_str()).c_str());
    s.firmwareVersion = platformSetting(kSection, "version", s.firmwareVersion.c_str());

    const std::string dip = platformSetting(kSection, "dipsw", "");
    if (!dip.empty() && !parseNumber(dip, 0xFFFFFFFFu, s.dipSwitches)) {
        backupLog("setting dipsw \"%s\" is no 32-bit number; using 0", dip.c_str());
        s.dipSwitches = 0;
    }

    const std::string timeout = platformSetting(kSection, "watchdog_timeout_ms", "");
    uint32_t ms = 0;
    if (!timeout.empty()) {
        // Parsed into ms rather than into the setting, so a refused value, 0 included, leaves the
        // default standing for the message and the result.
        if (parseNumber(timeout, kMaxWatchdogTimeoutMs, ms) && ms > 0)
            s.watchdogTimeoutMs = ms;
        else
            backupLog("setting watchdog_timeout_ms \"%s\" is not 1 to %u; using %u", timeout.c_str(),
                      kMaxWatchdogTimeoutMs, s.watchdogTimeoutMs);
    }

    const std::string expiry = platformSetting(kSection, "watchdog_expiry", "");
    if (fs::equalsNoCase(expiry.c_str(), "abort"))
        s.watchdogExpiry = BackupWatchdog::Expiry::Abort;
    else if (!expiry.empty() && !fs::equalsNoCase(expiry.c_str(), "log"))
        backupLog("setting watchdog_expiry \"%s\" is neither log nor abort; using log", expiry.c_str());
    return s;
}

BackupStore::BackupStore(const BackupSettings& settings, bool watchdogMonitor)
    : BackupDevice(settings.firmwareVersion, settings.dipSwitches, settings.watchdogTimeoutMs, settings.watchdogExpiry,
                   watchdogMonitor),
      mPath(settings.path) {
    // When open() fails the object still exists, but stays not open: reads give zeros, and writes
    // and syncs return false.
    if (open()) setOpen();
}

BackupStore::~BackupStore() {
    if (mFd >= 0) close(mFd);  // releases the lock
}

bool BackupStore::open() {
    // A write (or the reservation below) past the process's file size limit
    // fails and is reported as such, rather than ending the program by its
    // signal.
    signal(SIGXFSZ, SIG_IGN);
    if (mPath.empty()) {
        backupLog("no store: the path is empty");
        return false;
    }
    int fd = ::open(mPath.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        if (!createZeroFilled(mPath)) {
            backupLog("no store: cannot create %s (%s)", mPath.c_str(), strerror(errno));
            return false;
        }
        backupLog("%s did not exist: a new store, zero-filled", mPath.c_str());
        // Opened again by name, since the file now there may be one that another process created
        // first; the lock below decides who gets it.
        fd = ::open(mPath.c_str(), O_RDWR | O_CLOEXEC);
    }
    if (fd < 0) {
        backupLog("no store: cannot open %s (%s)", mPath.c_str(), strerror(errno));
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        backupLog("no store: %s is not a regular file", mPath.c_str());
        close(fd);
        return false;
    }
    // LOCK_NB makes a held store fail at once instead of blocking the start. The lock comes before
    // the reservation, so a file in use elsewhere is not changed.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            backupLog("no store: %s is in use by another process", mPath.c_str());
        else
            backupLog("no store: cannot lock %s (%s)", mPath.c_str(), strerror(errno));
        close(fd);
        return false;
    }
    // The store's room is taken now: a short store grows to its size (the
    // bytes that are there stay), and a store with holes has them filled,
    // so that a disk without room shows here and not at a save in the game.
    const int reserved = posix_fallocate(fd, 0, static_cast<off_t>(kBackupMemorySize));
    // posix_fallocate returns its error number and does not set errno, hence the two sources for
    // the message below. The fsync makes the new length and room durable before the first save.
    if (reserved != 0 || fsync(fd) != 0) {
        backupLog("no store: cannot reserve %zu bytes for %s (%s)", kBackupMemorySize, mPath.c_str(),
                  strerror(reserved != 0 ? reserved : errno));
        close(fd);
        return false;
    }
    // st was filled before the reservation, so this is still the old size: a file of 100 bytes is
    // reported as 100, though it is 32768 long by now.
    if (st.st_size < static_cast<off_t>(kBackupMemorySize)) {
        backupLog("%s held %lld bytes; extended with zeros to %zu", mPath.c_str(), static_cast<long long>(st.st_size),
                  kBackupMemorySize);
    } else if (st.st_size > static_cast<off_t>(kBackupMemorySize)) {
        backupLog("%s holds %lld bytes; only the first %zu are used", mPath.c_str(), static_cast<long long>(st.st_size),
                  kBackupMemorySize);
    }
    // Set only once every step has passed; each failure above closes its own descriptor, so the
    // destructor never closes one twice.
    mFd = fd;
    return true;
}

bool BackupStore::readBytes(size_t offset, void* out, size_t size) {
    const int64_t got = fs::readFullAt(mFd, out, size, offset);
    if (got == static_cast<int64_t>(size)) return true;
    // A store cut short behind our back, or a read error.
    const size_t kept = got > 0 ? static_cast<size_t>(got) : 0;
    // The bytes that were read stay and the rest becomes zero: 100 of 256 read leaves 156 zeros.
    // The caller still gets false.
    memset(static_cast<uint8_t*>(out) + kept, 0, size - kept);
    return false;
}

bool BackupStore::writeBytes(size_t offset, const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    const uint32_t delayUs = mWriteDelayUs.load(std::memory_order_relaxed);
    if (delayUs == 0) return fs::writeFullAt(mFd, p, size, offset);
    while (size > 0) {
        // With a delay set, 1200 bytes go out as 512, 512 and 176, with two pauses and none after
        // the last piece. A process killed in a pause leaves the earlier pieces written.
        const size_t piece = size < kSlowPiece ? size : kSlowPiece;
        if (!fs::writeFullAt(mFd, p, piece, offset)) return false;
        p += piece;
        offset += piece;
        size -= piece;
        if (size > 0) {
            // Split because tv_nsec must stay below one second: 1500000 microseconds become 1 s
            // and 500000000 ns.
            timespec ts{static_cast<time_t>(delayUs / 1000000), static_cast<long>(delayUs % 1000000) * 1000};
            // An interrupted sleep writes the remaining time back into ts, so a signal does not
            // shorten or restart the pause.
            while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {}
        }
    }
    return true;
}

bool BackupStore::flush() { return fdatasync(mFd) == 0; }

std::unique_ptr<BackupDevice> openBackupDevice() {
    // With nothrow, a failed allocation of the device itself gives a null pointer, which the
    // caller must check apart from isReady().
    return std::unique_ptr<BackupDevice>(new (std::nothrow) BackupStore(BackupSettings::fromPlatformSettings()));
}

}  // namespace platform
