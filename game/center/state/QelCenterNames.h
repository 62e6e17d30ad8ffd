#pragma once
// The center's classes whose names the satellite gives its own classes too
// (they are the system's names): each side's live in a namespace of their
// own (nQelCenter here), and these using-declarations name them unqualified in
// the center's code. A source that sees both sides' declarations does not
// compile. The class records keep the plain names, by which the system
// table finds the systems, so a program links one side only.

namespace nQelCenter {
class cQelViewControl;
class sQelErrorSystem;
class sQelSerial;
class sQelSystem;
}  // namespace nQelCenter

using nQelCenter::cQelViewControl;
using nQelCenter::sQelErrorSystem;
using nQelCenter::sQelSerial;
using nQelCenter::sQelSystem;
