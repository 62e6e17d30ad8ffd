/*
 * Drives VxXmlWriter through short series of calls and checks its true or false answers and the
 * bytes that reach an in-memory stream. CollectStream takes the place of a file and can be given a
 * size limit so that writes fail. The writer gathers text into blocks, so the tests read the
 * stream only after finish() or after the writer is destroyed. Calls follow the nesting of the
 * document: startElement, its addAttribute calls, then children, then endElement.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/VxStream.h"
#include "engine/core/VxTextEncoding.h"
#include "engine/core/VxXmlWriter.h"

namespace xml_writer_test {

namespace {

// Collects what is written; optionally refuses writes past a limit.
class CollectStream : public VxStream {
public:
    // The default limit is the largest size_t, so without an argument no write in these tests is
    // refused.
    explicit CollectStream(size_t limit = static_cast<size_t>(-1)) : mLimit(limit) {}
    bool isWritable() const override { return true; }
    // All or nothing: a block that would cross the limit answers 0 and leaves mData as it was, so
    // a refused block leaves no partial text behind.
    u32 write(const void* buffer, u32 count) override {
        if (mData.size() + count > mLimit) return 0;
        mData.append(static_cast<const char*>(buffer), count);
        mWrites.push_back(count);
        return count;
    }
    std::string mData;
    // The size of each accepted block in order; refused blocks are not listed. Tests use it to see
    // that text really was split.
    std::vector<u32> mWrites;
    size_t mLimit;
};

const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";

}  // namespace

TEST(XmlWriter, DocumentShape) {
    CollectStream s;
    {
        // The writer lives in an inner scope and the stream outside it, so the writer is gone
        // before the text is compared and never outlives its stream.
        VxXmlWriter w(&s, VxXmlWriter::MODE_RAW);
        w.writeDeclaration();
        EXPECT_TRUE(w.startElement("class"));
        EXPECT_TRUE(w.addAttribute("name", "Korvanel Scene 1.0"));
        EXPECT_TRUE(w.startElement("u32"));
        EXPECT_TRUE(w.addAttribute("name", "mValue"));
        EXPECT_TRUE(w.addAttribute("value", "7"));
        EXPECT_TRUE(w.endElement());
        EXPECT_TRUE(w.startElement("array"));
        EXPECT_TRUE(w.startElement("s32"));
        // With neither attribute nor child this closes as "<s32/>", while the array around it has
        // a child and so gets an end tag on a line of its own.
        EXPECT_TRUE(w.endElement());
        EXPECT_TRUE(w.endElement());
        EXPECT_TRUE(w.endElement());
        // One endElement too many answers false but does not spoil the document: finish() still
        // answers true below. The refusals tested further down make finish() fail.
        EXPECT_FALSE(w.endElement());  // nothing open
        EXPECT_TRUE(w.finish());
    }
    EXPECT_EQ(s.mData,
              std::string(kDeclaration) +
                  "<class name=\"Korvanel Scene 1.0\">\r\n"
                  "\t<u32 name=\"mValue\" value=\"7\"/>\r\n"
                  "\t<array>\r\n"
                  "\t\t<s32/>\r\n"
                  "\t</array>\r\n"
                  "</class>\r\n");
}

TEST(XmlWriter, EscapesMarkupAndControlBytes) {
    struct Case {
        const char* value;
        const char* written;
    };
    // Bytes below 0x20 become hexadecimal references in lower case without leading zeros, so 0x01
    // gives "&#x1;". Bytes from 0x7F up pass through unchanged.
    const Case cases[] = {
        {"a\"b&c", "a&quot;b&amp;c"},
        {"'<>", "&apos;&lt;&gt;"},
        {"\x1A", "&#x1a;"},
        {"\t", "&#x9;"},
        {"\x01\x1F\r\n", "&#x1;&#x1f;&#xd;&#xa;"},
        {"\x7F\xE9 x", "\x7F\xE9 x"},
    };
    for (const Case& c : cases) {
        CollectStream s;
        VxXmlWriter w(&s, VxXmlWriter::MODE_RAW);
        w.startElement("e");
        w.addAttribute("v", c.value);
        w.endElement();
        EXPECT_TRUE(w.finish());
        EXPECT_EQ(s.mData, std::string("<e v=\"") + c.written + "\"/>\r\n");
    }
}

TEST(XmlWriter, RefusesWhatWouldBreakTheDocument) {
    {
        CollectStream s;
        VxXmlWriter w(&s, VxXmlWriter::MODE_RAW);
        // Exactly kMaxDepth elements may be open at once; the next one must be refused.
        for (u32 i = 0; i < VxXmlWriter::kMaxDepth; ++i) ASSERT_TRUE(w.startElement("d"));
        EXPECT_FALSE(w.startElement("d"));
        EXPECT_FALSE(w.endElement());  // nothing more is written after a refusal
        EXPECT_FALSE(w.finish());
        // Up to kMaxDepth elements were opened, yet no end tag may appear, which shows that the
        // refused state also stops output that would otherwise be valid.
        EXPECT_EQ(s.mData.find("</d>"), std::string::npos);
    }
    {
        CollectStream s;
        VxXmlWriter w(&s, VxXmlWriter::MODE_RAW);
        EXPECT_FALSE(w.addAttribute("a", "b"));  // no element
        EXPECT_FALSE(w.finish());
    }
    {
        CollectStream s;
        VxXmlWriter w(&s, VxXmlWriter::MODE_RAW);
        w.startElement("p");
        w.startElement("c");
        w.endElement();
        // Ending "c" makes "p" the innermost open element again, but the child has already forced
        // the ">" of its start tag, so there is no place left for an attribute.
        EXPECT_FALSE(w.addAttribute("late", "1"));  // the start tag is closed
        EXPECT_FALSE(w.finish());
    }
    {
        CollectStream s;
        VxXmlWriter w(&s, VxXmlWriter::MODE_RAW);
        EXPECT_FALSE(w.startElement(nullptr));
    }
}

TEST(XmlWriter, FailedStreamWriteIsReported) {
    // The document comes to 6017 bytes: 200 child lines of 30 bytes plus 17 for the root tags, far
    // past the limit of 100.
    CollectStream s(100);
    VxXmlWriter w(&s, VxXmlWriter::MODE_RAW);
    w.startElement("root");
    for (int i = 0; i < 200; ++i) {
        w.startElement("child");
        w.addAttribute("value", "0123456789");
        w.endElement();
    }
    w.endElement();
    EXPECT_FALSE(w.finish());
    // After the first refused block not even a short last block that would fit in 100 bytes may be
    // written, or the stream would hold a stray piece of the document.
    EXPECT_TRUE(s.mData.empty());
}

TEST(XmlWriter, ManyChildrenStillGetAnEndTag) {
    CollectStream s;
    VxXmlWriter w(&s, VxXmlWriter::MODE_RAW);
    w.startElement("array");
    // 70000 children are more than 16 bits can count (65535); the array must still end with
    // "</array>" and not be closed as if it were empty.
    for (int i = 0; i < 70000; ++i) {
        w.startElement("c");
        w.endElement();
    }
    w.endElement();
    EXPECT_TRUE(w.finish());
    const std::string tail = "\t<c/>\r\n</array>\r\n";
    ASSERT_GE(s.mData.size(), tail.size());
    EXPECT_EQ(s.mData.substr(s.mData.size() - tail.size()), tail);
}

TEST(XmlWriter, BlocksStayBelowTheBufferAndTheDestructorFlushes) {
    CollectStream s;
    {
        // finish() is not called here, so the text still held in the buffer can reach the stream
        // only through the destructor.
        VxXmlWriter w(&s, VxXmlWriter::MODE_RAW);
        w.startElement("e");
        w.addAttribute("v", std::string(10000, 'x').c_str());
        w.endElement();
    }
    EXPECT_EQ(s.mData.size(), std::string("<e v=\"\"/>\r\n").size() + 10000);
    // 10011 bytes in at least three blocks, so the size check below looks at real splits and not
    // at a single write.
    EXPECT_GT(s.mWrites.size(), 2u);
    for (u32 n : s.mWrites) EXPECT_LE(n, VxXmlWriter::kBufferSize);
}

// A long Shift-JIS text crosses several blocks; whatever the alignment of
// its double-byte characters against the block boundary, the file holds its
// exact UTF-8 form.
TEST(XmlWriter, LongShiftJisTextIsSplitOnlyBetweenCharacters) {
    std::string sjis;
    while (sjis.size() < 5000) sjis += "\x82\xA0\x93\xFA\xB1";  // hiragana a, a kanji, half-width katakana
    // The text repeats every 5 bytes as two double-byte characters and one single byte. Shifting
    // it by 0 to 3 bytes moves a block boundary through four of the five possible places, so some
    // rounds cut between characters and at least one falls inside a double-byte character.
    for (int lead = 0; lead < 4; ++lead) {
        const std::string prefix(static_cast<size_t>(lead), 'p');
        CollectStream converted;
        CollectStream raw;
        {
            VxXmlWriter w(&converted, VxXmlWriter::MODE_SJIS_TO_UTF8);
            VxXmlWriter r(&raw, VxXmlWriter::MODE_RAW);
            // Both writers get the same calls. The raw output is then converted in one piece
            // below, where no block boundary can affect it, and serves as the reference.
            for (VxXmlWriter* x : {&w, &r}) {
                x->writeDeclaration();
                x->startElement("string");
                x->addAttribute("name", prefix.c_str());
                x->addAttribute("value", sjis.c_str());
                x->endElement();
                EXPECT_TRUE(x->finish());
            }
        }
        // Three bytes for each input byte cover the worst case, a half-width katakana that grows
        // from one byte to three; the extra byte is for the terminator.
        std::vector<char> expected(raw.mData.size() * 3 + 1);
        const int n = sjisToUtf8(raw.mData.data(), static_cast<int>(raw.mData.size()), expected.data(),
                                 static_cast<int>(expected.size()));
        ASSERT_GT(n, 0);
        EXPECT_EQ(converted.mData, std::string(expected.data())) << "prefix " << lead;
        EXPECT_GT(converted.mWrites.size(), 1u);
    }
}

TEST(XmlWriter, ConvertingModes) {
    {
        // UTF-8 to Shift-JIS.
        CollectStream s;
        VxXmlWriter w(&s, VxXmlWriter::MODE_UTF8_TO_SJIS);
        w.startElement("e");
        w.addAttribute("v", "\xE3\x81\x82<");
        w.endElement();
        EXPECT_TRUE(w.finish());
        // The character is converted while the "<" after it is still escaped, so conversion and
        // escaping work together on the same value.
        EXPECT_EQ(s.mData, "<e v=\"\x82\xA0&lt;\"/>\r\n");
    }
    {
        // Text the table does not cover is written as it is, not dropped.
        CollectStream s;
        VxXmlWriter w(&s, VxXmlWriter::MODE_SJIS_TO_UTF8);
        w.startElement("e");
        w.addAttribute("v", "\x85\x40");
        w.endElement();
        EXPECT_TRUE(w.finish());
        EXPECT_EQ(s.mData, "<e v=\"\x85\x40\"/>\r\n");
    }
    {
        // UTF-8 text given to a Shift-JIS-to-UTF-8 writer passes unchanged.
        CollectStream s;
        VxXmlWriter w(&s, VxXmlWriter::MODE_SJIS_TO_UTF8);
        w.startElement("e");
        w.addAttribute("v", "\xE6\x97\xA5\xE6\x9C\xAC");
        w.endElement();
        EXPECT_TRUE(w.finish());
        EXPECT_EQ(s.mData, "<e v=\"\xE6\x97\xA5\xE6\x9C\xAC\"/>\r\n");
    }
}

}  // namespace xml_writer_test
