#pragma once
// The movie resources: rMovie is the abstract family; rMovieOnDisk keeps the
// path of the file its stream came from (the player opens and streams it
// from disk), rMovieOnMemory holds the whole file. The InterMediate forms
// are the same with the attribute word of intermediate resources.
//
// Loaded by the resource manager's threads; read by the movie unit and its
// player thread once loaded.

#include "engine/core/VxString.h"
#include "engine/core/cResource.h"

class rMovie : public cResource {
    VX_DTI_DECLARE(rMovie)

public:
    rMovie() = default;
    ~rMovie() override = default;

    // Releases what the resource holds.
    virtual void releaseData() {}
    // The disk form answers false, true; the memory form true, false.
    virtual bool isOnMemory() const { return false; }
    virtual bool isOnDisk() const { return false; }
    // The whole file (memory form), else null and 0.
    virtual const u8* getData() const { return nullptr; }
    virtual u32 getDataSize() const { return 0; }
    // The file path (disk form: the path or ""), else null.
    virtual const char* getFilePath() const { return nullptr; }
};

class rMovieOnDisk : public rMovie {
    VX_DTI_DECLARE(rMovieOnDisk)

public:
    static constexpr u32 kAttr = 0x810;

    rMovieOnDisk() { mAttr = kAttr; }
    ~rMovieOnDisk() override;

    const char* getExtension() const override { return "wmv"; }
    // Accepts only a file stream (VxFileStream or derived): keeps the path of
    // its file. Any other stream fails.
    bool load(VxStream* stream) override;
    void releaseData() override { mFilePath = ""; }
    bool isOnMemory() const override { return false; }
    bool isOnDisk() const override { return true; }
    const char* getFilePath() const override { return mFilePath.getText(); }

private:
    VxString mFilePath;
};

class rMovieOnDiskInterMediate : public rMovieOnDisk {
    VX_DTI_DECLARE(rMovieOnDiskInterMediate)

public:
    static constexpr u32 kAttr = 0x808;
    rMovieOnDiskInterMediate() { mAttr = kAttr; }
};

class rMovieOnMemory : public rMovie {
    VX_DTI_DECLARE(rMovieOnMemory)

public:
    static constexpr u32 kAttr = 0x10;

    rMovieOnMemory() { mAttr = kAttr; }
    ~rMovieOnMemory() override;

    const char* getExtension() const override { return "mem.wmv"; }
    // Reads the whole stream into a block of its size; false only when the
    // block cannot be had or the stream gives fewer bytes than its size.
    bool load(VxStream* stream) override;
    void releaseData() override;
    bool isOnMemory() const override { return true; }
    bool isOnDisk() const override { return false; }
    const u8* getData() const override { return mpData; }
    u32 getDataSize() const override { return mDataSize; }

private:
    u8* mpData = nullptr;
    u32 mDataSize = 0;
};

class rMovieOnMemoryInterMediate : public rMovieOnMemory {
    VX_DTI_DECLARE(rMovieOnMemoryInterMediate)

public:
    static constexpr u32 kAttr = 0x8;
    rMovieOnMemoryInterMediate() { mAttr = kAttr; }
};
