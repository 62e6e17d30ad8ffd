#pragma once
// The shader package ("mfx"): the one file that describes every shader
// object the renderer knows (constant blocks, textures, functions, samplers
// and states, techniques with their passes, structures, vertex formats).
//
// The file is kept as one image, exactly as read. Its 32-bit offsets are
// never replaced by addresses: the views below (Object, Member, Pass) turn
// them into addresses when asked, base plus offset. An offset of 0 means
// none (a null address); string offsets count from the string pool.
//
// Layout (little-endian):
//   0x00 magic "MFX\0"   0x04 u16 version 53   0x06 u16 second version 33
//   0x08 package stamp   0x0C object slots N (slot 0 reserved, at most 4096)
//   0x10 file offset of the string pool   0x14 N file offsets, 0 = empty
// Object header: 0x00 name, 0x04 second name (string offsets), 0x08 flags
// (bits 0-5 kind, 22-31 annotation count), 0x0C -, 0x10 source hash,
// 0x14 annotation records; the body by kind follows from 0x18 (see the
// accessors of Object).
//
// Loading checks everything a consumer may follow before the package is
// used: every file offset and the record behind it against the file, every
// string offset against the pool (a NUL must end it inside the file), every
// count against the space it spans, member and code trees for depth (loops
// end there) and for total work, the slot count, the dependency total and
// the object indices of callee and dependency lists. A package that fails
// any check does not load. The views trust a loaded image.
//
// Loaded once on the frame thread; read by any thread afterwards.

#include "engine/base/VxBytes.h"
#include "engine/core/cResource.h"

class rShader2 : public cResource {
    VX_DTI_DECLARE(rShader2)

public:
    static constexpr u32 kMagic = 0x0058464D;  // "MFX\0"
    static constexpr u16 kVersion = 53;
    static constexpr u16 kVersion2 = 33;
    static constexpr u32 kHeaderSize = 0x14;
    static constexpr u32 kMaxSlots = 4096;
    static constexpr u32 kMaxDependencies = 262144;
    static constexpr u32 kObjectHeaderSize = 0x18;
    static constexpr u32 kMemberSize = 28;
    static constexpr u32 kPassSize = 40;
    static constexpr u32 kElementSize = 8;
    // Nesting limits of member records (children and structure values) and
    // of code trees.
    static constexpr u32 kMaxMemberDepth = 32;
    static constexpr u32 kMaxCodeDepth = 256;
    static constexpr u32 kAttr = 16;

    enum Kind : u32 {
        KIND_CONSTANT_BLOCK = 0,
        KIND_TEXTURE = 1,
        KIND_FUNCTION = 2,
        KIND_SAMPLER = 3,
        KIND_BLEND = 4,
        KIND_DEPTH_STENCIL = 5,
        KIND_RASTERIZER = 6,
        KIND_TECHNIQUE = 7,
        KIND_STRUCTURE = 8,
        KIND_VERTEX_FORMAT = 9,
        KIND_SAMPLER2 = 10,
        KIND_NONE = 0xFFFFFFFFu,  // an empty slot
    };
    // Member classes and base types that carry strings in their values.
    static constexpr u32 CLASS_STRUCTURE = 5;
    static constexpr u32 TYPE_STRING = 7;

    class Member;
    class Pass;
    class Object;

    rShader2();
    ~rShader2() override;

    const char* getExtension() const override { return "mfx"; }
    // Reads the whole stream and checks it; false for a short read or a
    // package that fails a check.
    bool load(VxStream* stream) override;
    // Frees the image.
    void unload() override;
    // Takes a copy of a whole file image and checks it, as load does.
    bool loadFromMemory(const u8* bytes, u32 size);
    // Checks an image without keeping it (what load checks).
    static bool check(const u8* bytes, u32 size);

    const u8* getImage() const { return mpImage; }
    u32 getImageSize() const { return mImageSize; }
    u32 getObjectCount() const { return mObjectNum; }
    u32 getStamp() const { return mpImage ? readLE32(mpImage + 0x08) : 0; }

    // The object in a slot; an empty view for slot 0, an empty slot or an
    // index past the table.
    Object getObject(u32 index) const;
    // Address of a file offset (null for 0 or past the image).
    const u8* address(u32 offset) const { return offset && offset < mImageSize ? mpImage + offset : nullptr; }
    // Text at a string offset (null for 0).
    const char* string(u32 offset) const;
    // Text named by a string offset stored at p (a string value word).
    const char* stringAt(const u8* p) const { return p ? string(readLE32(p)) : nullptr; }
    // Record i of the member records at a file offset (empty for offset 0).
    Member memberAt(u32 offset, u32 i) const;
    // The child slots of a code node: kind 1 `listed` (its u16 count), kinds
    // 2 and 11 one, 4 three, 5, 7 and 8 two, 6 two and `extra` (its bytes 2
    // and 3 added), other kinds none.
    static u32 codeChildCount(u32 kind, u32 listed, u32 extra);
    static u32 codeChildCount(const u8* node) {
        return codeChildCount(node[0] & 0xFu, readLE16(node + 2), u32{node[2]} + node[3]);
    }

private:
    void freeImage();

    u8* mpImage = nullptr;
    u32 mImageSize = 0;
    u32 mObjectNum = 0;
    u32 mPool = 0;
};

// A member record (28 bytes): annotations, constant-block members, function
// parameters, structure members, pass annotations and their children.
class rShader2::Member {
public:
    Member() = default;
    Member(const rShader2* package, const u8* record) : mpPackage(package), mp(record) {}
    explicit operator bool() const { return mp != nullptr; }
    const u8* record() const { return mp; }

    const char* name() const { return mpPackage->string(readLE32(mp)); }
    const char* semantic() const { return mpPackage->string(readLE32(mp + 12)); }
    u32 memberClass() const { return (readLE32(mp + 4) >> 19) & 7; }
    u32 totalWords() const { return readLE32(mp + 4) >> 22; }
    bool isSigned() const { return (readLE32(mp + 4) >> 7) & 1; }
    bool isWide() const { return (readLE32(mp + 4) >> 8) & 1; }
    u32 baseType() const { return readLE32(mp + 8) & 0xF; }
    u32 components() const { return (readLE32(mp + 8) >> 4) & 0xF; }
    u32 structIndex() const { return readLE32(mp + 8) & 0xFFF; }
    u32 elementCount() const { return readLE32(mp + 8) >> 20; }
    u32 sizeExponent() const { return readLE32(mp + 16) & 0xFF; }
    u32 valueOffsetWords() const { return (readLE32(mp + 16) >> 8) & 0x3FF; }
    u32 childCount() const { return readLE32(mp + 16) >> 24; }
    Member child(u32 i) const;
    // The value data (null when none).
    const u8* value() const { return mpPackage->address(readLE32(mp + 24)); }
    // Start of array element e of the value, counted from `base` (the
    // member's own value data when null; an enclosing structure element
    // for the members of a structure).
    const u8* element(u32 e, const u8* base = nullptr) const;
    bool holdsStrings() const {
        const u32 c = memberClass();
        return c >= 2 && c <= 4 && baseType() == TYPE_STRING;
    }
    // The text of string word `word` of element e (string members).
    const char* stringValue(u32 e, u32 word, const u8* base = nullptr) const;

private:
    const rShader2* mpPackage = nullptr;
    const u8* mp = nullptr;
};

// A pass of a technique (40 bytes).
class rShader2::Pass {
public:
    Pass() = default;
    Pass(const rShader2* package, const u8* record) : mpPackage(package), mp(record) {}
    explicit operator bool() const { return mp != nullptr; }
    const u8* record() const { return mp; }

    // Stage order vertex, pixel, geometry, hull, domain, compute.
    u32 stageFunction(u32 stage) const { return stage < 6 ? readLE32(mp + 4 * stage) : 0; }
    u32 stateWord() const { return readLE32(mp + 24); }
    u32 annotationCount() const { return readLE16(mp + 30); }
    const char* name() const { return mpPackage->string(readLE32(mp + 32)); }
    Member annotation(u32 i) const;

private:
    const rShader2* mpPackage = nullptr;
    const u8* mp = nullptr;
};

// An object of a slot.
class rShader2::Object {
public:
    Object() = default;
    Object(const rShader2* package, const u8* object) : mpPackage(package), mp(object) {}
    explicit operator bool() const { return mp != nullptr; }
    const u8* address() const { return mp; }

    const char* name() const { return mpPackage->string(readLE32(mp)); }
    const char* secondName() const { return mpPackage->string(readLE32(mp + 4)); }
    u32 flags() const { return readLE32(mp + 8); }
    u32 kind() const { return flags() & 0x3F; }
    u32 sourceHash() const { return readLE32(mp + 0x10); }
    u32 annotationCount() const { return flags() >> 22; }
    Member annotation(u32 i) const { return field(0x14, i); }

    // Constant block: size in words, members, default data.
    u32 blockWords() const { return readLE16(mp + 0x18); }
    u32 blockMemberCount() const { return readLE16(mp + 0x1A); }
    Member blockMember(u32 i) const { return field(0x20, i); }
    const u8* blockDefaults() const { return mpPackage->address(readLE32(mp + 0x24)); }

    // Function: parameters, callees and dependencies (object indices), the
    // root of the code tree and the inline record whose children are its
    // annotations.
    u32 parameterCount() const { return (readLE32(mp + 0x18) >> 8) & 0xFFF; }
    Member parameter(u32 i) const { return field(0x24, i); }
    u32 calleeCount() const { return readLE32(mp + 0x1C) & 0x3FF; }
    u32 callee(u32 i) const { return readLE16(mpPackage->address(readLE32(mp + 0x30)) + 2 * i); }
    u32 dependencyCount() const { return (readLE32(mp + 0x1C) >> 10) & 0x1FF; }
    u32 dependency(u32 i) const { return readLE16(mpPackage->address(readLE32(mp + 0x34)) + 2 * i); }
    const u8* codeRoot() const { return mpPackage->address(readLE32(mp + 0x2C)); }
    Member functionRecord() const { return Member(mpPackage, mp + 0x38); }

    // State objects (kinds 3-6, 10): the description.
    const u8* stateDesc() const { return mp + 0x18; }

    // Technique: passes and flags (bit 0: its combinations belong to the
    // current area).
    u32 passCount() const { return readLE16(mp + 0x18); }
    u32 techniqueFlags() const { return readLE16(mp + 0x1A); }
    Pass pass(u32 i) const { return Pass(mpPackage, mp + 0x1C + kPassSize * i); }

    // Structure.
    u32 structMemberCount() const { return (readLE32(mp + 0x18) >> 10) & 0xFFF; }
    Member structMember(u32 i) const { return field(0x1C, i); }

    // Vertex format: elements (semantic string offset, element word).
    u32 elementCount() const { return readLE16(mp + 0x18); }
    u32 elementWord(u32 i) const { return readLE32(mp + 0x20 + kElementSize * i + 4); }
    u32 elementSemanticOffset(u32 i) const { return readLE32(mp + 0x20 + kElementSize * i); }
    const char* elementSemantic(u32 i) const { return mpPackage->string(elementSemanticOffset(i)); }

private:
    Member field(u32 at, u32 i) const { return mpPackage->memberAt(readLE32(mp + at), i); }

    const rShader2* mpPackage = nullptr;
    const u8* mp = nullptr;
};

inline rShader2::Member rShader2::memberAt(u32 offset, u32 i) const {
    const u8* base = address(offset);
    return base ? Member(this, base + kMemberSize * i) : Member();
}

inline rShader2::Member rShader2::Member::child(u32 i) const { return mpPackage->memberAt(readLE32(mp + 20), i); }

inline rShader2::Member rShader2::Pass::annotation(u32 i) const { return mpPackage->memberAt(readLE32(mp + 36), i); }

inline const u8* rShader2::Member::element(u32 e, const u8* base) const {
    if (!base) base = value();
    const u32 count = elementCount();
    if (!base || count == 0) return nullptr;
    return base + 4 * (valueOffsetWords() + e * (totalWords() / count));
}

inline const char* rShader2::Member::stringValue(u32 e, u32 word, const u8* base) const {
    const u8* start = element(e, base);
    return start ? mpPackage->stringAt(start + 4 * word) : nullptr;
}
