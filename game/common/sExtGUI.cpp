/*
 * Publishes the live GUI system through an atomic pointer and prints only once that the text
 * records ran out.
 */
#include "game/common/sExtGUI.h"

#include <atomic>
#include <cstdio>

VX_DTI_DEFINE(sExtGUI, sGUI, 0);

namespace {
std::atomic<sExtGUI*> gExtGUI{nullptr};
}  // namespace

sExtGUI::sExtGUI() { gExtGUI.store(this, std::memory_order_release); }

sExtGUI::sExtGUI(const Values& values) : sGUI(values) { gExtGUI.store(this, std::memory_order_release); }

sExtGUI::~sExtGUI() {
    sExtGUI* self = this;
    // Clears the pointer only while it still names this object, so destroying an older one leaves
    // a newer one published.
    gExtGUI.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

sExtGUI* sExtGUI::getInstance() { return gExtGUI.load(std::memory_order_acquire); }

void sExtGUI::onTagPoolEmpty() {
    if (mToldPoolEmpty.exchange(true, std::memory_order_acq_rel)) return;
    std::printf("GUI: the text records ran out (%u of them): a text is left empty\n", getTagCount());
    std::fflush(stdout);
}
