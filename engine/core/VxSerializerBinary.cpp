// Binary object files ("QDT\0", version 15).
//
// Writing walks the graph once to collect the class definitions, then
// writes the header, the class block and the root's record into memory, and
// hands the finished file to the stream in one piece, so that a save that
// meets a limit writes nothing at all.
//
// Reading takes the header, the class block and the root's whole record
// into memory (the record's size word bounds it), checks the structure of
// every record first without touching an object, and only then makes and
// fills the objects. A file that fails the check loads as null with nothing
// made or changed; one that passes is read with the same rules, so the
// second walk cannot stop half way.
//
// Index (its sections, in order):
//   Little-endian bytes
//   Writing
//   Reading
//   VxSerializer

#include <bit>
#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/core/VxDTI.h"
#include "engine/core/VxObject.h"
#include "engine/core/VxOscillator.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxSerializer.h"
#include "engine/core/VxSerializerDetail.h"
#include "engine/core/VxStream.h"
#include "engine/core/VxStreamReader.h"
#include "engine/core/VxStreamWriter.h"
#include "engine/math/VxVector.h"

using namespace vxserializer;

namespace {

constexpr u8 kMagic[4] = {'Q', 'D', 'T', 0};
constexpr u32 kWrittenBit = 0x80000000u;
constexpr u32 kDescriptorSize = 24;
constexpr u32 kBufferSize = 4096;
constexpr u32 kFixupEntries = 4096;
constexpr u32 kReadChunk = 1u << 20;
constexpr u32 kMaxDescriptors = 0x7FFF;  // property count field of a definition

// ---- Little-endian bytes ----

// How a value of a type code lies in the file.
enum class Form { Record, String, PropertyRef, Custom, Fixed, Unknown };

Form formOf(u32 type) {
    switch (type) {
        case VX_TYPE_CLASS:
        case VX_TYPE_CLASSREF: return Form::Record;
        case VX_TYPE_STRING:
        case VX_TYPE_CSTRING: return Form::String;
        case VX_TYPE_PROPERTY:
        case VX_TYPE_PROPERTYLIST: return Form::PropertyRef;
        default: break;
    }
    if (type >= VX_TYPE_CUSTOM) return Form::Custom;
    return hasValueForm(type) ? Form::Fixed : Form::Unknown;
}

// Bytes of one word of a fixed value: values are written word by word,
// each little-endian.
u32 wordSizeOf(u32 type) {
    switch (type) {
        case VX_TYPE_BOOL:
        case VX_TYPE_U8:
        case VX_TYPE_S8:
        case VX_TYPE_COLOR: return 1;
        case VX_TYPE_U16:
        case VX_TYPE_S16:
        case VX_TYPE_RANGEU16: return 2;
        case VX_TYPE_U64:
        case VX_TYPE_S64:
        case VX_TYPE_F64:
        case VX_TYPE_TIME: return 8;
        default: return 4;
    }
}

// In-memory value bytes to file bytes and back (the same operation).
void swapWords(const u8* in, u8* out, u32 size, u32 wordSize) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, in, size);
    } else {
        for (u32 w = 0; w + wordSize <= size; w += wordSize)
            for (u32 b = 0; b < wordSize; ++b) out[w + b] = in[w + wordSize - 1 - b];
    }
}

// The descriptor size of a type word: the table's width; 0 for
// propertylist and for the custom codes past the first.
u32 descriptorWidth(u32 type) {
    if (type == VX_TYPE_PROPERTYLIST || type > VX_TYPE_CUSTOM) return 0;
    return vxPropertyTypeWidth(type);
}

// Records of one object's list in registration order.
void collectRecords(const VxPropertyList& list, Array<VxProperty*>& out) {
    out.clear();
    for (VxProperty* p = list.getLast(); p; p = p->getPrev()) {
        if (!out.push(p)) return;
    }
}

// ==================== Writing ====================

class Output {
public:
    void put(const void* bytes, u32 size) {
        if (mFailed || size == 0) return;
        u8* at = mBytes.append(size);
        if (!at) {
            mFailed = true;
            return;
        }
        std::memcpy(at, bytes, size);
    }
    void putU8(u8 v) { put(&v, 1); }
    void putU32(u32 v) {
        u8 b[4];
        writeLE32(b, v);
        put(b, 4);
    }
    void putString(const char* text) { put(text, static_cast<u32>(std::strlen(text)) + 1); }
    void patch32(u32 at, u32 v) {
        if (!mFailed && at + 4 <= mBytes.size()) writeLE32(mBytes.data() + at, v);
    }
    u32 tell() const { return mBytes.size(); }
    bool failed() const { return mFailed; }
    const u8* data() const { return mBytes.data(); }
    void fail() { mFailed = true; }

private:
    Array<u8> mBytes;
    bool mFailed = false;
};

class BinaryWriter {
public:
    BinaryWriter(s32 mode, u32 capacity) : mMode(mode) { mTable.reserve(capacity < 16 ? 16 : capacity); }

    bool write(VxObject* root, const VxDTI* override, u16 formatId, Output& out);

    // The root is recorded under its definition 0 wherever it appears, so
    // that references to a root saved under another class keep it.
    u32 classIndexOf(VxObject* object) const {
        if (object == mpRoot && mRootOverride) return 0;
        return definitionOf(object->getDTI()->getId());
    }

private:
    struct Descriptor {
        const char* mpName;
        u32 mNameOffset;  // in the name area
        u32 mTypeWord;
    };
    struct ClassDef {
        u32 mId;
        u32 mFirst;  // first descriptor
        u32 mCount;
    };
    struct Entry {
        VxObject* mpObject;
        u32 mWord;  // kWrittenBit: written with its body
    };
    struct Frame {
        u32 mFirstChild;
        u32 mChildCount;
        u32 mNext;
    };

    bool collect(VxObject* root, const VxDTI* override);
    bool visit(VxObject* object, const VxDTI* dti, Array<VxObject*>& children, Array<Frame>& frames);
    bool buildDefinition(u32 id, const VxPropertyList& list);
    bool internName(const char* name, u32& offset);
    u32 definitionOf(u32 id) const;
    void writeClassBlock(Output& out);
    bool writeRecord(Output& out, VxObject* object, bool body, u32 depth);
    bool writeValue(Output& out, VxProperty& p, u32 depth);

    s32 mMode;
    VxObject* mpRoot = nullptr;
    bool mRootOverride = false;
    Array<ClassDef> mDefs;
    Array<Descriptor> mDescriptors;
    ObjectIndex mDefIndex;  // class id + 1 -> definition
    Array<char> mNames;
    Array<u32> mNameSlots;  // open-addressed offsets + 1 into mNames
    u32 mNameCount = 0;
    ObjectIndex mVisited;
    u32 mVisitedCount = 0;
    Array<Entry> mTable;
    ObjectIndex mIndex;
    Array<VxProperty*> mRecords[VxSerializer::kMaxBodyDepth + 1];
};

const void* idKey(u32 id) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(id) + 1); }

u32 BinaryWriter::definitionOf(u32 id) const {
    const u32 i = mDefIndex.find(idKey(id));
    return i == ObjectIndex::kNone ? VxSerializer::kNoClass : i;
}

u32 nameHash(const char* s) {
    u32 h = 2166136261u;
    for (; *s; ++s) h = (h ^ static_cast<u8>(*s)) * 16777619u;
    return h;
}

bool BinaryWriter::internName(const char* name, u32& offset) {
    // Each distinct name once, in order of first use.
    if (static_cast<u64>(mNameCount + 1) * 2 > mNameSlots.size()) {
        const u32 slots = mNameSlots.size() ? mNameSlots.size() * 2 : 256;
        Array<u32> bigger;
        if (!bigger.append(slots)) return false;
        for (u32 i = 0; i < mNameSlots.size(); ++i) {
            const u32 v = mNameSlots[i];
            if (!v) continue;
            u32 j = nameHash(mNames.data() + v - 1) & (slots - 1);
            while (bigger[j]) j = (j + 1) & (slots - 1);
            bigger[j] = v;
        }
        mNameSlots.clear();
        if (!mNameSlots.append(slots)) return false;
        std::memcpy(mNameSlots.data(), bigger.data(), slots * sizeof(u32));
    }
    const u32 mask = mNameSlots.size() - 1;
    u32 j = nameHash(name) & mask;
    for (; mNameSlots[j]; j = (j + 1) & mask) {
        if (std::strcmp(mNames.data() + mNameSlots[j] - 1, name) == 0) {
            offset = mNameSlots[j] - 1;
            return true;
        }
    }
    const u32 length = static_cast<u32>(std::strlen(name)) + 1;
    if (static_cast<u64>(mNames.size()) + length > VxSerializer::kMaxNameBytes) return false;
    offset = mNames.size();
    char* at = mNames.append(length);
    if (!at) return false;
    std::memcpy(at, name, length);
    mNameSlots[j] = offset + 1;
    ++mNameCount;
    return true;
}

bool BinaryWriter::buildDefinition(u32 id, const VxPropertyList& list) {
    if (mDefs.size() >= VxSerializer::kMaxClassDefinitions) return false;
    ClassDef def{id, mDescriptors.size(), 0};
    for (VxProperty* p = list.getLast(); p; p = p->getPrev()) {
        if (!VxSerializer::isWritten(*p, mMode, true)) continue;
        if (def.mCount >= kMaxDescriptors) return false;
        const u32 type = p->getType();
        Descriptor d{p->getName(), 0, 0};
        if (!internName(d.mpName, d.mNameOffset)) return false;
        d.mTypeWord = (type & 0xFF) | ((p->getAttr() & 0xFF) << 8) | ((descriptorWidth(type) & 0x7FFF) << 16);
        if (!mDescriptors.push(d)) return false;
        ++def.mCount;
    }
    if (!mDefIndex.insert(idKey(id), mDefs.size())) return false;
    return mDefs.push(def);
}

// Appends the object, makes its class's definition when there is none and
// puts its class and classref elements on the child stack.
bool BinaryWriter::visit(VxObject* object, const VxDTI* dti, Array<VxObject*>& children, Array<Frame>& frames) {
    if (!mVisited.insert(object, mVisitedCount++)) return false;
    VxPropertyList list;
    object->registerProperties(&list);
    const u32 id = dti->getId();
    if (definitionOf(id) == VxSerializer::kNoClass && !buildDefinition(id, list)) return false;
    Frame frame{children.size(), 0, 0};
    for (VxProperty* p = list.getLast(); p; p = p->getPrev()) {
        const u32 type = p->getType();
        if ((type != VX_TYPE_CLASS && type != VX_TYPE_CLASSREF) || !VxSerializer::isWritten(*p, mMode, true)) continue;
        const u32 count = p->isIndexed() ? p->getCount() : 1;
        for (u32 k = 0; k < count; ++k) {
            p->setIndex(k);
            if (VxObject* child = p->getObject()) {
                if (!children.push(child)) return false;
                ++frame.mChildCount;
            }
        }
    }
    return frames.push(frame);
}

bool BinaryWriter::collect(VxObject* root, const VxDTI* override) {
    if (!root) return true;
    Array<VxObject*> children;
    Array<Frame> frames;
    if (!visit(root, override ? override : root->getDTI(), children, frames)) return false;
    // Depth first, in list order, as a recursive walk would meet them.
    while (frames.size()) {
        Frame& top = frames.back();
        if (top.mNext == top.mChildCount) {
            children.shrinkTo(top.mFirstChild);
            frames.pop();
            continue;
        }
        VxObject* child = children[top.mFirstChild + top.mNext++];
        if (mVisited.find(child) != ObjectIndex::kNone) continue;
        if (!visit(child, child->getDTI(), children, frames)) return false;
    }
    return true;
}

void BinaryWriter::writeClassBlock(Output& out) {
    const u32 n = mDefs.size();
    u32 offset = 4 * n;
    for (u32 i = 0; i < n; ++i) {
        out.putU32(offset);
        offset += 8 + kDescriptorSize * mDefs[i].mCount;
    }
    const u32 namesBase = offset;
    for (u32 i = 0; i < n; ++i) {
        const ClassDef& def = mDefs[i];
        out.putU32(def.mId);
        out.putU32(def.mCount & kMaxDescriptors);
        for (u32 k = 0; k < def.mCount; ++k) {
            const Descriptor& d = mDescriptors[def.mFirst + k];
            out.putU32(namesBase + d.mNameOffset);
            out.putU32(d.mTypeWord);
            for (int z = 0; z < 4; ++z) out.putU32(0);
        }
    }
    out.put(mNames.data(), mNames.size());
    static const u8 kZero[4] = {};
    out.put(kZero, (4 - (mNames.size() & 3)) & 3);
}

bool BinaryWriter::write(VxObject* root, const VxDTI* override, u16 formatId, Output& out) {
    mpRoot = root;
    mRootOverride = override != nullptr;
    if (!collect(root, override)) return false;

    // The class block's size, checked before anything is written.
    u64 blockSize = 4ull * mDefs.size();
    for (u32 i = 0; i < mDefs.size(); ++i) blockSize += 8 + static_cast<u64>(kDescriptorSize) * mDefs[i].mCount;
    blockSize += (mNames.size() + 3u) & ~3u;
    if (blockSize > 0x7FFFFFFFu) return false;

    u8 header[VxSerializer::kHeaderSize] = {};
    std::memcpy(header, kMagic, 4);
    writeLE16(header + 4, VxSerializer::kVersion);
    writeLE16(header + 6, formatId);
    writeLE32(header + 16, mDefs.size());
    writeLE32(header + 20, static_cast<u32>(blockSize));
    out.put(header, sizeof(header));
    writeClassBlock(out);

    // The object table starts again: indices follow the order of writing.
    if (!writeRecord(out, root, true, 0)) return false;
    out.patch32(8, mTable.size());
    return !out.failed();
}

bool BinaryWriter::writeRecord(Output& out, VxObject* object, bool body, u32 depth) {
    if (!object) {
        out.putU32(VxSerializer::kNullObjectWord);
        return true;
    }
    const u32 classIndex = classIndexOf(object);
    u32 index = mIndex.find(object);
    if (index == ObjectIndex::kNone) {
        if (mTable.size() >= VxSerializer::kMaxObjects) return false;
        index = mTable.size();
        if (!mTable.push(Entry{object, 0}) || !mIndex.insert(object, index)) return false;
    }
    // An object without a definition (its class appeared only after the
    // collection) is recorded by reference: a reader skips nothing after a
    // class index of 0x7fff.
    if ((mTable[index].mWord & kWrittenBit) || classIndex == VxSerializer::kNoClass) body = false;
    out.putU32((body ? 1u : 0u) | (classIndex << 1) | (index << 16));
    if (!body) return true;
    if (depth >= VxSerializer::kMaxBodyDepth) return false;

    const u32 sizeAt = out.tell();
    out.putU32(0);
    mTable[index].mWord |= kWrittenBit;

    VxPropertyList list;
    object->registerProperties(&list);
    Array<VxProperty*>& records = mRecords[depth];
    collectRecords(list, records);
    const ClassDef def = mDefs[classIndex];
    // Values follow the definition: a property this object lacks gets no
    // elements and one the definition lacks is left out, so that the body
    // always matches its class block.
    u32 position = 0;
    for (u32 k = 0; k < def.mCount; ++k) {
        const Descriptor& d = mDescriptors[def.mFirst + k];
        const u32 type = d.mTypeWord & 0xFF;
        VxProperty* match = nullptr;
        while (position < records.size() && !VxSerializer::isWritten(*records[position], mMode, true)) ++position;
        if (position < records.size() && records[position]->getType() == type &&
            std::strcmp(records[position]->getName(), d.mpName) == 0) {
            match = records[position++];
        } else {
            VxProperty* found = list.find(type, d.mpName);
            if (found && VxSerializer::isWritten(*found, mMode, true)) match = found;
        }
        if (!match) {
            out.putU32(0);
            continue;
        }
        VxProperty p = *match;
        const u32 count = p.isIndexed() ? p.getCount() : 1;
        out.putU32(count);
        for (u32 e = 0; e < count; ++e) {
            p.setIndex(e);
            if (!writeValue(out, p, depth)) return false;
        }
    }
    out.patch32(sizeAt, out.tell() - sizeAt);
    return !out.failed();
}

bool BinaryWriter::writeValue(Output& out, VxProperty& p, u32 depth) {
    const u32 type = p.getType();
    switch (formOf(type)) {
        case Form::Record: return writeRecord(out, p.getObject(), !p.hasAttr(VxProperty::ATTR_REFERENCE), depth + 1);
        case Form::String: out.putString(p.getString()); return true;
        case Form::PropertyRef: {
            VxProperty ref;
            u32 word = VxSerializer::kNullObjectWord;
            u8 refType = 0;
            const char* name = "";
            if (p.getProperty(ref)) {
                refType = static_cast<u8>(ref.getType());
                name = ref.getName() ? ref.getName() : "";
                if (VxObject* owner = ref.getOwner()) {
                    const u32 i = mIndex.find(owner);
                    const u32 ownerIndex = i == ObjectIndex::kNone ? 0xFFFFu : i;
                    word = (ownerIndex << 16) | (classIndexOf(owner) << 1);
                }
            }
            out.putU32(word);
            out.putU8(refType);
            out.putString(name);
            return true;
        }
        case Form::Custom: {
            VxCustomPropertyType* handler = getCustomPropertyType(type);
            VxPropertyTextPair pairs[VxSerializer::kMaxCustomValues] = {};
            u32 n = handler ? handler->read(&p, pairs, VxSerializer::kMaxCustomValues) : 0;
            if (n > VxSerializer::kMaxCustomValues) n = VxSerializer::kMaxCustomValues;
            out.putU8(static_cast<u8>(n));
            for (u32 i = 0; i < n; ++i) out.putString(pairs[i].mValue ? pairs[i].mValue : "");
            return true;
        }
        case Form::Fixed: break;
        case Form::Unknown: return true;  // not in a definition
    }

    alignas(16) u8 value[kVxMaxPropertyStride] = {};
    alignas(16) u8 bytes[kVxMaxPropertyStride] = {};
    const u32 width = vxPropertyTypeWidth(type);
    if (type == VX_TYPE_BOOL) {
        out.putU8(p.getU8() != 0 ? 1 : 0);
        return true;
    }
    if (type == VX_TYPE_MATRIX33) {
        // Three rows: the two axes and the translation of the 2D transform.
        VxMatrix m;
        p.getMatrix(m);
        const f32 rows[12] = {m.m[0][0], m.m[0][1], 0, 0, m.m[1][0], m.m[1][1], 0, 0, m.m[3][0], m.m[3][1], 1, 0};
        std::memcpy(value, rows, sizeof(rows));
    } else if (type == VX_TYPE_OSCILLATOR) {
        VxOscillator o;
        p.getOscillator(o);
        o.writeBytes(bytes);
        out.put(bytes, width);
        return true;
    } else {
        p.getValue(value, vxPropertyStride(type));
    }
    swapWords(value, bytes, width, wordSizeOf(type));
    out.put(bytes, width);
    return true;
}

// ==================== Reading ====================

// A bounded walk over bytes in memory.
struct Cursor {
    const u8* mpAt;
    const u8* mpEnd;

    u64 left() const { return static_cast<u64>(mpEnd - mpAt); }
    bool take(u64 n, const u8*& out) {
        if (n > left()) return false;
        out = mpAt;
        mpAt += n;
        return true;
    }
    bool u32v(u32& v) {
        const u8* b;
        if (!take(4, b)) return false;
        v = readLE32(b);
        return true;
    }
    bool u8v(u8& v) {
        if (mpAt >= mpEnd) return false;
        v = *mpAt++;
        return true;
    }
    // A NUL-terminated string inside the bounds.
    bool string(const char*& text) {
        const void* nul = std::memchr(mpAt, 0, static_cast<size_t>(left()));
        if (!nul) return false;
        text = reinterpret_cast<const char*>(mpAt);
        mpAt = static_cast<const u8*>(nul) + 1;
        return true;
    }
};

class BinaryReader {
public:
    struct Descriptor {
        const char* mpName;
        u32 mTypeWord;
        s32 mPosition;  // resolved place in the class's registration order, -1 none
    };
    struct ClassDef {
        const VxDTI* mpDTI;
        u32 mFirst;
        u32 mCount;
        bool mResolved;
    };

    Array<ClassDef> mDefs;
    Array<Descriptor> mDescriptors;
    u32 mObjectCount = 0;

    bool parseClassBlock(const u8* block, u32 size, u32 count);
    // The structure of the root record and everything in it, nothing applied.
    bool checkRoot(Cursor& c);
    // The same for one record; also used to pass over a record unread.
    bool checkRecord(Cursor& c, u32 depth);
    // Reads (and applies) one record that checkRecord accepted.
    VxObject* readRecord(Cursor& c, VxObject* target, u32 depth);
    bool begin();
    void finish(VxObject* root) { mLedger.finish(root); }
    // A read that had to stop part way (storage for an element count could
    // not be had): everything it made is taken back.
    bool failed() const { return mLedger.failed(); }
    void undo() { mLedger.undo(); }

private:
    bool checkValues(Cursor& c, u32 typeWord, u32 depth);
    void readValues(Cursor& c, const Descriptor& d, VxProperty* record, u32 depth);
    void applyFixed(VxProperty& p, const u8* bytes);
    void applyPropertyRef(VxProperty& p, u32 word, u8 type, const char* name);
    VxProperty* resolve(const ClassDef& def, u32 k, const VxPropertyList& list, const Array<VxProperty*>& records);

    u8* mpBodySeen = nullptr;  // while checking: objects whose body has been met
    Array<VxObject*> mTable;
    LoadLedger mLedger;
    Array<VxProperty*> mRecords[VxSerializer::kMaxBodyDepth + 1];
};

bool BinaryReader::parseClassBlock(const u8* block, u32 size, u32 count) {
    if (static_cast<u64>(count) * 12 > size) return false;  // offsets and the smallest definitions
    if (!mDefs.reserve(count ? count : 1)) return false;
    for (u32 i = 0; i < count; ++i) {
        const u32 offset = readLE32(block + 4 * i);
        if (static_cast<u64>(offset) + 8 > size) return false;
        const u32 id = readLE32(block + offset);
        const u32 n = readLE32(block + offset + 4) & kMaxDescriptors;
        if (static_cast<u64>(offset) + 8 + static_cast<u64>(n) * kDescriptorSize > size) return false;
        const VxDTI* dti = VxDTI::findById(id);
        if (!dti) return false;
        ClassDef def{dti, mDescriptors.size(), n, false};
        for (u32 k = 0; k < n; ++k) {
            const u8* d = block + offset + 8 + k * kDescriptorSize;
            const u32 nameOffset = readLE32(d);
            if (nameOffset >= size || !std::memchr(block + nameOffset, 0, size - nameOffset)) return false;
            if (!mDescriptors.push(Descriptor{reinterpret_cast<const char*>(block + nameOffset), readLE32(d + 4), -1}))
                return false;
        }
        if (!mDefs.push(def)) return false;
    }
    return true;
}

bool BinaryReader::checkValues(Cursor& c, u32 typeWord, u32 depth) {
    u32 count;
    if (!c.u32v(count)) return false;
    const u32 type = typeWord & 0xFF;
    switch (formOf(type)) {
        case Form::Record:
            for (u32 k = 0; k < count; ++k)
                if (!checkRecord(c, depth + 1)) return false;
            return true;
        case Form::String:
            for (u32 k = 0; k < count; ++k) {
                const char* s;
                if (!c.string(s)) return false;
            }
            return true;
        case Form::PropertyRef:
            for (u32 k = 0; k < count; ++k) {
                u32 word;
                u8 t;
                const char* s;
                if (!c.u32v(word) || !c.u8v(t) || !c.string(s)) return false;
            }
            return true;
        case Form::Custom:
            for (u32 k = 0; k < count; ++k) {
                u8 n;
                if (!c.u8v(n)) return false;
                for (u32 j = 0; j < n; ++j) {
                    const char* s;
                    if (!c.string(s)) return false;
                }
            }
            return true;
        case Form::Fixed: {
            const u8* b;
            return c.take(static_cast<u64>(count) * vxPropertyTypeWidth(type), b);
        }
        case Form::Unknown: {
            const u8* b;
            return c.take(static_cast<u64>(count) * ((typeWord >> 16) & 0x7FFF), b);
        }
    }
    return false;
}

bool BinaryReader::checkRecord(Cursor& c, u32 depth) {
    u32 word;
    if (!c.u32v(word)) return false;
    const u32 classIndex = (word >> 1) & 0x7FFF;
    if (classIndex == VxSerializer::kNoClass) return true;  // null: nothing follows
    if (classIndex >= mDefs.size() || (word >> 16) >= mObjectCount) return false;
    if (!(word & 1)) return true;
    if (depth >= VxSerializer::kMaxBodyDepth) return false;
    if (mpBodySeen) {
        // A sound file gives each object one body.
        u8& seen = mpBodySeen[word >> 16];
        if (seen) return false;
        seen = 1;
    }
    u32 size;
    const u8* body;
    if (!c.u32v(size) || size < 4 || !c.take(size - 4u, body)) return false;
    Cursor inner{body, body + (size - 4u)};
    const ClassDef& def = mDefs[classIndex];
    for (u32 k = 0; k < def.mCount; ++k)
        if (!checkValues(inner, mDescriptors[def.mFirst + k].mTypeWord, depth)) return false;
    return inner.mpAt == inner.mpEnd;  // the body fills its size exactly
}

bool BinaryReader::checkRoot(Cursor& c) {
    Array<u8> seen;
    if (!seen.append(mObjectCount ? mObjectCount : 1)) return false;
    mpBodySeen = seen.data();
    const bool ok = checkRecord(c, 0);
    mpBodySeen = nullptr;
    return ok;
}

bool BinaryReader::begin() { return mTable.append(mObjectCount ? mObjectCount : 1) != nullptr; }

VxProperty* BinaryReader::resolve(const ClassDef& def, u32 k, const VxPropertyList& list,
                                  const Array<VxProperty*>& records) {
    Descriptor& d = mDescriptors[def.mFirst + k];
    const u32 type = d.mTypeWord & 0xFF;
    if (formOf(type) == Form::Unknown) return nullptr;
    VxProperty* found = nullptr;
    // Objects of one class register the same records: the place found for
    // the first is tried first, and checked.
    if (d.mPosition >= 0 && static_cast<u32>(d.mPosition) < records.size()) {
        VxProperty* r = records[static_cast<u32>(d.mPosition)];
        if (r->getType() == type && std::strcmp(r->getName(), d.mpName) == 0) found = r;
    }
    if (!found) {
        found = list.find(type, d.mpName);
        if (found && !def.mResolved) {
            for (u32 i = 0; i < records.size(); ++i)
                if (records[i] == found) d.mPosition = static_cast<s32>(i);
        }
    }
    // What the writers never write, a file does not set (VxSerializer::isRead).
    if (found && !VxSerializer::isRead(*found, true)) return nullptr;
    return found;
}

VxObject* BinaryReader::readRecord(Cursor& c, VxObject* target, u32 depth) {
    u32 word = 0;
    c.u32v(word);
    const u32 classIndex = (word >> 1) & 0x7FFF;
    if (classIndex == VxSerializer::kNoClass) return nullptr;
    const u32 index = word >> 16;
    const bool body = (word & 1) != 0;
    ClassDef& def = mDefs[classIndex];

    // A reference names the object of its index when there is one; a body
    // fills its target (an embedded object or the pointer's current
    // object), else the object of its index, else a new instance.
    VxObject* object;
    if (!body && mTable[index])
        object = mTable[index];
    else if (target)
        object = target;
    else
        object = mTable[index];
    if (!object) {
        object = def.mpDTI->newInstance();
        mLedger.made(object);
    }
    if (object && !object->isKindOf(def.mpDTI)) object = nullptr;
    if (object) mTable[index] = object;
    if (!body) return object;

    u32 size = 4;
    c.u32v(size);
    const u8* bodyStart = c.mpAt;
    const u8* bodyEnd = c.mpAt + (size - 4u);
    if (!object) {
        c.mpAt = bodyEnd;
        return nullptr;
    }

    mLedger.filling(object);
    VxPropertyList list;
    object->registerProperties(&list);
    Array<VxProperty*>& records = mRecords[depth];
    collectRecords(list, records);
    Cursor inner{bodyStart, bodyEnd};
    for (u32 k = 0; k < def.mCount && !mLedger.failed(); ++k) {
        VxProperty* record = resolve(def, k, list, records);
        readValues(inner, mDescriptors[def.mFirst + k], record, depth);
    }
    def.mResolved = true;
    c.mpAt = bodyEnd;
    return object;
}

void BinaryReader::readValues(Cursor& c, const Descriptor& d, VxProperty* record, u32 depth) {
    if (!record) {
        checkValues(c, d.mTypeWord, depth);  // skips them
        return;
    }
    u32 count = 0;
    c.u32v(count);
    const u32 type = d.mTypeWord & 0xFF;
    VxProperty p = *record;
    const bool indexed = p.isIndexed();
    const bool accessor = p.isAccessor();
    // The count is backed by the data (the check saw every element), but
    // the owner's storage for it may still not be had: the read stops.
    if (indexed && accessor && !p.setCount(count) && p.isResizable()) {
        mLedger.fail();
        return;
    }
    // Elements past what the property holds are read and dropped.
    const u32 limit = !indexed ? 1 : (accessor ? p.getCount() : p.mCount);
    const Form form = formOf(type);

    if (form == Form::Fixed) {
        const u32 width = vxPropertyTypeWidth(type);
        for (u32 k = 0; k < count; ++k) {
            const u8* bytes;
            if (!c.take(width, bytes)) return;
            if (k >= limit) {
                // The rest in one step.
                const u8* rest;
                c.take(static_cast<u64>(count - k - 1) * width, rest);
                return;
            }
            p.setIndex(k);
            applyFixed(p, bytes);
        }
        return;
    }

    for (u32 k = 0; k < count; ++k) {
        const bool applies = k < limit;
        if (applies) p.setIndex(k);
        switch (form) {
            case Form::Record: {
                if (!applies) {
                    // Consumed without making anything.
                    Cursor probe = c;
                    if (!checkRecord(probe, depth + 1)) return;
                    c = probe;
                    break;
                }
                if (type == VX_TYPE_CLASS && !accessor) {
                    // Embedded objects are filled where they lie.
                    VxObject* embedded = p.getObject();
                    if (!embedded) {
                        Cursor probe = c;
                        if (!checkRecord(probe, depth + 1)) return;
                        c = probe;
                        break;
                    }
                    readRecord(c, embedded, depth + 1);
                    if (mLedger.failed()) return;
                    break;
                }
                VxObject* result = readRecord(c, p.getObject(), depth + 1);
                if (mLedger.failed()) return;
                if (p.setObject(result)) mLedger.attach(result);
                break;
            }
            case Form::String: {
                const char* text = "";
                if (!c.string(text)) return;
                // A cstring member keeps a pointer to its text, which does not
                // outlive the read: such members are left as they are.
                if (applies && !(type == VX_TYPE_CSTRING && !accessor)) p.setCString(text);
                break;
            }
            case Form::PropertyRef: {
                u32 word = 0;
                u8 refType = 0;
                const char* name = "";
                if (!c.u32v(word) || !c.u8v(refType) || !c.string(name)) return;
                if (applies) applyPropertyRef(p, word, refType, name);
                break;
            }
            case Form::Custom: {
                u8 n = 0;
                if (!c.u8v(n)) return;
                VxPropertyTextPair pairs[VxSerializer::kMaxCustomValues] = {};
                u32 kept = 0;
                for (u32 j = 0; j < n; ++j) {
                    const char* text;
                    if (!c.string(text)) return;
                    if (kept < VxSerializer::kMaxCustomValues) pairs[kept++].mValue = text;
                }
                if (!applies) break;
                VxCustomPropertyType* handler = getCustomPropertyType(type);
                if (!handler) break;
                // The file keeps the values in the order the type gives
                // them; the type's own names go with them.
                VxPropertyTextPair names[VxSerializer::kMaxCustomValues] = {};
                u32 named = handler->read(&p, names, VxSerializer::kMaxCustomValues);
                if (named > VxSerializer::kMaxCustomValues) named = VxSerializer::kMaxCustomValues;
                for (u32 j = 0; j < kept; ++j) pairs[j].mName = j < named && names[j].mName ? names[j].mName : "";
                handler->write(&p, pairs, kept);
                break;
            }
            default: break;
        }
    }
}

void BinaryReader::applyFixed(VxProperty& p, const u8* bytes) {
    const u32 type = p.getType();
    const u32 width = vxPropertyTypeWidth(type);
    alignas(16) u8 value[kVxMaxPropertyStride] = {};
    switch (type) {
        case VX_TYPE_BOOL: p.setU8(bytes[0] != 0 ? 1 : 0); return;
        case VX_TYPE_OSCILLATOR: {
            VxOscillator o;
            o.readBytes(bytes);  // binds the step from the kind
            p.setOscillator(o);
            return;
        }
        case VX_TYPE_MATRIX33: {
            f32 f[12];
            swapWords(bytes, value, 48, 4);
            std::memcpy(f, value, sizeof(f));
            const VxMatrix m{{{f[0], f[1], 0, 0}, {f[4], f[5], 0, 0}, {0, 0, 1, 0}, {f[8], f[9], 0, 1}}};
            p.setMatrix(m);
            return;
        }
        default:
            swapWords(bytes, value, width, wordSizeOf(type));
            p.setValue(value, vxPropertyStride(type));
            return;
    }
}

void BinaryReader::applyPropertyRef(VxProperty& p, u32 word, u8 type, const char* name) {
    if (word == VxSerializer::kNullObjectWord) return;
    const u32 index = word >> 16;
    if (index >= mObjectCount || !mTable[index]) return;
    VxObject* owner = mTable[index];
    VxPropertyList list;
    owner->registerProperties(&list);
    const VxProperty* found = list.find(type, name);
    if (found && p.setProperty(*found)) mLedger.attach(owner);
}

// Reads exactly `size` bytes from the reader into the array; false when
// the data ends first. Large sizes are taken in pieces, so a size that the
// data does not back costs no more memory than the data.
bool readExactly(VxStreamReader* reader, Array<u8>& out, u64 size) {
    while (size > 0) {
        const u32 piece = size > kReadChunk ? kReadChunk : static_cast<u32>(size);
        u8* at = out.append(piece);
        if (!at) return false;
        u32 got = 0;
        while (got < piece) {
            const u32 n = reader->read(at + got, piece - got);
            if (n == 0) return false;
            got += n;
        }
        size -= piece;
    }
    return true;
}

}  // namespace

// ==================== VxSerializer ====================

bool VxSerializer::saveBinary(VxStream* stream, u16 formatId, VxObject* object, s32 mode, const VxDTI* dti) {
    if (!stream || !stream->isWritable()) return false;
    VxStreamWriter writer(stream, kBufferSize, kFixupEntries);
    bool ok = writeBinary(&writer, formatId, object, mode, dti);
    writer.close();
    return ok && !writer.hasFailed();
}

bool VxSerializer::writeBinary(VxStreamWriter* writer, u16 formatId, VxObject* object, s32 mode, const VxDTI* dti) {
    if (!writer || !writer->getStream() || !writer->getStream()->isWritable()) return false;
    Output out;
    {
        BinaryWriter w(mode, mObjectCapacity);
        if (!w.write(object, dti, formatId, out)) return false;
    }
    const u32 size = out.tell();
    if (writer->write(out.data(), size) != size) return false;
    return !writer->hasFailed();
}

VxObject* VxSerializer::loadBinary(VxStream* stream, u16 formatId, VxObject* object, s32 /*mode*/) {
    if (!stream || !stream->isReadable()) return nullptr;
    VxStreamReader reader(stream, kBufferSize);
    VxObject* result = readBinary(&reader, formatId, object);
    reader.close();
    return result;
}

VxObject* VxSerializer::readBinary(VxStreamReader* reader, u16 formatId, VxObject* object) {
    if (!reader) return nullptr;
    Array<u8> header;
    if (!readExactly(reader, header, kHeaderSize)) return nullptr;
    const u8* h = header.data();
    if (std::memcmp(h, kMagic, 4) != 0 || readLE16(h + 4) != kVersion || readLE16(h + 6) != formatId) return nullptr;
    const u32 objectCount = readLE32(h + 8);
    const u32 classCount = readLE32(h + 16);
    const u32 blockSize = readLE32(h + 20);
    if (objectCount > kMaxObjects || classCount > kMaxClassDefinitions) return nullptr;

    Array<u8> block;
    if (!readExactly(reader, block, blockSize)) return nullptr;
    BinaryReader r;
    r.mObjectCount = objectCount;
    if (!r.parseClassBlock(block.data(), blockSize, classCount)) return nullptr;
    mObjectCapacity = objectCount;

    // The root's whole record: its header word, and with a body its size
    // and the bytes the size covers.
    Array<u8> record;
    if (!readExactly(reader, record, 4)) return nullptr;
    const u32 word = readLE32(record.data());
    if ((word & 1) && ((word >> 1) & 0x7FFF) != kNoClass) {
        if (!readExactly(reader, record, 4)) return nullptr;
        const u32 size = readLE32(record.data() + 4);
        if (size < 4 || !readExactly(reader, record, size - 4u)) return nullptr;
    }

    Cursor check{record.data(), record.data() + record.size()};
    if (!r.checkRoot(check) || !r.begin()) return nullptr;
    Cursor c{record.data(), record.data() + record.size()};
    VxObject* root = r.readRecord(c, object, 0);
    if (r.failed()) {
        r.undo();
        return nullptr;
    }
    r.finish(root);
    return root;
}
