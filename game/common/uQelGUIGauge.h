#pragma once
// Gauge widgets. uQelGUIGauge is the abstract base; uQelGUIGaugeJackpot
// binds the jackpot gauge's two layout variables ("gauge", a float, and
// "flow", an integer) for whoever holds the widget, and switches the
// layout parts "Board" and "Name" to a sequence. It writes neither
// variable itself.
//
// uQelGUIEffect is a GUI effect with one colour variable.
//
// Frame thread only.

#include "game/common/uExtGUI.h"

class cGUIVarFloat;
class cGUIVarInt;

class uQelGUIGauge : public uExtGUI {
    VX_DTI_DECLARE(uQelGUIGauge)

protected:
    uQelGUIGauge() = default;
};

class uQelGUIGaugeJackpot : public uQelGUIGauge {
    VX_DTI_DECLARE(uQelGUIGaugeJackpot)

public:
    uQelGUIGaugeJackpot() = default;
    void setResource(rGUI* layout) override;
    virtual void setSequence(s32 sequence);

    // Null when the layout lacks the variable or it is of another class.
    cGUIVarFloat* mpGaugeVar = nullptr;
    cGUIVarInt* mpFlowVar = nullptr;
};

class uQelGUIEffect : public uExtGUI {
    VX_DTI_DECLARE(uQelGUIEffect)

public:
    uQelGUIEffect() = default;
    void setResource(rGUI* layout) override;
    void setColor(s32 value);
    cGUIVarInt* getColorVar() const { return mpColorVar; }
    // Starts or stops the effect's layout.
    void play(bool on) { startPlayback(on); }

private:
    cGUIVarInt* mpColorVar = nullptr;
};
