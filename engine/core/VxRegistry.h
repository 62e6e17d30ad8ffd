#pragma once
// The settings object: typed reads and writes of single keys of the
// program's INI settings file ("config.ini"). One process-wide instance
// exists from start-up on (getInstance); the program entry points it at its
// settings folder with setPath.
//
// Reads: a value longer than 255 characters is cut; an empty value counts
// as missing; a missing value comes from the fallback table when one is
// installed, else the caller's default. Booleans read "on"/"true" and
// "off"/"false" in any letter case, any other text as a decimal number
// (true when not 0). Every read and write goes to the file at once; nothing
// is cached. The folder of the settings file also holds the platform
// layer's own "platform.ini".

#include "engine/core/VxObject.h"
#include "engine/core/VxString.h"

class VxRegistry : public VxObject {
    VX_DTI_DECLARE(VxRegistry)

public:
    static constexpr u32 kPathLength = 260;
    static constexpr u32 kValueLength = 256;  // buffer size: 255 characters and the NUL

    enum PathKind : s32 { PATH_CONFIG_XML = 0, PATH_CONFIG_INI = 1, PATH_EXPLICIT = 2 };
    enum FolderChoice : s32 { FOLDER_CURRENT = 0, FOLDER_LOCAL_APP_DATA = 1 };

    // A section/key pair that is never written. Tables end with an entry
    // whose section is null.
    struct Key {
        const char* mSection;
        const char* mKey;
    };
    // A value used when the file has none.
    struct Fallback {
        const char* mSection;
        const char* mKey;
        const char* mValue;
    };

    // The path is "config.ini" in the process's current folder, whose
    // folders are created when missing.
    VxRegistry();
    ~VxRegistry() override = default;

    // Kinds 0 and 1: the file "config.xml" or "config.ini" in the sub-folder
    // (may be null) of the current folder (folder choice 0) or the local
    // application-data folder (choice 1); the folders along the path are
    // created. Kind 2: the sub-folder argument is the whole path. A negative
    // or other kind leaves the path. A path of 260 characters or more, or a
    // base folder the system cannot tell, is refused and the path stays.
    void setPath(s32 kind, const char* subFolder, s32 folderChoice);

    bool getBool(const char* section, const char* key, bool def) const;
    // Leading decimal digits ("12abc" reads 12, "abc" reads 0).
    s32 getInt(const char* section, const char* key, s32 def) const;
    f32 getFloat(const char* section, const char* key, f32 def) const;
    VxString getString(const char* section, const char* key, const char* def) const;

    // Write unless the pair is on the do-not-write list. True when the file
    // now holds the value.
    bool writeInt(const char* section, const char* key, s32 value);
    bool writeString(const char* section, const char* key, const char* text);

    // The same reads under the names the rest of the engine uses.
    bool readBool(const char* section, const char* key, bool def) const { return getBool(section, key, def); }
    s32 readInt(const char* section, const char* key, s32 def) const { return getInt(section, key, def); }
    f32 readFloat(const char* section, const char* key, f32 def) const { return getFloat(section, key, def); }
    VxString readString(const char* section, const char* key, const char* def) const {
        return getString(section, key, def);
    }

    // The tables stay owned by the caller and must outlive their use; null
    // removes them.
    void setDoNotWriteList(const Key* list) { mpDoNotWrite = list; }
    void setFallbackTable(const Fallback* table) { mpFallback = table; }

    const char* getPath() const { return mPath; }
    s32 getPathKind() const { return mPathKind; }

    static VxRegistry& getInstance();

private:
    // The value (cut to 255 characters) into out; false when the file and
    // the fallback table have none.
    bool readValue(const char* section, const char* key, char* out) const;
    void pathChanged();

    char mPath[kPathLength] = {};
    s32 mPathKind = PATH_CONFIG_INI;
    const Key* mpDoNotWrite = nullptr;
    const Fallback* mpFallback = nullptr;
};
