/*
 * Turns a line-based text description into the bytes of a model, its materials and its motion
 * list. build reads the source line by line, collecting joints, parts, materials, meshes and
 * motions in local lists, and assembles the outputs only after the last line, so joint parents and
 * bounds can depend on records that come later. The readers report a problem as a constant string,
 * null meaning none, and build adds the line number. Each mesh, whether listed vertex by vertex or
 * generated as a box, prism, disc or lettering, ends up as one primitive over shared buffers.
 * buildMotions takes the motion records alone through the same reader and writer.
 */
#include "tools/model_content/ModelContent.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/core/VxCrc.h"
#include "engine/model/rModelWriter.h"
#include "engine/model/rMotionListWriter.h"
#include "engine/render/material/MaterialStd.h"
#include "engine/render/material/rMaterial.h"

namespace modelcontent {
namespace {

// The render-target set of a scene that opaque geometry draws into.
constexpr u32 kOpaqueSet = 12;

// A mesh while it is being read. The vertices are raw bytes, so vertices.size() equals
// positions.size() times stride once a vertex is complete; whatever adds a vertex must extend both
// lists.
struct Mesh {
    u32 part = 0;
    u32 material = 0;
    std::vector<std::string> layout;
    std::vector<u8> vertices;
    // The same positions that are packed into the vertex bytes, kept apart so that bounds, joint
    // radii and index checks need not decode the layout.
    std::vector<VxVector4> positions;
    // Counted from the mesh's own first vertex, three to a triangle.
    std::vector<u16> indices;
    u32 stride = 0;
};

// Size in bytes, with 0 marking an unknown name, which build rejects. A size of 4 is also how
// readVertex recognises byte elements, so a new four-byte element that is not made of bytes needs
// a change there as well.
u32 elementSize(const std::string& e) {
    if (e == "pos3f" || e == "nrm3f") return 12;
    if (e == "uv2f") return 8;
    if (e == "idx4u8" || e == "wgt4u8") return 4;
    return 0;
}

// "-" stands for no joint. Otherwise the whole text must be a decimal number up to 254: "12" gives
// 12, while "12x" and "255" are refused.
bool parseIndex(const std::string& text, u8* out) {
    if (text == "-") {
        *out = rModel::kNoJoint;
        return true;
    }
    char* end = nullptr;
    unsigned long v = std::strtoul(text.c_str(), &end, 10);
    // Empty text has to be refused by itself, because strtoul turns it into 0 with nothing left
    // over.
    if (text.empty() || *end || v > 254) return false;
    *out = static_cast<u8>(v);
    return true;
}

// Adds the value's bytes in the host's byte order. It copies through memcpy, so T must be
// trivially copyable.
template <class T>
void append(std::vector<u8>* out, T v) {
    u8 b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    out->insert(out->end(), b, b + sizeof(T));
}

// The values of one vertex line, in the mesh's layout; what is wrong with
// them, or null.
const char* readVertex(std::istringstream& ls, Mesh& m) {
    for (const std::string& e : m.layout) {
        // Numbers to read for the element: two for a coordinate pair, four for the byte elements,
        // three for a position or normal.
        u32 n = e == "uv2f" ? 2 : e == "idx4u8" || e == "wgt4u8" ? 4 : 3;
        for (u32 k = 0; k < n; ++k) {
            f64 v;
            if (!(ls >> v) || !std::isfinite(v)) return "vertex values do not match the layout";
            if (elementSize(e) == 4) {
                if (v < 0 || v > 255) return "byte value out of range";
                // The fraction is dropped, so 12.7 is stored as 12.
                m.vertices.push_back(static_cast<u8>(v));
            } else {
                append(&m.vertices, static_cast<f32>(v));
            }
        }
    }
    f32 p[3];
    // The vertex just added is the last stride bytes, and its position is the first 12 of them.
    // This holds because build accepts only layouts that start with pos3f.
    std::memcpy(p, m.vertices.data() + m.vertices.size() - m.stride, 12);
    m.positions.push_back({p[0], p[1], p[2], 0.0f});
    // Keeps each index within 16 bits: with at most 65535 vertices the highest index is 65534.
    if (m.positions.size() > 0xffff) return "more than 65535 vertices in a mesh";
    return nullptr;
}

// One mesh as a primitive over the model's vertex and index buffers, with
// its bounding when the model has joints; lo and hi grow to hold it.
void addMeshPrimitive(rModelWriter& model, const Mesh& m, VxVector4* lo, VxVector4* hi) {
    rModelWriter::PrimitiveDesc d;
    rModel::Primitive& p = d.mPrimitive;
    p.mPassMask = 1;
    // The part takes the low 12 bits, which is why the readers refuse parts above 0xfff, and the
    // material index starts at bit 12. Part 3 with material 2 gives 0x07002003.
    p.mPartWord = m.part | (m.material << 12) | (7u << 24);
    p.mFlags = 1;
    p.mStride = static_cast<u8>(m.stride);
    p.mTopology = 3;  // the mesh's indices are a triangle list
    // The offset and the index start are taken before this mesh's data is added, and the indices
    // are copied without rebasing. After a single 8-vertex box of stride 20 the next mesh gets
    // vertex offset 160 and index start 36, and its indices still begin at 0.
    p.mVertexOffset = static_cast<u32>(model.mVertices.size());
    // Named like the package's vertex formats: the format word holds the
    // low 20 bits of the name's CRC register in bits 12-31.
    std::string layout = "VF";
    // A layout of pos3f and uv2f gives "VF_pos3f_uv2f". The order of the elements is part of the
    // name, so it changes the format word too.
    for (const std::string& e : m.layout) layout += "_" + e;
    p.mVertexFormat = (crc32(layout.c_str(), 0xffffffffu) & 0xfffffu) << 12;
    p.mIndexStart = static_cast<u32>(model.mIndices.size());
    p.mIndexNum = static_cast<u32>(m.indices.size());
    model.mVertices.insert(model.mVertices.end(), m.vertices.begin(), m.vertices.end());
    model.mIndices.insert(model.mIndices.end(), m.indices.begin(), m.indices.end());
    model.mVertexNum += static_cast<u32>(m.positions.size());
    model.mPolygonNum += static_cast<u32>(m.indices.size() / 3);
    if (!m.positions.empty() && !model.mJoints.empty()) {
        rModel::Bounding b{};
        VxVector4 mlo = m.positions[0], mhi = m.positions[0];
        for (const VxVector4& v : m.positions) {
            mlo = {std::min(mlo.x, v.x), std::min(mlo.y, v.y), std::min(mlo.z, v.z), 0};
            mhi = {std::max(mhi.x, v.x), std::max(mhi.y, v.y), std::max(mhi.z, v.z), 0};
        }
        VxVector4 c = vxScale(vxAdd(mlo, mhi), 0.5f);
        b.mSphere[0] = c.x, b.mSphere[1] = c.y, b.mSphere[2] = c.z;
        // The sphere goes round the box rather than tightly round the vertices: its radius is half
        // the box's diagonal. A box of 2 by 4 by 4 has half sizes 1, 2 and 2, so the radius is 3.
        b.mSphere[3] = vxLength3(vxSub(mhi, c));
        std::memcpy(b.mMin, &mlo, 16);
        std::memcpy(b.mMax, &mhi, 16);
        // The box's axes are the model's own, so the centre and the half sizes describe the same
        // box as the minimum and maximum.
        b.mAxes[0][0] = b.mAxes[1][1] = b.mAxes[2][2] = 1.0f;
        std::memcpy(b.mCentre, &c, 16);
        VxVector4 ext = vxScale(vxSub(mhi, mlo), 0.5f);
        std::memcpy(b.mExtent, &ext, 16);
        d.mBoundings.push_back(b);
        *lo = {std::min(lo->x, mlo.x), std::min(lo->y, mlo.y), std::min(lo->z, mlo.z), 0};
        *hi = {std::max(hi->x, mhi.x), std::max(hi->y, mhi.y), std::max(hi->z, mhi.z), 0};
    }
    model.mPrimitives.push_back(d);
}

// One motion, track or key record into the motions; what is wrong with it,
// or null.
const char* readMotionRecord(const std::string& word, std::istringstream& ls,
                             std::vector<rMotionListWriter::MotionDesc>* motions, std::vector<u32>* numbers) {
    if (word == "motion") {
        rMotionListWriter::MotionDesc d;
        if (!(ls >> d.mFrameNum >> d.mLoopFrame) || d.mFrameNum == 0) return "motion <frames> <loop frame> [<number>]";
        // Its number: the next after the last one, or the one given, past it.
        u32 number = numbers->empty() ? 0 : numbers->back() + 1;
        std::string given;
        if (ls >> given) {
            char* end = nullptr;
            const unsigned long n = std::strtoul(given.c_str(), &end, 10);
            // The sign is checked by itself because strtoul accepts a minus and wraps the value
            // round. A number equal to the next free one passes; a lower one would break the
            // rising order that writeMotions needs.
            if (*end || given[0] == '-' || n > 0xfffe || n < number)
                return "a motion's number is below 65535 and above the one before";
            number = static_cast<u32>(n);
        }
        motions->push_back(d);
        numbers->push_back(number);
    } else if (word == "track") {
        unsigned format, usage, joint;
        if (motions->empty() || !(ls >> format >> usage >> joint) || format > 15 || usage > 4 || joint > 255)
            return "track <format> <usage> <joint number> inside a motion";
        rMotionListWriter::TrackDesc t;
        t.mFormat = static_cast<u8>(format);
        t.mUsage = static_cast<u8>(usage);
        t.mJointNo = static_cast<u8>(joint);
        motions->back().mTracks.push_back(t);
    } else if (word == "key") {
        if (motions->empty() || motions->back().mTracks.empty()) return "key outside a track";
        nMotion::EncoderKey k{};
        if (!(ls >> k.mFrame >> k.mValue.x >> k.mValue.y >> k.mValue.z)) return "key <frame> <x> <y> <z> [<w>]";
        // The fourth value is optional and becomes 0 when it is not there, as for a key that has
        // only x, y and z.
        if (!(ls >> k.mValue.w)) k.mValue.w = 0.0f;
        motions->back().mTracks.back().mKeys.push_back(k);
    } else {
        return "unknown record";
    }
    return nullptr;
}

// The motion list of the motions at their numbers, the slots between them
// empty.
bool writeMotions(const std::vector<rMotionListWriter::MotionDesc>& motions, const std::vector<u32>& numbers,
                  std::vector<u8>* out, std::string* error) {
    rMotionListWriter lmt;
    u32 slot = 0;
    for (size_t i = 0; i < motions.size(); ++i) {
        for (; slot < numbers[i]; ++slot) lmt.addMotion(nullptr);
        // The writer gets a pointer into the caller's list, which stays unchanged until build has
        // run.
        lmt.addMotion(&motions[i]);
        ++slot;
    }
    if (!lmt.build(out)) {
        *error = "a motion does not encode";
        return false;
    }
    return true;
}

// How much of its colour each face of a shape keeps: the top, the faces
// towards x, those towards z and the bottom. All ones (the default) keep one
// colour and share the corners; others give each face corners of its own, so
// that the faces of a shape read apart under the unlit shader.
struct Shade {
    f64 top = 1, x = 1, z = 1, bottom = 1;
    // The exact comparison is enough, because the defaults are exactly 1 and a 1 in the source
    // reads as exactly 1.
    bool plain() const { return top == 1 && x == 1 && z == 1 && bottom == 1; }
};

// A box or an upright prism as a mesh of positions and one colour
// coordinate pair: what is wrong with the record, or null.
const char* readShape(const std::string& word, std::istringstream& ls, size_t materialCount, const Shade& shade,
                      Mesh* m) {
    f64 c[3], a, b = 0, h = 0, u, v;
    unsigned sides = 4;
    if (!(ls >> m->part >> m->material >> c[0] >> c[1] >> c[2] >> a)) return nullptr;
    // The value a already read is the box's width or the prism's radius. The height follows for
    // both, then the depth of a box or the number of sides of a prism or disc.
    if (word == "box" ? !(ls >> h >> b) : !(ls >> h >> sides)) return nullptr;
    if (!(ls >> u >> v)) return nullptr;
    if (m->part > 0xfff || m->material >= materialCount) return "the part or material index is out of range";
    for (f64 x : {c[0], c[1], c[2], a, h, u, v})
        if (!std::isfinite(x)) return "values must be finite";
    if (a <= 0 || h <= 0 || (word == "box" && (!std::isfinite(b) || b <= 0))) return "sizes must be above 0";
    if (word != "box" && (sides < 3 || sides > 64)) return "a prism has 3 to 64 sides";
    m->layout = {"pos3f", "uv2f"};
    // Five 32-bit floats: the position takes 12 bytes and the colour pair 8. It must match what
    // the lambdas below append for each vertex.
    m->stride = 20;
    // A disc is a prism turned a quarter about x, its axis along +z.
    const bool disc = word == "disc";
    const f64 at[3] = {c[0], c[1], c[2]};
    // A disc is built round the origin and moved to its place after the turn; with its centre left
    // in c, the turn would swing the centre round too.
    if (disc) c[0] = c[1] = c[2] = 0;
    auto vertex = [&](f64 x, f64 y, f64 z) {
        if (disc) {
            // The quarter turn takes (x, y, z) to (x, -z, y), so the prism's height runs along +z
            // from the given point. It is a pure rotation and keeps the winding of the triangles.
            const f64 turned[3] = {at[0] + x, at[1] - z, at[2] + y};
            x = turned[0], y = turned[1], z = turned[2];
        }
        for (f64 p : {x, y, z, u, v}) append(&m->vertices, static_cast<f32>(p));
        m->positions.push_back({static_cast<f32>(x), static_cast<f32>(y), static_cast<f32>(z), 0.0f});
    };
    // Splits a four-cornered face along the diagonal from i0 to i2. The corners must run round the
    // face in order; the calls below list them so that the right-hand normal points outwards.
    auto quad = [&](u16 i0, u16 i1, u16 i2, u16 i3) {
        for (u16 i : {i0, i1, i2, i0, i2, i3}) m->indices.push_back(i);
    };
    // A disc keeps one colour whatever the shade, because the branch below does not apply the
    // disc's turn.
    if (!shade.plain() && !disc) {
        // Each face with its own corners at its share of the colour.
        auto face = [&](const f64(*p)[3], size_t n, f64 keep) {
            const u16 first = static_cast<u16>(m->positions.size());
            for (size_t k = 0; k < n; ++k) {
                for (f64 q : {p[k][0], p[k][1], p[k][2], u * keep, v * keep}) append(&m->vertices, static_cast<f32>(q));
                m->positions.push_back(
                    {static_cast<f32>(p[k][0]), static_cast<f32>(p[k][1]), static_cast<f32>(p[k][2]), 0.0f});
            }
            for (size_t k = 1; k + 1 < n; ++k)
                for (size_t i : {size_t{0}, k, k + 1}) m->indices.push_back(static_cast<u16>(first + i));
        };
        if (word == "box") {
            const f64 x0 = c[0] - a / 2, x1 = c[0] + a / 2, y0 = c[1], y1 = c[1] + h, z0 = c[2] - b / 2,
                      z1 = c[2] + b / 2;
            const f64 faces[6][4][3] = {
                {{x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}},  // top
                {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}},  // bottom
                {{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}},  // +x
                {{x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}, {x0, y0, z0}},  // -x
                {{x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, {x0, y0, z1}},  // +z
                {{x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}},  // -z
            };
            // In the order of the faces above, so the two lists must change together.
            const f64 keep[6] = {shade.top, shade.bottom, shade.x, shade.x, shade.z, shade.z};
            for (int f = 0; f < 6; ++f) face(faces[f], 4, keep[f]);
            return nullptr;
        }
        const f64 kTau = 6.283185307179586;
        std::vector<f64> top, bottom;
        for (unsigned k = 0; k < sides; ++k) {
            const f64 t0 = kTau * k / sides, t1 = kTau * (k + 1) / sides, tm = (t0 + t1) / 2;
            const f64 x0 = c[0] + a * std::cos(t0), z0 = c[2] + a * std::sin(t0);
            const f64 x1 = c[0] + a * std::cos(t1), z1 = c[2] + a * std::sin(t1);
            const f64 side[4][3] = {{x0, c[1], z0}, {x0, c[1] + h, z0}, {x1, c[1] + h, z1}, {x1, c[1], z1}};
            // A side between the x and the z faces takes a share of both.
            const f64 cx = std::cos(tm), cz = std::sin(tm);
            // The squares of the cosine and sine add up to 1, so this is a weighted mean of the
            // two shares. With four sides each middle lies at 45 degrees: shares of 0.8 for x and
            // 0.6 for z give 0.7.
            face(side, 4, shade.x * cx * cx + shade.z * cz * cz);
        }
        std::vector<std::array<f64, 3>> capTop(sides), capBottom(sides);
        for (unsigned k = 0; k < sides; ++k) {
            const f64 t = kTau * k / sides;
            capBottom[k] = {c[0] + a * std::cos(t), c[1], c[2] + a * std::sin(t)};
            // The top ring is filled backwards. Rising angles, from +x towards +z, give a face
            // that points down, which suits the bottom cap; the reversed order makes the top cap
            // point up.
            capTop[sides - 1 - k] = {c[0] + a * std::cos(t), c[1] + h, c[2] + a * std::sin(t)};
        }
        // The rings are contiguous arrays of three doubles, so they can be handed over as the rows
        // that face expects.
        face(reinterpret_cast<const f64(*)[3]>(capTop.data()), sides, shade.top);
        face(reinterpret_cast<const f64(*)[3]>(capBottom.data()), sides, shade.bottom);
        return nullptr;
    }
    if (word == "box") {
        // Width a (x), height h (y), depth b (z), the centre of its base at c.
        const f64 x = a / 2, z = b / 2;
        // The bits of k pick the corner: bit 0 the x side, bit 1 the top, bit 2 the z side. Corner
        // 5 is at +x and +z on the base. The index lists below depend on this numbering.
        for (int k = 0; k < 8; ++k) vertex(c[0] + (k & 1 ? x : -x), c[1] + (k & 2 ? h : 0), c[2] + (k & 4 ? z : -z));
        quad(0, 2, 3, 1);
        quad(4, 5, 7, 6);
        quad(0, 1, 5, 4);
        quad(2, 6, 7, 3);
        quad(0, 4, 6, 2);
        quad(1, 3, 7, 5);
        return nullptr;
    }
    // Radius a, height h: a ring at the base, one at the top, and the caps'
    // centres.
    const f64 kTwoPi = 6.283185307179586;
    // Each step adds a base vertex at 2k and the one above it at 2k + 1, and the two centres
    // follow the rings. With four sides the rings fill 0 to 7 and the centres are 8 and 9.
    for (unsigned k = 0; k < sides; ++k) {
        const f64 t = kTwoPi * k / sides;
        vertex(c[0] + a * std::cos(t), c[1], c[2] + a * std::sin(t));
        vertex(c[0] + a * std::cos(t), c[1] + h, c[2] + a * std::sin(t));
    }
    const u16 bottom = static_cast<u16>(2 * sides), top = static_cast<u16>(bottom + 1);
    vertex(c[0], c[1], c[2]);
    vertex(c[0], c[1] + h, c[2]);
    for (unsigned k = 0; k < sides; ++k) {
        // The remainder joins the last side back to the first: with four sides, k = 3 gives i = 6
        // and j = 0.
        const u16 i = static_cast<u16>(2 * k), j = static_cast<u16>(2 * ((k + 1) % sides));
        quad(i, static_cast<u16>(i + 1), static_cast<u16>(j + 1), j);
        for (u16 x : {bottom, i, j}) m->indices.push_back(x);
        for (u16 x : {top, static_cast<u16>(j + 1), static_cast<u16>(i + 1)}) m->indices.push_back(x);
    }
    return nullptr;
}

// The lettering's font: seven rows of five cells a glyph, '#' lit.
struct Glyph {
    char mChar;
    const char* mRows[7];
};
constexpr Glyph kFont[] = {
    {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"###..", "#..#.", "#...#", "#...#", "#...#", "#..#.", "###.."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'+', {".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."}},
    {'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
    {'!', {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    {'*', {".....", "#.#.#", ".###.", "#####", ".###.", "#.#.#", "....."}},
};

// Null for a character the font lacks, lower-case letters among them. readText checks the whole
// text this way first and can then use the result without a test.
const Glyph* glyphOf(char c) {
    for (const Glyph& g : kFont)
        if (g.mChar == c) return &g;
    return nullptr;
}

// An axis-aligned box from its lower to its upper corner into a mesh of
// positions and one colour coordinate pair.
void addBox(Mesh* m, const f64 (&lo)[3], const f64 (&hi)[3], f64 u, f64 v) {
    // A mesh of lettering holds many boxes, so each one's indices are moved past the vertices
    // already there.
    const u16 first = static_cast<u16>(m->positions.size());
    for (int k = 0; k < 8; ++k) {
        const f64 p[3] = {k & 1 ? hi[0] : lo[0], k & 2 ? hi[1] : lo[1], k & 4 ? hi[2] : lo[2]};
        for (f64 x : {p[0], p[1], p[2], u, v}) append(&m->vertices, static_cast<f32>(x));
        m->positions.push_back({static_cast<f32>(p[0]), static_cast<f32>(p[1]), static_cast<f32>(p[2]), 0.0f});
    }
    // The same corner numbering and outward winding as the box in readShape.
    static constexpr u16 kQuads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                         {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : kQuads)
        for (u16 i : {q[0], q[1], q[2], q[0], q[2], q[3]}) m->indices.push_back(static_cast<u16>(first + i));
}

// A line of lettering: every run of lit cells in a glyph's row one box,
// the block centred on (x, y), standing on z, `depth` deep. `turn` (0, 90,
// 180 or 270 degrees about z) turns the reading direction from +x; face
// "down" gives the lettering as it reads once the model has turned half a
// turn about its x axis (y and z negated). What is wrong, or null.
const char* readText(std::istringstream& ls, size_t materialCount, Mesh* m) {
    f64 c[3], cell, depth, u, v;
    int turn;
    std::string face, text;
    if (!(ls >> m->part >> m->material >> c[0] >> c[1] >> c[2] >> cell >> depth >> u >> v >> turn >> face))
        return "text <part> <material index> <x> <y> <z> <cell> <depth> <u> <v> <turn> <up|down> <letters>";
    // The rest of the line is the text, so the lettering may hold spaces; only those round it are
    // removed. A '#' cannot reach this point, because build cuts the line there first.
    std::getline(ls, text);
    const size_t from = text.find_first_not_of(" \t\r"), to = text.find_last_not_of(" \t\r");
    text = from == std::string::npos ? std::string() : text.substr(from, to - from + 1);
    if (m->part > 0xfff || m->material >= materialCount) return "the part or material index is out of range";
    for (f64 x : {c[0], c[1], c[2], cell, depth, u, v})
        if (!std::isfinite(x)) return "values must be finite";
    if (cell <= 0 || depth <= 0) return "sizes must be above 0";
    if (turn != 0 && turn != 90 && turn != 180 && turn != 270) return "a text turns by 0, 90, 180 or 270 degrees";
    if (face != "up" && face != "down") return "a text faces up or down";
    if (text.empty()) return "a text has letters";
    for (char ch : text)
        if (!glyphOf(ch)) return "a letter the font does not hold (0-9, A-Z, space, + - ! . *)";
    m->layout = {"pos3f", "uv2f"};
    m->stride = 20;
    // Glyphs five cells wide and one apart, seven high.
    const f64 width = (6.0 * static_cast<f64>(text.size()) - 1.0) * cell, height = 7.0 * cell;
    const f64 cosT = turn == 0 ? 1 : turn == 180 ? -1 : 0, sinT = turn == 90 ? 1 : turn == 270 ? -1 : 0;
    const f64 flip = face == "down" ? -1.0 : 1.0;
    for (size_t i = 0; i < text.size(); ++i) {
        const Glyph& g = *glyphOf(text[i]);
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5;) {
                if (g.mRows[row][col] != '#') {
                    ++col;
                    continue;
                }
                int end = col;
                while (end < 5 && g.mRows[row][end] == '#') ++end;
                // The run in the block's frame, then turned and placed.
                const f64 x0 = (6.0 * static_cast<f64>(i) + col) * cell - width / 2, x1 = x0 + (end - col) * cell;
                const f64 y1 = height / 2 - row * cell, y0 = y1 - cell;
                const f64 ax = cosT * x0 - sinT * y0, ay = sinT * x0 + cosT * y0;
                const f64 bx = cosT * x1 - sinT * y1, by = sinT * x1 + cosT * y1;
                // Turning can swap which corner is lower, so the corners are sorted again. At 90
                // degrees the run from (1.5, 2.5) to (4.5, 3.5) becomes (-2.5, 1.5) and (-3.5,
                // 4.5), a box with x from -3.5 to -2.5.
                f64 lo[3] = {c[0] + std::min(ax, bx), c[1] + std::min(ay, by), c[2]};
                f64 hi[3] = {c[0] + std::max(ax, bx), c[1] + std::max(ay, by), c[2] + depth};
                if (flip < 0) {
                    // Negating swaps the lower and upper ends: z from 1 to 1.5 becomes -1.5 to -1.
                    // The given position is negated with the rest, so it is read in the turned
                    // model's frame.
                    const f64 y[2] = {-hi[1], -lo[1]}, z[2] = {-hi[2], -lo[2]};
                    lo[1] = y[0], hi[1] = y[1], lo[2] = z[0], hi[2] = z[1];
                }
                addBox(m, lo, hi, u, v);
                // Checked after each box of eight vertices. The limit leaves room for the box that
                // crosses it, whose indices still fit in 16 bits.
                if (m->positions.size() > 0xfff0) return "more than 65535 vertices in a mesh";
                col = end;
            }
    }
    return nullptr;
}
}  // namespace

// Success means that all three outputs were written. After a failure some of them may already be
// filled, so out counts only when this returns true.
bool build(const std::string& source, Output* out, std::string* error, u32 packageStamp) {
    rModelWriter model;
    rMaterialWriter materials;
    std::vector<std::string> materialNames;
    std::vector<u32> materialIds;
    std::vector<Mesh> meshes;
    std::vector<rMotionListWriter::MotionDesc> motions;
    std::vector<u32> numbers;
    Shade shade;
    std::istringstream in(source);
    std::string line;
    u32 lineNo = 0;
    auto fail = [&](const char* what) {
        *error = "line " + std::to_string(lineNo) + ": " + what;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        // Everything from '#' on is a comment; a line without one is kept whole. Blank lines are
        // skipped below but still counted, so the reported numbers match the source.
        line = line.substr(0, line.find('#'));
        std::istringstream ls(line);
        std::string word;
        if (!(ls >> word)) continue;
        if (word == "joint") {
            unsigned no;
            std::string parent, symmetry;
            rModelWriter::JointDesc j;
            if (!(ls >> no >> parent >> symmetry >> j.mJoint.mLength >> j.mJoint.mOffset[0] >> j.mJoint.mOffset[1] >>
                  j.mJoint.mOffset[2]) ||
                no > 255 || !parseIndex(parent, &j.mJoint.mParent) || !parseIndex(symmetry, &j.mJoint.mSymmetry))
                return fail("joint <number> <parent|-> <symmetry|-> <length> <x> <y> <z>");
            j.mJoint.mNo = static_cast<u8>(no);
            model.mJoints.push_back(j);
        } else if (word == "part") {
            rModel::Part p{};
            if (!(ls >> p.mPartNo) || p.mPartNo > 0xfff) return fail("part <number below 4096>");
            model.mParts.push_back(p);
        } else if (word == "material") {
            std::string name;
            unsigned id;
            if (!(ls >> name >> id) || id > 255 || name.size() >= rModel::kMaterialNameSize)
                return fail("material <name> <id 0-255>");
            // The three lists grow together, so a material's index is the same in the model and in
            // the material file.
            materialNames.push_back(name);
            materialIds.push_back(id);
            model.mMaterials.push_back(name);
        } else if (word == "mesh") {
            Mesh m;
            std::string e;
            // The index is checked against the materials read so far, so a material's line must
            // come before the meshes that use it.
            if (!(ls >> m.part >> m.material) || m.part > 0xfff || m.material >= materialNames.size())
                return fail("mesh <part> <material index> <layout...>");
            while (ls >> e) {
                if (!elementSize(e)) return fail("unknown layout element");
                m.layout.push_back(e);
                m.stride += elementSize(e);
            }
            if (m.layout.empty() || m.layout[0] != "pos3f") return fail("a layout starts with pos3f");
            meshes.push_back(m);
        } else if (word == "v") {
            // Vertices and triangles go to the newest mesh, which may also be one made by a shape
            // or text record; its layout then asks for a position and a colour pair.
            if (meshes.empty()) return fail("vertex outside a mesh");
            if (const char* why = readVertex(ls, meshes.back())) return fail(why);
        } else if (word == "t") {
            if (meshes.empty()) return fail("triangle outside a mesh");
            Mesh& m = meshes.back();
            for (int k = 0; k < 3; ++k) {
                unsigned i;
                // Only vertices already read can be named, counted from 0 within the mesh, so a
                // triangle's line follows those of its corners.
                if (!(ls >> i) || i >= m.positions.size()) return fail("triangle names a missing vertex");
                m.indices.push_back(static_cast<u16>(i));
            }
        } else if (word == "shade") {
            Shade next;
            std::string rest;
            if (!(ls >> next.top >> next.x >> next.z >> next.bottom) || ls >> rest)
                return fail("shade <top> <x faces> <z faces> <bottom>");
            for (f64 k : {next.top, next.x, next.z, next.bottom})
                if (!std::isfinite(k) || k < 0 || k > 1) return fail("a shade is a share of the colour, 0 to 1");
            // Holds for the box and prism lines after it, until the next shade line.
            shade = next;
        } else if (word == "box" || word == "prism" || word == "disc") {
            Mesh m;
            const u32 before = static_cast<u32>(m.positions.size());
            if (const char* why = readShape(word, ls, materialNames.size(), shade, &m)) return fail(why);
            if (m.positions.size() == before) {
                const std::string usage = word == "box"
                    ? "box <part> <material index> <x> <y> <z> <width> <height> <depth> <u> <v>"
                    : word + " <part> <material index> <x> <y> <z> <radius> <height> <sides> <u> <v>";
                return fail(usage.c_str());
            }
            meshes.push_back(m);
        } else if (word == "text") {
            Mesh m;
            if (const char* why = readText(ls, materialNames.size(), &m)) return fail(why);
            meshes.push_back(m);
        } else if (const char* why = readMotionRecord(word, ls, &motions, &numbers)) {
            return fail(why);
        }
    }
    lineNo = 0;
    if (model.mJoints.size() > rModel::kMaxJoints) return fail("more than 255 joints");
    // A joint's offset is from its parent; its bind matrix places it in the
    // model (the parents' offsets added), and the inverse of that takes a
    // bound vertex into the joint's space for the palette. A parent is
    // looked up by number; a chain that does not end (a loop) stops at the
    // joint count.
    for (rModelWriter::JointDesc& j : model.mJoints) {
        f32 at[3] = {j.mJoint.mOffset[0], j.mJoint.mOffset[1], j.mJoint.mOffset[2]};
        u8 parent = j.mJoint.mParent;
        // Parents are looked up after all the lines are read, so a joint may come before its
        // parent. A parent that no joint has ends the chain, and the offsets added so far stand.
        for (size_t hops = 0; parent != rModel::kNoJoint && hops < model.mJoints.size(); ++hops) {
            const rModelWriter::JointDesc* p = nullptr;
            for (const rModelWriter::JointDesc& c : model.mJoints)
                if (c.mJoint.mNo == parent) p = &c;
            if (!p) break;
            for (int k = 0; k < 3; ++k) at[k] += p->mJoint.mOffset[k];
            parent = p->mJoint.mParent;
        }
        j.mBind = vxIdentity();
        j.mFurther = vxIdentity();
        for (int k = 0; k < 3; ++k) {
            // Row 3 holds the translation. The bind matrix has no rotation or scale, so negating
            // the sum is enough for its inverse: an offset of 1 in y under a parent with 2 gives 3
            // in the bind matrix and -3 in the other.
            j.mBind.m[3][k] = at[k];
            j.mFurther.m[3][k] = -at[k];
        }
    }

    // Each joint's culling radius (the entry's word at byte 4) reaches the
    // model's farthest vertex from the joint.
    for (rModelWriter::JointDesc& j : model.mJoints) {
        const VxVector4 at{j.mBind.m[3][0], j.mBind.m[3][1], j.mBind.m[3][2], 0.0f};
        f32 radius = 0.0f;
        for (const Mesh& m : meshes)
            for (const VxVector4& p : m.positions) radius = std::max(radius, vxLength3(vxSub(p, at)));
        // Copies the float's bits as they are, where an assignment could convert the value. The
        // loop needs the bind matrices from the one above, and without vertices the radius stays
        // 0.
        std::memcpy(&j.mJoint.mReserved1, &radius, sizeof radius);
    }

    // Meshes become primitives over one vertex and one index buffer.
    VxVector4 lo{1e30f, 1e30f, 1e30f, 0}, hi{-1e30f, -1e30f, -1e30f, 0};
    for (const Mesh& m : meshes) addMeshPrimitive(model, m, &lo, &hi);
    // False when no mesh has added its bounds, which keeps the starting values out of the model's
    // box and sphere.
    if (lo.x <= hi.x) {
        model.mBoxMin = lo;
        model.mBoxMax = hi;
        VxVector4 c = vxScale(vxAdd(lo, hi), 0.5f);
        model.mSphere = {c.x, c.y, c.z, vxLength3(vxSub(hi, c))};
    }
    if (!model.build(&out->mModel)) return fail("the model does not fit the file format");
    // The content's materials are standard ones.
    materials.mStamp = packageStamp;
    for (size_t i = 0; i < materialNames.size(); ++i) {
        materials.add(materialNames[i].c_str(), materialIds[i]);
        rMaterialWriter::Material& m = materials.mMaterials.back();
        m.mClassId = nDraw::MaterialStd::DTI.getId();
        m.mBlend = "BSModelOpaque";
        m.mDepthStencil = "DSModelOpaque";
        // Opaque: drawn into a scene's main set, after the scene passes
        // have cleared it (set 0 would come before that clear).
        m.mWordB = kOpaqueSet << 24;
    }
    if (!materials.build(&out->mMaterials)) return fail("the materials do not fit the file format");
    // writeMotions sets the error itself, so it is not passed through fail, which would overwrite
    // the text.
    if (!writeMotions(motions, numbers, &out->mMotions, error)) return false;
    return true;
}

// Accepts only motion, track and key records; a joint or mesh line is an unknown record here.
// Comments and line numbers work as in build.
bool buildMotions(const std::string& source, std::vector<u8>* out, std::string* error) {
    std::vector<rMotionListWriter::MotionDesc> motions;
    std::vector<u32> numbers;
    Shade shade;
    std::istringstream in(source);
    std::string line;
    u32 lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        line = line.substr(0, line.find('#'));
        std::istringstream ls(line);
        std::string word;
        if (!(ls >> word)) continue;
        if (const char* why = readMotionRecord(word, ls, &motions, &numbers)) {
            *error = "line " + std::to_string(lineNo) + ": " + why;
            return false;
        }
    }
    return writeMotions(motions, numbers, out, error);
}

// Reads the four bytes at offset 8 as a little-endian number: 78 56 34 12 gives 0x12345678 on a
// host of either byte order. A file that cannot be opened or is shorter than 12 bytes returns
// false and leaves stamp untouched.
bool readPackageStamp(const std::string& path, u32* stamp) {
    std::ifstream f(path, std::ios::binary);
    u8 head[12];
    if (!f.read(reinterpret_cast<char*>(head), sizeof head)) return false;
    *stamp = static_cast<u32>(head[8]) | static_cast<u32>(head[9]) << 8 | static_cast<u32>(head[10]) << 16 |
        static_cast<u32>(head[11]) << 24;
    return true;
}

}  // namespace modelcontent
