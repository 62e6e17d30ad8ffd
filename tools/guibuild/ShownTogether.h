#pragma once
// Where the screens a display shows together stand, for the content build's
// check that none of them covers another: a station shows its cockpit, its
// stocks, its notices and its game views at once, and a panel drawn over
// another hides what a player must read there.
//
// A screen joins a group of a display with "shown=" (a screen list's field,
// or a layout source's record "shown in=..."), one entry or several
// separated by ';':
//   GROUP[:PLACE][@X,Y[,SCALE]]
// GROUP names the screens shown at the same time on one display; PLACE
// names a place that several of them take in turns (the win notices, the
// counter on its own plate), whose screens may stand on one another;
// @X,Y[,SCALE] is where the code puts the screen's unit (its position, and
// its scale about its origin), 0,0 by default and the middle of the screen
// for a sized screen. A screen the code shows several times at once (a row
// of icons) has an entry for each place it takes.
//
// Any thread; nothing is shared.

#include <string>
#include <vector>

#include "engine/base/VxTypes.h"

namespace guibuild {

// One rectangle of a screen where one entry of a group puts it.
struct ShownBox {
    std::string group, place, path, file;
    u32 line = 0;
    u32 entry = 0;  // the boxes of one entry are one screen at one place
    long x = 0, y = 0, w = 0, h = 0;
};

// The boxes of a screen list line (guibuild::screenFromLine) that has a
// shown= field: its box at each entry's place. Nothing for a line without
// one; false with the reason for a malformed entry. entry counts the
// entries of every call.
bool shownBoxesOfLine(const std::string& line, const std::string& file, u32 number, u32* entry,
                      std::vector<ShownBox>* out, std::string* error);

// The boxes of a layout source's "shown in=..." records: each of its box
// records (their parts' x and y added) at each entry's place. false with
// "line N: why" for a malformed record.
bool shownBoxesOfLayout(const std::string& source, const std::string& path, const std::string& file, u32* entry,
                        std::vector<ShownBox>* out, std::string* error);

// Whether no two boxes of a group overlap, unless they are one entry's or
// take one place in turns (edges that only touch do not overlap); false
// with a "file:line: ..." line for each box that covers another.
bool checkShownTogether(const std::vector<ShownBox>& boxes, std::string* error);

}  // namespace guibuild
