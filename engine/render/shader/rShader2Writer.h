#pragma once
// Builds shader package files ("mfx") from a description: the package
// build tool and the tests write their packages with it, so what the
// loader reads is what the writer makes.
//
// Every object, member array, value block and code node gets its own place
// in the file; names are pooled (one copy each) in the string pool at the
// end. After write() the file offset of each object is known (tests patch
// packages through it).
//
// Used by one thread at a time.

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/VxTypes.h"

class rShader2Writer {
public:
    // One word of a value block: a number, or a text that the writer puts
    // into the string pool and stores as its string offset.
    struct ValueWord {
        u32 mWord = 0;
        std::string mText;
        bool mIsString = false;
    };
    static ValueWord number(u32 word) { return ValueWord{word, {}, false}; }
    static ValueWord text(const char* text) { return ValueWord{0, text ? text : "", true}; }

    struct Member {
        std::string mName;
        std::string mSemantic;
        u32 mClass = 0;  // 5: structure
        u32 mTotalWords = 0;
        u32 mBaseType = 0;  // 7: string
        u32 mComponents = 0;
        u32 mStructIndex = 0;  // class 5
        u32 mElementCount = 0;
        u32 mValueOffset = 0;  // words within the value data
        u32 mSizeExponent = 0;
        bool mSigned = false;
        bool mWide = false;
        std::vector<Member> mChildren;
        std::vector<ValueWord> mValue;  // none: offset 0
    };
    // A string annotation ("ReferenceTarget", ...): one element of one word.
    static Member stringAnnotation(const char* name, const char* text);

    struct Pass {
        std::string mName;
        u32 mStage[6] = {};  // ids: vertex, pixel, geometry, hull, domain, compute
        u32 mState = 0;
        std::vector<Member> mAnnotations;
    };

    struct CodeNode {
        u32 mKind = 3;
        u8 mExtra[2] = {};  // kind 6: the further children are mExtra[0] + mExtra[1]
        std::vector<CodeNode> mChildren;
    };

    struct Element {
        std::string mSemantic;
        u32 mWord = 0;
    };

    struct Object {
        bool mEmpty = false;
        u32 mKind = 1;
        std::string mName;
        std::string mSecondName;
        u32 mSourceHash = 0;
        std::vector<Member> mAnnotations;
        // Constant block: size in words, members, defaults (blockWords
        // words; none: offset 0).
        u32 mBlockWords = 0;
        std::vector<u32> mDefaults;
        // Constant-block members, function parameters, structure members.
        std::vector<Member> mMembers;
        // Function.
        std::vector<u16> mCallees;
        std::vector<u16> mDependencies;
        std::vector<CodeNode> mCode;  // none or one root
        std::vector<Member> mFunctionAnnotations;  // children of the inline record
        // State objects (kinds 3-6, 10): the description words.
        std::vector<u32> mDesc;
        // Technique.
        u32 mTechniqueFlags = 0;
        std::vector<Pass> mPasses;
        // Vertex format.
        std::vector<Element> mElements;
    };

    u32 mStamp = 0;
    // Slot i of the package is mObjects[i]; slot 0 is always written empty.
    std::vector<Object> mObjects;

    // The file; false when the description does not fit the format (more
    // than 4096 slots, a count wider than its field).
    bool write(std::vector<u8>* out);
    // The file offset of the object in slot i after write (0 when empty).
    u32 getObjectOffset(u32 index) const { return index < mOffsets.size() ? mOffsets[index] : 0; }

private:
    u32 reserve(u32 bytes);
    void put32(u32 pos, u32 value);
    void put16(u32 pos, u16 value);
    u32 addString(const std::string& text);
    bool writeMembers(const std::vector<Member>& members, u32* offset);
    bool fillMember(u32 pos, const Member& member);
    u32 writeValue(const std::vector<ValueWord>& value);
    bool writeNode(const CodeNode& node, u32* offset);
    bool writeObject(const Object& object, u32* offset);

    std::vector<u8> mBody;
    std::vector<u8> mPool;
    std::vector<u32> mOffsets;
    std::unordered_map<std::string, u32> mStrings;
};
