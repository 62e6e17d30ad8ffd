// The way-point graph loader over arbitrary bytes. Whatever loads has its
// quad-tree items resolved and is written back when every item has a node.

#include <stddef.h>
#include <stdint.h>

#include "engine/ai/cAIQuadTree.h"
#include "engine/ai/rAIWayPointGraph.h"
#include "engine/core/VxMemoryStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xffffffffu) return 0;
    VxMemoryStream stream(const_cast<uint8_t*>(data), static_cast<u32>(size), VxMemoryStream::FLAG_READ);
    rAIWayPointGraph graph;
    if (!graph.load(&stream)) return 0;
    const cAIQuadTree* tree = graph.getQuadTree();
    for (u32 n = 0; n < tree->getNodeCount(); ++n) {
        const cAITreeBase::Node* cell = tree->getNode(n);
        for (u32 i = 0; i < cell->getItemCount(); ++i) (void)graph.resolveGraph(cell->getItem(i)->mKey);
    }
    VxMemoryStream out;
    (void)graph.save(&out);
    return 0;
}
