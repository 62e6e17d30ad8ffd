#pragma once
// The game shell's development log: a file whose writes obey the
// program-wide development-log switch. The main system switches the log
// off while it is constructed and nothing switches it on again, so the
// programs write no development log.

#include "engine/core/VxFile.h"

class cExtLogFile : public VxFile {
    VX_DTI_DECLARE(cExtLogFile)

public:
    cExtLogFile() = default;
    ~cExtLogFile() override = default;

    // Writes nothing and returns 0 while the development log is off;
    // otherwise the file's own write.
    u32 write(const void* buffer, u32 count) override;
};

inline constexpr u32 kDevLogFolderSize = 260;

// Copies the folder text, at most 259 bytes and always the terminator.
void setDevLogFolder(const char* text);
const char* getDevLogFolder();
// Switches the development log off; nothing switches it back on.
void disableDevLog();
bool isDevLogDisabled();
