#pragma once
// Closest points of two triangles, and of a point against one triangle.

#include "engine/math/VxShape.h"

// Nearest point of triangle (a, b, c) to p by the triangle's vertex, edge and
// face regions. region gets 0/1/2 for vertex a/b/c, 3/4/5 for edge ab/ac/bc,
// 6 for the face. A degenerate triangle may give a non-finite point in the
// face region; callers that can meet one check the result.
VxVector4 trianglePointClosest(const VxVector4& a, const VxVector4& b, const VxVector4& c, const VxVector4& p,
                               int* region = nullptr, float* edgeT = nullptr);

// Closest points of two triangles; returns the distance between them (0 when
// they cross). Degenerate triangles are handled as their edges and corners.
float triangleTriangleClosest(const VxTriangle& a, const VxTriangle& b, VxVector4* pointA, VxVector4* pointB);
