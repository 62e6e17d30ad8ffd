#pragma once
// The payout log: one CSV line for every game a payout object ends, in a
// file per payout class (<folder>/<class name>.csv) that starts with its
// header line. The folder comes from the platform settings (section
// "payout", key "log_folder"); without one no log is written. Each line is
// appended and the file closed again, so every line reaches the disk. A
// file that cannot be written (a missing or read-only folder, a full disk)
// raises the log error, reported once per file, and the line is dropped:
// play, the payout totals and the credit go on untouched. Frame thread only.

#include <string>

#include "engine/base/VxTypes.h"

class cQelPayoutBase;

class cQelPayoutLog {
public:
    // The log of the folder (empty: none).
    explicit cQelPayoutLog(std::string folder);
    // The log of the platform settings' folder; null without one.
    static cQelPayoutLog* createFromSettings();

    const std::string& getFolder() const { return mFolder; }
    std::string pathOf(const char* className) const;
    // Writes the object's line (and the file's header when the file is
    // new or empty); false when it could not be written.
    bool write(cQelPayoutBase& payout);
    // The header line of the object's file, and its line, without the line end.
    static std::string headerOf(cQelPayoutBase& payout);
    static std::string lineOf(cQelPayoutBase& payout, s64 now);

    bool hasError() const { return mErrors != 0; }
    u32 getErrorCount() const { return mErrors; }
    u32 getLineCount() const { return mLines; }

private:
    std::string mFolder;
    std::string mReported;  // the last file whose failure was reported
    u32 mErrors = 0;
    u32 mLines = 0;
};
