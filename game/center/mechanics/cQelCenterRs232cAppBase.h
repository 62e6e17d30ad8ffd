#pragma once
// The frame buffer of one board port: received text collects here until a
// frame end (ETX, 0x03) arrives, and the frame's outline is checked: its
// first '/' must open "/S", its last '/' must open "/E", and an ETX must
// follow. The line structure inside is the protocol layer's.

#include "game/center/mechanics/cQelCenterRs232cBase.h"

class cQelCenterRs232cAppBase : public cQelCenterRs232cBase {
    VX_DTI_DECLARE(cQelCenterRs232cAppBase)

public:
    static constexpr u32 kFrameSize = 1024;
    static constexpr u8 kEtx = 0x03;

    cQelCenterRs232cAppBase();
    // Closes this object's own port (and no other slot).
    ~cQelCenterRs232cAppBase() override;

    void registerProperties(VxPropertyList* list) override;
    // Polls and collects the own port's text (readFrame).
    void pollAll() override;
    void flushAll() override;

    // Polls every port, then collects what the own port's ring holds and
    // looks for a frame end. Called once per frame by the protocol layer.
    void readFrame();
    // Collects received text as readFrame does with what it takes from the
    // ring (NUL bytes dropped), and looks for a frame end.
    void receiveText(const void* bytes, u32 length);

    // A frame end arrived during the current readFrame.
    bool hasFrame() const { return m_bRx; }
    // ... and the frame has the "/S" ... "/E" outline.
    bool isFrameValid() const { return m_bRx && m_nRxIndex > 0; }
    // The received text while a frame end has arrived, else null.
    const char* frameText() const { return m_bRx ? mRxBuffer : nullptr; }
    // Offset of the frame end of a well-formed frame, else -1.
    s32 getFrameEnd() const { return m_nRxIndex; }
    s32 getPort() const { return mPort; }
    // Texts discarded because they filled the buffer without a frame end.
    u32 getDiscardCount() const { return mDiscardCount; }

protected:
    void scanFrame();

    s32 mPort = 0;
    char mRxBuffer[kFrameSize];
    u32 m_nRxData = 0;
    bool m_bRx = false;
    s32 m_nRxIndex = -1;
    u32 mDiscardCount = 0;
};
