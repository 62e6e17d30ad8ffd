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

#include <string>
#include <vector>

#include "engine/base/VxTypes.h"

namespace guibuild {

// The layout bytes of a source text; false with a message naming the line.
bool build(const std::string& source, std::vector<u8>* out, std::string* error);

}  // namespace guibuild
