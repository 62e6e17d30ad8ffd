/*
 * Feeds documents to VxXmlParser from an in-memory stream and compares the events it raises,
 * logged as lines of text, with an expected list. parseText joins the parts: it sets up the
 * stream, the logging handler and the parser, and returns the result together with the log. With a
 * handler present, a successful parse ends its log with end-document and a failed one with an
 * error line. Two tests first produce their document with VxXmlWriter, which checks writer and
 * parser against each other. Where the boundaries between reads matter, the size of the stream's
 * reads is varied.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/VxRandom.h"
#include "engine/core/VxStream.h"
#include "engine/core/VxTextEncoding.h"
#include "engine/core/VxXmlParser.h"
#include "engine/core/VxXmlWriter.h"

namespace xml_parser_test {

namespace {

// Serves a text in reads of at most `piece` bytes; collects writes.
class TextStream : public VxStream {
public:
    explicit TextStream(std::string text = {}, u32 piece = 4096) : mText(std::move(text)), mPiece(piece) {}
    bool isReadable() const override { return true; }
    bool isWritable() const override { return true; }
    // Hands out the smallest of count, mPiece and what is left. A piece of 1 therefore splits each
    // tag and entity across reads, and an exhausted text gives 0.
    u32 read(void* buffer, u32 count) override {
        const size_t left = mText.size() - mPosition;
        size_t n = count < mPiece ? count : mPiece;
        if (n > left) n = left;
        std::memcpy(buffer, mText.data() + mPosition, n);
        mPosition += n;
        return static_cast<u32>(n);
    }
    // Appends without moving mPosition, so reading still begins where it stood before.
    u32 write(const void* buffer, u32 count) override {
        mText.append(static_cast<const char*>(buffer), count);
        return count;
    }
    std::string mText;
    size_t mPosition = 0;
    u32 mPiece;
};

// Writes every event as one line of a log.
class LogHandler : public VxXmlHandler {
public:
    void endDocument() override { mLog.push_back("end-document"); }
    void endElement(const char* name) override { mLog.push_back(std::string("end ") + name); }
    void characters(const char* text, int length) override {
        // The handler gets both a terminator and a length, and they must agree. The log line below
        // relies on the first and mPieces on the second.
        EXPECT_EQ(static_cast<int>(std::strlen(text)), length);
        mLog.push_back(std::string("text ") + text);
        mPieces.emplace_back(text, static_cast<size_t>(length));
    }
    void processingInstruction(const char* target, const char* data) override {
        mLog.push_back(std::string("pi ") + target + "|" + data);
    }
    void xmlDeclaration() override { mLog.push_back("declaration"); }
    void startElement(const char* name, const VxXmlAttribute* attributes, int count) override {
        std::string line = std::string("start ") + name;
        for (int i = 0; i < count; ++i) line += std::string(" ") + attributes[i].mName + "=" + attributes[i].mValue;
        mLog.push_back(line);
        mAttributeCount = count;
        // Reports the error from inside the event, which is how a handler can end a parse early.
        if (mStopAt != nullptr && std::strcmp(name, mStopAt) == 0) error("stop");
    }
    void error(const char* message) override {
        VxXmlHandler::error(message);
        mLog.push_back(std::string("error ") + message);
    }

    std::vector<std::string> mLog;
    std::vector<std::string> mPieces;
    int mAttributeCount = 0;
    // Name of the element at whose start the handler reports an error; null lets the parse run
    // through.
    const char* mStopAt = nullptr;
};

struct Parsed {
    bool ok;
    std::vector<std::string> log;
};

Parsed parseText(const std::string& text, u32 mode = VxXmlParser::MODE_RAW, u32 piece = 4096) {
    TextStream s(text, piece);
    LogHandler h;
    VxXmlParser p(&s, mode);
    const bool ok = p.parse(&h);
    return {ok, h.mLog};
}

using Log = std::vector<std::string>;

}  // namespace

TEST(XmlParser, ElementsAttributesAndText) {
    const std::string doc =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
        "<class name=\"Korvanel Scene 1.0\" type=\"cThing\">\r\n"
        "\t<u32 name=\"mValue\" value=\"7\"/>\r\n"
        "\t<array name=\"mList\" type=\"s32\" count=\"1\">some  text\r\n\there<s32 value=\"\"/></array>\r\n"
        "</class>\r\n";
    // Each run of blanks and line breaks in text becomes one space, so the break and tab after the
    // class tag arrive as a single blank. The same characters after the declaration or after an
    // end tag raise no event.
    const Log expected = {
        "declaration",
        "start class name=Korvanel Scene 1.0 type=cThing",
        "text  ",
        "start u32 name=mValue value=7",
        "end u32",
        "start array name=mList type=s32 count=1",
        "text some text here",
        "start s32 value=",
        "end s32",
        "end array",
        "end class",
        "end-document",
    };
    // Reads of 7 bytes or 1 byte break tags and names apart; the events must not depend on how the
    // bytes arrive.
    for (u32 piece : {4096u, 7u, 1u}) {
        const Parsed p = parseText(doc, VxXmlParser::MODE_RAW, piece);
        EXPECT_TRUE(p.ok);
        EXPECT_EQ(p.log, expected) << "reads of " << piece;
    }
}

TEST(XmlParser, ByteOrderMarksAndFirstBytes) {
    struct Case {
        std::string doc;
        bool ok;
    };
    // Each of the three marks is skipped, and the two-byte ones do not change how the rest is
    // read: single-byte text follows them here. After an optional mark the first byte must be '<',
    // so a line break, a blank or a letter fails, while an empty text passes.
    const Case cases[] = {
        {"\xEF\xBB\xBF<a/>", true}, {"\xFF\xFE<a/>", true}, {"\xFE\xFF<a/>", true}, {"<a/>", true}, {"", true},
        {"\r\n<a/>", false},        {" <a/>", false},       {"a<a/>", false},
    };
    for (const Case& c : cases) {
        const Parsed p = parseText(c.doc);
        EXPECT_EQ(p.ok, c.ok) << c.doc;
        if (c.ok && !c.doc.empty()) {
            EXPECT_EQ(p.log, (Log{"start a", "end a", "end-document"})) << c.doc;
        }
        if (!c.ok) {
            EXPECT_EQ(p.log, (Log{"error Unknown error."})) << c.doc;
        }
    }
}

TEST(XmlParser, CommentsDeclarationsAndInstructionsMakeNoElements) {
    const Parsed p = parseText("<?xml version=\"1.0\"?><!DOCTYPE class><!-- <b x=\"1\"/> - -- -->"
                               "<?target some data?><?bare?><a/><!----><b/>");
    EXPECT_TRUE(p.ok);
    // The tag inside the comment and the loose dashes raise nothing, as the comment runs on to its
    // closing mark. An instruction without data still gets its event, with an empty data part, and
    // the xml declaration has an event of its own.
    EXPECT_EQ(p.log,
              (Log{"declaration", "pi target|some data", "pi bare|", "start a", "end a", "start b", "end b",
                   "end-document"}));
}

TEST(XmlParser, EntitiesAndCharacterReferences) {
    struct Case {
        const char* value;
        const char* read;
    };
    // A leading zero does not mean octal: &#066; is decimal 66, B. Hexadecimal may be introduced
    // by x, X, 0x or 0X. For the overflowing case, 321 - 256 = 65, A.
    const Case cases[] = {
        {"&lt;&gt;&quot;&amp;&apos;", "<>\"&'"},
        {"&#65;&#066;&#x41;&#X42;&#0x43;&#0X44;", "ABABCD"},
        {"a&#x9;b&#x1a;", "a\tb\x1A"},
        {"&#321;", "A"},  // modulo 256
        {"&l;x", "<x"},  // recognised by the first letter
    };
    for (const Case& c : cases) {
        const Parsed p = parseText(std::string("<e v=\"") + c.value + "\"/>");
        EXPECT_TRUE(p.ok) << c.value;
        ASSERT_GE(p.log.size(), 1u);
        EXPECT_EQ(p.log[0], std::string("start e v=") + c.read);
    }
    // One letter is not enough where two names share it: &ab; fails, since amp and apos both begin
    // with a, while &l; passes above. The number of digits counts too, as &#321; is read but
    // &#1234; and &#x123; are not.
    for (const char* bad : {"&zz;", "&ab;", "&#;", "&#1234;", "&#x123;", "&#xg;", "&#12a;"}) {
        const Parsed p = parseText(std::string("<e v=\"") + bad + "\"/><f/>");
        EXPECT_FALSE(p.ok) << bad;
        // The error stands alone in the log: the tag with the bad reference is not delivered, and
        // the element after it is not reached.
        EXPECT_EQ(p.log, (Log{"error Unknown error."})) << bad;
    }
}

TEST(XmlParser, WriterOutputReadsBackUnchanged) {
    std::string value;
    // Takes each byte value except 0, which would end the string early in c_str(). Quotes and
    // ampersands are among them, so the writer has to escape what the parser then undoes.
    for (int b = 1; b < 256; ++b) value += static_cast<char>(b);
    TextStream s;
    {
        VxXmlWriter w(&s, VxXmlWriter::MODE_RAW);
        w.writeDeclaration();
        w.startElement("e");
        w.addAttribute("v", value.c_str());
        w.endElement();
        ASSERT_TRUE(w.finish());
    }
    const Parsed p = parseText(s.mText);
    EXPECT_TRUE(p.ok);
    // The four events are the declaration, the start and end of the element, and the end of the
    // document.
    ASSERT_EQ(p.log.size(), 4u);
    EXPECT_EQ(p.log[1], "start e v=" + value);
}

TEST(XmlParser, TagWith512AttributesIsDeliveredWhole) {
    auto tag = [](int count) {
        std::string doc = "<t";
        for (int i = 0; i < count; ++i) doc += " a" + std::to_string(i) + "=\"" + std::to_string(i * 7) + "\"";
        return doc + "/>";
    };
    {
        TextStream s(tag(512));
        LogHandler h;
        VxXmlParser p(&s, VxXmlParser::MODE_RAW);
        EXPECT_TRUE(p.parse(&h));
        EXPECT_EQ(h.mAttributeCount, 512);
        EXPECT_NE(h.mLog[0].find(" a0=0 "), std::string::npos);
        // 511 * 7 = 3577, so the last attribute arrived with its own value.
        EXPECT_NE(h.mLog[0].find(" a511=3577"), std::string::npos);
    }
    // One attribute too many fails the parse without a start event; the tag is not delivered cut
    // down to 512.
    const Parsed over = parseText(tag(513));
    EXPECT_FALSE(over.ok);
    EXPECT_EQ(over.log, (Log{"error Unknown error."}));
}

TEST(XmlParser, QuirksOfTheTagSyntax) {
    struct Case {
        const char* doc;
        Log log;
    };
    // A blank between the slash and the closing bracket of an empty tag is an error, while an end
    // tag may have blanks around its name. Text that follows an end tag is dropped, like tail in
    // the last row, and an element left open at the end of the document is no error.
    const Case cases[] = {
        // An attribute not preceded by a blank is dropped.
        {"<a x=\"1\"y=\"2\" z=\"3\"/>", {"start a x=1 z=3", "end a", "end-document"}},
        {"< a  x = \"1\" / >", {"error Unknown error."}},
        {"<a x=\"1\" / >", {"error Unknown error."}},
        {"<a x=\"1\"></ a >", {"start a x=1", "end a", "end-document"}},
        {"<a>x</a>tail<b>", {"start a", "text x", "end a", "start b", "end-document"}},
    };
    for (const Case& c : cases) {
        const Parsed p = parseText(c.doc);
        EXPECT_EQ(p.log, c.log) << c.doc;
    }
}

TEST(XmlParser, HandlerErrorStopsTheParse) {
    TextStream s("<a><b/><c/></a>");
    LogHandler h;
    h.mStopAt = "b";
    VxXmlParser p(&s, VxXmlParser::MODE_RAW);
    EXPECT_FALSE(p.parse(&h));
    // The error raised at the start of b keeps its end event and all of c from arriving. The
    // parser then adds its own message after the handler's.
    EXPECT_EQ(h.mLog, (Log{"start a", "start b", "error stop", "error Unknown error."}));

    TextStream last("<a/>");
    LogHandler atEnd;
    atEnd.mStopAt = "a";
    VxXmlParser q(&last, VxXmlParser::MODE_RAW);
    // Here the error falls on the last tag, with nothing left to read, and must still make the
    // result false. The handler's message stays the last line this time.
    EXPECT_FALSE(q.parse(&atEnd));
    EXPECT_EQ(atEnd.mLog.back(), "error stop");
}

TEST(XmlParser, NoStreamOrNoHandler) {
    LogHandler h;
    VxXmlParser p(nullptr, VxXmlParser::MODE_RAW);
    EXPECT_FALSE(p.parse(&h));
    // Without a stream the handler is still told of the failure; without a handler the return
    // value is all there is.
    EXPECT_EQ(h.mLog, (Log{"error Unknown error."}));
    TextStream s("<a/>");
    VxXmlParser q(&s, VxXmlParser::MODE_RAW);
    EXPECT_FALSE(q.parse(nullptr));
}

// A document cut anywhere gives the events up to the cut, then the end of
// the document: it never crashes and never invents events.
TEST(XmlParser, TruncatedDocumentsEndCleanly) {
    const std::string doc = "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<class name=\"x\">\r\n\t<!-- c -->\r\n"
                            "\t<u32 name=\"a&amp;&#x41;\" value=\"1\"/>\r\n\t<?p d?>\r\n</class>\r\n";
    const Parsed whole = parseText(doc);
    ASSERT_TRUE(whole.ok);
    // A cut of 0 leaves an empty text, and cuts of 1 and 2 fall inside the byte order mark; these
    // pass as well.
    for (size_t cut = 0; cut < doc.size(); ++cut) {
        const Parsed p = parseText(doc.substr(0, cut));
        EXPECT_TRUE(p.ok) << cut;
        ASSERT_FALSE(p.log.empty());
        EXPECT_EQ(p.log.back(), "end-document");
        ASSERT_LE(p.log.size(), whole.log.size()) << cut;
        // The last line is left out because end-document comes earlier here than in the whole log.
        // The text in this document is only blanks that fold to one space, so a cut cannot produce
        // a shortened piece that differs.
        for (size_t i = 0; i + 1 < p.log.size(); ++i) EXPECT_EQ(p.log[i], whole.log[i]) << cut;
    }
}

TEST(XmlParser, GarbageNeverCrashes) {
    // The fixed seed lets a failing round be repeated.
    VxRandom random(99);
    const char alphabet[] = "<>/?!-=\"&#;xX0a1lgqmp \t\r\n\x82\xA0\xEF\xBB\xBF\xFF";
    for (int round = 0; round < 2000; ++round) {
        // Starts with '<' because a document that begins with another character is refused at
        // once, and the rest would go untested.
        std::string doc = "<";
        const u32 length = random.next() % 300;
        // sizeof counts the terminating zero of the alphabet, so the - 1 keeps that byte from
        // being picked.
        for (u32 i = 0; i < length; ++i) doc += alphabet[random.next() % (sizeof(alphabet) - 1)];
        TextStream s(doc, 1 + random.next() % 64);
        LogHandler h;
        VxXmlParser p(&s, random.next() % 3);
        const bool ok = p.parse(&h);
        ASSERT_FALSE(h.mLog.empty());
        // Garbage may parse or fail; what is required is that the result and the last event agree.
        EXPECT_EQ(h.mLog.back(), ok ? "end-document" : "error Unknown error.");
    }
}

TEST(XmlParser, LongTextArrivesInPiecesCutAtBlanksOrBetweenCharacters) {
    struct Case {
        std::string text;
        bool blanks;
    };
    std::string words;
    while (words.size() < 9000) words += "word" + std::to_string(words.size()) + " ";
    // The pattern is 5 bytes long and 819 * 5 = 4095, so in the bare text the first cut falls
    // between characters. Behind the prefix zz it falls 3 bytes into a pattern, in the middle of
    // the second two-byte character.
    std::string sjis;
    while (sjis.size() < 9000) sjis += "\x82\xA0\x93\xFA\xB1";
    // Here the pattern has 7 bytes and 585 * 7 = 4095. Behind zz the cut falls 5 bytes into a
    // pattern, inside the second three-byte character.
    std::string utf8;
    while (utf8.size() < 9000) utf8 += "\xE3\x81\x82\xE6\x97\xA5x";
    // Prefixes shift the characters against the 4095-byte cut.
    const Case cases[] = {{words, true},         {sjis, false}, {"z" + sjis, false}, {"zz" + sjis, false},
                          {"zzz" + sjis, false}, {utf8, false}, {"z" + utf8, false}, {"zz" + utf8, false}};
    for (const Case& c : cases) {
        // Reads of 333 bytes do not divide 4095 evenly, so the cut falls within a read and not at
        // its edge.
        TextStream s("<a>" + c.text + "</a>", 333);
        LogHandler h;
        VxXmlParser p(&s, VxXmlParser::MODE_RAW);
        ASSERT_TRUE(p.parse(&h));
        // More than 9000 bytes in pieces below 4096 need at least three.
        ASSERT_GT(h.mPieces.size(), 2u);
        std::string joined;
        for (const std::string& piece : h.mPieces) {
            EXPECT_LT(piece.size(), 4096u);
            if (c.blanks && &piece != &h.mPieces.back()) {
                EXPECT_EQ(piece.back(), ' ');
            }
            // Every piece holds whole characters.
            const int encoding = detectEncoding(piece.data(), static_cast<int>(piece.size()));
            EXPECT_NE(encoding, VX_ENCODING_UNKNOWN);
            // No output buffer is given, so the call serves only for its result, which must be
            // above 0 for a piece that can be converted. A piece of plain words needs neither
            // branch.
            if (encoding == VX_ENCODING_SJIS) {
                EXPECT_GT(sjisToUtf8(piece.data(), static_cast<int>(piece.size()), nullptr, 0), 0);
            } else if (encoding == VX_ENCODING_UTF8) {
                EXPECT_GT(utf8ToSjis(piece.data(), static_cast<int>(piece.size()), nullptr, 0), 0);
            }
            joined += piece;
        }
        // Nothing may be lost or doubled at a cut, including the blank that ends a piece.
        EXPECT_EQ(joined, c.text);
    }
}

TEST(XmlParser, AttributeTextConversion) {
    struct Case {
        u32 mode;
        const char* value;
        const char* read;
    };
    // The second row's value begins with a byte order mark, which the conversion drops.
    const Case cases[] = {
        {VxXmlParser::MODE_UTF8_TO_SJIS, "\xE3\x81\x82x", "\x82\xA0x"},
        {VxXmlParser::MODE_UTF8_TO_SJIS, "\xEF\xBB\xBF\xE3\x81\x82", "\x82\xA0"},
        {VxXmlParser::MODE_UTF8_TO_SJIS, "\x82\xA0", "\x82\xA0"},  // already Shift-JIS
        {VxXmlParser::MODE_UTF8_TO_SJIS, "\xC3\xA9", "\xC3\xA9"},  // no Shift-JIS form: kept
        {VxXmlParser::MODE_SJIS_TO_UTF8, "\x82\xA0", "\xE3\x81\x82"},
        {VxXmlParser::MODE_RAW, "\xE3\x81\x82", "\xE3\x81\x82"},
        {VxXmlParser::MODE_UTF8_TO_SJIS, "plain", "plain"},
    };
    for (const Case& c : cases) {
        const Parsed p = parseText(std::string("<e \xE3\x81\x82=\"") + c.value + "\"/>", c.mode);
        ASSERT_TRUE(p.ok);
        // The attribute's name is converted separately from its value. It is UTF-8 in each row, so
        // it changes only in the mode that goes to Shift-JIS; in the opposite mode it stays as it
        // is while the value is converted.
        const std::string name = c.mode == VxXmlParser::MODE_UTF8_TO_SJIS ? "\x82\xA0" : "\xE3\x81\x82";
        EXPECT_EQ(p.log[0], "start e " + name + "=" + c.read) << c.value;
    }
}

TEST(XmlParser, ShiftJisRoundTripThroughAUtf8File) {
    // At 6000 bytes the value is longer than the 4095 at which text is cut, but an attribute has
    // to arrive whole. The quote and the ampersand in each round must survive escaping on top of
    // the conversion.
    std::string value;
    while (value.size() < 6000) value += "\x93\xFA\x96\x7B\x8C\xEA \xB1\"&";
    TextStream s;
    {
        VxXmlWriter w(&s, VxXmlWriter::MODE_SJIS_TO_UTF8);
        w.writeDeclaration();
        w.startElement("class");
        w.addAttribute("value", value.c_str());
        w.endElement();
        ASSERT_TRUE(w.finish());
    }
    // Without this check a writer and a parser that both left the bytes alone would pass the round
    // trip too.
    EXPECT_NE(detectEncoding(s.mText.data(), static_cast<int>(s.mText.size())), VX_ENCODING_SJIS);
    TextStream in(s.mText);
    LogHandler h;
    VxXmlParser p(&in, VxXmlParser::MODE_UTF8_TO_SJIS);
    ASSERT_TRUE(p.parse(&h));
    // Entry 0 is the declaration, so the element is entry 1.
    EXPECT_EQ(h.mLog[1], "start class value=" + value);
}

}  // namespace xml_parser_test
