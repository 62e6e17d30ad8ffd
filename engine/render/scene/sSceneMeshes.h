#pragma once
// The contents of the scene system's generated textures and shared meshes,
// as plain data (the scene system makes its device objects from them; tests
// compare against them). Any thread.

#include <vector>

#include "engine/base/VxTypes.h"

namespace nSceneMeshes {

struct Point {
    f32 x, y, z;
};
// Triangle lists, three points per triangle, wound counter-clockwise seen
// from outside.
using Triangles = std::vector<Point>;

// The octahedron split `levels` times four ways, midpoints on the unit
// sphere.
Triangles sphere(u32 levels);
// The octahedron's triangles halved `levels` times across their first edge.
Triangles bisectSphere(u32 levels);
// The cube of side 2 split `levels` times four ways, its edges rounded to a
// radius that keeps every vertex within 1.3 of the axis lines.
Triangles roundedBox(u32 levels);

// The mesh vertex: five float4 elements in this order.
enum Element : u32 { EL_POSITION = 0, EL_NORMAL = 4, EL_TANGENT = 8, EL_COLOR = 12, EL_TEXCOORD = 16 };
constexpr u32 kVertexFloats = 20;
// How meshVertices fills a vertex: every element with the position's own
// direction as the normal (spheres) or with the face normals summed over
// equal positions (the rounded box); or the position alone, the rest zero.
enum class Fill : u32 { SPHERE, SMOOTHED, POSITION };
std::vector<f32> meshVertices(const Triangles& triangles, Fill fill);
// Four vertices {x, y, z, colour, u, v} of a strip over the screen.
std::vector<f32> screenQuad();
// The floats 0 to 4095.
std::vector<f32> indexStream();

// Texels of the generated system textures, 32-bit words with red in the low
// byte (the two 16-bit channels of the cube tables: red low).
std::vector<u32> noiseTexels();
std::vector<u32> ditherTexels();
std::vector<u32> normalDecodeTexels();
std::vector<u32> axisCubeTexels();
std::vector<u32> atlasCornerTexels();
std::vector<u32> atlasPositionTexels();

}  // namespace nSceneMeshes
