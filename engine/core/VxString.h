#pragma once
// The engine's reference-counted string. A string is one pointer to a shared
// buffer (null for the empty string); buffers live on the string heap and are
// shared between strings, and threads, through interlocked reference counts.
// A buffer's characters never change once it is made: every operation that
// yields a different text makes a new buffer.

#include "engine/base/VxTypes.h"

class VxAllocator;

class VxString {
public:
    // Buffer layout on the string heap: reference count, length, the
    // characters and a terminating NUL, in a block of length + 12 bytes.
    struct Buffer {
        s32 mRefCount;
        u32 mLength;
        // The characters follow the two counts.
        char* text() { return reinterpret_cast<char*>(this + 1); }
        const char* text() const { return reinterpret_cast<const char*>(this + 1); }
    };
    static constexpr u32 kBufferOverhead = 12;
    // Longest text that format keeps.
    static constexpr u32 kFormatMaxLength = 1022;

    constexpr VxString() noexcept = default;
    VxString(const char* text) { assign(text); }  // NOLINT: implicit by design, strings are made from texts everywhere
    VxString(const VxString& other) { copy(other); }
    VxString(VxString&& other) noexcept : mpBuffer(other.mpBuffer) { other.mpBuffer = nullptr; }
    ~VxString() { release(); }

    VxString& operator=(const VxString& other) {
        copy(other);
        return *this;
    }
    VxString& operator=(VxString&& other) noexcept;
    VxString& operator=(const char* text) {
        assign(text);
        return *this;
    }

    // A new buffer holding the text (null or empty text: the empty string).
    // The buffer held before is released after the copy, so the text may
    // point into it.
    void assign(const char* text);
    // Drops the reference; the last one frees the buffer. The string is empty afterwards.
    void release();
    // Shares the other string's buffer.
    void copy(const VxString& other);
    // A new string holding a's characters followed by b's.
    static VxString concat(const VxString& a, const VxString& b);
    // printf-style; the result keeps at most 1022 characters.
    void format(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // The text; the empty text (never null) for the empty string.
    const char* getText() const { return mpBuffer ? mpBuffer->text() : ""; }
    u32 getLength() const { return mpBuffer ? mpBuffer->mLength : 0; }
    bool isEmpty() const { return mpBuffer == nullptr; }
    // Number of strings sharing the buffer; 0 for the empty string.
    s32 getRefCount() const;
    const Buffer* getBuffer() const { return mpBuffer; }

    // The allocator that string buffers come from: the heap set here, else
    // the allocator of the STRING category. The program entry sets it once,
    // before it makes any string.
    static void setHeap(VxAllocator* heap);
    static VxAllocator* getHeap();

private:
    // A buffer of the given length with count 1 and the NUL in place.
    static Buffer* allocBuffer(u32 length);
    void adopt(Buffer* buffer);

    Buffer* mpBuffer = nullptr;
};
