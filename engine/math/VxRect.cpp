/*
 * Cuts one rectangle out of another and returns what is left as disjoint pieces. Disjoint or empty
 * input is settled first; otherwise four flags, one per side of a that sticks out of b, form a
 * mask that selects the pieces. Both the split and the order of the pieces are fixed per mask. a
 * and b must not refer to elements of out, because several cases read them again after storing the
 * first piece.
 */
#include "engine/math/VxRect.h"

int subtractRect(const VxRect& a, const VxRect& b, VxRect out[4]) {
    // Tested apart from overlap, because a zero-width b strictly inside a still passes the overlap
    // comparisons and would split a in two.
    const bool emptyB = b.right <= b.left || b.bottom <= b.top;
    const bool overlap = b.left < a.right && a.left < b.right && b.top < a.bottom && a.top < b.bottom;
    if (emptyB || !overlap) {
        out[0] = a;
        return 1;
    }

    // Strict comparisons: where the edges coincide the flag stays clear, so no piece of zero width
    // or height is written.
    const bool left = a.left < b.left;
    const bool right = b.right < a.right;
    const bool top = a.top < b.top;
    const bool bottom = b.bottom < a.bottom;

    // Pieces in a fixed order for each combination of the sides of a that
    // stick out of b.
    const VxRect aboveFull{a.left, a.top, a.right, b.top};
    // A full strip is a valid rectangle only when its side's flag is set; otherwise its edges may
    // be reversed. The cases below use just the strips whose flags they carry.
    const VxRect belowFull{a.left, b.bottom, a.right, a.bottom};
    const VxRect leftFull{a.left, a.top, b.left, a.bottom};
    const VxRect rightFull{b.right, a.top, a.right, a.bottom};

    int n = 0;
    switch ((left ? 8 : 0) | (right ? 4 : 0) | (top ? 2 : 0) | (bottom ? 1 : 0)) {
        case 0x0:  // covered
            break;
        case 0x1: out[n++] = belowFull; break;
        case 0x2: out[n++] = aboveFull; break;
        case 0x3:
            out[n++] = belowFull;
            out[n++] = aboveFull;
            break;
        case 0x4: out[n++] = rightFull; break;
        case 0x5:
            out[n++] = belowFull;
            out[n++] = VxRect{b.right, a.top, a.right, b.bottom};
            break;
        // Example: a = (0, 0, 10, 10), b = (-5, 4, 6, 20) gives (0, 0, 10, 4) and (6, 4, 10, 10).
        // The second piece starts at b.top because the first already holds the corner.
        case 0x6:
            out[n++] = aboveFull;
            out[n++] = VxRect{b.right, b.top, a.right, a.bottom};
            break;
        // Here the side strip takes the full height and the strips above and below stop at
        // b.right; in 0xD and 0xE the horizontal strip is the full one instead.
        case 0x7:
            out[n++] = rightFull;
            out[n++] = VxRect{a.left, a.top, b.right, b.top};
            out[n++] = VxRect{a.left, b.bottom, b.right, a.bottom};
            break;
        case 0x8: out[n++] = leftFull; break;
        case 0x9:
            out[n++] = belowFull;
            out[n++] = VxRect{a.left, a.top, b.left, b.bottom};
            break;
        case 0xA:
            out[n++] = aboveFull;
            out[n++] = VxRect{a.left, b.top, b.left, a.bottom};
            break;
        case 0xB:
            out[n++] = leftFull;
            out[n++] = VxRect{b.left, a.top, a.right, b.top};
            out[n++] = VxRect{b.left, b.bottom, a.right, a.bottom};
            break;
        case 0xC:
            out[n++] = leftFull;
            out[n++] = rightFull;
            break;
        case 0xD:
            out[n++] = belowFull;
            out[n++] = VxRect{a.left, a.top, b.left, b.bottom};
            out[n++] = VxRect{b.right, a.top, a.right, b.bottom};
            break;
        case 0xE:
            out[n++] = aboveFull;
            out[n++] = VxRect{a.left, b.top, b.left, a.bottom};
            out[n++] = VxRect{b.right, b.top, a.right, a.bottom};
            break;
        // A hole: (3, 3, 7, 7) out of (0, 0, 10, 10) leaves areas 30, 30, 12 and 12, together 84 =
        // 100 - 16. This is the case that fills all of out.
        default:  // all four sides stick out
            out[n++] = leftFull;
            out[n++] = rightFull;
            out[n++] = VxRect{b.left, a.top, b.right, b.top};
            out[n++] = VxRect{b.left, b.bottom, b.right, a.bottom};
            break;
    }
    return n;
}
