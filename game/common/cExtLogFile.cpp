#include "game/common/cExtLogFile.h"

#include <atomic>

VX_DTI_DEFINE(cExtLogFile, VxFile, 0);

namespace {

char sDevLogFolder[kDevLogFolderSize] = {};
std::atomic<bool> sDevLogDisabled{false};

}  // namespace

u32 cExtLogFile::write(const void* buffer, u32 count) {
    if (sDevLogDisabled.load(std::memory_order_acquire)) return 0;
    return VxFile::write(buffer, count);
}

void setDevLogFolder(const char* text) {
    u32 n = 0;
    if (text)
        for (; n + 1 < kDevLogFolderSize && text[n] != '\0'; ++n) sDevLogFolder[n] = text[n];
    sDevLogFolder[n] = '\0';
}

const char* getDevLogFolder() { return sDevLogFolder; }

void disableDevLog() { sDevLogDisabled.store(true, std::memory_order_release); }

bool isDevLogDisabled() { return sDevLogDisabled.load(std::memory_order_acquire); }
