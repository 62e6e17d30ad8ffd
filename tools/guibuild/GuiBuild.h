#pragma once
// The layout builder: turns a readable layout source into a layout file
// through the engine's writer (rGUIWriter).
//
// Source: one record per line, a record word and then key=value fields;
// '#' starts a comment. Records name each other by name; order does not
// matter except that instances, steps and variables keep theirs.
//   layout width= height= framerate= basez= language= alphamask= 3d= value=
//   texture id= kind= path= second=        font|message|child id= path=
//   resource id= class= path=
//   instance name= id= class= parent=(name or -)  (the one without a parent is the top)
//   param target=(instance) name=(property) type= value=
//   variable name= id= class=(cGUIVarInt|cGUIVarFloat) init= min= max=
//   step name= id= kind=jump|return|play|branch|call|choice to= sequence= call= return=
//   cond step=(branch) kind=0-3 target=(step) items=(id/value/compare;...)
//   sequence name= end=0-4 arg= operand= next=(step)
//   track sequence= target=(instance) name=(property) type= keys=frame:kind:value,...
//   execute target=(instance) keys=frame:kind:value,...
//   assign sequence= kind=0-3 id= arg= name=
//   animation name= id=             aseq animation= number= name= [frames=]
//   object animation= name= id= class= parent= [child=(animation)]
//     (child=: the animation a cGUIObjChildAnimationRoot shows)
//   oseq object= sequence=(number) flags= loop= last=
//   oparam object= sequence=(number, or - for static) name= type= value=
//   otrack object= sequence= name= type= keys=
//     (with animation=, only the object of that name in that animation)
// Types: int, float, bool, vec (a|b|c|d), text, word, event. Key kinds:
// step, ramp, trigger, linear, smooth, easein, easeout, or a number.
//
// Screen records, for the show-and-hide displays the game's screens are:
//   part name= [parent=] [x= y=] [seq=10020,10021] [class=] [id=] [null=]
//        [length=10013:16,...]
//     an animation instance (under the top instance, made as "screen" when
//     the source has none) whose animation has the display's sequences 1
//     (shown, looping), 2 (opening), 3 (closing), 10013 and those of seq=,
//     and 0, where nothing of it shows: it starts there until its caller
//     plays it (a param SequenceId after it starts it elsewhere); with
//     null=NAME its objects stand under a null object of that name, which
//     turns or moves them all about the part's origin; its sequences end
//     as they start, but those length= names last that many frames (their
//     end is what a caller that waits for the part sees)
//   box part= [name=] x= y= w= h= color=r,g,b[,a] [seqs=...]
//     a filled rectangle, its top-left corner at x, y
//   text part= [name=] x= y= [size=32] [color=] [align=left|center|right] text=...
//     a line of text in the font font\main (the text runs to the line's end);
//     it takes its label in the sequences that show it, so that a part
//     never shown holds none of the GUI's few thousand text records
//   digits name= [size=32] [color=]
//     an animation of the ten digits: its sequence 10000 + n shows the
//     digit n about its origin, 10010 none
//   looks name= [size=32] [color=] [align=center] looks=n:text,...
//     the same for a few looks: sequence n shows its text ('_' a space)
//   item part= name= (digits=|looks=) x= y= [blank=] [seqs=...]
//     a nested animation root showing the digits or looks, the item a
//     widget sets to the sequence of a digit or a look; it starts in
//     blank= (digits: 10010) whenever its part starts a sequence
//   shown in=GROUP[:PLACE][@X,Y[,SCALE]];...
//     the groups of screens shown together that the layout joins; the
//     builder leaves it out (see ShownTogether.h)
// A box or text with seqs= shows in those sequences only. Without steps of
// its own such a layout shows at once, every instance running.

#include <string>
#include <vector>

#include "engine/base/VxTypes.h"

namespace guibuild {

// The layout bytes of a source text; false with a message naming the line.
// A layout with texts needs their message file: its resource path, and
// where its source ("LABEL TEXT" lines, for the message writer) goes.
// With layoutPath, a text that only repeats the layout's name (its path or
// the path's last part, see textIsLayoutName) is refused: a player reads
// what a screen says, not what it is called.
bool build(const std::string& source, std::vector<u8>* out, std::string* error, const std::string& messagePath = "",
           std::string* messages = nullptr, const std::string& layoutPath = "");

// Whether a text is a layout's path or the path's last part ("TELOP
// FULLOBI" for st\cmn\gui\telop_fullobi): letters of either case, '_'
// and '\' as spaces, the spaces also left out ("BETTIME" for bettime).
bool textIsLayoutName(const std::string& text, const std::string& path);

// A screen list line, for the many screens that are one panel with a line
// of text each:
//   PATH [parts=insanm,insmlt] [seq=n,...] [box=x,y,w,h] [color=r,g,b[,a]] [size=28] [close=n]
//        [digits=n [digitset=S[,T] | digitnames=PART:ITEM] [figure=1] [start=n]] [looks=n:text,...] [sized=1]
//        [turn=PART [turnobject=NAME]] [touch=1] [shown=GROUP[:PLACE][@X,Y[,SCALE]];...] text=...
// The layout source of the line (each part shows the panel and its text in
// the middle of it; text=- for none; '|' breaks the text into lines, each
// centred, the lines together in the middle of the panel's height); false
// with the reason. Empty lines and '#' comments
// give an empty path. With close=n the layout has an integer variable
// "flow", and its flow ends once the caller sets it to n; without, it
// plays for as long as it is shown. With digits=n it shows a number of n
// digits at the box's right (its text at the left): the parts insnum_1
// (the units) to insnum_n with the item setnum each (insnum_S_1 and
// setnum_S with digitset=S), in the line's sequences; start=n starts them
// in sequence n for a widget that only sets their items. figure=1 adds
// the counters' figure variable "figure": its units digit is the number
// of digits shown from the units up (0 and others shows every one).
// digitnames=PART:ITEM names the digit parts PART1 to PARTn and their item
// ITEM instead ("fig_num1" with "num"). digitset=S,T gives two sets in one
// place, the second drawn red, for the timers that switch to red digits:
// with figure=1 a style of 11 to 19 shows the second set, any other the
// first.
// looks= puts the item setmlt at the box's right, each of its sequences
// showing its text (the look a widget picks, such as a bet step).
// sized=1 adds the "size" variable by which the sized displays place the
// screen (at the middle of the screen for size 0): its box is then given
// round that place.
// turn=PART makes a screen its caller turns about its origin: a null
// instance "Null_rot" under the top holds every part, and in PART (one of
// parts=, the one the caller shows) a null object "Null_rot" holds the
// part's objects, for the callers that turn the object of that name;
// turn=- gives the instance alone (no object holds the digit parts of a
// number, so such a screen is better left whole before those callers).
// turnobject=NAME names PART's null object for a caller that turns the
// object of another name.
// A line has a text= (text=- for a panel with nothing to read, no empty
// line); with checkTexts each line of the text fits its panel's width (as
// textWidth measures it, where its record places it), the lines its
// height, and touch=1 marks the box as a button's touch area, which
// lies on the 1280 x 720 screen. A button's parts have the sequences 10012
// (pressed: its panel lighter) and 7 (disabled: its panel grey). shown=
// puts the screen in groups of screens shown together (see
// ShownTogether.h); it does not change the layout.
bool screenFromLine(const std::string& line, std::string* path, std::string* source, std::string* error,
                    bool checkTexts = true);

// The width in pixels of a line of text drawn at `size` in the layouts'
// font (font\main: the sans font rasterised at 32 pixels, each glyph
// drawn its whole advance apart and scaled by size / 32), measured with the
// same font file and the same rounding of the advances; -1 where the font
// cannot be read or lacks a glyph of the text.
long textWidth(const std::string& utf8, long size);

}  // namespace guibuild
