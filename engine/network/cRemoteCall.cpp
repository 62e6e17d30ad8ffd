/*
 * Sends message objects as a class identifier plus a body and rebuilds them on the other side. The
 * writer takes the identifier from the object's class record; the reader looks that record up,
 * creates an instance and lets it read its body. Flags set by the class choose between the
 * property list and the class's own virtual encoding, and both directions must choose alike.
 */
#include "engine/network/cRemoteCall.h"

#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxSerializer.h"
#include "engine/network/BitReader.h"
#include "engine/network/BitWriter.h"

VX_DTI_DEFINE(cRemoteCall, VxObject, 0);

namespace {

// The binary object format of remote-call bodies.
constexpr u16 kFormatId = 1;

}  // namespace

void cRemoteCall::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mAttribute", &mAttribute);
}

bool cRemoteCall::write(BitWriter& bits) {
    // The serializer writes to the stream directly, past the bit writer, so the writer is finished
    // first.
    bits.finish();
    VxSerializer serializer;
    return bits.getStream() && serializer.saveBinary(bits.getStream(), kFormatId, this, VxSerializer::MODE_ALL);
}

bool cRemoteCall::read(BitReader& bits) {
    VxSerializer serializer;
    return bits.getStream() && serializer.loadBinary(bits.getStream(), kFormatId, this, VxSerializer::MODE_ALL);
}

bool writeRemoteCall(VxStream* stream, cRemoteCall* message) {
    // Refused before anything reaches the stream.
    if (!stream || !message || (message->mAttribute & cRemoteCall::ATTR_IMAGE)) return false;
    BitWriter bits(stream);
    bits.writeU32(message->getDTI()->getId());
    // The qualified call skips virtual dispatch: a class with the property flag gets the base
    // encoding even if it overrides write.
    const bool written =
        (message->mAttribute & cRemoteCall::ATTR_PROPERTIES) ? message->cRemoteCall::write(bits) : message->write(bits);
    if (!written) return false;
    bits.finish();
    // Either the bit writer or the memory stream may have noted the overflow, so both are asked.
    const VxMemoryStream* memory = stream->as<VxMemoryStream>();
    return !bits.hasOverflowed() && !(memory && memory->hasOverflowed());
}

cRemoteCall* readRemoteCall(VxStream* stream) {
    if (!stream) return nullptr;
    BitReader bits(stream);
    const u32 id = bits.readU32();
    if (bits.hasError()) return nullptr;
    const VxDTI* dti = VxDTI::findById(id);
    // Only remote calls are made from what a peer names.
    if (!dti || !dti->isKindOf(&cRemoteCall::DTI) || dti->isAbstract()) return nullptr;
    VxObject* object = dti->newInstance();
    if (!object) return nullptr;
    cRemoteCall* message = object->as<cRemoteCall>();
    if (!message) {
        delete object;
        return nullptr;
    }
    // The encoding is the class's: a property list read from the wire does
    // not get to change it.
    const u32 attribute = message->mAttribute;
    // Stays false for the raw-image form, so such an object is deleted below.
    bool ok = false;
    if (attribute & cRemoteCall::ATTR_PROPERTIES)
        ok = message->cRemoteCall::read(bits);
    else if (!(attribute & cRemoteCall::ATTR_IMAGE))
        ok = message->read(bits);
    message->mAttribute = attribute;
    if (!ok || bits.hasError()) {
        delete message;
        return nullptr;
    }
    return message;
}
