// The oracle's sampling and distance functions (see ShapeOracleSupport.h),
// compiled like the product: the shape tests spend most of their time here.

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/collision/tests/ShapeOracleSupport.h"

namespace shape_oracle {

// Builds reference shapes in double arithmetic: each builder pairs a distance function with points
// on the shape's surface, and sampledGap feeds the points of one shape to the function of the
// other. The solid shapes give negative distances inside, while the triangle's distance is never
// negative. The functions capture their numbers by value, so a Shape does not depend on the
// builder's locals or on the engine shape it came from.
double segmentDist(D3 p, D3 a, D3 b) {
    const D3 ab = b - a;
    const double l = dot(ab, ab);
    const double t = l > 0 ? std::clamp(dot(p - a, ab) / l, 0.0, 1.0) : 0.0;
    return len(p - (a + ab * t));
}

double boxSdf(D3 p, D3 lo, D3 hi) {
    const D3 c = (lo + hi) * 0.5, h = (hi - lo) * 0.5;
    // Per axis, how far p lies beyond the nearer face, negative between the faces. For a box from
    // -1 to 1, p = (3, 0, 0) gives q = (2, -1, -1) and distance 2; p = (0.5, 0, 0) gives (-0.5,
    // -1, -1) and distance -0.5.
    const D3 q{std::fabs(p.x - c.x) - h.x, std::fabs(p.y - c.y) - h.y, std::fabs(p.z - c.z) - h.z};
    const D3 o{std::max(q.x, 0.0), std::max(q.y, 0.0), std::max(q.z, 0.0)};
    return len(o) + std::min(std::max(q.x, std::max(q.y, q.z)), 0.0);
}

std::vector<D3> sphereSamples(D3 c, double r, int n) {
    std::vector<D3> out;
    for (int i = 0; i < n; ++i) {
        // Equal steps in z cover equal areas of the sphere. The half step keeps z off the poles: n
        // = 4 gives 0.75, 0.25, -0.25, -0.75, so the root below never sees a negative number.
        const double z = 1.0 - 2.0 * (i + 0.5) / n, a = i * 2.399963229728653;
        const double s = std::sqrt(1.0 - z * z);
        out.push_back(c + D3{s * std::cos(a), s * std::sin(a), z} * r);
    }
    return out;
}

Shape sphereShape(const VxSphere& s) {
    const D3 c = d3(s.pos);
    const double r = s.r;
    return {[c, r](D3 p) { return len(p - c) - r; }, sphereSamples(c, r, 4000)};
}

// u must have unit length: e2 is not normalised and is a unit vector only because u and e1 are.
void perpendiculars(D3 u, D3* e1, D3* e2) {
    // A u close to the x axis would leave almost nothing to normalise, so the y axis takes over: u
    // = (1, 0, 0) gives w0 = (0, 0, 1).
    const D3 w0 = len(cross(u, D3{1, 0, 0})) > 0.1 ? cross(u, D3{1, 0, 0}) : cross(u, D3{0, 1, 0});
    *e1 = w0 * (1.0 / len(w0));
    *e2 = cross(u, *e1);
}

Shape capsuleShape(const VxCapsule& k) {
    const D3 a = d3(k.p0), b = d3(k.p1);
    const double r = k.r;
    Shape s{[a, b, r](D3 p) { return segmentDist(p, a, b) - r; }, {}};
    // The two end spheres (the parts outside the other one's reach drop out
    // below) and rings round the axis.
    for (D3 q : sphereSamples(a, r, 3000)) s.surface.push_back(q);
    for (D3 q : sphereSamples(b, r, 3000)) s.surface.push_back(q);
    const double l = len(b - a);
    // With both ends in one place there is no axis to divide by, and the end spheres alone make
    // the surface.
    if (l > 1e-9) {
        D3 e1, e2;
        perpendiculars((b - a) * (1.0 / l), &e1, &e2);
        for (int i = 0; i <= 80; ++i)
            for (int j = 0; j < 100; ++j) {
                const double ang = j * 2 * M_PI / 100;
                s.surface.push_back(a + (b - a) * (i / 80.0) + (e1 * std::cos(ang) + e2 * std::sin(ang)) * r);
            }
    }
    // Drops sphere points buried in the body. With a = (0, 0, 0), b = (0, 0, 2) and r = 0.5, the
    // point (0, 0, 0.5) has distance -0.5 and goes; the tolerance only absorbs rounding.
    std::vector<D3> on;
    for (D3 q : s.surface)
        if (std::fabs(s.sdf(q)) < 1e-6) on.push_back(q);
    s.surface = on;
    return s;
}

std::vector<D3> boxSamples(D3 lo, D3 hi, int n) {
    std::vector<D3> out;
    for (int face = 0; face < 6; ++face)
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j <= n; ++j) {
                const double u = double(i) / n, v = double(j) / n;
                // Two faces per axis, the odd one on the high side: face 3 fixes y at hi.y and
                // lets z and x run.
                const int k = face / 2;
                D3 p;
                double* c = &p.x;
                c[k] = face % 2 ? (&hi.x)[k] : (&lo.x)[k];
                const int a = (k + 1) % 3, b = (k + 2) % 3;
                c[a] = (&lo.x)[a] + ((&hi.x)[a] - (&lo.x)[a]) * u;
                c[b] = (&lo.x)[b] + ((&hi.x)[b] - (&lo.x)[b]) * v;
                out.push_back(p);
            }
    return out;
}

Shape aabbShape(const VxAABB& b) {
    const D3 lo = d3(b.minpos), hi = d3(b.maxpos);
    return {[lo, hi](D3 p) { return boxSdf(p, lo, hi); }, boxSamples(lo, hi, 60)};
}

Shape obbShape(const VxOBB& o) {
    D3 ax[3];
    for (int i = 0; i < 3; ++i) ax[i] = {o.coord.m[i][0], o.coord.m[i][1], o.coord.m[i][2]};
    const D3 c{o.coord.m[3][0], o.coord.m[3][1], o.coord.m[3][2]};
    const D3 e = d3(o.extent);
    Shape s{[=](D3 p) {
                // The dot products are coordinates in the box's own frame only while the axes are
                // perpendicular unit vectors.
                const D3 q = p - c;
                return boxSdf(D3{dot(q, ax[0]), dot(q, ax[1]), dot(q, ax[2])}, D3{} - e, e);
            },
            {}};
    for (D3 q : boxSamples(D3{} - e, e, 60)) s.surface.push_back(c + ax[0] * q.x + ax[1] * q.y + ax[2] * q.z);
    return s;
}

Shape cylinderShape(const VxCylinder& k) {
    const D3 a = d3(k.p0), b = d3(k.p1);
    const double r = k.r, l = len(b - a);
    // The ends must lie apart, since the axis is divided by its length.
    const D3 u = (b - a) * (1.0 / l);
    Shape s{[=](D3 p) {
                const double t = dot(p - a, u);
                const double radial = len(p - (a + u * t));
                // Overshoot past the side and past the nearer cap. For r = 1 and an axis from z =
                // 0 to 4, the point (4, 0, 8) gives dx = 3, dy = 4 and distance 5.
                const double dx = radial - r, dy = std::fabs(t - l / 2) - l / 2;
                return std::min(std::max(dx, dy), 0.0) + std::hypot(std::max(dx, 0.0), std::max(dy, 0.0));
            },
            {}};
    D3 e1, e2;
    perpendiculars(u, &e1, &e2);
    for (int i = 0; i <= 60; ++i)
        for (int j = 0; j < 120; ++j) {
            const double ang = j * 2 * M_PI / 120;
            const D3 radial = e1 * std::cos(ang) + e2 * std::sin(ang);
            s.surface.push_back(a + u * (l * i / 60) + radial * r);
            s.surface.push_back(a + radial * (r * i / 60));
            s.surface.push_back(b + radial * (r * i / 60));
        }
    return s;
}

Shape triangleShape(const VxTriangle& t) {
    const D3 a = d3(t.p0), b = d3(t.p1), c = d3(t.p2);
    Shape s;
    for (int i = 0; i <= 200; ++i)
        for (int j = 0; i + j <= 200; ++j) s.surface.push_back(a + (b - a) * (i / 200.0) + (c - a) * (j / 200.0));
    // Unsigned distance to the triangle by its samples, refined by the plane
    // distance where the foot falls inside.
    const D3 n0 = cross(b - a, c - a);
    const D3 n = n0 * (1.0 / len(n0));
    s.sdf = [a, b, c, n](D3 p) {
        // Where the foot is on the inner side of all three edges, the plane distance is exact;
        // elsewhere the nearest point is on an edge. Since n comes from the same corners, either
        // winding works.
        const D3 foot = p - n * dot(p - a, n);
        const auto side = [&](D3 x, D3 y) { return dot(cross(y - x, foot - x), n) >= 0; };
        if (side(a, b) && side(b, c) && side(c, a)) return std::fabs(dot(p - a, n));
        return std::min({segmentDist(p, a, b), segmentDist(p, b, c), segmentDist(p, c, a)});
    };
    return s;
}

// Both directions are needed, as a corner touching a face shows only in the samples of the shape
// that has the corner. For shapes apart, the result is never below the true gap.
double sampledGap(const Shape& a, const Shape& b) {
    double best = std::numeric_limits<double>::max();
    for (D3 p : a.surface) best = std::min(best, b.sdf(p));
    for (D3 p : b.surface) best = std::min(best, a.sdf(p));
    return best;
}

}  // namespace shape_oracle
