#include "engine/core/VxTextSearch.h"

namespace {
inline unsigned char fold(unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 0x20) : c; }
}  // namespace

const char* findTextNoCase(const char* text, const char* pattern) {
    if (!text || !pattern || !*pattern) return nullptr;
    for (const char* start = text; *start; ++start) {
        const unsigned char* t = reinterpret_cast<const unsigned char*>(start);
        const unsigned char* p = reinterpret_cast<const unsigned char*>(pattern);
        while (*p && *t && fold(*t) == fold(*p)) {
            ++t;
            ++p;
        }
        if (!*p) return start;
        // The rest of the text is shorter than the pattern: no later match.
        if (!*t) return nullptr;
    }
    return nullptr;
}
