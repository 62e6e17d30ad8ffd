#pragma once
// A remote call: a small message object that one member sends to another
// and that the receiver recreates from its class record. On the wire: the
// 31-bit identifier of the class record (u32, most significant byte
// first), then the body. The body's form is chosen by the class, through
// the mAttribute its constructor leaves:
//   bit 0 set  the object's property list as a binary object file;
//   otherwise  the class's own write and read.
// The raw-image form (bit 1: the object's memory combined with a fresh
// instance's) is refused both ways: it would put pointers on the wire and
// let a peer write over a live object.
//
// A message is built in a 1024-byte buffer and must fit in it.

#include "engine/core/VxObject.h"

class BitReader;
class BitWriter;
class VxStream;

class cRemoteCall : public VxObject {
    VX_DTI_DECLARE(cRemoteCall)

public:
    static constexpr u32 ATTR_PROPERTIES = 0x1;
    static constexpr u32 ATTR_IMAGE = 0x2;
    // The size of the buffer a message is built in.
    static constexpr u32 kMaxSize = 1024;

    cRemoteCall() = default;
    ~cRemoteCall() override = default;

    // mAttribute.
    void registerProperties(VxPropertyList* list) override;

    // The body. The base writes and reads the property list as a binary
    // object file. read answers false when the body is not one this class
    // can take (a count or length past its limit); a body cut short shows
    // in the reader's error flag.
    virtual bool write(BitWriter& bits);
    virtual bool read(BitReader& bits);

    u32 mAttribute = 0;
};

// The class identifier, then the body. False when the message uses the
// raw-image form or does not fit the stream.
bool writeRemoteCall(VxStream* stream, cRemoteCall* message);
// A new message of the class the identifier names, its body read, or null:
// for an unknown identifier, a class that is not a remote call (checked on
// the class record before anything is created), one that cannot be
// created, a refused body or one cut short. The caller deletes it.
cRemoteCall* readRemoteCall(VxStream* stream);
