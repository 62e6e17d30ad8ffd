#pragma once
// Copies of a few hundred bytes at most, of a length known only at run
// time, as the datagram paths make them (a chunk into a queue block, a
// datagram into a receive buffer): by 16-byte moves, the last one
// overlapping. Left to itself the compiler makes such a copy with a string
// instruction whose start-up costs more than the copy. Any thread.

#include <cstddef>
#include <cstring>

#include "engine/base/VxTypes.h"

namespace nNetwork {

// n bytes from `from` to `to`; the two ranges must not overlap.
inline void copyBytes(void* to, const void* from, size_t n) {
    u8* d = static_cast<u8*>(to);
    const u8* s = static_cast<const u8*>(from);
    if (n < 16) {
        if (n >= 8) {
            u64 a, b;
            std::memcpy(&a, s, 8);
            std::memcpy(&b, s + n - 8, 8);
            std::memcpy(d, &a, 8);
            std::memcpy(d + n - 8, &b, 8);
        } else if (n >= 4) {
            u32 a, b;
            std::memcpy(&a, s, 4);
            std::memcpy(&b, s + n - 4, 4);
            std::memcpy(d, &a, 4);
            std::memcpy(d + n - 4, &b, 4);
        } else if (n > 0) {
            const u8 first = s[0], middle = s[n / 2], last = s[n - 1];
            d[0] = first;
            d[n / 2] = middle;
            d[n - 1] = last;
        }
        return;
    }
    struct Piece {
        u8 mBytes[16];
    };
    const size_t last = n - 16;
    Piece tail;
    std::memcpy(&tail, s + last, 16);
    for (size_t i = 0; i < last; i += 16) {
        Piece p;
        std::memcpy(&p, s + i, 16);
        std::memcpy(d + i, &p, 16);
    }
    std::memcpy(d + last, &tail, 16);
}

}  // namespace nNetwork
