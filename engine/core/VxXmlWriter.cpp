/*
 * Turns a sequence of calls into indented XML, gathered in a fixed buffer that flush() converts
 * and hands to the stream. startElement, addAttribute and endElement share a stack whose top entry
 * tells whether a start tag is still open and whether children were written. The failure flag is
 * never cleared once raised, and flush() then discards what is buffered. Calls run from
 * writeDeclaration through balanced elements to finish.
 */
#include "engine/core/VxXmlWriter.h"

#include "engine/core/VxAllocator.h"
#include "engine/core/VxMemory.h"
#include "engine/core/VxStream.h"
#include "engine/core/VxTextEncoding.h"

namespace {

constexpr u32 kXmlWriterTemporaryCategory = 5;
// Conversion output of one block: every byte of Shift-JIS text may become
// up to three bytes of UTF-8 (with room to spare), and UTF-8 never grows
// when it becomes Shift-JIS.
constexpr u32 kUtf8ScratchSize = 6 * VxXmlWriter::kBufferSize + 1;
// 4096 + 1 = 4097 bytes: a full block that does not grow, plus a terminating byte.
constexpr u32 kSjisScratchSize = VxXmlWriter::kBufferSize + 1;

}  // namespace

VxXmlWriter::VxXmlWriter(VxStream* stream, u32 mode) : mpStream(stream), mMode(mode) {}

VxXmlWriter::~VxXmlWriter() {
    // Must come before the free, since this last flush may still convert into the scratch buffer.
    flush();
    if (mpScratch != nullptr) getCategoryAllocator(kXmlWriterTemporaryCategory)->free(mpScratch);
}

void VxXmlWriter::put(char c) {
    // The threshold checks keep the buffer well below its size; this only
    // guards against a run of separators that no document produces.
    if (mLength == kBufferSize) flush();
    mBuffer[mLength++] = c;
}

void VxXmlWriter::putRaw(const char* text) {
    for (; *text != 0; ++text) put(*text);
}

void VxXmlWriter::putTabs(u32 count) {
    for (u32 i = 0; i < count; ++i) put('\t');
}

// Control bytes become hexadecimal references without a leading zero: 0x0A gives "&#xa;" and 0x1F
// gives "&#x1f;". Bytes from 0x80 up pass through unchanged.
void VxXmlWriter::putEscapedByte(u8 b) {
    static const char kHex[] = "0123456789abcdef";
    if (b < 0x20) {
        putRaw("&#x");
        if (b >= 0x10) put('1');
        put(kHex[b & 0xF]);
        put(';');
        return;
    }
    switch (b) {
        case '"': putRaw("&quot;"); break;
        case '&': putRaw("&amp;"); break;
        case '\'': putRaw("&apos;"); break;
        case '<': putRaw("&lt;"); break;
        case '>': putRaw("&gt;"); break;
        default: put(static_cast<char>(b)); break;
    }
}

void VxXmlWriter::writeText(const char* text, bool raw) {
    if (text == nullptr) return;
    const bool track = mMode != MODE_RAW;
    VxCharBoundary tracker;
    if (track) tracker.detect(text);
    for (int i = 0; text[i] != 0; ++i) {
        const u8 b = static_cast<u8>(text[i]);
        if (track) {
            tracker.feed(text, i);
            // Keep the whole character in one block.
            if (tracker.isAtLead() && mLength + static_cast<u32>(tracker.getLength()) > kFlushThreshold) flush();
            // The continue also skips the threshold check below, so no flush there can cut a
            // character in half.
            if (!tracker.isOutside()) {
                put(static_cast<char>(b));  // inside a multibyte character: as it is
                continue;
            }
        }
        if (raw)
            put(static_cast<char>(b));
        else
            putEscapedByte(b);
        if (mLength >= kFlushThreshold) flush();
    }
}

void VxXmlWriter::writeDeclaration() {
    mDepth = 0;
    // Text still buffered is dropped, not written, so an earlier document must be finished first.
    mLength = 0;
    putRaw("<?");
    writeText("xml", false);
    put(' ');
    // Raw, because escaping would turn these quotes into &quot;.
    writeText("version=\"1.0\" encoding=\"utf-8\"", true);
    putRaw("?>\r\n");
    if (mLength >= kFlushThreshold) flush();
}

bool VxXmlWriter::startElement(const char* name) {
    if (mFailed) return false;
    if (name == nullptr || mDepth >= kMaxDepth) {
        fail();
        return false;
    }
    if (mDepth > 0) {
        Element& parent = mStack[mDepth - 1];
        // A start tag is left open so that attributes can follow; the first child supplies the
        // missing ">". Later children find the flag cleared and only add to the count.
        if (parent.mStartTagOpen) {
            putRaw(">\r\n");
            parent.mStartTagOpen = false;
            if (mLength >= kFlushThreshold) flush();
        }
        ++parent.mChildCount;
    }
    putTabs(mDepth);
    put('<');
    writeText(name, false);
    mStack[mDepth++] = Element{name, true, 0};
    // Even an accepted element can give false here, when a flush along the way failed.
    return !mFailed;
}

bool VxXmlWriter::addAttribute(const char* name, const char* value) {
    if (mFailed) return false;
    // The first child closes the parent's start tag for good, so attributes must be added before
    // any child.
    if (name == nullptr || mDepth == 0 || !mStack[mDepth - 1].mStartTagOpen) {
        fail();
        return false;
    }
    put(' ');
    writeText(name, false);
    putRaw("=\"");
    // A null value writes nothing, which leaves an empty attribute, name="".
    writeText(value, false);
    put('"');
    return !mFailed;
}

bool VxXmlWriter::endElement() {
    if (mFailed || mDepth == 0) return false;
    const Element& e = mStack[mDepth - 1];
    // With children, the start tag already has its ">" and the end tag is indented like it: an
    // element opened at depth 2 raised the depth to 3, and 3 - 1 gives two tabs again. Without
    // children the tag is still open, so "/>" completes it.
    if (e.mChildCount > 0) {
        putTabs(mDepth - 1);
        putRaw("</");
        writeText(e.mpName, false);
        putRaw(">\r\n");
    } else {
        putRaw("/>\r\n");
    }
    if (mLength >= kFlushThreshold) flush();
    --mDepth;
    return !mFailed;
}

// Elements still open get no end tag here; close them first.
bool VxXmlWriter::finish() {
    flush();
    mDepth = 0;
    return !mFailed;
}

void VxXmlWriter::flush() {
    if (mLength == 0) return;
    const u32 length = mLength;
    // Emptied before the write, so a block is never sent twice, whether or not the write succeeds.
    mLength = 0;
    if (mFailed) return;  // nothing more reaches the stream after a failure

    const char* out = mBuffer;
    u32 count = length;
    if (mMode == MODE_SJIS_TO_UTF8 || mMode == MODE_UTF8_TO_SJIS) {
        // The encoding is judged anew for each block; one not recognised as the mode's source
        // encoding goes out unconverted.
        const int encoding = detectEncoding(mBuffer, static_cast<int>(length));
        const bool sjis = mMode == MODE_SJIS_TO_UTF8 && encoding == VX_ENCODING_SJIS;
        const bool utf8 =
            mMode == MODE_UTF8_TO_SJIS && (encoding == VX_ENCODING_UTF8 || encoding == VX_ENCODING_UTF8_BOM);
        if ((sjis || utf8) && mpScratch == nullptr) {
            // The mode is fixed at construction, so the size picked on first use suits all later
            // blocks.
            const u32 size = sjis ? kUtf8ScratchSize : kSjisScratchSize;
            mpScratch = static_cast<char*>(getCategoryAllocator(kXmlWriterTemporaryCategory)->alloc(size, 16));
            if (mpScratch != nullptr) mScratchSize = size;
        }
        // Text whose conversion fails (or that finds no scratch memory) is
        // written as it is.
        if (mpScratch != nullptr && sjis) {
            const int r = sjisToUtf8(mBuffer, static_cast<int>(length), mpScratch, static_cast<int>(mScratchSize));
            if (r > 0) {
                out = mpScratch;
                // The result counts a terminating byte that must not reach the stream: r = 4 means
                // 3 bytes of text.
                count = static_cast<u32>(r - 1);
            }
        } else if (mpScratch != nullptr && utf8) {
            // The three bytes of a byte-order mark are left out of the conversion.
            const u32 skip = encoding == VX_ENCODING_UTF8_BOM ? 3 : 0;
            const int r =
                utf8ToSjis(mBuffer + skip, static_cast<int>(length - skip), mpScratch, static_cast<int>(mScratchSize));
            if (r > 0) {
                out = mpScratch;
                count = static_cast<u32>(r - 1);
            }
        }
    }
    // A short write counts as a failure, as does a missing stream.
    if (mpStream == nullptr || mpStream->write(out, count) != count) fail();
}
