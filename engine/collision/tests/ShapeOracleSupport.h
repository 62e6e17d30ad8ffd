#pragma once
// An oracle for shape tests written apart from the code it checks: signed
// distance functions in double precision and dense samples of each shape's
// surface, the sampled gap of two convex shapes, and a seeded maker of
// random shapes. Tests only. The functions that sample and measure are
// compiled apart, optimised like the product (tests/oracle/ShapeOracle.cpp):
// they are most of what the shape tests run.

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "engine/math/VxQuaternion.h"
#include "engine/math/VxShape.h"

namespace shape_oracle {

struct D3 {
    double x, y, z;
};
inline D3 operator+(D3 a, D3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline D3 operator-(D3 a, D3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline D3 operator*(D3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double dot(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline D3 cross(D3 a, D3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double len(D3 a) { return std::sqrt(dot(a, a)); }
inline D3 d3(const VxVector4& v) { return {v.x, v.y, v.z}; }
inline VxVector4 v4(D3 a) { return {float(a.x), float(a.y), float(a.z), 0.0f}; }

double segmentDist(D3 p, D3 a, D3 b);
double boxSdf(D3 p, D3 lo, D3 hi);

// A shape for the oracle: its signed distance and dense samples of its surface.
struct Shape {
    std::function<double(D3)> sdf;
    std::vector<D3> surface;
};

// n points spread evenly over the sphere.
std::vector<D3> sphereSamples(D3 c, double r, int n);
Shape sphereShape(const VxSphere& s);
// Unit vectors at right angles to the unit axis u.
void perpendiculars(D3 u, D3* e1, D3* e2);
Shape capsuleShape(const VxCapsule& k);
// The faces of the box, each an (n + 1) x (n + 1) grid.
std::vector<D3> boxSamples(D3 lo, D3 hi, int n);
Shape aabbShape(const VxAABB& b);
Shape obbShape(const VxOBB& o);
Shape cylinderShape(const VxCylinder& k);
Shape triangleShape(const VxTriangle& t);

// min over A's surface of B's distance and the other way round: the signed
// gap of two convex shapes (negative when they overlap), up to sampling.
double sampledGap(const Shape& a, const Shape& b);

struct Rng {
    std::mt19937 gen;
    explicit Rng(unsigned seed) : gen(seed) {}
    float uni(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(gen); }
    VxVector4 point(float s) { return {uni(-s, s), uni(-s, s), uni(-s, s), 0.0f}; }
    VxSphere sphere() {
        VxSphere s;
        s.pos = point(2.0f);
        s.r = uni(0.2f, 1.2f);
        return s;
    }
    VxCapsule capsule() { return VxCapsule{point(2.0f), point(2.0f), uni(0.2f, 0.8f)}; }
    VxCylinder cylinder() { return VxCylinder{point(1.5f), point(1.5f), uni(0.3f, 1.0f)}; }
    VxAABB aabb() {
        const VxVector4 c = point(1.5f);
        const VxVector4 h{uni(0.2f, 1.2f), uni(0.2f, 1.2f), uni(0.2f, 1.2f), 0.0f};
        return VxAABB{VxVector4{c.x - h.x, c.y - h.y, c.z - h.z, 0.0f},
                      VxVector4{c.x + h.x, c.y + h.y, c.z + h.z, 0.0f}};
    }
    VxOBB obb() {
        // A rotation from a random unit quaternion.
        float q[4];
        float n = 0;
        for (float& x : q) {
            x = uni(-1, 1);
            n += x * x;
        }
        n = std::sqrt(n);
        for (float& x : q) x /= n;
        const float w = q[0], x = q[1], y = q[2], z = q[3];
        VxOBB o;
        o.coord = quaternionFrame({x, y, z, w}, {uni(-1.5f, 1.5f), uni(-1.5f, 1.5f), uni(-1.5f, 1.5f), 0.0f});
        o.extent = {uni(0.2f, 1.0f), uni(0.2f, 1.0f), uni(0.2f, 1.0f), 0.0f};
        return o;
    }
    VxTriangle triangle() { return VxTriangle{point(2.0f), point(2.0f), point(2.0f)}; }
};

}  // namespace shape_oracle
