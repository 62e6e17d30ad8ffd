/*
 * Collects the text of one board port in a NUL-terminated buffer until an ETX shows up, then
 * records whether the frame has the expected outline. Both ways in, from the port's ring or from a
 * caller's bytes, append at m_nRxData and end in the same scan. A found frame resets the write
 * position but leaves the text in place, so it must be used before more bytes are collected.
 */
#include "game/center/mechanics/cQelCenterRs232cAppBase.h"

#include <string.h>

#include "engine/core/VxPropertyList.h"

VX_DTI_DEFINE(cQelCenterRs232cAppBase, cQelCenterRs232cBase, 0);

cQelCenterRs232cAppBase::cQelCenterRs232cAppBase() { mRxBuffer[0] = '\0'; }

cQelCenterRs232cAppBase::~cQelCenterRs232cAppBase() {
    if (mPort > 0) close(mPort);
}

void cQelCenterRs232cAppBase::registerProperties(VxPropertyList* list) {
    cQelCenterRs232cBase::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "m_nRxData", &m_nRxData, VxProperty::ATTR_READONLY);
    list->addMember<VX_TYPE_BOOL>(this, "m_bRx", &m_bRx);
    list->addMember<VX_TYPE_S32>(this, "m_nRxIndex", &m_nRxIndex, VxProperty::ATTR_READONLY);
}

void cQelCenterRs232cAppBase::pollAll() { readFrame(); }

void cQelCenterRs232cAppBase::flushAll() { flushPorts(); }

void cQelCenterRs232cAppBase::readFrame() {
    pollPorts();
    m_bRx = false;
    if (available(mPort) != 0) {
        // One character stays free for the terminating NUL.
        const u32 n = readRing(mPort, mRxBuffer + m_nRxData, kFrameSize - 1 - m_nRxData);
        m_nRxData += n;
        mRxBuffer[m_nRxData] = '\0';
    }
    scanFrame();
}

void cQelCenterRs232cAppBase::receiveText(const void* bytes, u32 length) {
    m_bRx = false;
    const u8* in = static_cast<const u8*>(bytes);
    // Bytes that no longer fit are dropped here, whereas readFrame leaves them in the ring for a
    // later call.
    for (u32 i = 0; in && i < length && m_nRxData < kFrameSize - 1; ++i) {
        if (in[i] != 0) mRxBuffer[m_nRxData++] = char(in[i]);
    }
    mRxBuffer[m_nRxData] = '\0';
    scanFrame();
}

void cQelCenterRs232cAppBase::scanFrame() {
    const char* text = mRxBuffer;
    const u32 length = m_nRxData;
    const char* etx = static_cast<const char*>(memrchr(text, kEtx, length));
    if (!etx) {
        if (length >= kFrameSize - 1) {
            // A text that filled the buffer without a frame end: drop it and
            // start collecting again.
            ++mDiscardCount;
            m_nRxData = 0;
            mRxBuffer[0] = '\0';
        }
        return;
    }

    m_bRx = true;
    m_nRxIndex = -1;
    m_nRxData = 0;  // the next read starts the buffer again; the text stays for this frame
    const char* first = static_cast<const char*>(memchr(text, '/', length));
    const char* last = static_cast<const char*>(memrchr(text, '/', length));
    // m_nRxIndex stays -1 for a bad outline while m_bRx is still true. For "/S\r\n/E\r\n" and ETX
    // the slashes stand at 0 and 4 and the index becomes 8.
    if (first && last && first < last && first[1] == 'S' && last[1] == 'E') m_nRxIndex = s32(etx - text);
}
