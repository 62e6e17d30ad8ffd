#pragma once
// The satellite's classes whose names the center gives its own classes too
// (they are the system's names): each side's live in a namespace of their
// own (nQelSatellite here), and these using-declarations name them unqualified in
// the satellite's code. A source that sees both sides' declarations does not
// compile. The class records keep the plain names, by which the system
// table finds the systems, so a program links one side only.

namespace nQelSatellite {
class cQelViewControl;
class sQelErrorSystem;
class sQelSerial;
class sQelSystem;
}  // namespace nQelSatellite

using nQelSatellite::cQelViewControl;
using nQelSatellite::sQelErrorSystem;
using nQelSatellite::sQelSerial;
using nQelSatellite::sQelSystem;
