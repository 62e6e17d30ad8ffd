// The shader package loader over arbitrary bytes. A package it accepts is
// then walked through every view a consumer uses (objects, members with
// their children and string values, structure elements, passes, vertex
// elements, code trees, callee and dependency lists), and its vertex
// formats become input layouts: none of it may read outside the image.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "engine/render/shader/InputLayout.h"
#include "engine/render/shader/rShader2.h"

namespace {

// A package that loads is read through to its ends: the entry point goes object by object, and the
// recursive helpers below follow members, values and code trees, each stopping at a depth limit so
// that deep or circular references still end. Bytes read are summed into this volatile, so the
// compiler cannot drop the reads and a bad address is really touched. References that must name an
// object of the package are checked, and a bad one aborts the run.
volatile uint32_t gSink;

void touch(const char* text) {
    if (text)
        for (; *text; ++text) gSink = gSink + static_cast<uint8_t>(*text);
}

// Follows a member's stored value down to its strings. A null base means the member's own value;
// for a member inside a structure, base is the address of the enclosing element. An element count
// of zero returns before the division below.
void values(const rShader2& package, const rShader2::Member& m, const uint8_t* base, uint32_t depth) {
    const uint32_t count = m.elementCount();
    if (count == 0 || depth > rShader2::kMaxMemberDepth) return;
    // Words in one element: 12 words over 3 elements give 4.
    const uint32_t span = m.totalWords() / count;
    if (m.holdsStrings()) {
        for (uint32_t e = 0; e < count; ++e)
            for (uint32_t w = 0; w < span; ++w) touch(m.stringValue(e, w, base));
    } else if (m.memberClass() == rShader2::CLASS_STRUCTURE) {
        // An accepted package must have a structure at this index, so an empty slot or another
        // kind aborts.
        const rShader2::Object st = package.getObject(m.structIndex());
        if (!st || st.kind() != rShader2::KIND_STRUCTURE) abort();
        for (uint32_t e = 0; e < count; ++e)
            for (uint32_t k = 0; k < st.structMemberCount(); ++k)
                values(package, st.structMember(k), m.element(e, base), depth + 1);
    }
}

// Children and values carry the depth on, so nesting through either counts toward a limit.
void member(const rShader2& package, const rShader2::Member& m, uint32_t depth) {
    if (!m || depth > rShader2::kMaxMemberDepth) return;
    touch(m.name());
    touch(m.semantic());
    for (uint32_t c = 0; c < m.childCount(); ++c) member(package, m.child(c), depth + 1);
    if (m.value()) values(package, m, nullptr, depth);
}

// Child references are little-endian words after the node's first 4 bytes, so child 2 is read at p
// + 12. A reference that resolves to null ends that branch.
void node(const rShader2& package, const uint8_t* p, uint32_t depth) {
    if (!p || depth > rShader2::kMaxCodeDepth) return;
    const uint32_t count = rShader2::codeChildCount(p);
    for (uint32_t i = 0; i < count; ++i) node(package, package.address(readLE32(p + 4 + 4 * i)), depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Inputs above 16 MiB are skipped, which also keeps the size cast below lossless.
    if (size > 1u << 24) return 0;
    rShader2 package;
    if (!package.loadFromMemory(data, static_cast<uint32_t>(size))) return 0;
    for (uint32_t i = 0; i < package.getObjectCount(); ++i) {
        const rShader2::Object o = package.getObject(i);
        // A slot may be empty even in an accepted package.
        if (!o) continue;
        touch(o.name());
        touch(o.secondName());
        for (uint32_t a = 0; a < o.annotationCount(); ++a) member(package, o.annotation(a), 0);
        switch (o.kind()) {
            case rShader2::KIND_CONSTANT_BLOCK:
                for (uint32_t m = 0; m < o.blockMemberCount(); ++m) member(package, o.blockMember(m), 0);
                // Defaults are optional; when present they must hold 4 bytes for each block word,
                // so 4 words read 16 bytes.
                if (const uint8_t* d = o.blockDefaults())
                    for (uint32_t w = 0; w < o.blockWords(); ++w) gSink = gSink + readLE32(d + 4 * w);
                break;
            case rShader2::KIND_FUNCTION:
                for (uint32_t m = 0; m < o.parameterCount(); ++m) member(package, o.parameter(m), 0);
                for (uint32_t c = 0; c < o.calleeCount(); ++c)
                    if (o.callee(c) >= package.getObjectCount()) abort();
                for (uint32_t d = 0; d < o.dependencyCount(); ++d)
                    if (o.dependency(d) >= package.getObjectCount()) abort();
                member(package, o.functionRecord(), 0);
                node(package, o.codeRoot(), 0);
                break;
            case rShader2::KIND_TECHNIQUE:
                for (uint32_t p = 0; p < o.passCount(); ++p) {
                    touch(o.pass(p).name());
                    for (uint32_t a = 0; a < o.pass(p).annotationCount(); ++a)
                        member(package, o.pass(p).annotation(a), 0);
                }
                break;
            case rShader2::KIND_STRUCTURE:
                for (uint32_t m = 0; m < o.structMemberCount(); ++m) member(package, o.structMember(m), 0);
                break;
            case rShader2::KIND_VERTEX_FORMAT: {
                std::vector<nDraw::InputLayout::Element> elements(o.elementCount());
                for (uint32_t e = 0; e < o.elementCount(); ++e) {
                    touch(o.elementSemantic(e));
                    elements[e] = {o.elementSemanticOffset(e), o.elementWord(e)};
                }
                nDraw::InputLayout* layout = new nDraw::InputLayout(elements.data(), o.elementCount());
                if (layout->isValid()) {
                    // The 4 spare bytes keep the buffer from being empty when the stride is 0.
                    std::vector<uint8_t> vertex(layout->getStride() + 4);
                    const float source[4 * (15 + 127)] = {};  // the furthest any element reads
                    // An element is written only if it ends within the stride: offset 12 with size
                    // 8 needs a stride of at least 20.
                    for (const nDraw::InputLayout::Element& e : elements)
                        if (nDraw::InputLayout::elementOffset(e.mWord) + nDraw::InputLayout::elementSize(e.mWord) <=
                            layout->getStride())
                            nDraw::InputLayout::writeElement(vertex.data(), e, source);
                }
                layout->release();
                break;
            }
            default: break;
        }
    }
    return 0;
}
