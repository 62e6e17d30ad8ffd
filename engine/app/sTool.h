#pragma once
// The tool system: the system that the program's development tools hang
// off. sToolBase is the empty base; constructing one makes it the
// process's tool system until it goes. sTool adds the tool operations,
// all empty here; a program derives its own tool system from it.

#include <atomic>

#include "engine/core/cSystem.h"

class sToolBase : public cSystem {
    VX_DTI_DECLARE(sToolBase)

public:
    explicit sToolBase(u32 value = 0);
    ~sToolBase() override;

    // The current tool system, or null.
    static sToolBase* getInstance() { return sInstance.load(std::memory_order_acquire); }

    // The frame-start hook the main system calls with the other early hooks.
    virtual void beginFrame();
    // A tool command; nothing here.
    virtual void command(u32 value);

    u32 getValue() const { return mValue; }

private:
    static std::atomic<sToolBase*> sInstance;
    u32 mValue = 0;
};

class sTool : public sToolBase {
    VX_DTI_DECLARE(sTool)

public:
    explicit sTool(u32 value = 0) : sToolBase(value) {}
    ~sTool() override = default;

    // Tool notifications; nothing here.
    virtual void notify(u32 kind, u32 a, u32 b);
    virtual void select(u32 index);
    // Texts a tool shows for an entry; empty here.
    virtual const char* getLabel(u32 index);
    virtual const char* getHint(u32 index);
};
