#pragma once
// A pick of one class record that an editor or a settings file makes by
// name or by identifier ("EditDtiName", "EditDtiID", "DtiDropDownList"),
// and the collision code's reading and writing of a class reference as its
// identifier. An unknown name or identifier clears the pick, which then
// reads as "-" and 0. No locks: one thread edits a selecter at a time.

#include "engine/core/VxObject.h"

class VxStreamReader;
class VxStreamWriter;

class VxDtiSelecter : public VxObject {
    VX_DTI_DECLARE(VxDtiSelecter)

public:
    VxDtiSelecter() = default;

    void registerProperties(VxPropertyList* list) override;

    // Stores the record when it differs from the current one.
    void setDTI(VxDTI* dti) {
        if (dti != mpDTI) mpDTI = dti;
    }

    // The record's identifier, 0 for none; an identifier picks its record
    // (none when unknown).
    u32 getDtiID() const;
    void setDtiID(u32 id);
    // The record's name, "-" for none; a name picks the record of that name
    // below the root record (none when unknown).
    const char* getEditDtiName() const;
    void setEditDtiName(const char* name);

    VxDTI* mpDTI = nullptr;
};

namespace VxCollisionUtil {

class VxDtiSelecterIntermediate : public ::VxDtiSelecter {
    VX_DTI_DECLARE(VxDtiSelecterIntermediate)

public:
    VxDtiSelecterIntermediate() = default;
};

class VxDtiSelecter : public VxDtiSelecterIntermediate {
    VX_DTI_DECLARE(VxDtiSelecter)

public:
    VxDtiSelecter() = default;
};

// Reads an identifier through the reader's u32 read: 0 gives null, any
// other the record with that identifier (null when none has it). The
// identifier read goes to storedId when given, so that a caller can tell
// "none" from an unknown class.
VxDTI* readDtiById(VxStreamReader* reader, u32* storedId = nullptr);
// Writes the record's identifier, 0 for null, through the writer's u32
// write; true.
bool writeDtiId(VxStreamWriter* writer, const VxDTI* dti);

}  // namespace VxCollisionUtil
