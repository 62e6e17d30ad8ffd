#pragma once
// A GUI unit that timelines and game code drive through one property:
// "FlowId" reads the current flow step's identifier, and a write jumps the
// flow to the step with that identifier and holds it there (Wait). Binding
// a layout starts it at once.

#include "engine/gui/uGUI.h"

class uGUIScheduler : public uGUI {
    VX_DTI_DECLARE(uGUIScheduler)

public:
    void registerProperties(VxPropertyList* list) override;
    void setResource(rGUI* layout) override;
    void clear() override { uGUI::clear(); }

    // The current step's identifier; 0xFFFFFFFF when there is none.
    u32 getFlowId() const;
    // Jumps to the first step with the identifier and holds there; an
    // unknown identifier changes nothing.
    void setFlowId(u32 id);
};
