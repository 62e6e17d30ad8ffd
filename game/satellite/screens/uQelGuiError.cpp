/*
 * Builds the error screen, its pictures and the notice dialog on the helpers in qelErrorScreen,
 * which bind a layout, look up parts by name and write digits and text into them. setup() has to
 * come before startup(), which reads the stored values to choose what is visible. Within startup()
 * the layout is bound first, then the parts are looked up, then they are shown or sequenced. On
 * the error screen, move() afterwards refreshes the few parts that follow its setters. That screen
 * holds its pictures through links, and its destructor uses them to end the pictures.
 */
#include "game/satellite/screens/uQelGuiError.h"

#include <cstring>

#include "engine/core/VxPropertyList.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIInstMessage.h"
#include "engine/gui/cGUIObject.h"
#include "engine/scene/sUnit.h"

VX_DTI_DEFINE(uQelGuiErrorPhoto, uExtGUI, 0);
VX_DTI_DEFINE(uQelGuiErrorPhotoSateSw, uQelGuiErrorPhoto, 0);
VX_DTI_DEFINE(uQelGuiError, uExtGUI, 0);
VX_DTI_DEFINE(uQelGuiNoticeDialog, uExtGUI, 0);

namespace {
constexpr u32 kScreenLayer = 50;
constexpr u32 kErrorPriority = 8300;
constexpr u32 kBlack = 0xFF000000;
constexpr s32 kCharSize = 24;
const char* const kPartNames[uQelGuiError::PART_COUNT] = {"base", "tab0", "tab1", "category",
                                                          "word", "time", "code", "text"};

// A null part is passed over, here and in sequence(), so callers need not test what the lookup
// gave them.
void show(cGUIInstAnimation* part, bool on) {
    if (part) part->setVisible(on);
}
void sequence(cGUIInstAnimation* part, s32 n) {
    if (part) part->setSequence(n);
}
void digit(cGUIInstAnimation* part, const char* item, s32 n) { uExtGUI::setItemSequence(part, item, n); }
}  // namespace

// ---- Shared ----

void qelErrorScreen::bind(uExtGUI& unit, const char* path) {
    rGUI* layout = uExtGUI::loadGuiResource(path);
    unit.setResource(layout);
    layout->release();  // the unit keeps its own reference
}

void qelErrorScreen::findParts(uExtGUI& unit, cGUIInstAnimation* (&parts)[uQelGuiError::PART_COUNT]) {
    for (u32 i = 0; i < uQelGuiError::PART_COUNT; ++i) parts[i] = unit.findAnimationPart(kPartNames[i]);
}

void qelErrorScreen::setCodeDigits(cGUIInstAnimation* code, u32 value) {
    static const char* const kItems[4] = {"setnum_code_1", "setnum_code_2", "setnum_code_3", "setnum_code_4"};
    if (value > 9999) return;
    u32 power = 1;
    for (u32 i = 0; i < 4; ++i) {
        // A place is shown once the value reaches its power of ten. 305 gives 5, 0, 3 from the
        // ones up and a blank thousands place; the inner 0 is shown because 305 is at least 10.
        const bool shown = value != 0 && (i == 0 || value >= power);
        digit(code, kItems[i],
              shown ? uExtGUI::kSeqDigit + static_cast<s32>((value / power) % 10) : uExtGUI::kSeqBlank);
        power *= 10;
    }
}

void qelErrorScreen::setTimeDigits(cGUIInstAnimation* time, u32 value) {
    if (value > 99) return;
    // 7 gives a 7 with blank tens, and 40 gives 0 and 4: a zero in the ones is blank only when the
    // whole value is 0.
    const s32 ones = value == 0 ? uExtGUI::kSeqBlank : uExtGUI::kSeqDigit + static_cast<s32>(value % 10);
    const s32 tens = value < 10 ? uExtGUI::kSeqBlank : uExtGUI::kSeqDigit + static_cast<s32>(value / 10);
    digit(time, "setnum_time_1", ones);
    digit(time, "setnum_time_2", tens);
}

cGUIInstMessage* qelErrorScreen::showMessage(uExtGUI& unit, const char* text) {
    cGUIInstance* in = unit.findNamedInstance("Message");
    auto* message = in ? in->as<cGUIInstMessage>() : nullptr;
    // Null comes back when the layout has no instance named "Message" or when it is of another
    // type; the text is then not shown.
    if (!message) return nullptr;
    message->setText(text, static_cast<u32>(std::strlen(text)));
    message->setColor(kBlack);
    message->setCharSize(kCharSize, kCharSize);
    return message;
}

void qelErrorScreen::copyText(char (&buffer)[64], std::string& text, const char* source) {
    buffer[0] = '\0';
    if (source) {
        std::strncpy(buffer, source, sizeof(buffer) - 1);
        // strncpy() writes no terminator when the source has 63 characters or more, so the last
        // byte is set by hand.
        buffer[sizeof(buffer) - 1] = '\0';
    }
    text = buffer;
}

// ---- Pictures ----

void uQelGuiErrorPhoto::startPicture(const char* path, s32 seq, u32 priority) {
    qelErrorScreen::bind(*this, path);
    mpPic = findAnimationPart("pic");
    sequence(mpPic, seq);
    setScreenLayer(kScreenLayer);
    setPriority(priority);
    setLayerMask(mSetup.mLayerMask);
    setPosition(mSetup.mPos[0], mSetup.mPos[1], mSetup.mPos[2]);
    startPlayback(true);
}

// The value counts from 1 here, so value 1 plays kSeqLook itself. The switch picture below counts
// from 0. Both bodies name kLayout, which is looked up in their own class, so each gets its own
// layout.
void uQelGuiErrorPhoto::startup() { startPicture(kLayout, kSeqLook - 1 + mSetup.mValue, 8310); }

void uQelGuiErrorPhotoSateSw::startup() { startPicture(kLayout, kSeqLook + mSetup.mValue, 8311); }

// ---- Error screen ----

uQelGuiError::~uQelGuiError() {
    // A picture that is on a line is ended through kill(). One that never got onto a line, as when
    // addUnit() failed, is deleted directly. A link that is already empty is skipped.
    for (cUnit* picture : {mpPhoto.get(), mpPhotoSateSw.get()}) {
        if (!picture) continue;
        if (picture->isOnLine())
            picture->kill();
        else
            delete picture;
    }
}

// Of these members, move() reads the door, adjust, kind and count again on later frames. The
// message, text, code and photo numbers are read in startup(), so a later change to them does not
// reach the screen.
void uQelGuiError::registerProperties(VxPropertyList* list) {
    uExtGUI::registerProperties(list);
    list->addMember<VX_TYPE_U8>(this, "タブ ドア", &mDoor);
    list->addMember<VX_TYPE_U8>(this, "タブ 調整中", &mAdjust);
    list->addMember<VX_TYPE_S32>(this, "種別", &mKind);
    list->addMember<VX_TYPE_S32>(this, "メッセージ", &mMessage);
    list->addMember<VX_TYPE_S32>(this, "テキスト", &mTextNumber);
    list->addMember<VX_TYPE_U32>(this, "エラー番号", &mCode);
    list->addMember<VX_TYPE_U32>(this, "写真", &mPhoto);
    list->addMember<VX_TYPE_U32>(this, "カウント", &mCount);
    list->addMember<VX_TYPE_U32>(this, "制御", &mControl);
}

void uQelGuiError::setup(const Setup& s) {
    mLayerMask = s.mLayerMask;
    mStation = s.mStation;
    for (u32 i = 0; i < 3; ++i) mPosition[i] = s.mPos[i];
    mDoor = s.mDoor;
    mAdjust = s.mAdjust;
    mKind = s.mKind;
    mMessage = s.mMessage;
    // A negative code wraps to a huge unsigned value: -1 becomes 4294967295. That is not 0, so the
    // code tab shows, but it is above 9999, so the digits are left as they are.
    mCode = static_cast<u32>(s.mCode);
    mCount = static_cast<u32>(s.mCount);
    mTextNumber = s.mTextNumber;
    mPhoto = static_cast<u32>(s.mPhoto);
    qelErrorScreen::copyText(mTextBuffer, mErrorText, s.mpText);
}

void uQelGuiError::setCodeDigits(u32 value) { qelErrorScreen::setCodeDigits(mpParts[CODE], value); }
void uQelGuiError::setTimeDigits(u32 value) { qelErrorScreen::setTimeDigits(mpParts[TIME], value); }

void uQelGuiError::applyCategory() {
    if (mKind == 0) return;  // hidden at startup; a sequence does not show it
    // The adjust state wins over the kind. Otherwise kind 1 plays 10020 and other nonzero kinds
    // play 10021.
    sequence(mpParts[CATEGORY], mAdjust ? 10022 : (mKind == 1 ? 10020 : 10021));
}

// The station's parity picks both the draw view and the unit group, which have to agree for the
// picture to land on the right seat: station 3 gives mask 2048 and group bit 19. The position is
// not filled in and stays at zero.
template <class T>
T* uQelGuiError::createPicture(s32 value) {
    const bool odd = (mStation & 1) != 0;
    auto* picture = new T();
    typename T::Setup s;
    s.mLayerMask = odd ? kQelSeatViewOdd : kQelSeatViewEven;
    s.mStation = mStation;
    s.mValue = value;
    picture->setup(s);
    if (sUnit* units = sUnit::getInstance()) units->addUnit(kPhotoMoveLine, picture, 1ull << (odd ? 19 : 18));
    return picture;
}

void uQelGuiError::startup() {
    qelErrorScreen::bind(*this, kLayout);
    setLayerMask(mLayerMask);
    setScreenLayer(kScreenLayer);
    setPriority(kErrorPriority);
    qelErrorScreen::findParts(*this, mpParts);
    show(mpParts[TAB_DOOR], mDoor != 0);
    show(mpParts[TAB_CODE], mCode != 0);
    show(mpParts[CATEGORY], mKind != 0);
    applyCategory();
    // The adjust state hides the word and the text, blanks both numbers and leaves out the message
    // and the error picture. The door tab and the code tab do not depend on it.
    const bool word = mMessage != 0 && !mAdjust;
    show(mpParts[WORD], word);
    if (word) sequence(mpParts[WORD], mMessage == 1 ? 10020 : 10022);
    const bool text = mTextNumber != 0 && !mAdjust;
    show(mpParts[TEXT], text);
    if (text) sequence(mpParts[TEXT], 10019 + mTextNumber);
    setCodeDigits(mAdjust ? 0 : mCode);
    setTimeDigits(mAdjust ? 0 : mCount);
    setPosition(mPosition[0], mPosition[1], mPosition[2]);
    startPlayback(true);
    if (!mAdjust) mpMessage = qelErrorScreen::showMessage(*this, mErrorText.c_str());
    if (mPhoto != 0 && !mAdjust) mpPhoto = createPicture<uQelGuiErrorPhoto>(static_cast<s32>(mPhoto));
    // Value 0 stands for the adjust state and 1 for a door without an error code. With the door
    // set and code 5, outside the adjust state, this picture is not made.
    if (mAdjust || (mDoor && mCode == 0)) mpPhotoSateSw = createPicture<uQelGuiErrorPhotoSateSw>(mAdjust ? 0 : 1);
}

// setDoor(), setAdjust() and setCount() just store their value; it becomes visible here on the
// next frame step.
void uQelGuiError::move() {
    uExtGUI::move();
    show(mpParts[TAB_DOOR], mDoor != 0);
    applyCategory();
    setTimeDigits(mAdjust ? 0 : mCount);
}

// ---- Notice dialog ----

void uQelGuiNoticeDialog::registerProperties(VxPropertyList* list) {
    uExtGUI::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "制御", &mControl);
}

void uQelGuiNoticeDialog::setup(const Setup& s) {
    mSetup = s;
    mSetup.mpText = nullptr;  // the text is copied, not kept
    qelErrorScreen::copyText(mTextBuffer, mErrorText, s.mpText);
}

void uQelGuiNoticeDialog::startup() {
    qelErrorScreen::bind(*this, uQelGuiError::kLayout);
    setLayerMask(mSetup.mLayerMask);
    setPosition(mSetup.mPos[0], mSetup.mPos[1], mSetup.mPos[2]);
    setScreenLayer(kScreenLayer);
    setPriority(kErrorPriority);
    qelErrorScreen::findParts(*this, mpParts);
    // The dialog borrows the error screen's layout, so the parts it has no use for are hidden. The
    // time part stays visible, and the 0 passed below blanks its digits.
    for (u32 p : {uQelGuiError::TAB_DOOR, uQelGuiError::TAB_CODE, uQelGuiError::CATEGORY, uQelGuiError::WORD,
                  uQelGuiError::TEXT})
        show(mpParts[p], false);
    qelErrorScreen::setCodeDigits(mpParts[uQelGuiError::CODE], mSetup.mCode);
    qelErrorScreen::setTimeDigits(mpParts[uQelGuiError::TIME], 0);
    mpMessage = qelErrorScreen::showMessage(*this, mErrorText.c_str());
    startPlayback(true);
}
