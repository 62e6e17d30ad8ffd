#pragma once
// The center's own per-frame step of the shared flying icons. The center
// keeps their classes and their flight but credits no station: after the
// flight step, an icon raises its end flag once at its landing moment and
// is hidden or goes at its arrival, by class. A class without a center row
// keeps the shared step (which credits nothing there, without seat data).
// The center program's icons take it from its start (a static initialiser
// of the center's layer). Frame thread (unit move pass).

class uQelEffectShootBase;

// The center's work after an icon's flight step; false for a class it
// leaves to the shared step.
bool qelCenterIconStep(uQelEffectShootBase& icon);
