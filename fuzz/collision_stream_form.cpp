// The compact binary forms of the collision objects over arbitrary bytes:
// the first byte picks a node object (plain geometries) or an attachable
// geometry list, the rest is read into it. Whatever reads is written back,
// and the written bytes must read again.

#include <stddef.h>
#include <stdint.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/collision/cCollisionNode.h"
#include "engine/collision/rGeometry2.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxStreamReader.h"
#include "engine/core/VxStreamWriter.h"

namespace {

std::unique_ptr<nCollision::cCollisionNode> make(uint8_t kind) {
    if (kind & 1) return std::make_unique<rGeometry2::cGeometryArray>();
    return std::make_unique<nCollision::cCollisionNodeObject>();
}

bool readFrom(nCollision::cCollisionNode* node, const uint8_t* data, size_t size) {
    VxMemoryStream stream(const_cast<uint8_t*>(data), static_cast<u32>(size), VxMemoryStream::FLAG_READ);
    VxStreamReader reader(&stream, 256);
    return node->read(&reader);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 0x100000) return 0;
    std::unique_ptr<nCollision::cCollisionNode> node = make(data[0]);
    if (!readFrom(node.get(), data + 1, size - 1)) return 0;
    VxMemoryStream out;
    {
        VxStreamWriter writer(&out, 256, 16);
        if (!node->write(&writer)) std::abort();
        writer.flush();
    }
    std::vector<uint8_t> bytes(out.getBuffer(), out.getBuffer() + out.tell());
    std::unique_ptr<nCollision::cCollisionNode> again = make(data[0]);
    if (!readFrom(again.get(), bytes.data(), bytes.size()) || again->getGeometryNum() != node->getGeometryNum())
        std::abort();
    return 0;
}
