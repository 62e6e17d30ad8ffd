// XML object files: the same graphs as the binary form, one element per
// object and per property value, every value in attributes.
//
// Writing first walks the graph to count how often each object is met
// (objects met more than once carry an `id`) and to check the limits, then
// writes the document. Reading takes the whole document into memory and
// tokenizes it twice: the first pass checks its shape (one `class` root,
// end tags that match, nesting within 510 levels, ids within the table,
// nothing cut short) without touching an object; only a document that
// passes is read a second time into the graph.
//
// Index (its sections, in order):
//   Writing
//   Reading
//   VxSerializer

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/core/VxDTI.h"
#include "engine/core/VxDateTime.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxObject.h"
#include "engine/core/VxOscillator.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxSerializer.h"
#include "engine/core/VxSerializerDetail.h"
#include "engine/core/VxStream.h"
#include "engine/core/VxXmlParser.h"
#include "engine/core/VxXmlWriter.h"
#include "engine/math/VxPlaneRect.h"
#include "engine/math/VxShape.h"
#include "engine/math/VxVector.h"

using namespace vxserializer;

namespace {

// The longest case is a negative number near the largest double: a sign, 309 digits, the point and
// 20 decimals make 331 characters plus the terminator.
constexpr u32 kTextSize = 512;  // any double printed with "%.20lf" fits
// Bounds open elements of whatever name in the shape check, while kMaxXmlLevels bounds just class,
// classref and array. Value elements nested inside one another are therefore limited too.
constexpr u32 kMaxElementDepth = 512;
// Shared by writeCustom and applyCustom: pairs beyond the sixteenth are neither written nor handed
// to the handler on reading.
constexpr u32 kMaxCustomPairs = 16;
constexpr u32 kReadPiece = 64 * 1024;

// A value's words, for the fixed-size types.
union Words {
    // The members overlay the same storage, so f[4], s[4], u[4] and b[16] start at the same byte.
    // Copy a value in through b, then pick the view that its type calls for.
    f32 f[kVxMaxPropertyStride / 4];
    s32 s[kVxMaxPropertyStride / 4];
    u32 u[kVxMaxPropertyStride / 4];
    u8 b[kVxMaxPropertyStride];
};

// Attribute names of the types whose text form is one float per stored
// word, in stored order (null: a word the text form does not carry).
struct FloatForm {
    u32 type;
    // Affects writing alone; reading parses both forms with real32.
    bool precise;  // "%.20lf" rather than "%f"
    // Slots that a row does not list are null by aggregate initialization, so a short row needs no
    // end mark. The longest rows fill all 24.
    const char* names[24];
};

// The position of a name is the word it stands for: in the capsule row the nulls at 3 and 7 skip
// two words, so r is word 8, while the cone row has no gaps and its r0 is word 6. Writer and
// reader share this table, so renaming an entry makes documents with the old name read as 0 for
// that word.
const FloatForm kFloatForms[] = {
    {VX_TYPE_MATRIX44,
     false,
     {"m00", "m01", "m02", "m03", "m10", "m11", "m12", "m13", "m20", "m21", "m22", "m23", "m30", "m31", "m32", "m33"}},
    {VX_TYPE_VECTOR3, false, {"x", "y", "z"}},
    {VX_TYPE_FLOAT3, false, {"x", "y", "z"}},
    {VX_TYPE_VECTOR4, false, {"x", "y", "z", "w"}},
    {VX_TYPE_FLOAT4, false, {"x", "y", "z", "w"}},
    {VX_TYPE_QUATERNION, false, {"x", "y", "z", "w"}},
    {VX_TYPE_FLOAT2, false, {"x", "y"}},
    {VX_TYPE_VECTOR2, false, {"x", "y"}},
    {VX_TYPE_EASECURVE, false, {"p1", "p2"}},
    {VX_TYPE_LINE, true, {"x0", "y0", "z0", nullptr, "dirx", "diry", "dirz"}},
    {VX_TYPE_LINESEGMENT, true, {"x0", "y0", "z0", nullptr, "x1", "y1", "z1"}},
    {VX_TYPE_RAY, true, {"x", "y", "z", nullptr, "dirx", "diry", "dirz"}},
    {VX_TYPE_PLANE, true, {"nx", "ny", "nz", "dist"}},
    {VX_TYPE_SPHERE, true, {"x", "y", "z", "r"}},
    {VX_TYPE_CAPSULE, true, {"x0", "y0", "z0", nullptr, "x1", "y1", "z1", nullptr, "r"}},
    {VX_TYPE_CYLINDER, true, {"x0", "y0", "z0", nullptr, "x1", "y1", "z1", nullptr, "r"}},
    {VX_TYPE_AABB, true, {"minx", "miny", "minz", nullptr, "maxx", "maxy", "maxz"}},
    {VX_TYPE_TRIANGLE, true, {"x0", "y0", "z0", nullptr, "x1", "y1", "z1", nullptr, "x2", "y2", "z2"}},
    {VX_TYPE_CONE, false, {"x0", "y0", "z0", "x1", "y1", "z1", "r0", "r1"}},
    {VX_TYPE_TORUS, false, {"x", "y", "z", "ax", "ay", "az", "r", "cr"}},
    {VX_TYPE_ELLIPSOID, false, {"x", "y", "z", nullptr, "rx", "ry", "rz"}},
    {VX_TYPE_RANGEF, false, {"s", "r"}},
    {VX_TYPE_RAY_Y, true, {"x", "y", "z", "diry"}},
    {VX_TYPE_POINTF, false, {"x", "y"}},
    {VX_TYPE_SIZEF, false, {"w", "h"}},
    {VX_TYPE_RECTF, false, {"l", "t", "r", "b"}},
    {VX_TYPE_LINESEGMENT4, true, {"x00", "x01", "x02", "x03", "y00", "y01", "y02", "y03", "z00", "z01", "z02", "z03",
                                  "x10", "x11", "x12", "x13", "y10", "y11", "y12", "y13", "z10", "z11", "z12", "z13"}},
    {VX_TYPE_AABB4, true, {"x00", "x01", "x02", "x03", "y00", "y01", "y02", "y03", "z00", "z01", "z02", "z03",
                           "x10", "x11", "x12", "x13", "y10", "y11", "y12", "y13", "z10", "z11", "z12", "z13"}},
};

// The same for the types with one 32-bit integer per word.
struct IntForm {
    u32 type;
    const char* names[4];
};

// Here a null ends the row, unlike in the float table, where it marks a gap; both loops over these
// names stop at the first one.
const IntForm kIntForms[] = {
    {VX_TYPE_POINT, {"x", "y"}},
    {VX_TYPE_SIZE, {"w", "h"}},
    {VX_TYPE_RECT, {"l", "t", "r", "b"}},
    {VX_TYPE_RANGE, {"s", "r"}},
};

// Null sends the caller on to the integer table and then to its own switch, so adding a row here
// takes the type away from any case below.
const FloatForm* floatFormOf(u32 type) {
    for (const FloatForm& f : kFloatForms)
        if (f.type == type) return &f;
    return nullptr;
}

const IntForm* intFormOf(u32 type) {
    for (const IntForm& f : kIntForms)
        if (f.type == type) return &f;
    return nullptr;
}

// Words 0 to 15 of an OBB value; its x, y and z follow in words 16 to 18.
const char* const kObbMatrix[16] = {"m00", "m01", "m02", "m03", "m10", "m11", "m12", "m13",
                                    "m20", "m21", "m22", "m23", "m30", "m31", "m32", "m33"};
const char* const kMatrix33[9] = {"m00", "m01", "m02", "m10", "m11", "m12", "m20", "m21", "m22"};

// A float from a double without leaving the float range undefined.
f32 toF32(f64 d) {
    // The limit is the largest finite float. Converting a double beyond the float range is
    // undefined in C++, so 1e39 becomes infinity here. A NaN fails both comparisons and passes
    // through the cast.
    if (d > 3.4028234663852886e38) return INFINITY;
    if (d < -3.4028234663852886e38) return -INFINITY;
    return static_cast<f32>(d);
}

// The shape check counts these elements, and the reader opens one level at each start tag and
// closes one at each end tag. The three places must agree on the set, or the reader's level would
// drift from the document's nesting.
bool isLevelElement(const char* name) {
    return std::strcmp(name, "class") == 0 || std::strcmp(name, "classref") == 0 || std::strcmp(name, "array") == 0;
}

// The property of a list that an element names: by type code and name;
// the custom codes by name among the custom-typed records.
VxProperty* findProperty(const VxPropertyList& list, u32 code, const char* name) {
    // For custom records the code itself is not compared, so a record of another custom type can
    // be returned; applyCustom then compares the type names before the value is used.
    if (code < VX_TYPE_CUSTOM) return list.find(code, name);
    for (VxProperty* p = list.getHead(); p; p = p->getNext())
        if (p->isCustom() && std::strcmp(p->getName(), name) == 0) return p;
    return nullptr;
}

// ==================== Writing ====================

class XmlObjectWriter {
public:
    XmlObjectWriter(s32 mode, u32 capacity) : mMode(mode), mCapacity(capacity) {}

    // Counts references and checks the limits; nothing is written.
    bool count(VxObject* root) { return walk(root, true, 0); }
    // Call after count() has succeeded for the same root: the ids come from the table it filled,
    // and whether an object carries one depends on the counts it made.
    bool write(VxXmlWriter& out, const char* header, VxObject* root);

private:
    // One entry per distinct object; its index in mTable is the id used in the document.
    struct Entry {
        VxObject* mpObject;
        u32 mCount;
        // Set at the first owning visit of the counting walk, so the properties are gone through
        // once.
        u8 mWalked;
        // The same for the writing pass: the properties have been, or are being, written.
        u8 mWritten;
        u8 mMet;  // has appeared in the document
    };

    u32 entryOf(VxObject* object);
    bool walk(VxObject* object, bool owning, u32 level);
    void writeObject(VxObject* object, bool owning);
    void writeValue(VxProperty& p);
    bool writeScalar(VxProperty& p, u32 type);
    void writePropertyRef(VxProperty& p);
    void writeCustom(VxProperty& p, u32 type);
    void writeCompound(VxProperty& p, u32 type);
    void writeTime(const Words& v);
    void writeHermiteCurve(const Words& v);
    void writeOscillator(const Words& v);
    void writeMatrix33(VxProperty& p);
    void writeRect3dXZ(const Words& v);
    void writeRect3d(const Words& v);
    void writeRect3dCollision(const Words& v);
    void attr(const char* name, const char* value) { mpOut->addAttribute(name, value); }
    void attrU(const char* name, u32 v) {
        std::snprintf(mText, sizeof(mText), "%u", v);
        attr(name, mText);
    }
    void attrD(const char* name, s32 v) {
        std::snprintf(mText, sizeof(mText), "%d", v);
        attr(name, mText);
    }
    void attrF(const char* name, f64 v, bool precise) {
        std::snprintf(mText, sizeof(mText), precise ? "%.20lf" : "%f", v);
        attr(name, mText);
    }
    void attrB(const char* name, bool v) { attr(name, v ? "true" : "false"); }

    s32 mMode;
    u32 mCapacity;
    Array<Entry> mTable;
    ObjectIndex mIndex;
    VxXmlWriter* mpOut = nullptr;
    bool mFailed = false;
    char mText[kTextSize];
};

// Finds the object's index or adds the object at the end, so ids run from 0 without gaps in the
// order objects are first met. With a capacity of 3 the ids are 0, 1 and 2, and a fourth object
// gives kNone, which makes the walk fail. The reader refuses ids at or above its own capacity.
u32 XmlObjectWriter::entryOf(VxObject* object) {
    u32 i = mIndex.find(object);
    if (i != ObjectIndex::kNone) return i;
    if (mTable.size() >= mCapacity) return ObjectIndex::kNone;
    i = mTable.size();
    if (!mTable.push(Entry{object, 0, 0, 0, 0}) || !mIndex.insert(object, i)) return ObjectIndex::kNone;
    return i;
}

// Depth-first over the graph in the order writeObject uses. An owning visit goes on into the
// object's properties; a reference just raises the count and leaves mWalked alone, so an owning
// visit that comes later still goes in.
bool XmlObjectWriter::walk(VxObject* object, bool owning, u32 level) {
    // Every object value opens a level in a reader, a null one too.
    if (level >= VxSerializer::kMaxXmlLevels) return false;
    // Null takes no table entry, but it has passed the level test above because its element will
    // be written.
    if (!object) return true;
    const u32 i = entryOf(object);
    if (i == ObjectIndex::kNone) return false;
    ++mTable[i].mCount;
    if (!owning || mTable[i].mWalked) return true;
    // Must be set before going deeper, or a cycle would recurse until the level limit fails it.
    // With A owning B and B owning A, the second visit to A raises its count to 2 and returns.
    mTable[i].mWalked = 1;

    VxPropertyList list;
    object->registerProperties(&list);
    for (VxProperty* rec = list.getLast(); rec; rec = rec->getPrev()) {
        // Has to be the same filter as in writeObject; otherwise counts and ids would cover
        // properties that the document does not hold, or miss some that it does.
        if (!VxSerializer::isWritten(*rec, mMode, false)) continue;
        // The copy takes the setIndex calls below, leaving the record in the list as registered.
        VxProperty p = *rec;
        const u32 type = p.getType();
        const bool indexed = p.isIndexed();
        // An array at level 4 under an object at level 3 puts its objects at level 5. This test
        // covers the array's own level, which no recursive call would check when the array is
        // empty or holds plain values.
        if (indexed && level + 1 >= VxSerializer::kMaxXmlLevels) return false;
        const u32 childLevel = indexed ? level + 2 : level + 1;
        const u32 n = indexed ? p.getCount() : 1;
        if (type == VX_TYPE_CLASS || type == VX_TYPE_CLASSREF) {
            // The attribute makes the link a plain reference: the target is counted but not
            // entered from here.
            const bool childOwning = !p.hasAttr(VxProperty::ATTR_REFERENCE);
            for (u32 k = 0; k < n; ++k) {
                p.setIndex(k);
                if (!walk(p.getObject(), childOwning, childLevel)) return false;
            }
        } else if (type == VX_TYPE_PROPERTY || type == VX_TYPE_PROPERTYLIST) {
            for (u32 k = 0; k < n; ++k) {
                p.setIndex(k);
                VxProperty ref;
                if (!p.getProperty(ref) || !ref.getOwner()) continue;
                // Looks up without adding, since a property reference names an object but does not
                // put it in the document. An owner met once before and named here reaches a count
                // of 2 and so gets an id attribute; an owner not met yet is left out, and
                // writePropertyRef writes -1 for it.
                const u32 owner = mIndex.find(ref.getOwner());
                if (owner != ObjectIndex::kNone) ++mTable[owner].mCount;
            }
        }
    }
    return true;
}

bool XmlObjectWriter::write(VxXmlWriter& out, const char* header, VxObject* root) {
    mpOut = &out;
    out.writeDeclaration();
    out.startElement("class");
    attr("name", header ? header : "");
    writeObject(root, true);
    out.endElement();
    // Set when writeObject finds no entry for an object; the text produced up to then has already
    // gone to the writer.
    return !mFailed;
}

// Works inside an element that the caller has started, so the type and id attributes must be added
// before the first child element is begun. The caller also ends the element.
void XmlObjectWriter::writeObject(VxObject* object, bool owning) {
    if (!object) {
        attr("type", "null");
        return;
    }
    attr("type", object->getDTI()->getName());
    // count() has entered the objects reached through the same properties, so this normally finds
    // an entry rather than adding one.
    const u32 i = entryOf(object);
    if (i == ObjectIndex::kNone) {
        mFailed = true;
        return;
    }
    // An object at index 3 that is met twice gets id="3" in both places, which lets the reader
    // join them. One met once has nothing to join and goes without.
    if (mTable[i].mCount > 1) attrU("id", i);
    // Set before the return below, since an element that merely refers to the object also carries
    // its id, and a later property reference may then name it.
    mTable[i].mMet = 1;
    // The properties are written once, at the first owning place. A reference that comes earlier
    // has type and id alone; the reader makes the object there and fills it when the owning
    // element with that id arrives.
    if (mTable[i].mWritten || !owning) return;
    // Set before the properties so that an object which reaches itself is written as type and id
    // the second time.
    mTable[i].mWritten = 1;

    VxPropertyList list;
    object->registerProperties(&list);
    // From last to first, as in walk(); keep both directions alike, or the objects would be met in
    // another order than they were counted in.
    for (VxProperty* rec = list.getLast(); rec; rec = rec->getPrev()) {
        if (!VxSerializer::isWritten(*rec, mMode, false)) continue;
        VxProperty p = *rec;
        const char* typeName = p.getTypeName();
        if (p.isIndexed()) {
            const u32 n = p.getCount();
            mpOut->startElement("array");
            attr("name", p.getName());
            attr("type", typeName);
            attrD("count", static_cast<s32>(n));
            for (u32 k = 0; k < n; ++k) {
                p.setIndex(k);
                // Elements of an array carry no name; the reader assigns them by position, so null
                // objects and default values must be written too.
                mpOut->startElement(typeName);
                writeValue(p);
                mpOut->endElement();
            }
            mpOut->endElement();
        } else {
            mpOut->startElement(typeName);
            attr("name", p.getName());
            writeValue(p);
            mpOut->endElement();
        }
    }
}

// A value's attributes: its object, or the attributes of its kind of value.
void XmlObjectWriter::writeValue(VxProperty& p) {
    const u32 type = p.getType();
    if (type == VX_TYPE_CLASS || type == VX_TYPE_CLASSREF) {
        writeObject(p.getObject(), !p.hasAttr(VxProperty::ATTR_REFERENCE));
    } else if (type == VX_TYPE_PROPERTY || type == VX_TYPE_PROPERTYLIST) {
        writePropertyRef(p);
    } else if (type >= VX_TYPE_CUSTOM) {
        // Scalars and compounds come after this test, so their switches see built-in codes alone.
        writeCustom(p, type);
    } else if (!writeScalar(p, type)) {
        writeCompound(p, type);
    }
}

// The one-value types: false for any other.
bool XmlObjectWriter::writeScalar(VxProperty& p, u32 type) {
    switch (type) {
        case VX_TYPE_BOOL: attrB("value", p.getU8() != 0); return true;
        case VX_TYPE_U8: attrU("value", p.getU8()); return true;
        case VX_TYPE_U16: attrU("value", p.getU16()); return true;
        case VX_TYPE_U32: attrU("value", p.getU32()); return true;
        // The accessors return unsigned words, and the cast restores the sign: a stored byte of
        // 255 is written as -1. The 16-bit and 32-bit cases below do the same.
        case VX_TYPE_S8: attrD("value", static_cast<s8>(p.getU8())); return true;
        case VX_TYPE_S16: attrD("value", static_cast<s16>(p.getU16())); return true;
        case VX_TYPE_S32: attrD("value", static_cast<s32>(p.getU32())); return true;
        // The printf length for 64 bits differs between platforms, hence the format macros.
        case VX_TYPE_U64:
            std::snprintf(mText, sizeof(mText), "%" PRIu64, p.getU64());
            attr("value", mText);
            return true;
        case VX_TYPE_S64:
            std::snprintf(mText, sizeof(mText), "%" PRId64, static_cast<s64>(p.getU64()));
            attr("value", mText);
            return true;
        // Six decimals: 0.1234567 is written as 0.123457. The compound types marked precise use
        // twenty.
        case VX_TYPE_F32: attrF("value", p.getF32(), false); return true;
        case VX_TYPE_F64: attrF("value", p.getF64(), false); return true;
        case VX_TYPE_STRING:
        case VX_TYPE_CSTRING: attr("value", p.getString()); return true;
        default: return false;
    }
}

// Describes a property by its owner's class and id, its type code, name and index.
// applyPropertyRef finds it again from classid, ptype, pname and index, and uses classname just to
// recognize null.
void XmlObjectWriter::writePropertyRef(VxProperty& p) {
    VxProperty ref;
    const bool has = p.getProperty(ref);
    VxObject* owner = has ? ref.getOwner() : nullptr;
    attr("classname", owner ? owner->getDTI()->getName() : "null");
    if (!owner) {
        // The 0 is not an id here: the reader tests classname for "null" first and goes no
        // further.
        attr("classid", "0");
    } else {
        const u32 i = mIndex.find(owner);
        // An id is of use to the reader just when the owner's element has already begun. For an
        // owner that comes later or not at all this writes -1, which the reader takes as no owner.
        attrD("classid", i != ObjectIndex::kNone && mTable[i].mMet ? static_cast<s32>(i) : -1);
    }
    attrD("ptype", has ? static_cast<s32>(ref.getType()) : 0);
    attr("pname", has && ref.getName() ? ref.getName() : "");
    attrD("index", has ? static_cast<s32>(ref.getIndex()) : 0);
}

void XmlObjectWriter::writeCustom(VxProperty& p, u32 type) {
    VxCustomPropertyType* handler = getCustomPropertyType(type);
    attr("ctype", handler ? handler->getName() : "");
    // Without a handler the element keeps its name and an empty ctype, and has no value.
    if (!handler) return;
    // Cleared so that slots the handler leaves alone have a null name and are skipped below.
    VxPropertyTextPair pairs[kMaxCustomPairs] = {};
    u32 n = handler->read(&p, pairs, kMaxCustomPairs);
    // The handler may report more pairs than there is room for; the loop must stay within the
    // array.
    if (n > kMaxCustomPairs) n = kMaxCustomPairs;
    for (u32 i = 0; i < n; ++i)
        if (pairs[i].mName) attr(pairs[i].mName, pairs[i].mValue ? pairs[i].mValue : "");
}

// The types of several words: vectors and integer tuples by their tables,
// the rest one by one.
void XmlObjectWriter::writeCompound(VxProperty& p, u32 type) {
    // Cleared first so that words the value does not supply are 0 rather than whatever was on the
    // stack.
    Words v;
    std::memset(&v, 0, sizeof(v));
    p.getValue(v.b, vxPropertyStride(type));
    if (const FloatForm* form = floatFormOf(type)) {
        const u32 words = vxPropertyStride(type) / 4;
        // The stride gives the word count, so 16 bytes make 4 words, and 24 is the length of the
        // name row. Unnamed words are dropped here and come back as 0 on reading.
        for (u32 w = 0; w < words && w < 24; ++w)
            if (form->names[w]) attrF(form->names[w], v.f[w], form->precise);
        return;
    }
    if (const IntForm* form = intFormOf(type)) {
        for (u32 w = 0; w < 4 && form->names[w]; ++w) attrD(form->names[w], v.s[w]);
        return;
    }
    switch (type) {
        case VX_TYPE_COLOR:
            attrD("r", v.b[0]);
            attrD("g", v.b[1]);
            attrD("b", v.b[2]);
            attrD("a", v.b[3]);
            return;
        // Two 16-bit halves share one word, so the value fits neither table and is copied out.
        case VX_TYPE_RANGEU16: {
            u16 r[2];
            std::memcpy(r, v.b, sizeof(r));
            attrD("s", r[0]);
            attrD("r", r[1]);
            return;
        }
        case VX_TYPE_TIME: writeTime(v); return;
        case VX_TYPE_OBB:
            attrF("x", v.f[16], true);
            attrF("y", v.f[17], true);
            attrF("z", v.f[18], true);
            for (u32 w = 0; w < 16; ++w) attrF(kObbMatrix[w], v.f[w], true);
            return;
        case VX_TYPE_HERMITECURVE: writeHermiteCurve(v); return;
        case VX_TYPE_OSCILLATOR: writeOscillator(v); return;
        // Word 0 tells how word 1 is to be taken: 0 unsigned, 1 signed, 2 float. For another kind
        // the type is written without a value.
        case VX_TYPE_VARIABLE:
            attrD("type", v.s[0]);
            if (v.s[0] == 0)
                attrU("value", v.u[1]);
            else if (v.s[0] == 1)
                attrD("value", v.s[1]);
            else if (v.s[0] == 2)
                attrF("value", v.f[1], true);
            return;
        case VX_TYPE_MATRIX33: writeMatrix33(p); return;
        case VX_TYPE_RECT3D_XZ: writeRect3dXZ(v); return;
        case VX_TYPE_RECT3D: writeRect3d(v); return;
        case VX_TYPE_RECT3D_COLLISION: writeRect3dCollision(v); return;
        // The sign is turned on both ways: a stored -5 is written as dist 5, and readWords stores
        // -5 again.
        case VX_TYPE_PLANE_XZ: attrF("dist", -v.f[0], true); return;
        default: return;
    }
}

// The stored value is a 64-bit time. Just these six fields are written, so the time read back is
// whatever VxDateTime builds from them.
void XmlObjectWriter::writeTime(const Words& v) {
    s64 t;
    std::memcpy(&t, v.b, sizeof(t));
    const VxDateTime time(t);
    attrD("year", time.getYear());
    attrD("month", time.getMonth());
    attrD("day", time.getDay());
    attrD("hour", time.getHour());
    attrD("minute", time.getMinute());
    attrD("second", time.getSecond());
}

// The eight x values lie in words 0 to 7 and the eight y values in words 8 to 15, but the
// attributes alternate. For k = 3 this writes x3 from word 3 and y3 from word 11. The zeroed
// buffer supplies the terminator after the two characters.
void XmlObjectWriter::writeHermiteCurve(const Words& v) {
    char name[4] = {};
    for (u32 k = 0; k < 8; ++k) {
        name[0] = 'x';
        name[1] = static_cast<char>('0' + k);
        attrF(name, v.f[k], false);
        name[0] = 'y';
        attrF(name, v.f[8 + k], false);
    }
}

void XmlObjectWriter::writeOscillator(const Words& v) {
    VxOscillator o;
    // The bytes go straight into the object, so VxOscillator must match the stored layout and be
    // no larger than Words.
    std::memcpy(static_cast<void*>(&o), v.b, sizeof(o));
    attrD("type", o.mKind);
    attrF("default_value", o.mDefaultValue, true);
    attrF("amplitude", o.mAmplitude, true);
    attrF("frequency", o.mFrequency, true);
    attrB("enable", o.mEnable != 0);
    attrB("env_mode", o.mEnvelopeMode != 0);
    attrB("trigger_mode", o.mTriggerMode != 0);
    attrF("env_time", o.mEnvelopeTime, true);
}

// The three stored rows: two axes and the translation (x, y, 1).
void XmlObjectWriter::writeMatrix33(VxProperty& p) {
    VxMatrix m;
    p.getMatrix(m);
    // The property delivers a 4x4 matrix. Its row 2 is left out, so m20 and m21 come from m[3],
    // and the last column is written as the constants 0, 0 and 1.
    const f32 rows[9] = {m.m[0][0], m.m[0][1], 0, m.m[1][0], m.m[1][1], 0, m.m[3][0], m.m[3][1], 1};
    for (u32 w = 0; w < 9; ++w) attrF(kMatrix33[w], rows[w], false);
}

void XmlObjectWriter::writeRect3dXZ(const Words& v) {
    VxRect3dXZ r;
    std::memcpy(&r, v.b, sizeof(r));
    f32 cx, cz, sx, sz;
    rectXZCenter(r, cx, cz);
    rectXZSize(r, sx, sz);
    attrF("centerx", cx, true);
    // The attribute centery holds the z coordinate, and sizey likewise the z size. applyRect3dXZ
    // passes them back in the same positions.
    attrF("centery", cz, true);
    attrF("sizex", sx, true);
    attrF("sizey", sz, true);
    attrF("height", r.mHeight, true);
}

void XmlObjectWriter::writeRect3d(const Words& v) {
    VxRect3d r;
    std::memcpy(&r, v.b, sizeof(r));
    attrF("normalx", r.mNormalX, true);
    attrF("normaly", r.mNormalY, true);
    attrF("normalz", r.mNormalZ, true);
    attrF("centerx", r.mCenterX, true);
    attrF("centery", r.mCenterY, true);
    attrF("centerz", r.mCenterZ, true);
    attrF("sizex", r.mSizeX, true);
    attrF("sizey", r.mSizeY, true);
}

// Center and size are computed from the stored form. Of the plane just the normal is written;
// reading rebuilds the rectangle from normal, center and size.
void XmlObjectWriter::writeRect3dCollision(const Words& v) {
    VxRect3dCollision r;
    std::memcpy(static_cast<void*>(&r), v.b, sizeof(r));
    const VxVector4 c = rectCollisionCenter(r);
    f32 sx, sy;
    rectCollisionSize(r, sx, sy);
    attrF("normalx", r.mPlane.x, true);
    attrF("normaly", r.mPlane.y, true);
    attrF("normalz", r.mPlane.z, true);
    attrF("centerx", c.x, true);
    attrF("centery", c.y, true);
    attrF("centerz", c.z, true);
    attrF("sizex", sx, true);
    attrF("sizey", sy, true);
}

// ==================== Reading ====================

// Attribute look-up: the first attribute of the name, exactly; missing
// attributes read as the empty text.
class Attributes {
public:
    // Keeps a pointer to the parser's list without copying it, so an instance is meant for the one
    // callback it is built in. A negative count is taken as an empty list.
    Attributes(const VxXmlAttribute* list, int count) : mpList(list), mCount(count > 0 ? count : 0) {}
    // Null means the attribute is absent, and empty text means it is there without a value. has()
    // and id() rely on the difference; text() removes it.
    const char* find(const char* name) const {
        for (int i = 0; i < mCount; ++i)
            if (mpList[i].mName && std::strcmp(mpList[i].mName, name) == 0)
                return mpList[i].mValue ? mpList[i].mValue : "";
        return nullptr;
    }
    const char* text(const char* name) const {
        const char* v = find(name);
        return v ? v : "";
    }
    // atoi, without its undefined cases: the value of strtol cut to 32 bits.
    s32 integer(const char* name) const { return static_cast<s32>(std::strtol(text(name), nullptr, 10)); }
    // Unsigned decimal digits, modulo 2^32; a leading minus negates.
    u32 unsignedInteger(const char* name) const {
        const char* s = text(name);
        while (*s == ' ' || *s == '\t') ++s;
        bool negative = false;
        if (*s == '-' || *s == '+') negative = *s++ == '-';
        u32 v = 0;
        // Stops at the first character that is not a digit, so "12x" gives 12 and "x" gives 0.
        // Overflow wraps: "4294967297" gives 1, and "-1" gives 4294967295 through the negation
        // below.
        for (; *s >= '0' && *s <= '9'; ++s) v = v * 10u + static_cast<u32>(*s - '0');
        return negative ? 0u - v : v;
    }
    // strtod takes its decimal point from the current locale, as snprintf does on writing; loadXml
    // and saveXml hold a CLocaleScope while these run.
    f64 real(const char* name) const { return std::strtod(text(name), nullptr); }
    f32 real32(const char* name) const { return toF32(real(name)); }
    // Exact match with what attrB writes; "True" and "1" read as false, as does a missing
    // attribute.
    bool boolean(const char* name) const { return std::strcmp(text(name), "true") == 0; }
    bool has(const char* name) const { return find(name) != nullptr; }
    // An id: -1 when absent.
    s32 id(const char* name) const { return has(name) ? integer(name) : -1; }

    const VxXmlAttribute* mpList;
    int mCount;
};

// Checks a document's shape before anything is read into objects.
class VxXmlShapeCheck : public VxXmlHandler {
public:
    // The capacity is also the size of the reader's object table, so an id that passes here can
    // index that table.
    explicit VxXmlShapeCheck(u32 capacity) : mCapacity(capacity) {}

    void startElement(const char* name, const VxXmlAttribute* attributes, int count) override;
    void endElement(const char* name) override;
    void endDocument() override;

    // mRootDone is needed as well, because a document without elements raises no error on the way.
    bool passed() const { return !mError && !mBad && mRootDone; }
    Array<u32> mArrayChildren;  // child elements of each `array`, in document order

private:
    // mBad turns further start and end tags into no-ops, so a refused document cannot disturb the
    // stacks whatever the parser still delivers.
    void refuse() {
        mBad = true;
        error("Invalid format.");
    }
    // An element that has begun but not ended. Its name is kept as an offset because mNames may
    // move when it grows.
    struct Open {
        u32 mNameAt;  // in mNames
        u32 mChildren;
        u32 mArray;  // ordinal of an `array`, else none
        bool mLevel;
    };

    u32 mCapacity;
    // Names of the open elements back to back with their terminators. With class and array open it
    // holds "class" at 0 and "array" at 6, and an end tag cuts it back to the start of the name.
    Array<char> mNames;
    Array<Open> mOpen;
    u32 mLevels = 0;
    bool mRootDone = false;
    bool mBad = false;
};

void VxXmlShapeCheck::startElement(const char* name, const VxXmlAttribute* attributes, int count) {
    if (mBad) return;
    const Attributes a(attributes, count);
    // With nothing open, the one acceptable element is the first `class`; a second root is refused
    // even when well formed.
    if (mOpen.size() == 0 && (mRootDone || std::strcmp(name, "class") != 0)) return refuse();
    if (mOpen.size() >= kMaxElementDepth) return refuse();
    // Done before this element is pushed, while the top of the stack is still its parent. Children
    // of whatever name count, so the figure is an upper bound on usable array elements.
    if (mOpen.size()) ++mOpen.back().mChildren;
    const bool level = isLevelElement(name);
    // Counts before comparing, so a number of levels equal to the limit passes. The reader has
    // exactly that many Level slots.
    if (level && ++mLevels > VxSerializer::kMaxXmlLevels) return refuse();
    const bool object = std::strcmp(name, "class") == 0 || std::strcmp(name, "classref") == 0;
    // Negative ids pass, since the reader treats them as no id.
    if (object && a.id("id") >= 0 && static_cast<u32>(a.id("id")) >= mCapacity) return refuse();
    if ((std::strcmp(name, "property") == 0 || std::strcmp(name, "propertylist") == 0) && a.id("classid") >= 0 &&
        static_cast<u32>(a.id("classid")) >= mCapacity)
        return refuse();
    Open open{mNames.size(), 0, ObjectIndex::kNone, level};
    const u32 length = static_cast<u32>(std::strlen(name)) + 1;
    char* at = mNames.append(length);
    if (!at) return refuse();
    std::memcpy(at, name, length);
    // The ordinal is given at the start tag and the slot filled at the end tag. An outer array
    // thus has number 0 and one inside it number 1, although the inner one ends first. The reader
    // numbers arrays by their start tags as well.
    if (std::strcmp(name, "array") == 0) {
        open.mArray = mArrayChildren.size();
        if (!mArrayChildren.push(0)) return refuse();
    }
    if (!mOpen.push(open)) return refuse();
}

void VxXmlShapeCheck::endElement(const char* name) {
    if (mBad) return;
    if (mOpen.size() == 0) return refuse();
    // A copy, since the entry is popped below while its fields are still in use.
    const Open open = mOpen.back();
    if (std::strcmp(mNames.data() + open.mNameAt, name) != 0) return refuse();
    if (open.mArray != ObjectIndex::kNone) mArrayChildren[open.mArray] = open.mChildren;
    if (open.mLevel) --mLevels;
    mNames.shrinkTo(open.mNameAt);
    mOpen.pop();
    if (mOpen.size() == 0) mRootDone = true;
}

void VxXmlShapeCheck::endDocument() {
    // A document cut short ends with elements still open.
    if (mOpen.size() != 0 || !mRootDone) mBad = true;
}

// A class of the tree by exact name. Documents name the same few classes
// over and over: the last classes found are kept by a hash of the name.
class ClassCache {
public:
    // Hashes the name to one of 64 slots. Two names may share a slot, so the stored class counts
    // as a hit just when its name is equal; otherwise the tree is searched and the newcomer takes
    // the slot.
    const VxDTI* find(const char* name) {
        u32 h = 2166136261u;
        for (const char* c = name; *c; ++c) h = (h ^ static_cast<u8>(*c)) * 16777619u;
        const VxDTI*& slot = mSlots[h & (kSlots - 1)];
        if (slot && std::strcmp(slot->getName(), name) == 0) return slot;
        const VxDTI* dti = VxDTI::findByName(name, &VxObject::DTI);
        // Unknown names are not kept, so they are searched for again each time and leave a useful
        // entry in place.
        if (dti) slot = dti;
        return dti;
    }

private:
    // Must stay a power of two, because the hash is cut down with kSlots - 1 as a mask.
    static constexpr u32 kSlots = 64;
    const VxDTI* mSlots[kSlots] = {};
};

// Builds the graph from a document that passed the shape check.
class VxXmlObjectReader : public VxXmlHandler {
public:
    // The array counts are held by reference, so the shape check that owns them must outlive the
    // reader. mGivenRoot is stored apart because startRoot may set mpRoot to null.
    VxXmlObjectReader(VxObject* root, s32 mode, const Array<u32>& arrayChildren)
        : mpRoot(root), mGivenRoot(root != nullptr), mMode(mode), mArrayChildren(arrayChildren) {}
    // Ids index the table directly, so it gets its full size before parsing. A null entry means
    // that no object is known under that id yet.
    bool init(u32 capacity) { return capacity == 0 || mTable.append(capacity) != nullptr; }
    void startElement(const char* name, const VxXmlAttribute* attributes, int count) override;
    void endElement(const char* name) override;
    // The root, and the objects made but taken by no property deleted; null
    // when the read had to stop part way (storage for an element count
    // could not be had), with everything it made taken back.
    VxObject* finish();

private:
    // State of one open class, classref or array element: either an object's properties to be
    // found by name, or an array property to be filled by position.
    struct Level {
        VxPropertyList mList;
        // Meaningful while mFillsArray is set; open() does not reset it.
        VxProperty mArray;
        bool mFillsArray;
        // Position of the next child element, counted even when that child is skipped.
        u32 mNext;
        // Number of elements the property really has after setCount.
        u32 mLimit;
        // False for a part of the document that is passed over: its elements are ignored, but its
        // nested levels are still opened and closed.
        bool mValid;
    };

    Level* open(bool valid);
    Level* openFor(VxObject* object);
    void startRoot(const Attributes& a);
    VxObject* objectFor(const char* type, s32 id);
    void apply(VxProperty& p, u32 code, const Attributes& a);
    void applyValue(VxProperty& p, u32 code, const Attributes& a);
    void applyPropertyRef(VxProperty& p, const Attributes& a);
    void applyCustom(VxProperty& p, const Attributes& a);
    bool ignored(const VxProperty& p) const;
    // Quietly passes over a missing id, one outside the table and a null object, so callers need
    // not test before calling.
    void store(s32 id, VxObject* object) {
        if (id >= 0 && static_cast<u32>(id) < mTable.size() && object) mTable[static_cast<u32>(id)] = object;
    }

    VxObject* mpRoot;
    bool mGivenRoot;
    s32 mMode;
    const Array<u32>& mArrayChildren;
    // Advances at each array start tag, in step with the order of mArrayChildren.
    u32 mArrayOrdinal = 0;
    // -1 means that no level is open, so the next start tag is the root.
    s32 mLevel = -1;
    Array<VxObject*> mTable;
    LoadLedger mLedger;
    ClassCache mClasses;
    // The slots do not move, so a reference to one level stays valid while open() starts the next.
    Level mLevels[VxSerializer::kMaxXmlLevels];
    Level mSpare;
};

VxXmlObjectReader::Level* VxXmlObjectReader::open(bool valid) {
    if (mLevel + 1 >= static_cast<s32>(VxSerializer::kMaxXmlLevels)) {
        // The shape check keeps documents within the levels; never reached.
        error("Invalid format.");
        mSpare.mList.release();
        mSpare.mValid = false;
        return &mSpare;
    }
    ++mLevel;
    Level& l = mLevels[mLevel];
    // Slots are used again for later siblings, so the state of the former user has to be cleared.
    l.mList.release();
    l.mFillsArray = false;
    l.mNext = 0;
    l.mLimit = 0;
    l.mValid = valid;
    return &l;
}

// Opens a level even for a null object. It is then invalid, so the children are skipped and the
// matching end tag still has a level to close.
VxXmlObjectReader::Level* VxXmlObjectReader::openFor(VxObject* object) {
    Level* l = open(object != nullptr);
    if (object) {
        mLedger.filling(object);
        object->registerProperties(&l->mList);
    }
    return l;
}

// Gives the object already known under the id, or makes a new one and records it. Two elements of
// one class with id 3 thus end in the same object. Null comes back for an unknown or abstract
// class, a failed creation, or an id whose object is of another kind; the caller then skips the
// contents.
VxObject* VxXmlObjectReader::objectFor(const char* type, s32 id) {
    const VxDTI* dti = mClasses.find(type);
    if (id >= 0 && static_cast<u32>(id) < mTable.size() && mTable[static_cast<u32>(id)]) {
        VxObject* known = mTable[static_cast<u32>(id)];
        // An id names the object of its index only when the type agrees.
        return dti && known->isKindOf(dti) ? known : nullptr;
    }
    if (!dti || dti->isAbstract()) return nullptr;
    VxObject* object = dti->newInstance();
    if (!object) return nullptr;
    // Entered in the ledger at once, before a property has accepted the object, so that finish()
    // can account for it if none does.
    mLedger.made(object);
    store(id, object);
    return object;
}

void VxXmlObjectReader::startRoot(const Attributes& a) {
    const char* type = a.text("type");
    const s32 id = a.id("id");
    if (mGivenRoot) {
        const VxDTI* dti = mClasses.find(type);
        // The given object must be of the class the document names or derived from it. If not, the
        // root becomes null, its level is invalid, the object is left unfilled and loadXml returns
        // null.
        if (!dti || !mpRoot->isKindOf(dti)) mpRoot = nullptr;
        store(id, mpRoot);
    } else {
        mpRoot = objectFor(type, id);
    }
    openFor(mpRoot);
}

// Filters by type and read rule first, then by mode. A property marked both CONFIG and SCENE is
// read in either of those modes; one marked CONFIG alone is skipped in scene mode, and one with
// neither mark is skipped in config mode.
bool VxXmlObjectReader::ignored(const VxProperty& p) const {
    const u32 attr = p.getAttr();
    if (!hasValueForm(p.getType()) || !VxSerializer::isRead(p, false)) return true;
    switch (mMode) {
        case VxSerializer::MODE_SCENE: return (attr & VxProperty::ATTR_CONFIG) && !(attr & VxProperty::ATTR_SCENE);
        case VxSerializer::MODE_CONFIG: return !(attr & VxProperty::ATTR_CONFIG);
        case VxSerializer::MODE_ALL: return (attr & VxProperty::ATTR_REFERENCE) != 0;
        default: return false;
    }
}

void VxXmlObjectReader::startElement(const char* name, const VxXmlAttribute* attributes, int count) {
    // After a failure nothing more is opened or set; finish() will undo the read.
    if (mLedger.failed()) return;
    const Attributes a(attributes, count);
    const bool level = isLevelElement(name);
    const bool isArray = std::strcmp(name, "array") == 0;
    // Taken before the early returns below, because skipped arrays have a slot in mArrayChildren
    // too. Missing one would give the arrays after it the wrong child count.
    const u32 arrayOrdinal = isArray ? mArrayOrdinal++ : 0;

    if (mLevel < 0) {
        startRoot(a);
        return;
    }
    Level& current = mLevels[mLevel];
    if (!current.mValid) {
        // Keeps levels and end tags in step inside a skipped part; value elements open nothing and
        // can simply be dropped.
        if (level) open(false);
        return;
    }

    u32 code = VxProperty::getTypeByName(name);
    // The element name says just that the type is custom; ctype tells which one.
    if (code == VX_TYPE_CUSTOM) code = vxCustomPropertyTypeCode(a.text("ctype"));

    if (current.mFillsArray) {
        // Element k of the array.
        const u32 k = current.mNext++;
        VxProperty& p = current.mArray;
        const bool matches = code == p.getType() || (code >= VX_TYPE_CUSTOM && p.isCustom());
        // An array directly inside an array has no property to go to, so it is skipped as a whole.
        if (k >= current.mLimit || !matches || isArray) {
            if (level) open(false);
            return;
        }
        p.setIndex(k);
        apply(p, p.getType(), a);
        return;
    }

    VxProperty* found = nullptr;
    if (isArray) {
        u32 arrayCode = VxProperty::getTypeByName(a.text("type"));
        // An array states its element type in an attribute, since its own tag is just `array`.
        // Custom arrays need no ctype here, because findProperty matches those by name.
        found = findProperty(current.mList, arrayCode, a.text("name"));
        // The form in the document must agree with the property: an array does not fill a single
        // value, nor, in the branch below, a single value an array.
        if (found && !found->isIndexed()) found = nullptr;
    } else {
        found = findProperty(current.mList, code, a.text("name"));
        if (found && found->isIndexed()) found = nullptr;
    }
    if (!found || ignored(*found)) {
        if (level) open(false);
        return;
    }

    if (isArray) {
        // The count is bounded by the elements that are there.
        VxProperty p = *found;
        s32 n = a.integer("count");
        if (n < 0) n = 0;
        u32 wanted = static_cast<u32>(n);
        // A count of 1000000 with two child elements asks for 2, so the count attribute alone
        // cannot force a large allocation. A negative count has become 0 by now.
        if (arrayOrdinal < mArrayChildren.size() && wanted > mArrayChildren[arrayOrdinal])
            wanted = mArrayChildren[arrayOrdinal];
        // Failure matters just for a resizable property. One of fixed size keeps its own count,
        // and the read goes on with that.
        if (!p.setCount(wanted) && p.isResizable()) {
            // The owner's storage for the count cannot be had: the read stops.
            mLedger.fail();
            error("Out of memory.");
            return;
        }
        Level* l = open(true);
        l->mArray = p;
        l->mFillsArray = true;
        // Taken from the property and not from the document: for a fixed array of 4 and six
        // children, the last two are skipped.
        l->mLimit = p.getCount();
        return;
    }
    VxProperty p = *found;
    apply(p, p.getType(), a);
}

// Sets one value, whether a single property or the current array element. For an object it opens
// exactly one level on each path, as the end tag will close one; other values open none.
void VxXmlObjectReader::apply(VxProperty& p, u32 code, const Attributes& a) {
    if (code == VX_TYPE_CLASS) {
        // An object of this kind is the property's own: it is filled in place and not replaced.
        // Its id is recorded so that later references can find it.
        VxObject* target = p.getObject();
        store(a.id("id"), target);
        openFor(target);
        return;
    }
    if (code == VX_TYPE_CLASSREF) {
        const char* type = a.text("type");
        if (std::strcmp(type, "null") == 0) {
            // An explicit null clears the property. The level opened next is invalid and exists
            // for the end tag.
            p.setObject(nullptr);
            open(false);
            return;
        }
        const s32 id = a.id("id");
        VxObject* current = p.getObject();
        const VxDTI* dti = mClasses.find(type);
        VxObject* object;
        // An object already there that fits the named class is kept and filled, so pointers to it
        // elsewhere stay good. It is stored under the document's id, so later elements with that
        // id lead to it as well.
        if (current && dti && current->isKindOf(dti)) {
            object = current;
            store(id, current);
        } else {
            object = objectFor(type, id);
        }
        // A property that refuses the object (of another kind than it
        // holds) keeps what it had; the object is not filled.
        if (object != current && !p.setObject(object)) object = nullptr;
        // Tells the ledger that a property holds the object, so finish() does not count it among
        // those nobody took.
        mLedger.attach(object);
        openFor(object);
        return;
    }
    applyValue(p, code, a);
}

// Closes the level that the matching start tag opened. The name can be relied on for this because
// the shape check has already matched the tags.
void VxXmlObjectReader::endElement(const char* name) {
    if (mLedger.failed() || !isLevelElement(name) || mLevel < 0) return;
    Level& l = mLevels[mLevel];
    l.mList.release();
    l.mFillsArray = false;
    l.mValid = false;
    --mLevel;
}

VxObject* VxXmlObjectReader::finish() {
    if (mLedger.failed()) {
        mLedger.undo();
        return nullptr;
    }
    mLedger.finish(mpRoot);
    return mpRoot;
}

// Finds the owner by id among the objects read so far, then the property in the owner's list by
// type code and name. If a step fails, the property keeps its value; an owner that appears later
// in the document is not found.
void VxXmlObjectReader::applyPropertyRef(VxProperty& p, const Attributes& a) {
    // Unlike a null classref, a null here leaves the property as it was.
    if (std::strcmp(a.text("classname"), "null") == 0) return;
    const s32 id = a.id("classid");
    if (id < 0 || static_cast<u32>(id) >= mTable.size() || !mTable[static_cast<u32>(id)]) return;
    VxObject* owner = mTable[static_cast<u32>(id)];
    VxPropertyList list;
    owner->registerProperties(&list);
    VxProperty* found = list.find(static_cast<u32>(a.integer("ptype")), a.text("pname"));
    if (!found) return;
    // Copied because the list it sits in ends with this function.
    VxProperty ref = *found;
    if (a.has("index")) ref.setIndex(static_cast<u32>(a.integer("index")));
    // The owner counts as taken just when the property accepts the reference.
    if (p.setProperty(ref)) mLedger.attach(owner);
}

void VxXmlObjectReader::applyCustom(VxProperty& p, const Attributes& a) {
    VxCustomPropertyType* handler = getCustomPropertyType(p.getType());
    // Only the property's own type reads the value.
    if (!handler || std::strcmp(handler->getName(), a.text("ctype")) != 0) return;
    VxPropertyTextPair pairs[kMaxCustomPairs] = {};
    u32 n = 0;
    for (int i = 0; i < a.mCount && n < kMaxCustomPairs; ++i) {
        const VxXmlAttribute& at = a.mpList[i];
        // These two describe the element and not the value. The remaining attributes go to the
        // handler in document order, pointing at the parser's text and not at copies.
        if (!at.mName || std::strcmp(at.mName, "name") == 0 || std::strcmp(at.mName, "ctype") == 0) continue;
        pairs[n++] = VxPropertyTextPair{at.mName, at.mValue ? at.mValue : ""};
    }
    handler->write(&p, pairs, n);
}

// Bounds what a document can feed into the date arithmetic: 2000000000 becomes 1000000. Negative
// values within the bound are kept.
s32 clampField(s32 v) { return v < -1000000 ? -1000000 : (v > 1000000 ? 1000000 : v); }

// The one-value types: false for any other.
bool applyScalar(VxProperty& p, u32 code, const Attributes& a) {
    switch (code) {
        case VX_TYPE_BOOL: p.setU8(a.boolean("value") ? 1 : 0); return true;
        // Signed and unsigned share a case because the cast keeps the low bits: -1 is stored as
        // 255, which writeScalar turns back into -1 for the signed type, and 300 is stored as 44.
        case VX_TYPE_U8:
        case VX_TYPE_S8: p.setU8(static_cast<u8>(a.integer("value"))); return true;
        case VX_TYPE_U16:
        case VX_TYPE_S16: p.setU16(static_cast<u16>(a.integer("value"))); return true;
        // Does not go through strtol, whose result stops at 2147483647 where long has 32 bits;
        // 4294967295 must survive.
        case VX_TYPE_U32: p.setU32(a.unsignedInteger("value")); return true;
        case VX_TYPE_S32: p.setU32(static_cast<u32>(a.integer("value"))); return true;
        case VX_TYPE_U64: p.setU64(std::strtoull(a.text("value"), nullptr, 10)); return true;
        case VX_TYPE_S64: p.setU64(static_cast<u64>(std::strtoll(a.text("value"), nullptr, 10))); return true;
        case VX_TYPE_F32: p.setF32(a.real32("value")); return true;
        case VX_TYPE_F64: p.setF64(a.real("value")); return true;
        case VX_TYPE_STRING: p.setCString(a.text("value")); return true;
        case VX_TYPE_CSTRING:
            // A cstring member keeps a pointer to its text, which does not
            // outlive the read: only an accessor (which copies) takes it.
            if (p.isAccessor()) p.setCString(a.text("value"));
            return true;
        default: return false;
    }
}

// The reverse of writeTime; a missing field reaches the constructor as 0.
void readTime(Words& v, const Attributes& a) {
    const VxDateTime time(clampField(a.integer("year")), clampField(a.integer("month")), clampField(a.integer("day")),
                          clampField(a.integer("hour")), clampField(a.integer("minute")),
                          clampField(a.integer("second")));
    const s64 t = time.getTime();
    std::memcpy(v.b, &t, sizeof(t));
}

void readHermiteCurve(Words& v, const Attributes& a) {
    char name[4] = {};
    for (u32 k = 0; k < 8; ++k) {
        name[0] = 'x';
        name[1] = static_cast<char>('0' + k);
        // Same layout as in writeHermiteCurve: x in the first eight words, y in the next eight.
        v.f[k] = a.real32(name);
        name[0] = 'y';
        v.f[8 + k] = a.real32(name);
    }
}

// The types whose words are built here and stored whole: false for the
// others.
bool readWords(Words& v, u32 code, const Attributes& a) {
    if (const FloatForm* form = floatFormOf(code)) {
        // Words without a name keep the 0 that applyCompound put there.
        for (u32 w = 0; w < vxPropertyStride(code) / 4 && w < 24; ++w)
            if (form->names[w]) v.f[w] = a.real32(form->names[w]);
        return true;
    }
    if (const IntForm* form = intFormOf(code)) {
        for (u32 w = 0; w < 4 && form->names[w]; ++w) v.s[w] = a.integer(form->names[w]);
        return true;
    }
    switch (code) {
        case VX_TYPE_COLOR:
            // Bytes wrap and are not clamped, so 256 becomes 0.
            v.b[0] = static_cast<u8>(a.integer("r"));
            v.b[1] = static_cast<u8>(a.integer("g"));
            v.b[2] = static_cast<u8>(a.integer("b"));
            v.b[3] = static_cast<u8>(a.integer("a"));
            return true;
        case VX_TYPE_RANGEU16: {
            const u16 r[2] = {static_cast<u16>(a.integer("s")), static_cast<u16>(a.integer("r"))};
            std::memcpy(v.b, r, sizeof(r));
            return true;
        }
        case VX_TYPE_TIME: readTime(v, a); return true;
        case VX_TYPE_OBB:
            v.f[16] = a.real32("x");
            v.f[17] = a.real32("y");
            v.f[18] = a.real32("z");
            for (u32 w = 0; w < 16; ++w) v.f[w] = a.real32(kObbMatrix[w]);
            return true;
        case VX_TYPE_HERMITECURVE: readHermiteCurve(v, a); return true;
        case VX_TYPE_VARIABLE:
            // Read first because it decides how the value text is parsed. Another kind is stored
            // with a value word of 0.
            v.s[0] = a.integer("type");
            if (v.s[0] == 0)
                v.u[1] = a.unsignedInteger("value");
            else if (v.s[0] == 1)
                v.s[1] = a.integer("value");
            else if (v.s[0] == 2)
                v.f[1] = a.real32("value");
            return true;
        case VX_TYPE_PLANE_XZ: v.f[0] = -a.real32("dist"); return true;
        // The types left over need the property's own setter and are handled in applyCompound.
        default: return false;
    }
}

void applyOscillator(VxProperty& p, const Attributes& a) {
    VxOscillator o;
    // init comes first because the lines after it adjust its result; placed later it could
    // overwrite them.
    o.init(a.integer("type"), a.real32("default_value"), a.real32("amplitude"), a.real32("frequency"));
    o.mEnvelopeMode = a.boolean("env_mode") ? 1 : 0;
    o.mEnvelopeTime = a.real32("env_time");
    // Called for true alone; otherwise the mode stays as init left it.
    if (a.boolean("trigger_mode")) o.setTriggerMode(true);
    // Last, so that the document's value stands whatever the calls above did to the flag.
    o.mEnable = a.boolean("enable") ? 1 : 0;
    p.setOscillator(o);
}

// m02, m12 and m22 are read and ignored.
void applyMatrix33(VxProperty& p, const Attributes& a) {
    // Puts back what writeMatrix33 left out: m20 and m21 go to row 3, and row 2 is that of the
    // identity.
    const VxMatrix m{{{a.real32("m00"), a.real32("m01"), 0, 0},
                      {a.real32("m10"), a.real32("m11"), 0, 0},
                      {0, 0, 1, 0},
                      {a.real32("m20"), a.real32("m21"), 0, 1}}};
    p.setMatrix(m);
}

void applyRect3dXZ(VxProperty& p, const Attributes& a) {
    VxRect3dXZ r;
    // Starts from the present value, so a field that the builder does not set would keep what the
    // property had.
    p.getRect3dXZ(r);
    buildRect3dXZ(r, a.real32("centerx"), a.real32("centery"), a.real32("sizex"), a.real32("sizey"),
                  a.real32("height"));
    p.setRect3dXZ(r);
}

void applyRect3d(VxProperty& p, const Attributes& a) {
    VxRect3d r;
    buildRect3d(r, VxVector4{a.real32("normalx"), a.real32("normaly"), a.real32("normalz"), 0},
                VxVector4{a.real32("centerx"), a.real32("centery"), a.real32("centerz"), 0}, a.real32("sizex"),
                a.real32("sizey"));
    p.setCone(r);
}

void applyRect3dCollision(VxProperty& p, const Attributes& a) {
    VxRect3dCollision r;
    p.getRect3dCollision(r);
    // Clears the value just fetched before the rectangle is built anew from normal, center and
    // size.
    clearRect3dCollision(r);
    buildRect3dCollision(r, VxVector4{a.real32("normalx"), a.real32("normaly"), a.real32("normalz"), 0},
                         VxVector4{a.real32("centerx"), a.real32("centery"), a.real32("centerz"), 0}, a.real32("sizex"),
                         a.real32("sizey"));
    p.setRect3dCollision(r);
}

// The types of several words: built whole and stored, or set through the
// property's own setter.
void applyCompound(VxProperty& p, u32 code, const Attributes& a) {
    Words v;
    // The whole stride is stored below, so unnamed words must have a definite value.
    std::memset(&v, 0, sizeof(v));
    if (readWords(v, code, a)) {
        p.setValue(v.b, vxPropertyStride(code));
        return;
    }
    switch (code) {
        case VX_TYPE_OSCILLATOR: applyOscillator(p, a); return;
        case VX_TYPE_MATRIX33: applyMatrix33(p, a); return;
        case VX_TYPE_RECT3D_XZ: applyRect3dXZ(p, a); return;
        case VX_TYPE_RECT3D: applyRect3d(p, a); return;
        case VX_TYPE_RECT3D_COLLISION: applyRect3dCollision(p, a); return;
        // A type without a case here leaves the property unchanged.
        default: return;
    }
}

// Tests the kinds in the same order as writeValue. applyScalar returns false for a type it does
// not handle, which sends the value on to applyCompound.
void VxXmlObjectReader::applyValue(VxProperty& p, u32 code, const Attributes& a) {
    if (code == VX_TYPE_PROPERTY || code == VX_TYPE_PROPERTYLIST)
        applyPropertyRef(p, a);
    else if (code >= VX_TYPE_CUSTOM)
        applyCustom(p, a);
    else if (!applyScalar(p, code, a))
        applyCompound(p, code, a);
}

// The whole rest of a stream in one block, sized at once when the stream
// tells its size.
bool readAll(VxStream* stream, Array<u8>& out) {
    u32 expected = 0;
    if (stream->isSeekable()) {
        const u32 size = stream->getSize();
        const u32 at = stream->tell();
        // The comparison keeps the unsigned difference from wrapping when the position is at or
        // past the end. With expected at 0 the loop simply reads until the stream gives nothing.
        if (size > at) expected = size - at;
        if (expected && !out.reserve(expected)) return false;
    }
    for (;;) {
        // Ends as soon as the announced size is there, without another read to find the end.
        if (expected && out.size() == expected) return true;
        // Uses the room already reserved, and at least 64 KB. If exactly 100000 bytes were
        // reserved, the first read asks for all of them.
        u32 want = out.capacity() - out.size();
        if (want < kReadPiece) want = kReadPiece;
        u8* at = out.appendRaw(want);
        if (!at) return false;
        const u32 got = stream->read(at, want);
        // Gives back what the read did not fill: after asking for 65536 and getting 1000 bytes,
        // 64536 are cut off, so the size is that of the real data.
        out.shrinkTo(out.size() - want + (got < want ? got : want));
        if (got == 0) return true;
    }
}

}  // namespace

// ==================== VxSerializer ====================

bool VxSerializer::saveXml(VxStream* stream, const char* header, VxObject* object, s32 mode, bool rawText) {
    if (!stream || !stream->isWritable()) return false;
    // Stays in force until the function returns, covering the formatting of numbers in the writer.
    CLocaleScope locale;
    XmlObjectWriter* writer = new (std::nothrow) XmlObjectWriter(mode, mObjectCapacity);
    if (!writer) return false;
    // Runs before the XML writer exists, so a graph beyond the limits leaves the stream unwritten.
    bool ok = writer->count(object);
    if (ok) {
        VxXmlWriter out(stream, rawText ? VxXmlWriter::MODE_RAW : VxXmlWriter::MODE_SJIS_TO_UTF8);
        ok = writer->write(out, header, object);
        // finish() stands first so that it runs even when the write has failed; the other order
        // would skip it.
        ok = out.finish() && ok;
    }
    delete writer;
    return ok;
}

VxObject* VxSerializer::loadXml(VxStream* stream, const char* /*header*/, VxObject* object, s32 mode, bool rawText) {
    if (!stream || !stream->isReadable()) return nullptr;
    // Both passes read from this block through memory streams, so it must live until the second
    // one is done.
    Array<u8> text;
    if (!readAll(stream, text) || text.size() == 0) return nullptr;
    CLocaleScope locale;
    // One mode for both passes: the second relies on seeing the same names and attributes as the
    // first.
    const u32 parserMode = rawText ? VxXmlParser::MODE_RAW : VxXmlParser::MODE_UTF8_TO_SJIS;

    VxXmlShapeCheck check(mObjectCapacity);
    {
        VxMemoryStream in(text.data(), text.size(), VxMemoryStream::FLAG_READ);
        VxXmlParser parser(&in, parserMode);
        // Returning here leaves the given object untouched, since the check works on the text
        // alone.
        if (!parser.parse(&check) || !check.passed()) return nullptr;
    }

    // Made on the heap because it holds a slot for each possible level, which is much for a stack
    // frame.
    VxXmlObjectReader* reader = new (std::nothrow) VxXmlObjectReader(object, mode, check.mArrayChildren);
    if (!reader) return nullptr;
    VxObject* root = nullptr;
    // If the table cannot be had, nothing has been made yet, so there is nothing to finish or undo
    // and the result is null.
    if (reader->init(mObjectCapacity)) {
        // A new stream and parser start again at the first byte.
        VxMemoryStream in(text.data(), text.size(), VxMemoryStream::FLAG_READ);
        VxXmlParser parser(&in, parserMode);
        parser.parse(reader);  // the same bytes that passed the check
        // Must come before the reader is deleted: it settles which of the objects made are kept.
        // The root outlives the reader.
        root = reader->finish();
    }
    delete reader;
    return root;
}
