/*
 * Reads XML byte by byte and reports elements, text and instructions to a handler. parse() reads
 * the stream in chunks and passes each byte to Tokenizer::feed(), which picks a group method by
 * mState; the state outlives the chunk, so a tag may be split anywhere. Names, values and text
 * gather in one growing buffer, mpToken, which tags, text and instructions reuse in turn, so a
 * handler must copy what it wants to keep. Attribute names and values can be converted between
 * Shift-JIS and UTF-8; element names and text pass unchanged. A false from feed() ends the parse.
 */
#include "engine/core/VxXmlParser.h"

#include <cstring>
#include <new>

#include "engine/core/VxAllocator.h"
#include "engine/core/VxMemory.h"
#include "engine/core/VxStream.h"
#include "engine/core/VxTextEncoding.h"

namespace {

constexpr u32 kXmlParserTemporaryCategory = 5;
constexpr u32 kTokenStart = 4096;
constexpr char kUnknownError[] = "Unknown error.";

VxAllocator* scratchAllocator() { return getCategoryAllocator(kXmlParserTemporaryCategory); }

// The states of the byte-wise machine.
enum State : u8 {
    S_OUTSIDE,  // outside tags: everything up to "<" is passed over
    S_START,  // first byte: "<" or a byte-order mark
    S_BOM_FF,  // FF FE
    S_BOM_FE,  // FE FF
    S_BOM_EF,  // EF BB BF
    S_OPEN,  // after "<"
    S_OPEN_BLANK,  // blanks after "<"
    S_NAME,  // element name
    S_BETWEEN,  // between attributes
    S_ATTR_NAME,  // attribute name
    S_BEFORE_VALUE,  // up to the opening double quote
    S_VALUE_FIRST,  // first byte of a value
    S_VALUE,  // attribute value
    S_AFTER_VALUE,  // after the closing double quote
    S_SLASH,  // after "/" in a tag: only ">" may follow
    S_END_OPEN,  // after "</"
    S_END_NAME,  // end-tag name
    S_CONTENT,  // text after a start tag
    S_QUESTION,  // after "<?"
    S_PI_TARGET,
    S_PI_DATA,
    S_DECL,  // <?x... up to ">"
    S_DECL_QUOTE,  // up to the opening quote of a declaration value
    S_DECL_QUOTED,  // inside it
    S_BANG,  // after "<!"
    S_COMMENT_OPEN,  // after "<!-"
    S_COMMENT,  // inside a comment
    S_COMMENT_DASH,  // one "-"
    S_SKIP_TO_CLOSE,  // up to ">" (declarations, instruction ends, comment ends)
    S_ENTITY,  // after "&"
    S_ENTITY_A,  // after "&a"
    S_CHAR_REF,  // after "&#"
    S_CHAR_REF_ZERO,  // after "&#0"
    S_CHAR_DEC,  // decimal digits
    S_CHAR_HEX,  // hexadecimal digits
    S_ENTITY_END,  // up to ";"
};

bool isBlank(u8 b) { return b <= 0x20; }

int hexDigit(u8 b) {
    if (b >= '0' && b <= '9') return b - '0';
    if (b >= 'a' && b <= 'f') return b - 'a' + 10;
    if (b >= 'A' && b <= 'F') return b - 'A' + 10;
    return -1;
}

// Where a text piece of n bytes may be cut without splitting a character.
u32 characterCut(const char* text, u32 n) {
    const int encoding = detectEncoding(text, static_cast<int>(n));
    if (encoding == VX_ENCODING_UTF8 || encoding == VX_ENCODING_UTF8_BOM) {
        u32 i = n;
        while (i > 0 && n - i < 5 && (static_cast<u8>(text[i - 1]) & 0xC0) == 0x80) --i;
        if (i > 0) {
            // With E3 81 at the end, i stops just behind E3; its length is 3 but only 2 bytes are
            // there, so the cut falls before E3 and both bytes wait for the next piece.
            const u32 length = static_cast<u32>(utf8SequenceLength(static_cast<u8>(text[i - 1])));
            if (length > 1 && n - (i - 1) < length) return i - 1;
        }
        return n;
    }
    // A Shift-JIS text cut after a lead byte reads as neither encoding;
    // without that byte it is Shift-JIS again.
    if (encoding == VX_ENCODING_UNKNOWN && n > 1 && detectEncoding(text, static_cast<int>(n - 1)) == VX_ENCODING_SJIS)
        return n - 1;
    return n;
}

// Holds the state of one parse. An element lies in mpToken as its name followed by the name and
// value of each attribute, all NUL-terminated: element a with attribute b of value 1 has them at
// offsets 0, 2 and 4.
class Tokenizer {
public:
    Tokenizer(VxXmlHandler* handler, u32 mode) : mpHandler(handler), mMode(mode) {}
    ~Tokenizer() {
        freeConversions();
        if (mpToken != nullptr) scratchAllocator()->free(mpToken);
    }
    Tokenizer(const Tokenizer&) = delete;
    Tokenizer& operator=(const Tokenizer&) = delete;

    // The allocation can fail, which the constructor could not report; feed() must not be called
    // before this has succeeded.
    bool init() {
        mpToken = static_cast<char*>(scratchAllocator()->alloc(kTokenStart, 16));
        mCapacity = mpToken != nullptr ? kTokenStart : 0;
        return mpToken != nullptr;
    }

    // One byte; false when the document is malformed (or memory ran out).
    bool feed(u8 b);
    // One group of states each.
    bool feedProlog(u8 b);
    bool feedTag(u8 b);
    bool feedContent(u8 b);
    bool feedInstruction(u8 b);
    bool feedComment(u8 b);
    bool feedReference(u8 b);

    char mChunk[VxXmlParser::kChunkSize];

private:
    // Offsets, not pointers, because grow() moves the buffer while a tag is being read. A null
    // converted string means the buffer's own text is used.
    struct Attribute {
        u32 mNameOffset;
        u32 mValueOffset;
        char* mpConvertedName;
        char* mpConvertedValue;
    };

    // Leaves mLength below mCapacity after each byte; deliverText() and deliverTextPiece() rely on
    // that spare byte for their NUL.
    bool append(u8 b) {
        if (mLength + 1 >= mCapacity && !grow()) return false;
        mpToken[mLength++] = static_cast<char>(b);
        return true;
    }
    bool grow() {
        // Doubling 0x80000000 would wrap a u32 to 0. When the allocation below fails, the old
        // buffer stays in place and owned.
        if (mCapacity >= 0x80000000u) return false;
        char* bigger = static_cast<char*>(scratchAllocator()->alloc(mCapacity * 2, 16));
        if (bigger == nullptr) return false;
        std::memcpy(bigger, mpToken, mLength);
        scratchAllocator()->free(mpToken);
        mpToken = bigger;
        mCapacity *= 2;
        return true;
    }

    bool beginElementName(u8 b) {
        // Runs before the count is reset, because freeConversions() finds the copies of the
        // previous element through mAttributeCount.
        freeConversions();
        mAttributeCount = 0;
        mLength = 0;
        return append(b);
    }
    bool beginAttributeName(u8 b) {
        if (mAttributeCount == VxXmlParser::kMaxAttributes) return false;
        Attribute& a = mAttributes[mAttributeCount];
        a.mNameOffset = mLength;
        a.mValueOffset = 0;
        a.mpConvertedName = nullptr;
        a.mpConvertedValue = nullptr;
        return append(b);
    }
    bool beginValue() {
        mAttributes[mAttributeCount].mValueOffset = mLength;
        return true;
    }
    bool endValue() {
        if (!append(0)) return false;
        ++mAttributeCount;
        return true;
    }
    bool putEntityByte(u8 b) {
        // The byte already settles which entity it is; S_ENTITY_END passes over the rest of the
        // name.
        mState = S_ENTITY_END;
        return append(b);
    }

    char* convert(const char* text);
    void freeConversions() {
        for (u32 i = 0; i < mAttributeCount; ++i) {
            Attribute& a = mAttributes[i];
            if (a.mpConvertedName != nullptr) scratchAllocator()->free(a.mpConvertedName);
            if (a.mpConvertedValue != nullptr) scratchAllocator()->free(a.mpConvertedValue);
            a.mpConvertedName = nullptr;
            a.mpConvertedValue = nullptr;
        }
    }
    // Runs when the tag is complete, so the buffer no longer moves and pointers into it can be
    // taken. The pairs are good for the startElement() call: the text or tag that follows
    // overwrites the buffer, and the next element name frees the conversions.
    void fireStart() {
        for (u32 i = 0; i < mAttributeCount; ++i) {
            Attribute& a = mAttributes[i];
            const char* name = mpToken + a.mNameOffset;
            const char* value = mpToken + a.mValueOffset;
            if (mMode != VxXmlParser::MODE_RAW) {
                a.mpConvertedName = convert(name);
                a.mpConvertedValue = convert(value);
            }
            mPairs[i].mName = a.mpConvertedName != nullptr ? a.mpConvertedName : name;
            mPairs[i].mValue = a.mpConvertedValue != nullptr ? a.mpConvertedValue : value;
        }
        mpHandler->startElement(mpToken, mPairs, static_cast<int>(mAttributeCount));
    }
    bool appendText(u8 b) {
        // The first byte of a text drops the finished tag from the buffer.
        if (!mInText) {
            mInText = true;
            mLength = 0;
        }
        if (!append(b)) return false;
        if (mLength >= VxXmlParser::kTextPiece) deliverTextPiece();
        return true;
    }
    void deliverTextPiece();
    void deliverText() {
        if (mInText && mLength > 0) {
            mpToken[mLength] = 0;
            mpHandler->characters(mpToken, static_cast<int>(mLength));
        }
        mInText = false;
        mLength = 0;
    }

    VxXmlHandler* mpHandler;
    u32 mMode;
    State mState = S_START;
    char* mpToken = nullptr;
    u32 mLength = 0;
    u32 mCapacity = 0;
    u32 mTargetEnd = 0;  // processing instructions: where the data begins
    u32 mAttributeCount = 0;
    u32 mDigits = 0;
    u32 mCode = 0;
    bool mInText = false;
    bool mLastBlank = false;
    Attribute mAttributes[VxXmlParser::kMaxAttributes];
    VxXmlAttribute mPairs[VxXmlParser::kMaxAttributes];
};

// Null tells fireStart() to use the text as it stands: plain ASCII, text not in the encoding the
// mode converts from, and failed conversions all end that way, and none of them stops the parse.
char* Tokenizer::convert(const char* text) {
    const size_t length = std::strlen(text);
    if (length > 0x3FFFFFFF || isAscii(text, static_cast<int>(length))) return nullptr;
    const int encoding = detectEncoding(text, static_cast<int>(length));
    int (*conversion)(const char*, int, char*, int) = nullptr;
    size_t skip = 0;
    if (mMode == VxXmlParser::MODE_SJIS_TO_UTF8 && encoding == VX_ENCODING_SJIS) {
        conversion = sjisToUtf8;
    } else if (mMode == VxXmlParser::MODE_UTF8_TO_SJIS &&
               (encoding == VX_ENCODING_UTF8 || encoding == VX_ENCODING_UTF8_BOM)) {
        conversion = utf8ToSjis;
        skip = encoding == VX_ENCODING_UTF8_BOM ? 3 : 0;
    } else {
        return nullptr;
    }
    const int source = static_cast<int>(length - skip);
    // The first call only measures, including the NUL: one double-byte Shift-JIS character that
    // takes three bytes in UTF-8 needs 4.
    const int needed = conversion(text + skip, source, nullptr, 0);
    if (needed <= 0) return nullptr;
    char* copy = static_cast<char*>(scratchAllocator()->alloc(static_cast<u32>(needed), 16));
    if (copy == nullptr) return nullptr;
    if (conversion(text + skip, source, copy, needed) <= 0) {
        scratchAllocator()->free(copy);
        return nullptr;
    }
    return copy;
}

void Tokenizer::deliverTextPiece() {
    const u32 n = mLength;
    u32 cut = 0;
    // Cuts behind the last blank, so words stay whole: of "ab cd", "ab " is delivered and "cd"
    // moves to the front with mLength 2. The search by bytes cannot hit the middle of a character,
    // as 0x20 is no trail byte in Shift-JIS or UTF-8.
    for (u32 i = n; i > 0; --i) {
        if (mpToken[i - 1] == ' ') {
            cut = i;  // up to and with the last blank
            break;
        }
    }
    if (cut == 0) cut = characterCut(mpToken, n);
    // The NUL replaces the first kept byte only during the call; at cut == n it lands in the spare
    // byte append() leaves.
    const char kept = mpToken[cut];
    mpToken[cut] = 0;
    mpHandler->characters(mpToken, static_cast<int>(cut));
    mpToken[cut] = kept;
    std::memmove(mpToken, mpToken + cut, n - cut);
    mLength = n - cut;
}

// The cases group the states by the method that handles them; a state added to State needs a case
// here and in its method, otherwise the parse fails.
bool Tokenizer::feed(u8 b) {
    switch (mState) {
        case S_START:
        case S_BOM_FF:
        case S_BOM_FE:
        case S_BOM_EF:
        case S_OUTSIDE: return feedProlog(b);
        case S_OPEN:
        case S_OPEN_BLANK:
        case S_NAME:
        case S_BETWEEN:
        case S_AFTER_VALUE:
        case S_ATTR_NAME:
        case S_BEFORE_VALUE:
        case S_VALUE_FIRST:
        case S_VALUE:
        case S_SLASH:
        case S_END_OPEN:
        case S_END_NAME: return feedTag(b);
        case S_CONTENT: return feedContent(b);
        case S_QUESTION:
        case S_PI_TARGET:
        case S_PI_DATA:
        case S_DECL:
        case S_DECL_QUOTE:
        case S_DECL_QUOTED: return feedInstruction(b);
        case S_BANG:
        case S_COMMENT_OPEN:
        case S_COMMENT:
        case S_COMMENT_DASH:
        case S_SKIP_TO_CLOSE: return feedComment(b);
        case S_ENTITY:
        case S_ENTITY_A:
        case S_CHAR_REF:
        case S_CHAR_REF_ZERO:
        case S_CHAR_DEC:
        case S_CHAR_HEX:
        case S_ENTITY_END: return feedReference(b);
    }
    return false;
}

// The byte-order mark and what stands before the first tag.
bool Tokenizer::feedProlog(u8 b) {
    switch (mState) {
        case S_START:
            // The first byte must be a mark byte or an opening bracket; even a leading blank fails
            // the document.
            if (b == 0xFF)
                mState = S_BOM_FF;
            else if (b == 0xFE)
                mState = S_BOM_FE;
            else if (b == 0xEF)
                mState = S_BOM_EF;
            else if (b == '<')
                mState = S_OPEN;
            else
                return false;
            return true;
        case S_BOM_FF:
        case S_BOM_FE: mState = S_OUTSIDE; return true;
        case S_BOM_EF:
            // BB keeps the state, and BF, like any other byte, moves on.
            if (b != 0xBB) mState = S_OUTSIDE;
            return true;
        case S_OUTSIDE:
            // End tags, self-closed elements and comments lead here, so text behind them is passed
            // over; characters() only gets text that directly follows a start tag.
            if (b == '<') mState = S_OPEN;
            return true;
        default: return false;
    }
}

// Start and end tags, their attributes and values.
bool Tokenizer::feedTag(u8 b) {
    switch (mState) {
        case S_OPEN:
            if (b == '?')
                mState = S_QUESTION;
            else if (b == '!')
                mState = S_BANG;
            else if (b == '/')
                mState = S_END_OPEN;
            else if (isBlank(b))
                mState = S_OPEN_BLANK;
            else {
                mState = S_NAME;
                return beginElementName(b);
            }
            return true;
        case S_OPEN_BLANK:
            if (isBlank(b)) return true;
            mState = S_NAME;
            return beginElementName(b);
        case S_NAME:
            if (b == '/') {
                mState = S_SLASH;
                return append(0);
            }
            if (b == '>') {
                // The NUL goes in first: append() may move the buffer that fireStart() points
                // into.
                if (!append(0)) return false;
                fireStart();
                mState = S_CONTENT;
                mInText = false;
                mLastBlank = false;
                return true;
            }
            if (isBlank(b)) {
                mState = S_BETWEEN;
                // The NUL closes the element name, and the first attribute name starts right
                // behind it.
                return append(0);
            }
            return append(b);
        case S_BETWEEN:
        case S_AFTER_VALUE:
            if (b == '/') {
                mState = S_SLASH;
            } else if (b == '>') {
                fireStart();
                mState = S_CONTENT;
                mInText = false;
                mLastBlank = false;
            } else if (isBlank(b)) {
                mState = S_BETWEEN;
            } else if (mState == S_BETWEEN) {
                mState = S_ATTR_NAME;
                return beginAttributeName(b);
            }
            // After a value, a byte other than these starts nothing: an
            // attribute not preceded by a blank is dropped.
            return true;
        case S_ATTR_NAME:
            // With a blank before it, the equals sign is passed over in S_BEFORE_VALUE, like
            // everything else up to the double quote.
            if (b == '=' || isBlank(b)) {
                mState = S_BEFORE_VALUE;
                return append(0);
            }
            return append(b);
        case S_BEFORE_VALUE:
            if (b == '"') {
                mState = S_VALUE_FIRST;
                return beginValue();
            }
            return true;
        case S_VALUE_FIRST:
        case S_VALUE:
            if (b == '"') {
                mState = S_AFTER_VALUE;
                return endValue();
            }
            if (b == '&') {
                mState = S_ENTITY;
                return true;
            }
            mState = S_VALUE;
            return append(b);
        case S_SLASH:
            if (b != '>') return false;
            // The buffer still begins with the element name here, so the same pointer serves both
            // events.
            fireStart();
            // A handler that stopped the parse in startElement gets no more events.
            if (!mpHandler->mError) mpHandler->endElement(mpToken);
            mState = S_OUTSIDE;
            return true;
        case S_END_OPEN:
            if (isBlank(b)) return true;
            mState = S_END_NAME;
            // The end name overwrites the buffer and is reported as read; nothing here compares it
            // with the open element.
            mLength = 0;
            return append(b);
        case S_END_NAME:
            if (b == '>') {
                if (!append(0)) return false;
                mpHandler->endElement(mpToken);
                mState = S_OUTSIDE;
                return true;
            }
            return isBlank(b) ? true : append(b);
        default: return false;
    }
}

// Text between tags.
bool Tokenizer::feedContent(u8 b) {
    switch (mState) {
        case S_CONTENT:
            if (b == '<') {
                deliverText();
                mState = S_OPEN;
                return true;
            }
            if (isBlank(b)) {
                // A run of blanks shrinks to one space, also at the start of a text: a line end,
                // two spaces and x arrive as one space and x.
                if (mLastBlank) return true;
                mLastBlank = true;
                return appendText(' ');
            }
            mLastBlank = false;
            // An ampersand has no case here: references are resolved in attribute values, and text
            // keeps them as written.
            return appendText(b);
        default: return false;
    }
}

// Processing instructions and the XML declaration.
bool Tokenizer::feedInstruction(u8 b) {
    switch (mState) {
        case S_QUESTION:
            // The first letter alone decides: a target beginning with x is read as the XML
            // declaration.
            if (b == 'x') {
                mpHandler->xmlDeclaration();
                mState = S_DECL;
                return true;
            }
            mState = S_PI_TARGET;
            mLength = 0;
            return append(b);
        case S_PI_TARGET:
            if (isBlank(b) || b == '?') {
                if (!append(0)) return false;
                // Target and data share the buffer, split by a NUL. For target go with data now,
                // mTargetEnd is 3.
                mTargetEnd = mLength;
                if (b == '?') {  // no data: "<?target?>"
                    if (!append(0)) return false;
                    mpHandler->processingInstruction(mpToken, mpToken + mTargetEnd);
                    mState = S_SKIP_TO_CLOSE;
                } else {
                    mState = S_PI_DATA;
                }
                return true;
            }
            return append(b);
        case S_PI_DATA:
            if (b == '?') {
                if (!append(0)) return false;
                mpHandler->processingInstruction(mpToken, mpToken + mTargetEnd);
                mState = S_SKIP_TO_CLOSE;
                return true;
            }
            return append(b);
        case S_DECL:
            // The letters v and e begin version and encoding; the e that ends standalone works as
            // well. The quoted values are skipped, so a closing bracket inside one does not end
            // the declaration, and the encoding named there is not used.
            if (b == '>')
                mState = S_OUTSIDE;
            else if (b == 'v' || b == 'e')
                mState = S_DECL_QUOTE;
            return true;
        case S_DECL_QUOTE:
            if (b == '"') mState = S_DECL_QUOTED;
            return true;
        case S_DECL_QUOTED:
            if (b == '"') mState = S_DECL;
            return true;
        default: return false;
    }
}

// Comments and other markup declarations, skipped.
bool Tokenizer::feedComment(u8 b) {
    switch (mState) {
        case S_BANG: mState = b == '-' ? S_COMMENT_OPEN : S_SKIP_TO_CLOSE; return true;
        case S_COMMENT_OPEN:
            if (b == '-') mState = S_COMMENT;
            return true;
        case S_COMMENT:
            if (b == '-') mState = S_COMMENT_DASH;
            return true;
        // Two dashes in a row end the comment; a single one, as in a-b, falls back into it.
        case S_COMMENT_DASH: mState = b == '-' ? S_SKIP_TO_CLOSE : S_COMMENT; return true;
        case S_SKIP_TO_CLOSE:
            if (b == '>') mState = S_OUTSIDE;
            return true;
        default: return false;
    }
}

// Entity and character references in attribute values.
bool Tokenizer::feedReference(u8 b) {
    switch (mState) {
        case S_ENTITY:
            switch (b) {
                case 'l': return putEntityByte('<');
                case 'g': return putEntityByte('>');
                case 'q': return putEntityByte('"');
                case 'a': mState = S_ENTITY_A; return true;
                case '#': mState = S_CHAR_REF; return true;
                default: return false;
            }
        case S_ENTITY_A:
            if (b == 'm') return putEntityByte('&');
            if (b == 'p') return putEntityByte('\'');
            return false;
        case S_CHAR_REF:
            // Reset for each reference, as the digit states only add to them.
            mDigits = 0;
            mCode = 0;
            if (b == 'x' || b == 'X') {
                mState = S_CHAR_HEX;
            } else if (b == '0') {
                // A leading 0 may belong to 0x or to a decimal number, so the next byte decides.
                mState = S_CHAR_REF_ZERO;
            } else if (b >= '1' && b <= '9') {
                mDigits = 1;
                mCode = b - '0';
                mState = S_CHAR_DEC;
            } else {
                return false;
            }
            return true;
        case S_CHAR_REF_ZERO:
            if (b == 'x' || b == 'X') {
                mState = S_CHAR_HEX;
                return true;
            }
            // The 0 counts as the first of three digits, and the current byte is then handled as
            // decimal: for 065, 6 and 5 make mCode 65, the letter A.
            mDigits = 1;
            mState = S_CHAR_DEC;
            [[fallthrough]];
        case S_CHAR_DEC:
            if (b == ';') {
                mState = S_VALUE;
                return append(static_cast<u8>(mCode));
            }
            if (b < '0' || b > '9' || ++mDigits > 3) return false;
            mCode = mCode * 10 + (b - '0');
            return true;
        case S_CHAR_HEX: {
            if (b == ';') {
                // A reference without digits fails. Two digits at most keep the code within one
                // byte: 41 gives 4 * 16 + 1 = 65.
                if (mDigits == 0) return false;
                mState = S_VALUE;
                return append(static_cast<u8>(mCode));
            }
            const int d = hexDigit(b);
            if (d < 0 || ++mDigits > 2) return false;
            mCode = mCode * 16 + static_cast<u32>(d);
            return true;
        }
        case S_ENTITY_END:
            if (b == ';') mState = S_VALUE;
            return true;
        default: return false;
    }
}

}  // namespace

bool VxXmlParser::parse(VxXmlHandler* handler) {
    if (handler == nullptr) return false;
    // The object is built by placement new in scratch memory, so the end of the function runs the
    // destructor, which returns the token buffer and conversions, and only then frees the memory.
    void* memory = scratchAllocator()->alloc(sizeof(Tokenizer), alignof(Tokenizer) > 16 ? alignof(Tokenizer) : 16);
    Tokenizer* tokenizer = memory != nullptr ? new (memory) Tokenizer(handler, mMode) : nullptr;
    bool ok = tokenizer != nullptr && tokenizer->init() && mpStream != nullptr;
    while (ok) {
        const u32 count = mpStream->read(tokenizer->mChunk, kChunkSize);
        // A read of 0 bytes ends the document; an empty stream therefore still reaches
        // endDocument().
        if (count == 0) break;
        for (u32 i = 0; i < count; ++i) {
            // mError is tested before each byte, so a handler can stop the parse from within an
            // event.
            if (handler->mError || !tokenizer->feed(static_cast<u8>(tokenizer->mChunk[i]))) {
                ok = false;
                break;
            }
        }
    }
    // error() is also called when the handler itself stopped with bytes left; a stop on the last
    // byte just makes the result false.
    if (!ok) {
        handler->error(kUnknownError);
    } else if (handler->mError) {
        ok = false;
    } else {
        handler->endDocument();
    }
    if (tokenizer != nullptr) {
        tokenizer->~Tokenizer();
        scratchAllocator()->free(memory);
    }
    return ok;
}
