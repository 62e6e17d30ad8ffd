/*
 * Appends a CSV line per finished payout object to a file named after the object's class, opening
 * and closing that file around each line. write drives the rest: pathOf picks the file, headerOf
 * supplies the first line of an empty file, and lineOf builds the data line. Both line builders
 * end with columns the payout object writes itself, caught in a TextStream so they can join the
 * same string. The fixed columns of headerOf and lineOf must stay in the same order, since nothing
 * checks them against each other.
 */
#include "game/satellite/records/cQelPayoutLog.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#include "engine/core/VxStream.h"
#include "game/satellite/records/cQelPayoutBase.h"
#include "game/satellite/records/cQelPayoutManagedData.h"
#include "game/satellite/records/cQelPayoutSatellite.h"
#include "platform/ini/PlatformSettings.h"

namespace qel_payout_log {

// A stream that collects what is written into a text.
class TextStream : public VxStream {
public:
    bool isWritable() const override { return true; }
    u32 write(const void* buffer, u32 count) override {
        mText.append(static_cast<const char*>(buffer), count);
        return count;
    }
    std::string mText;
};

// Formats t in local time. strftime returns 0 when the result does not fit the 64 bytes, and then
// nothing is appended.
void appendTime(std::string& out, const char* format, s64 t) {
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm local{};
    localtime_r(&tt, &local);
    char buf[64];
    const size_t n = std::strftime(buf, sizeof buf, format, &local);
    out.append(buf, n);
}

void appendFormat(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void appendFormat(std::string& out, const char* format, ...) {
    char buf[256];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    // vsnprintf returns the length the full text would have had, not what it stored, so it is
    // capped: a result of 300 appends the 255 characters that fit. A negative return, an encoding
    // error, appends nothing.
    if (n > 0) out.append(buf, static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1);
}

}  // namespace qel_payout_log

cQelPayoutLog::cQelPayoutLog(std::string folder) : mFolder(std::move(folder)) {}

// The caller owns the returned object.
cQelPayoutLog* cQelPayoutLog::createFromSettings() {
    std::string folder = platform::ini::platformSetting("payout", "log_folder", "");
    return folder.empty() ? nullptr : new cQelPayoutLog(std::move(folder));
}

std::string cQelPayoutLog::pathOf(const char* className) const {
    return mFolder + "/" + (className ? className : "payout") + ".csv";
}

std::string cQelPayoutLog::headerOf(cQelPayoutBase& payout) {
    qel_payout_log::TextStream own;
    payout.writeLogHeader(&own);
    return "Start,End,Station,CreditRoom,Game,Rate,Factor,Bet,BaseWin,BaseWin/Bet,Multiplier,FinalWin,CounterA,"
           "CounterB,FinalWin/Bet,Counter1,Counter2,Counter3,Counter4,Counter5,Counter6,Counter7,Counter8,"
           "Counter9" +
        own.mText;
}

std::string cQelPayoutLog::lineOf(cQelPayoutBase& p, s64 now) {
    std::string line;
    qel_payout_log::appendTime(line, "%Y/%m/%d %H:%M:%S", p.mStartTime);
    qel_payout_log::appendTime(line, ",%Y/%m/%d %H:%M:%S", now);
    f32 rate = 0.0f;
    f32 factor = 0.0f;
    cQelPayoutSatellite* payout = cQelPayoutSatellite::getInstance();
    // Rate and factor stay 0.00 in the line when there is no satellite payout object or the
    // station is negative.
    if (payout && p.mStation >= 0) {
        const cQelPayoutManagedData* seat = payout->getManagedData(static_cast<u32>(p.mStation));
        const u32 kind = static_cast<u32>(p.mKind);
        rate = seat->getActualRate(kind);
        factor = seat->getFactor(kind);
    }
    // A game without a bet logs 0 instead of dividing by zero; a bet of 200 with a base win of 150
    // logs 0.75.
    const f64 perBet = p.mBet ? static_cast<f64>(p.mBaseWin) / p.mBet : 0.0;
    const f64 finalPerBet = p.mBet ? static_cast<f64>(p.mFinalWin) / p.mBet : 0.0;
    // With the two times already in the line, these 22 values fill the 24 fixed names of headerOf.
    // The multiplier column holds the value looked up for mMultiplier, not the stored index.
    qel_payout_log::appendFormat(
        line, ",%d,%d,%s,%1.2f,%1.2f,%d,%d,%f,%f,%d,%d,%d,%f,%d,%d,%d,%d,%d,%d,%d,%d,%d", p.mStation, p.mCreditRoom,
        p.getGameName(), static_cast<f64>(rate), static_cast<f64>(factor), static_cast<s32>(p.mBet),
        static_cast<s32>(p.mBaseWin), perBet, static_cast<f64>(cQelPayoutBase::getPayoutMultiplier(p.mMultiplier)),
        static_cast<s32>(p.mFinalWin), p.mCounterA, p.mCounterB, finalPerBet, p.mCounter[0], p.mCounter[1],
        p.mCounter[2], p.mCounter[3], p.mCounter[4], p.mCounter[5], p.mCounter[6], p.mCounter[7], p.mCounter[8]);
    qel_payout_log::TextStream own;
    p.writeLogColumns(&own);
    return line + own.mText;
}

bool cQelPayoutLog::write(cQelPayoutBase& payout) {
    const char* name = payout.getClassName();
    // An object without a class name has no file; that counts as success, so neither counter
    // moves.
    if (!name) return true;
    const std::string path = pathOf(name);
    std::string text;
    FILE* f = std::fopen(path.c_str(), "a");
    bool ok = f != nullptr;
    if (ok) {
        // The position of a file opened for appending is not reliable before the first write, so
        // it is moved to the end; offset 0 there means the file is new or empty and needs its
        // header.
        if (std::fseek(f, 0, SEEK_END) == 0 && std::ftell(f) == 0) text = headerOf(payout) + "\n";
        text += lineOf(payout, static_cast<s64>(std::time(nullptr))) + "\n";
        ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
        // fclose stands first so that the file is closed even after a short fwrite. Its result
        // counts too, because buffered text may not reach the disk until then.
        ok = std::fclose(f) == 0 && ok;
    }
    if (ok) {
        ++mLines;
        return true;
    }
    const int error = errno;
    ++mErrors;
    if (mReported != path) {
        mReported = path;
        std::printf("payout log: cannot write %s: %s; the line is dropped, play goes on\n", path.c_str(),
                    std::strerror(error));
        std::fflush(stdout);
    }
    return false;
}
