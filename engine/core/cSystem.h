#pragma once
// Base of the singleton systems. For now it carries the engine-wide
// multithreading flag that the conditional locks consult.

#include "engine/core/VxObject.h"

class cSystem : public VxObject {
public:
    // On while the main system's parallel job batches run.
    static void setMultithread(bool on);
    static bool isMultithread();
};
