#pragma once
// Integer rectangles and their subtraction.

#include "engine/base/VxTypes.h"

// Covers left <= x < right and top <= y < bottom.
struct VxRect {
    s32 left;
    s32 top;
    s32 right;
    s32 bottom;
};

inline bool operator==(const VxRect& a, const VxRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Writes the parts of a that lie outside b into out (at most four pieces
// that never overlap) and returns their number: a itself (1) when the two do
// not overlap (touching edges do not overlap, and an empty b removes
// nothing), 0 when b covers a.
int subtractRect(const VxRect& a, const VxRect& b, VxRect out[4]);
