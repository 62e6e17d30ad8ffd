#pragma once
// A small streaming XML writer: a declaration, nested elements with
// attributes, one tab of indentation per level and CR LF line ends. Text is
// buffered and written to the stream in blocks; in the converting modes
// each block is converted between Shift-JIS and UTF-8 as it is written, and
// no multibyte character is ever split between two blocks.
//
// The writer refuses (false) what would make the document wrong: nesting
// deeper than 512 elements, an attribute outside an open start tag, a null
// element name. After a refusal or a failed stream write it writes nothing
// more, and finish() reports false.

#include "engine/base/VxTypes.h"

class VxStream;

class VxXmlWriter {
public:
    enum Mode : u32 {
        MODE_RAW = 0,  // bytes as given
        MODE_SJIS_TO_UTF8 = 1,  // Shift-JIS text is written as UTF-8
        MODE_UTF8_TO_SJIS = 2,  // UTF-8 text is written as Shift-JIS
    };
    static constexpr u32 kMaxDepth = 512;
    static constexpr u32 kBufferSize = 4096;
    static constexpr u32 kFlushThreshold = 3500;

    VxXmlWriter(VxStream* stream, u32 mode);
    // Flushes.
    ~VxXmlWriter();
    VxXmlWriter(const VxXmlWriter&) = delete;
    VxXmlWriter& operator=(const VxXmlWriter&) = delete;

    // Starts the document: depth and buffer back to empty, then
    // <?xml version="1.0" encoding="utf-8"?> and a line end.
    void writeDeclaration();
    // Opens an element (closing the parent's start tag first). The name is
    // not copied: it must stay alive until the element is closed.
    bool startElement(const char* name);
    // Adds name="value" to the open start tag.
    bool addAttribute(const char* name, const char* value);
    // Closes the innermost element: "/>" when it has no children, else an
    // end tag on its own line. False at depth 0.
    bool endElement();
    // Flushes and sets the depth to 0. False when anything was refused or
    // a write to the stream failed.
    bool finish();
    // Writes the buffered text to the stream (converted by the mode).
    void flush();

    bool hasFailed() const { return mFailed; }
    u32 getDepth() const { return mDepth; }

private:
    struct Element {
        const char* mpName;
        bool mStartTagOpen;
        u32 mChildCount;
    };

    void put(char c);
    void putRaw(const char* text);
    void putTabs(u32 count);
    void putEscapedByte(u8 b);
    // Writes a text, escaped unless `raw`, keeping multibyte characters
    // within one block in the converting modes.
    void writeText(const char* text, bool raw);
    void fail() { mFailed = true; }

    VxStream* mpStream;
    u32 mMode;
    u32 mDepth = 0;
    u32 mLength = 0;
    bool mFailed = false;
    char* mpScratch = nullptr;  // conversion output, allocated on first use
    u32 mScratchSize = 0;
    Element mStack[kMaxDepth];
    char mBuffer[kBufferSize];
};
