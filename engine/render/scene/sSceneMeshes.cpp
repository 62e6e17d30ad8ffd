/*
 * Builds the vertex data of the shared meshes in plain memory, without any device call. A shape
 * starts as a coarse triangle list, an octahedron or a cube, is refined by splitting triangles,
 * and is then shaped by moving points onto the unit sphere or pulling them in at the edges.
 * meshVertices expands such a list into unindexed vertices of twenty floats. Order carries meaning
 * throughout: corner order fixes the winding, and the rounded box finds a point's face from its
 * place in the list.
 */
#include "engine/render/scene/sSceneMeshes.h"

#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

#include "engine/math/VxConstants.h"

namespace nSceneMeshes {

namespace {

constexpr f32 kShort = kVxEpsilon;

Point sub(Point a, Point b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point cross(Point a, Point b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
f32 length(Point p) { return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z); }
// A vector too short to divide by is returned unchanged. meshVertices relies on this at the poles,
// where the tangent has no length.
Point normalised(Point p) {
    const f32 l = length(p);
    return l < kShort ? p : Point{p.x / l, p.y / l, p.z / l};
}
Point midpoint(Point a, Point b) { return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f}; }

void add(Triangles& t, Point a, Point b, Point c) {
    t.push_back(a);
    t.push_back(b);
    t.push_back(c);
}

Triangles octahedron() {
    Triangles t;
    for (int i = 0; i < 8; ++i) {
        // The three low bits of i choose the octant, one sign per axis.
        const f32 sx = (i & 1) ? -1.0f : 1.0f, sy = (i & 2) ? -1.0f : 1.0f, sz = (i & 4) ? -1.0f : 1.0f;
        const Point x{sx, 0.0f, 0.0f}, y{0.0f, sy, 0.0f}, z{0.0f, 0.0f, sz};
        // An odd number of negative signs mirrors the triangle, so two corners are swapped to keep
        // it facing outward. For i = 1 the order is (-1,0,0), (0,0,1), (0,1,0), whose normal
        // points along (-1,1,1).
        if (sx * sy * sz > 0.0f)
            add(t, x, y, z);
        else
            add(t, x, z, y);
    }
    return t;
}

// Three corner triangles and a middle one replace each input triangle, in input order and with the
// same winding. Only midpoints are moved to the sphere, so the input corners must already lie on
// it.
Triangles splitFour(const Triangles& in, bool onSphere) {
    Triangles out;
    out.reserve(in.size() * 4);
    // Written as i + 2 < size so that an empty list does not wrap around below zero.
    for (size_t i = 0; i + 2 < in.size(); i += 3) {
        const Point a = in[i], b = in[i + 1], c = in[i + 2];
        Point ab = midpoint(a, b), bc = midpoint(b, c), ca = midpoint(c, a);
        if (onSphere) ab = normalised(ab), bc = normalised(bc), ca = normalised(ca);
        add(out, a, ab, ca);
        add(out, ab, b, bc);
        add(out, ca, bc, c);
        add(out, ab, bc, ca);
    }
    return out;
}

// Keeps the pair (u, w) of a point within the radius.
void limit(f32& u, f32& w, f32 radius) {
    // Scaling both parts by the same factor keeps the direction. The division is only reached when
    // l exceeds the radius, so it is never by zero.
    const f32 l = std::sqrt(u * u + w * w);
    if (l > radius) {
        u *= radius / l;
        w *= radius / l;
    }
}

}  // namespace

Triangles sphere(u32 levels) {
    Triangles t = octahedron();
    for (u32 i = 0; i < levels; ++i) t = splitFour(t, true);
    return t;
}

Triangles bisectSphere(u32 levels) {
    Triangles t = octahedron();
    for (Point& p : t) p = normalised(p);
    for (u32 level = 0; level < levels; ++level) {
        Triangles out;
        out.reserve(t.size() * 2);
        for (size_t i = 0; i + 2 < t.size(); i += 3) {
            // The new point always lies on the first edge and c is kept, so each octahedron face
            // becomes a fan around its third corner. Two levels give 8 * 4 = 32 triangles.
            const Point a = t[i], b = t[i + 1], c = t[i + 2], m = normalised(midpoint(a, b));
            add(out, a, m, c);
            add(out, m, b, c);
        }
        t = std::move(out);
    }
    return t;
}

Triangles roundedBox(u32 levels) {
    // Faces in thirds of the list: +-x, +-y, +-z.
    Triangles t;
    for (u32 axis = 0; axis < 3; ++axis) {
        for (f32 s : {1.0f, -1.0f}) {
            auto corner = [&](f32 u, f32 v) {
                f32 p[3];
                p[axis] = s;
                p[(axis + 1) % 3] = u;
                p[(axis + 2) % 3] = v;
                return Point{p[0], p[1], p[2]};
            };
            // (u, v) axes in cyclic order: u x v points along +axis.
            const Point a = corner(-1, -1), b = corner(1, -1), c = corner(1, 1), d = corner(-1, 1);
            // The same corner order seen from the opposite side would wind the other way, so the
            // negative face reverses it.
            if (s > 0.0f) {
                add(t, a, b, c);
                add(t, a, c, d);
            } else {
                add(t, a, c, b);
                add(t, a, d, c);
            }
        }
    }
    for (u32 i = 0; i < levels; ++i) t = splitFour(t, false);
    // splitFour keeps the faces in order, so each axis owns one third of the points. With 4 levels
    // there are 9216 points, 3072 per axis.
    const size_t third = t.size() / 3;
    for (size_t i = 0; i < t.size(); ++i) {
        Point& p = t[i];
        f32* c[3] = {&p.x, &p.y, &p.z};
        const u32 axis = static_cast<u32>(i / third);
        // Points near a face's centre stay flat, because with the face at 1 the limit is reached
        // only beyond about 0.83. The edge point (1,1,0) has length 1.414 and moves to about
        // (0.919,0.919,0). The second call works on the result of the first.
        limit(*c[axis], *c[(axis + 1) % 3], 1.3f);
        limit(*c[axis], *c[(axis + 2) % 3], 1.3f);
    }
    return t;
}

std::vector<f32> meshVertices(const Triangles& triangles, Fill fill) {
    const bool full = fill != Fill::POSITION;
    // The zero fill is what the POSITION variant leaves in the remaining elements.
    std::vector<f32> out(triangles.size() * kVertexFloats, 0.0f);
    // Smoothed normals: the unit face normals of every triangle with a
    // corner at the position, summed.
    std::map<std::tuple<f32, f32, f32>, Point> smooth;
    for (size_t i = 0; fill == Fill::SMOOTHED && i + 2 < triangles.size(); i += 3) {
        // Face normals are made unit length before summing, so large and small triangles weigh the
        // same.
        const Point n = normalised(cross(sub(triangles[i + 1], triangles[i]), sub(triangles[i + 2], triangles[i])));
        for (size_t k = 0; k < 3; ++k) {
            // Corners are joined only if their coordinates are exactly equal.
            Point& s = smooth[{triangles[i + k].x, triangles[i + k].y, triangles[i + k].z}];
            s = {s.x + n.x, s.y + n.y, s.z + n.z};
        }
    }
    const f32 inv2pi = 0.15915494f, invPi = 0.31830987f;
    auto uOf = [inv2pi](Point p) { return std::atan2(p.z, p.x) * inv2pi + 0.5f; };
    for (size_t i = 0; i < triangles.size(); ++i) {
        const Point p = triangles[i];
        f32* v = out.data() + i * kVertexFloats;
        v[EL_POSITION] = p.x;
        v[EL_POSITION + 1] = p.y;
        v[EL_POSITION + 2] = p.z;
        if (!full) continue;
        const Point n = fill == Fill::SPHERE ? normalised(p) : smooth[{p.x, p.y, p.z}];
        v[EL_NORMAL] = n.x;
        v[EL_NORMAL + 1] = n.y;
        v[EL_NORMAL + 2] = n.z;
        // This is the up axis crossed with the position, (z, 0, -x) before scaling: it follows the
        // circle of latitude and is zero at the poles.
        const Point tangent = normalised(cross({0.0f, 1.0f, 0.0f}, p));
        v[EL_TANGENT] = tangent.x;
        v[EL_TANGENT + 1] = tangent.y;
        v[EL_TANGENT + 2] = tangent.z;
        v[EL_TANGENT + 3] = 1.0f;
        const f32 s = (p.y > 0.0f ? p.y : 0.0f) * 0.5f;
        v[EL_COLOR] = v[EL_COLOR + 1] = v[EL_COLOR + 2] = s;
        v[EL_COLOR + 3] = 1.0f;
        // Around the seam a corner at u' = 1 whose triangle lies on the
        // other side takes 0.
        f32 u = uOf(p);
        // The first corner of this point's own triangle; the list must hold whole triangles, as
        // all three corners are read.
        const size_t first = i - i % 3;
        for (size_t k = first; k < first + 3; ++k)
            if (k != i && std::fabs(uOf(triangles[k]) - u) > 0.5f && u == 1.0f) u = 0.0f;
        v[EL_TEXCOORD] = 1.0f - u;
        // Latitude mapped to 0 at the top (y = 1) and 1 at the bottom.
        v[EL_TEXCOORD + 1] = 1.0f - (std::atan2(p.y, std::sqrt(p.z * p.z + p.x * p.x)) * invPi + 0.5f);
    }
    return out;
}

std::vector<f32> screenQuad() {
    f32 white;
    const u32 colour = 0xFFFFFFFFu;
    // The packed colour is copied bit for bit into the float slot, since a numeric conversion
    // would lose it.
    std::memcpy(&white, &colour, sizeof white);
    return {-1.0f, 1.0f, 0.0f, white, 0.0f, 0.0f, -1.0f, -1.0f, 0.0f, white, 0.0f, 1.0f,
            1.0f,  1.0f, 0.0f, white, 1.0f, 0.0f, 1.0f,  -1.0f, 0.0f, white, 1.0f, 1.0f};
}

std::vector<f32> indexStream() {
    std::vector<f32> out(4096);
    for (u32 i = 0; i < 4096; ++i) out[i] = static_cast<f32>(i);
    return out;
}

}  // namespace nSceneMeshes
