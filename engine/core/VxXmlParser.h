#pragma once
// A small event-driven XML tokenizer for the engine's documents (elements
// and attributes, with comments, declarations and processing instructions
// passed over). It reads a stream in blocks and calls the operations of a
// handler derived from VxXmlHandler.
//
// Attribute values must be in double quotes; the entities &lt; &gt; &quot;
// &amp; &apos; and character references (&#65; &#x41;) are recognised in
// attribute values only. In the converting modes, attribute names and
// values are converted between UTF-8 and Shift-JIS before they reach the
// handler; element names and text content are passed as they are.
//
// Text given to the handler stays valid only during the call.

#include "engine/base/VxTypes.h"

class VxStream;

struct VxXmlAttribute {
    const char* mName;
    const char* mValue;
};

class VxXmlHandler {
public:
    VxXmlHandler() = default;
    virtual ~VxXmlHandler() = default;

    // Once, when the stream is exhausted without error.
    virtual void endDocument() {}
    virtual void endElement(const char* /*name*/) {}
    // A piece of text content between tags (NUL-terminated). Runs of
    // whitespace arrive as one blank; long text arrives in pieces of less
    // than 4096 bytes, cut after a blank or else between characters.
    virtual void characters(const char* /*text*/, int /*length*/) {}
    virtual void processingInstruction(const char* /*target*/, const char* /*data*/) {}
    // A processing instruction whose target begins with "x".
    virtual void xmlDeclaration() {}
    virtual void startElement(const char* /*name*/, const VxXmlAttribute* /*attributes*/, int /*count*/) {}
    // Sets the error flag; the parse stops before the next byte.
    virtual void error(const char* /*message*/) { mError = true; }

    bool mError = false;
};

class VxXmlParser {
public:
    enum Mode : u32 {
        MODE_RAW = 0,
        MODE_SJIS_TO_UTF8 = 1,  // Shift-JIS attribute text is converted to UTF-8
        MODE_UTF8_TO_SJIS = 2,  // UTF-8 attribute text is converted to Shift-JIS
    };
    static constexpr u32 kChunkSize = 4096;
    static constexpr u32 kMaxAttributes = 512;
    static constexpr u32 kTextPiece = 4095;

    VxXmlParser(VxStream* stream, u32 mode) : mpStream(stream), mMode(mode) {}

    // Reads the whole stream. True when it ended without error (a document
    // cut short gives the events seen so far, then endDocument). Malformed
    // input - a first byte other than "<" or a byte-order mark, an unknown
    // entity, a bad character reference, a byte other than ">" after "/" in
    // a tag, more than 512 attributes in a tag - and an error raised by the
    // handler call the handler's error with "Unknown error." and give false.
    bool parse(VxXmlHandler* handler);

private:
    VxStream* mpStream;
    u32 mMode;
};
