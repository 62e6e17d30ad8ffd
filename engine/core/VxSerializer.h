#pragma once
// Object files: saving and loading an object graph - a root object and
// every object reachable from it through its class and classref
// properties - as a binary "QDT" file or as an XML document. Only the
// properties that an object's class lists in registerProperties reach the
// file. One serializer serves one load or save; callers make it on the
// stack and set the object-table capacity first:
//
//     VxSerializer s;
//     s.setObjectCapacity(0x10000).saveXml(stream, VxSerializer::kSceneHeader, root, VxSerializer::MODE_SCENE);
//
// Save modes select properties by their attribute bits. A property with
// 0x0002 (not saved) is never written, nor one with 0x2000 in the binary
// form. Mode 0 (scene) writes the properties without 0x0100 and those with
// 0x0400; mode 1 (configuration only) writes only the properties with
// 0x0100; mode 2 and any other value write all. A class or classref
// property with 0x0010 records its object by reference only.
//
// Binary file, little-endian throughout:
//   0  "QDT" and 0        4  version 15 (16 bits)   6  format id (16 bits)
//   8  object count       12 reserved 0             16 class-definition count n
//   20 class-block size   24 class block            then the root object record
// Class block: n offsets, n definitions {class id, property count p, p
// descriptors of 24 bytes: name offset, type word, four zero words}, the
// property names padded to 4 bytes. Object record: a header word (bit 0 the
// body follows, bits 1-15 the class definition, 0x7fff null, bits 16-31 the
// object's index), then with a body its size and, per descriptor, an element
// count and the values.
//
// Files are outside input. A file whose structure is not sound in every
// part - bad magic, version or format id, unknown class ids, offsets,
// indices, counts or sizes out of range, strings without their end, a
// record whose body does not fill its size, nesting deeper than the
// writers make, or data cut short - loads as null before any object is
// made or changed. A sound file whose classes have changed loads what
// still fits: properties the class no longer has (or of another type) are
// skipped, an object of a class that cannot be made is skipped and its
// property receives null, and elements past what a property holds are
// dropped. Objects that a load made but that no property took are deleted.
// What the writers never write (attribute 0x0002, and 0x2000 in binary
// files) is not set from a file either, nor a cstring member (it would keep
// a pointer into the file's text).
// The writers check their limits before writing anything and return false
// past them: 65536 objects, 4096 class definitions, 1 MB of names and 63
// nested bodies (binary), the object-table capacity and 510 nested levels
// (XML).
//
// XML document: <class name="header" type="..." id="..."> with one element
// per property value named by its type name (an `array` element with
// `name`, `type` and `count` for indexed properties), every value in
// attributes, numbers printed in the C locale. Text is kept in Shift-JIS in
// the engine and written as UTF-8 unless the raw-text flag is set.

#include "engine/base/VxTypes.h"

class VxDTI;
class VxObject;
class VxProperty;
class VxStream;
class VxStreamReader;
class VxStreamWriter;

class VxSerializer {
public:
    enum Mode : s32 {
        MODE_SCENE = 0,  // all but configuration properties (those with 0x0400 too)
        MODE_CONFIG = 1,  // configuration properties only
        MODE_ALL = 2,
    };

    static constexpr const char* kSceneHeader = "Korvanel Scene 1.0";
    static constexpr const char* kConfigHeader = "Korvanel Config 1.0";

    static constexpr u16 kVersion = 15;
    static constexpr u32 kHeaderSize = 24;
    static constexpr u32 kDefaultCapacity = 0x10000;
    static constexpr u32 kMaxObjects = 0x10000;  // 16-bit object index
    static constexpr u32 kMaxClassDefinitions = 4096;
    static constexpr u32 kMaxNameBytes = 1u << 20;
    static constexpr u32 kMaxBodyDepth = 63;  // bodies nested in one another, the root's included
    static constexpr u32 kMaxXmlLevels = 510;
    static constexpr u32 kNullObjectWord = 0x0000FFFE;
    static constexpr u32 kNoClass = 0x7FFF;
    static constexpr u32 kMaxCustomValues = 4;  // strings of a custom value that a reader keeps

    VxSerializer() = default;
    VxSerializer(const VxSerializer&) = delete;
    VxSerializer& operator=(const VxSerializer&) = delete;

    // The object-table capacity of the next load or save. A binary save
    // grows the table as needed (up to 65536 objects); an XML save fails
    // past it and an XML load refuses ids at or past it; a binary load
    // takes the file's object count instead.
    VxSerializer& setObjectCapacity(u32 count) {
        mObjectCapacity = count;
        return *this;
    }
    u32 getObjectCapacity() const { return mObjectCapacity; }

    // ---- Binary ----
    // False unless the stream is writable; else writes one file through a
    // buffered writer (4096 bytes) and returns writeBinary's result.
    bool saveBinary(VxStream* stream, u16 formatId, VxObject* object, s32 mode, const VxDTI* dti = nullptr);
    // Writes one file. `dti`, when given, is the class under which the root
    // is recorded; else the root's own class. False when the stream is not
    // writable, past a limit (nothing written) or when the stream takes
    // fewer bytes than written.
    bool writeBinary(VxStreamWriter* writer, u16 formatId, VxObject* object, s32 mode, const VxDTI* dti = nullptr);
    // Null unless the stream is readable; else reads one file through a
    // buffered reader (4096 bytes), which leaves the stream right after the
    // file's last byte.
    VxObject* loadBinary(VxStream* stream, u16 formatId, VxObject* object = nullptr, s32 mode = MODE_ALL);
    // Reads one file into `object` (filled in place; it must be of the
    // file's root class or a descendant), else into a new instance of the
    // root's recorded class. Returns the root, or null when the file is not
    // sound, names another format id, or the root cannot be had.
    VxObject* readBinary(VxStreamReader* reader, u16 formatId, VxObject* object = nullptr);

    // ---- XML ----
    // False unless the stream is writable, past a limit (nothing written) or
    // when a write fails. `header` is the root element's `name`.
    bool saveXml(VxStream* stream, const char* header, VxObject* object, s32 mode, bool rawText = false);
    // Reads a document; `object`, when given, is the root that is filled (it
    // must be of the class named by the root's `type` or a descendant),
    // else the root is made from `type`. The header name is not checked.
    // Null when the document is not well formed, is cut short, nests deeper
    // than 510 levels, carries ids at or past the capacity, or its root
    // cannot be had; nothing is changed then.
    VxObject* loadXml(VxStream* stream, const char* header, VxObject* object, s32 mode, bool rawText = false);

    // The writers' property filter (the binary writer also leaves out
    // attribute 0x2000), and the properties each reader applies.
    static bool isWritten(const VxProperty& property, s32 mode, bool binary);
    // Whether a reader sets the property from a file that lists it. What the
    // writers never write is not set, with one exception: an array of
    // embedded objects that the class reaches through its own accessors,
    // count, resize and setter (it makes each element itself and takes a
    // read element's values through its setter, as the way-point graph's
    // embedded views are filled from files its tools write).
    static bool isRead(const VxProperty& property, bool binary);

private:
    u32 mObjectCapacity = kDefaultCapacity;
};
