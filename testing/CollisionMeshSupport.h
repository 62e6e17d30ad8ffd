#pragma once
// Small collision meshes for the tests, written with the mesh writer and
// loaded as the programs load them.

#include <vector>

#include "engine/collision/rCollision.h"
#include "engine/collision/rCollisionWriter.h"
#include "engine/core/VxMemoryStream.h"

namespace collision_test {

// A square of side 2·half at height y, centred at (x, z), facing up: two
// triangles with the attribute word.
inline rCollisionWriter::Part floorPart(float x, float y, float z, float half, u32 attribute = 1) {
    rCollisionWriter::Part p;
    p.mVertices = {
        {x - half, y, z - half, 0}, {x + half, y, z - half, 0}, {x + half, y, z + half, 0}, {x - half, y, z + half, 0}};
    p.mTriangles = {{{0, 2, 1}, attribute}, {{0, 3, 2}, attribute}};
    return p;
}

// A wall in the plane x = x0, spanning y 0..2 and z -1..1.
inline rCollisionWriter::Part wallPart(float x0, u32 attribute = 1) {
    rCollisionWriter::Part p;
    p.mVertices = {{x0, 0, -1, 0}, {x0, 0, 1, 0}, {x0, 2, 1, 0}, {x0, 2, -1, 0}};
    p.mTriangles = {{{0, 1, 2}, attribute}, {{0, 2, 3}, attribute}};
    return p;
}

inline bool loadMesh(rCollision& mesh, const std::vector<u8>& bytes) {
    VxMemoryStream stream(const_cast<u8*>(bytes.data()), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    return mesh.load(&stream);
}

// A new mesh from parts (null when it does not load); the caller releases it.
inline rCollision* makeMesh(const std::vector<rCollisionWriter::Part>& parts, u32 nodeKind = 2) {
    auto* mesh = new rCollision();
    if (!loadMesh(*mesh, rCollisionWriter::write(parts, nodeKind))) {
        mesh->release();
        return nullptr;
    }
    return mesh;
}

}  // namespace collision_test
