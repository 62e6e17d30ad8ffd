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
//   animation name= id=             aseq animation= number= name=
//   object animation= name= id= class= parent=
//   oseq object= sequence=(number) flags= loop= last=
//   oparam object= sequence=(number, or - for static) name= type= value=
//   otrack object= sequence= name= type= keys=
// Types: int, float, bool, vec (a|b|c|d), text, word, event. Key kinds:
// step, ramp, trigger, linear, smooth, easein, easeout, or a number.
//
// Screen records, for the show-and-hide displays the game's screens are:
//   part name= [parent=] [x= y=] [seq=10020,10021] [class=] [id=]
//     an animation instance (under the top instance, made as "screen" when
//     the source has none) whose animation has the display's sequences 1
//     (shown, looping), 2 (opening), 3 (closing), 10013 and those of seq=,
//     and 0, where nothing of it shows: it starts there until its caller
//     plays it (a param SequenceId after it starts it elsewhere)
//   box part= [name=] x= y= w= h= color=r,g,b[,a] [seqs=...]
//     a filled rectangle, its top-left corner at x, y
//   text part= [name=] x= y= [size=32] [color=] [align=left|center|right] text=...
//     a line of text in the font font\main (the text runs to the line's end)
// A box or text with seqs= shows in those sequences only. Without steps of
// its own such a layout shows at once, every instance running.

#include <string>
#include <vector>

#include "engine/base/VxTypes.h"

namespace guibuild {

// The layout bytes of a source text; false with a message naming the line.
// A layout with texts needs their message file: its resource path, and
// where its source ("LABEL TEXT" lines, for the message writer) goes.
bool build(const std::string& source, std::vector<u8>* out, std::string* error, const std::string& messagePath = "",
           std::string* messages = nullptr);

// A screen list line, for the many screens that are one panel with a line
// of text each:
//   PATH [parts=insanm,insmlt] [seq=n,...] [box=x,y,w,h] [color=r,g,b[,a]] [size=28] [close=n] text=...
// The layout source of the line (each part shows the panel and its text in
// the middle of it; text=- for none); false with the reason. Empty lines and '#' comments
// give an empty path. With close=n the layout has an integer variable
// "flow", and its flow ends once the caller sets it to n; without, it
// plays for as long as it is shown.
bool screenFromLine(const std::string& line, std::string* path, std::string* source, std::string* error);

}  // namespace guibuild
