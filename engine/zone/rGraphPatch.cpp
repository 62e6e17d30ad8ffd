/*
 * Turns a graph of components into bytes and back. load rebuilds the component list first and then
 * uses the edge records to join the Edge components already in it. save renumbers the list and
 * writes the same layout, with imageSize setting the record length in both directions. Edge
 * records do not name their Edge component: the two are paired by order alone.
 */
#include "engine/zone/rGraphPatch.h"

#include <cstring>
#include <vector>

#include "engine/base/VxBytes.h"
#include "engine/core/VxStream.h"
#include "engine/zone/ResourceBytes.h"

VX_DTI_DEFINE(rGraphPatch, cResource, 0);

using namespace nGraphComponent;

namespace {

// Lowest byte first, to match readLE32: kMagic 0x00545047 goes out as 47 50 54 00.
void putU32(std::vector<u8>& out, u32 v) {
    for (u32 i = 0; i < 4; ++i) out.push_back(static_cast<u8>(v >> (8 * i)));
}

// The first match wins if a number occurs twice; an unknown number gives null.
Base* findById(ComponentList& list, u32 id) {
    for (Base* c = list.getFirst(); c; c = c->getNext()) {
        if (c->mObjectListID == id) return c;
    }
    return nullptr;
}

// The search includes from itself, so stepping on has to start at the successor of the current
// edge. Null in gives null out.
Edge* nextEdge(Base* from) {
    for (Base* c = from; c; c = c->getNext()) {
        if (c->getDTI()->isKindOf(&Edge::DTI)) return static_cast<Edge*>(c);
    }
    return nullptr;
}

// The value field of an image, read into the component.
void readValue(Base* c, const u8* value) {
    const VxDTI* dti = c->getDTI();
    if (dti == &Add::DTI) {
        static_cast<Add*>(c)->mValue = Value{readLE32(value), readLE32(value + 4)};
    } else if (dti == &Variable::DTI) {
        static_cast<Variable*>(c)->mValue = Value{readLE32(value), readLE32(value + 4)};
    } else if (dti == &Color::DTI) {
        static_cast<Color*>(c)->mColor = readLE32(value);
    } else if (dti == &Filter::DTI) {
        static_cast<Filter*>(c)->mColor = readLE32(value);
    } else if (dti == &Oscillator::DTI) {
        static_cast<Oscillator*>(c)->mOscillator.readBytes(value);
    }
}

void writeValue(const Base* c, u8* value) {
    const VxDTI* dti = c->getDTI();
    if (const auto* v = dynamic_cast<const Variable*>(c)) {
        writeLE32(value, v->mValue.mKind);
        writeLE32(value + 4, v->mValue.mBits);
    } else if (const auto* a = dynamic_cast<const Arithmetic*>(c)) {
        writeLE32(value, a->mValue.mKind);
        writeLE32(value + 4, a->mValue.mBits);
    } else if (dti == &Color::DTI) {
        writeLE32(value, static_cast<const Color*>(c)->mColor);
    } else if (dti == &Filter::DTI) {
        writeLE32(value, static_cast<const Filter*>(c)->mColor);
    } else if (dti == &Oscillator::DTI) {
        static_cast<const Oscillator*>(c)->mOscillator.writeBytes(value);
    }
}

}  // namespace

rGraphPatch::rGraphPatch() { mAttr = 0x16; }

rGraphPatch::~rGraphPatch() { mList.clear(); }

// Compares the exact class, so a derived class or a null dti gets 0, which load treats as a bad
// record.
u32 rGraphPatch::imageSize(const VxDTI* dti) {
    if (dti == &Add::DTI || dti == &Sub::DTI || dti == &Mul::DTI || dti == &Div::DTI || dti == &Oscillator::DTI) {
        return 104;
    }
    if (dti == &Color::DTI) return 140;
    if (dti == &Filter::DTI || dti == &BaseMap::DTI) return 80;
    if (dti == &Variable::DTI) return 64;
    if (dti == &Edge::DTI) return 60;
    return 0;
}

bool rGraphPatch::load(VxStream* stream) {
    std::vector<u8> bytes;
    if (!readWholeStream(stream, &bytes, kMaxFileSize) || bytes.empty()) return false;
    // An unreadable or empty stream leaves the old list alone. From here on the old components are
    // gone, even when the header is refused.
    mList.clear();
    if (bytes.size() < kHeaderSize || readLE32(&bytes[0]) != kMagic || readLE32(&bytes[4]) != kVersion) return false;
    const u32 count = readLE32(&bytes[8]);
    const u32 edges = readLE32(&bytes[12]);
    size_t at = kHeaderSize;
    for (u32 i = 0; i < count; ++i) {
        if (bytes.size() - at < 4) return false;
        const VxDTI* dti = VxDTI::findById(readLE32(&bytes[at]));
        const u32 size = imageSize(dti);
        // Checked before the component is added, so a cut-off record adds nothing. An Add record
        // takes 4 + 104 = 108 bytes with its class identifier. at never passes the end, so the
        // unsigned subtractions cannot wrap.
        if (size == 0 || bytes.size() - at - 4 < size) return false;
        Base* c = mList.add(dti);
        if (!c) return false;
        const u8* image = &bytes[at + 4];
        c->mEnable = image[4] != 0 ? 1 : 0;
        // The edge records refer to this number, so it must be set before findById runs below.
        c->mObjectListID = readLE32(image + 32);
        readValue(c, image + kValueOffset);
        at += 4 + size;
    }
    Edge* current = nextEdge(mList.getFirst());
    // Missing edge records are no failure: the loop ends when fewer than 16 bytes remain, and load
    // still succeeds.
    for (u32 i = 0; i < edges && bytes.size() - at >= kEdgeRecordSize; ++i, at += kEdgeRecordSize) {
        const u8* r = &bytes[at];
        Base* destination = findById(mList, readLE32(r));
        Base* source = findById(mList, readLE32(r + 8));
        Pin* input = destination ? destination->findPin(readLE32(r + 4)) : nullptr;
        Pin* output = source ? source->findPin(readLE32(r + 12)) : nullptr;
        // A record that does not resolve is passed over without using up an Edge, so the next good
        // record joins the current one.
        if (!input || !output || !current) continue;
        current->connect(destination, input, source, output);
        current = nextEdge(current->getNext());
    }
    return true;
}

bool rGraphPatch::save(VxStream* stream) {
    if (!stream || mList.getCount() == 0) return false;
    u32 edges = 0;
    for (Base* c = mList.getFirst(); c; c = c->getNext()) {
        if (c->getDTI()->isKindOf(&Edge::DTI)) ++edges;
    }
    // Must precede both loops below, as the images and the edge records store the same
    // mObjectListID.
    mList.renumber();
    std::vector<u8> out;
    putU32(out, kMagic);
    putU32(out, kVersion);
    putU32(out, mList.getCount());
    putU32(out, edges);
    for (Base* c = mList.getFirst(); c; c = c->getNext()) {
        const u32 size = imageSize(c->getDTI());
        putU32(out, c->getDTI()->getId());
        std::vector<u8> image(size, 0);
        image[4] = c->mEnable;
        writeLE32(&image[8], c->mType);
        writeLE32(&image[32], c->mObjectListID);
        writeValue(c, &image[kValueOffset]);
        out.insert(out.end(), image.begin(), image.end());
    }
    for (Base* c = mList.getFirst(); c; c = c->getNext()) {
        if (!c->getDTI()->isKindOf(&Edge::DTI)) continue;
        const auto* e = static_cast<const Edge*>(c);
        // An edge lacking one of its four ends still gets a record, all zeros, so the number of
        // records agrees with the count in the header.
        const bool joined = e->mpDestination && e->mpInput && e->mpSource && e->mpOutput;
        putU32(out, joined ? e->mpDestination->mObjectListID : 0);
        putU32(out, joined ? e->mpInput->mId : 0);
        putU32(out, joined ? e->mpSource->mObjectListID : 0);
        putU32(out, joined ? e->mpOutput->mId : 0);
    }
    if (out.size() > 0xFFFFFFFFu) return false;
    return stream->write(out.data(), static_cast<u32>(out.size())) == out.size();
}
