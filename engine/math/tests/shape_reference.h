/*
 * Computes distances, crossings and box intervals in double precision, and draws the random shapes
 * to try them on. Engine shapes are first widened to D3, Linear or Box; segments, rays and lines
 * all become one Linear that differs only in its parameter range. The larger queries are built
 * from the smaller ones: segment to triangle uses point to triangle and span to span, which in
 * turn use point to span. Oriented boxes are handled by moving points into box space and using an
 * ordinary Box there. The generator holds the only state that lasts between calls.
 */
#pragma once
// Double-precision reference geometry for the shape-test property tests:
// closed forms and exhaustive candidate sets, written independently of the
// single-precision kernels under test.

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "engine/math/VxShape.h"

namespace ref {

struct D3 {
    double x = 0, y = 0, z = 0;
};
// Drops w, which in some shapes carries a radius or a plane distance.
inline D3 d3(const VxVector4& v) { return D3{v.x, v.y, v.z}; }
inline D3 operator+(D3 a, D3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline D3 operator-(D3 a, D3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline D3 operator*(D3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double dot(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline D3 cross(D3 a, D3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double len(D3 a) { return std::sqrt(dot(a, a)); }
inline double dist(D3 a, D3 b) { return len(a - b); }
inline double comp(D3 a, int i) { return i == 0 ? a.x : (i == 1 ? a.y : a.z); }

constexpr double kInf = std::numeric_limits<double>::infinity();

// A linear span P + u s with s in [lo, hi] (bounds may be infinite).
struct Linear {
    D3 p, u;
    double lo, hi;
    // s must be finite: infinity times a zero direction component is NaN.
    D3 at(double s) const { return p + u * s; }
};

// The direction is not normalised, so s is a fraction of the segment, 0 at p0 and 1 at p1.
inline Linear segment(const VxLineSegment& s) { return {d3(s.p0), d3(s.p1) - d3(s.p0), 0.0, 1.0}; }
inline Linear ray(const VxRay& r) { return {d3(r.from), d3(r.dir), 0.0, kInf}; }
inline Linear line(const VxLine& l) { return {d3(l.from), d3(l.dir), -kInf, kInf}; }

// Parameter of the point of the span nearest x, and the distance.
inline double pointLinear(const Linear& l, D3 x, double* sOut = nullptr) {
    const double uu = dot(l.u, l.u);
    // A span without length has no direction to project on; s = 0 then measures to its start
    // point.
    double s = uu > 0 ? dot(l.u, x - l.p) / uu : 0.0;
    s = std::clamp(s, l.lo, l.hi);
    if (std::isinf(s)) s = 0.0;
    if (sOut) *sOut = s;
    return dist(x, l.at(s));
}

// Exact distance between two linear spans: the interior critical point when
// it lies inside both ranges, else the best boundary candidate.
inline double linearLinear(const Linear& A, const Linear& B) {
    double best = kInf;
    const D3 w = A.p - B.p;
    const double a = dot(A.u, A.u), b = dot(A.u, B.u), c = dot(B.u, B.u), d = dot(A.u, w), e = dot(B.u, w);
    // Equals a * c times the squared sine of the angle between the spans. The test below is
    // relative to a * c, so the lengths of the directions do not affect what counts as parallel.
    const double den = a * c - b * b;
    if (den > 1e-14 * a * c && a > 0 && c > 0) {
        // Zero derivative in both parameters. For A along x from the origin and B along y through
        // (2, 0, 1), d = -2, b = e = 0 and a = c = 1, giving s = 2, t = 0 and distance 1.
        const double s = (b * e - c * d) / den, t = (a * e - b * d) / den;
        if (s >= A.lo && s <= A.hi && t >= B.lo && t <= B.hi) best = dist(A.at(s), B.at(t));
    }
    // The squared distance is convex in s and t, so a minimum outside the ranges moves to a finite
    // end of one span, matched with its nearest point on the other.
    for (double s : {A.lo, A.hi})
        if (std::isfinite(s)) best = std::min(best, pointLinear(B, A.at(s)));
    for (double t : {B.lo, B.hi})
        if (std::isfinite(t)) best = std::min(best, pointLinear(A, B.at(t)));
    if (std::isinf(best)) best = pointLinear(B, A.p);  // two parallel lines
    return best;
}

inline double pointTriangle(D3 p, D3 a, D3 b, D3 c) {
    const D3 n = cross(b - a, c - a);
    const double nn = dot(n, n);
    // nn is the square of twice the area; a triangle with almost none has no usable normal and is
    // measured by its edges alone.
    if (nn > 1e-24) {
        // n is not unit length, so the height is divided by nn: with n = (0, 0, 4) and a point 2
        // above the plane, h = 8 / 16 = 0.5 and n * h = (0, 0, 2).
        const double h = dot(p - a, n) / nn;
        const D3 q = p - n * h;
        const bool inside =
            dot(cross(b - a, q - a), n) >= 0 && dot(cross(c - b, q - b), n) >= 0 && dot(cross(a - c, q - c), n) >= 0;
        if (inside) return dist(p, q);
    }
    const Linear e0{a, b - a, 0, 1}, e1{b, c - b, 0, 1}, e2{c, a - c, 0, 1};
    return std::min({pointLinear(e0, p), pointLinear(e1, p), pointLinear(e2, p)});
}

// Segment crossing with a triangle (exact, no tolerance): fraction along the segment.
inline bool segmentCrossesTriangle(D3 p0, D3 p1, D3 a, D3 b, D3 c, double* fOut = nullptr) {
    const D3 n = cross(b - a, c - a);
    const double g = dot(n, p1 - p0);
    // Parallel segments, those lying in the plane and triangles without area count as not
    // crossing; segmentTriangle still finds their distance through ends and edges.
    if (g == 0) return false;
    // With n = (0, 0, 1), a plane at z = 0 and a segment from z = 1 to z = -3, g = -4 and f =
    // 0.25.
    const double f = -dot(n, p0 - a) / g;
    if (f < 0 || f > 1) return false;
    const D3 q = p0 + (p1 - p0) * f;
    // Written before the inside test, so the fraction means a crossing only when the function
    // returns true.
    if (fOut) *fOut = f;
    return dot(cross(b - a, q - a), n) >= 0 && dot(cross(c - b, q - b), n) >= 0 && dot(cross(a - c, q - c), n) >= 0;
}

inline double segmentTriangle(D3 p0, D3 p1, D3 a, D3 b, D3 c) {
    // Without a crossing the closest pair involves an end of the segment or an edge of the
    // triangle, so five candidates are enough.
    if (segmentCrossesTriangle(p0, p1, a, b, c)) return 0.0;
    const Linear s{p0, p1 - p0, 0, 1};
    return std::min({pointTriangle(p0, a, b, c), pointTriangle(p1, a, b, c), linearLinear(s, {a, b - a, 0, 1}),
                     linearLinear(s, {b, c - b, 0, 1}), linearLinear(s, {c, a - c, 0, 1})});
}

// lo must not exceed hi on any axis, since std::clamp requires ordered bounds.
struct Box {
    D3 lo, hi;
};
inline Box box(const VxAABB& b) { return {d3(b.minpos), d3(b.maxpos)}; }

inline double pointBox(D3 p, const Box& b) {
    const D3 q{std::clamp(p.x, b.lo.x, b.hi.x), std::clamp(p.y, b.lo.y, b.hi.y), std::clamp(p.z, b.lo.z, b.hi.z)};
    return dist(p, q);
}

// Distance from a linear span to a box by ternary search on the convex
// distance function (infinite ranges cut at +-span).
inline double linearBox(const Linear& l, const Box& b, double span = 1.0e4) {
    double lo = std::isfinite(l.lo) ? l.lo : -span, hi = std::isfinite(l.hi) ? l.hi : span;
    // Each step keeps two thirds of the range; after 120 steps about 1e-21 of it is left, below
    // what a double can resolve here.
    for (int i = 0; i < 120; ++i) {
        const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
        if (pointBox(l.at(m1), b) <= pointBox(l.at(m2), b))
            hi = m2;
        else
            lo = m1;
    }
    return pointBox(l.at((lo + hi) / 2), b);
}

// Slab interval of a linear span against a box (exact, zero components
// handled as parallel). Returns false when they miss.
inline bool linearBoxInterval(const Linear& l, const Box& b, double* tEnter, double* tExit) {
    double t0 = l.lo, t1 = l.hi;
    for (int i = 0; i < 3; ++i) {
        const double u = comp(l.u, i), p = comp(l.p, i), lo = comp(b.lo, i), hi = comp(b.hi, i);
        // Dividing by zero would give NaN for a start point exactly on a face, so a parallel axis
        // is decided by position alone.
        if (u == 0) {
            if (p < lo || p > hi) return false;
            continue;
        }
        double a = (lo - p) / u, c = (hi - p) / u;
        // A negative direction meets the far face first. For p = 3, u = -2 and a slab from -1 to
        // 1, a = 2 and c = 1 are swapped to enter at 1 and leave at 2.
        if (a > c) std::swap(a, c);
        t0 = std::max(t0, a);
        t1 = std::min(t1, c);
        // Strict, so a span that only touches an edge or corner counts as a hit. The outputs stay
        // unwritten on a miss.
        if (t0 > t1) return false;
    }
    *tEnter = t0;
    *tExit = t1;
    return true;
}

// --- random inputs ------------------------------------------------------------------------

struct Rng {
    // Each draw advances this one generator, so adding or reordering calls changes all later
    // shapes for the same seed.
    std::mt19937 gen;
    explicit Rng(unsigned seed) : gen(seed) {}
    float uni(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(gen); }
    // Gives 0 to n - 1; n must be at least 1.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(gen); }
    VxVector4 point(float s = 10.0f) { return VxVector4{uni(-s, s), uni(-s, s), uni(-s, s), 0.0f}; }
    VxVector4 unit() {
        for (;;) {
            const VxVector4 v = point(1.0f);
            const float l2 = v.x * v.x + v.y * v.y + v.z * v.z;
            // Keeping only points inside the unit ball makes the directions uniform, where a cube
            // would favour its corners; the lower bound avoids scaling up a tiny vector.
            if (l2 > 0.01f && l2 <= 1.0f) {
                const float inv = 1.0f / std::sqrt(l2);
                return VxVector4{v.x * inv, v.y * inv, v.z * inv, 0.0f};
            }
        }
    }
    VxAABB aabb() {
        const VxVector4 c = point(5.0f);
        // Half sizes start at 0.1, so no box is flat.
        const VxVector4 h{uni(0.1f, 4.0f), uni(0.1f, 4.0f), uni(0.1f, 4.0f), 0.0f};
        return VxAABB{{c.x - h.x, c.y - h.y, c.z - h.z, 0.0f}, {c.x + h.x, c.y + h.y, c.z + h.z, 0.0f}};
    }
    // Rotation from a random unit quaternion, translated to a random centre.
    VxOBB obb() {
        float q[4];
        float l2;
        do {
            for (float& c : q) c = uni(-1.0f, 1.0f);
            l2 = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
        } while (l2 < 0.01f || l2 > 1.0f);
        const float inv = 1.0f / std::sqrt(l2);
        const float w = q[0] * inv, x = q[1] * inv, y = q[2] * inv, z = q[3] * inv;
        VxOBB o;
        // Each row is a box axis in world space. A quarter turn about z (w = z = 0.7071) makes row
        // 0 equal to (0, 1, 0).
        const float r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y)},
                               {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)},
                               {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)}};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) o.coord.m[i][j] = r[i][j];
            o.coord.m[i][3] = 0.0f;
        }
        const VxVector4 c = point(5.0f);
        o.coord.m[3][0] = c.x;
        o.coord.m[3][1] = c.y;
        o.coord.m[3][2] = c.z;
        o.coord.m[3][3] = 1.0f;
        o.extent = VxVector4{uni(0.1f, 4.0f), uni(0.1f, 4.0f), uni(0.1f, 4.0f), 0.0f};
        return o;
    }
    VxLineSegment segment(float s = 10.0f) { return VxLineSegment{point(s), point(s)}; }
    VxRay ray() { return VxRay{point(), unit()}; }
    VxLine line() { return VxLine{point(), unit()}; }
    VxTriangle triangle() { return VxTriangle{point(), point(), point()}; }
};

// Box-space position of a world point for an orthonormal oriented box.
inline D3 toBoxSpace(const VxOBB& o, D3 p) {
    const D3 c{o.coord.m[3][0], o.coord.m[3][1], o.coord.m[3][2]};
    const D3 d = p - c;
    D3 r;
    r.x = d.x * o.coord.m[0][0] + d.y * o.coord.m[0][1] + d.z * o.coord.m[0][2];
    r.y = d.x * o.coord.m[1][0] + d.y * o.coord.m[1][1] + d.z * o.coord.m[1][2];
    r.z = d.x * o.coord.m[2][0] + d.y * o.coord.m[2][1] + d.z * o.coord.m[2][2];
    return r;
}

inline Box boxOfExtent(const VxOBB& o) {
    return {{-o.extent.x, -o.extent.y, -o.extent.z}, {o.extent.x, o.extent.y, o.extent.z}};
}

}  // namespace ref
