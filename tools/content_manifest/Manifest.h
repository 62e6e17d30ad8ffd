#pragma once
// The content manifest: every resource path a program's code requests, with
// the class it is requested as, gathered from the code's text; and the check
// of a built resource folder against it. Used by the content_manifest tool on
// one thread.
//
// Gathering reads each source's string literals. A literal that reads as a
// resource path (words joined by backslashes) is a request; a literal with
// conversions ("chr\\pc\\%s\\mod\\%s_m3") is expanded through the string
// tables its call passes for them. The class comes, in this order, from
//   - an exact-path rule of the rules file (path st\x\y rQelFoo),
//   - a fragment rule (fragment \gui\ rGUI: the first whose fragment the
//     path holds),
//   - the statement that holds the literal (&rX::DTI, qelLookUp<rX>, or a
//     call named in a call rule), nearest before the literal first; for a
//     literal in a named constant or table, the statements that use the name.
// A literal no rule and no statement classes, or a conversion that cannot
// be expanded, is an error naming its file and line: the rules grow with the
// code. Rules file lines: "fragment F CLASS", "path P CLASS", "call NAME
// CLASS", "ignore P" (a literal that is not a resource path), "archived F"
// (the requests of a source file whose name holds F look their content up
// among the loaded archives only: a loose file does not serve them); '#'
// comments.
//
// The manifest text: one request per line, "CLASS PATH FILE:LINE", with
// " archived" after it for a request only an archive member serves; sorted.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/base/VxTypes.h"

namespace manifest {

struct Request {
    std::string mClass;
    std::string mPath;
    std::string mWhere;  // file:line of the first literal that requests it
    bool mArchived = false;  // only an archive member serves it
};

struct Rules {
    std::vector<std::pair<std::string, std::string>> mFragments;
    std::map<std::string, std::string> mPaths;
    std::vector<std::pair<std::string, std::string>> mCalls;
    std::set<std::string> mIgnored;
    std::vector<std::string> mArchivedFiles;  // fragments of source file names
};

// False with "name:line: why" in error for a line that is not a rule.
bool parseRules(const std::string& text, const std::string& name, Rules* rules, std::string* error);

// Adds the requests of one source text; appends "name:line: why" to errors
// for literals it cannot place.
void gatherSource(const std::string& text, const std::string& name, const Rules& rules, std::vector<Request>* out,
                  std::vector<std::string>* errors);

// Sorted by class and path, one line per (class, path), first place kept;
// archived when any of its requests is.
std::string formatManifest(const std::vector<Request>& requests);
// False with the line for a line that is not "CLASS PATH WHERE [archived]".
bool parseManifest(const std::string& text, std::vector<Request>* out, std::string* error);

// What a built resource folder holds: loose files and archive members.
class Provided {
public:
    // Walks the folder: every file, and the members of every ".arc" file,
    // but for the archives below the folders left out (relative, with '/':
    // another program's archives, which this program never loads). Archives
    // that do not read are named in errors.
    void scanFolder(const std::string& folder, std::vector<std::string>* errors,
                    const std::vector<std::string>& archivesLeftOut = {});
    // The members of one archive's bytes; false for bytes that are not one.
    bool addArchive(const std::vector<u8>& bytes);
    // A loose file, as a path below the folder with its extension.
    void addFile(const std::string& relative);
    // Whether (class, path) has content: an archive member of the class, or
    // (unless only a member serves it) a loose file with the class's
    // extension. A class the program does not know is matched by its name's
    // identifier and any extension.
    bool has(const std::string& className, const std::string& path, bool memberOnly = false) const;

private:
    std::set<std::pair<u32, std::string>> mMembers;
    std::map<std::string, std::set<std::string>> mFiles;  // lower-case path -> extensions
};

// The check of the manifest against the folder and the list of paths not yet
// provided ("CLASS PATH" lines). Fills problems with one line per request
// that is neither provided nor listed, and per listed request that is now
// provided or no longer requested. True when there is none.
bool check(const std::vector<Request>& requests, const Provided& provided, const std::string& missingList,
           std::vector<std::string>* problems, u32* providedCount, u32* listedCount);

}  // namespace manifest
