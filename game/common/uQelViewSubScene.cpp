#include "game/common/uQelViewSubScene.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "engine/core/VxPropertyList.h"
#include "engine/render/device/Texture.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/primitive/sPrimitive.h"
#include "engine/render/texture/rTexture.h"

VX_DTI_DEFINE(uQelViewSubScene, cUnit, 0);
VX_DTI_DEFINE(uQelViewDiceScene, uQelViewSubScene, 0);

namespace {

constexpr u32 kWhite = 0xFFFFFFFFu;
constexpr u32 kDark = 0xFF202020u;
constexpr u32 kTechniqueMasked = 17;
constexpr u32 kTechniquePlain = 1;
// The primitives' opaque blend mode (header bits 5-15); 0 is the alpha
// blend.
constexpr u32 kBlendOpaque = 5;
// A screen quad (a strip of four corners) in the screen depth state.
constexpr u32 kScreenQuadKind = 11;
constexpr u32 kScreenDepthFlags = 1u << 3;
constexpr f32 kScreenDepth = 0.5f;
// The state entry's sources: the picture as a device texture, the mask
// through a texture holder.
constexpr u32 kStateBaseTexture = 2, kStateSecondSource = 4;

// A texture coordinate as the vertex carries it: times 4096, truncated.
s16 textureWord(f32 t) { return static_cast<s16>(static_cast<s32>(t * 4096.0f)); }

// The word a coordinate has `k` rows of `h` down the edge from `from` to
// `to` (words), when it is whole.
bool wordAt(s32 from, s32 to, s32 k, s32 h, f32* out) {
    const s32 scaled = (to - from) * k;
    if (h <= 0 || scaled % h != 0) return false;
    *out = static_cast<f32>(from + scaled / h) / 4096.0f;
    return true;
}

void viewSubSceneHold(rTexture** field, rTexture* next) {
    if (*field == next) return;
    if (next) next->addRef();
    if (*field) (*field)->release();
    *field = next;
}

}  // namespace

// ---- Sub scene ----

uQelViewSubScene::uQelViewSubScene() { setDrawMode(1); }

uQelViewSubScene::~uQelViewSubScene() { setTextures(nullptr, nullptr); }

void uQelViewSubScene::registerOwn(VxPropertyList* list) {
    list->addMember<VX_TYPE_BOOL>(this, "m_bBlack", &mBlack);
    list->addCustom(this, "m_pResAlphaTexture", "resource", &mpResAlphaTexture);
    list->addCustom(this, "m_pResGameTexture", "resource", &mpResGameTexture);
    list->addMember<VX_TYPE_S32>(this, "m_iDepth", &mDepth);
    list->addMember<VX_TYPE_RECT>(this, "m_Rect", &mRect);
}

void uQelViewSubScene::registerProperties(VxPropertyList* list) {
    cUnit::registerProperties(list);
    registerOwn(list);
}

void uQelViewSubScene::setPosition(s32 x, s32 y) {
    const s32 w = mRect.right - mRect.left, h = mRect.bottom - mRect.top;
    mRect = {x, y, x + w, y + h};
}

void uQelViewSubScene::setSize(s32 width, s32 height) {
    mRect.right = mRect.left + width;
    mRect.bottom = mRect.top + height;
}

void uQelViewSubScene::setTextures(rTexture* alpha, rTexture* game) {
    viewSubSceneHold(&mpResAlphaTexture, alpha);
    viewSubSceneHold(&mpResGameTexture, game);
}

void uQelViewSubScene::draw(cDraw* draw) {
    if (mpResGameTexture) drawView(draw, mpResGameTexture);
}

bool uQelViewSubScene::recordQuad(cDraw* draw, const Quad& q) {
    sPrimitive* primitives = sPrimitive::getInstance();
    nDraw::Texture* game = q.mpGame ? q.mpGame->getTexture() : nullptr;
    if (!draw || !primitives || !game) return false;
    cPrim* c = primitives->beginContext(draw, q.mTechnique, this);
    if (!c) return false;
    nPrim::StateEntry entry{kStateBaseTexture, {game, nullptr, nullptr, nullptr}};
    if (nDraw::Texture* mask = q.mpAlpha ? q.mpAlpha->getTexture() : nullptr) {
        // The holder lives in the frame's command memory until the flush.
        auto* holder = static_cast<nPrim::TextureHolder*>(draw->allocCommand(sizeof(nPrim::TextureHolder)));
        if (!holder) return false;
        *holder = nPrim::TextureHolder{mask, {1.0f, 1.0f}};
        entry.mFlags |= kStateSecondSource;
        entry.mpSource[1] = holder;
    }
    if (q.mTexelForTexel) entry.mFlags |= nPrim::kStateTexelForTexel;
    u32 index = findPrimStateEntry(&c->mStateWindow, entry);
    if (!index) index = addPrimStateEntry(&c->mStateWindow, entry);
    if (!index) return false;
    auto* v = static_cast<u8*>(reservePrimVertices(&c->mVertexWindow, 4 * nPrim::kVertexSize));
    if (!v) return false;
    std::memset(v, 0, 4 * nPrim::kVertexSize);
    const f32 xs[2] = {static_cast<f32>(q.mRect.left), static_cast<f32>(q.mRect.right)};
    const f32 ys[2] = {static_cast<f32>(q.mRect.top), static_cast<f32>(q.mRect.bottom)};
    for (u32 k = 0; k < 4; ++k) {
        // Vertex: position, colour, u and v times 4096 as signed 16-bit
        // words, the shading word and the level.
        u8* out = v + nPrim::kVertexSize * k;
        // Screen primitives stand at pixels of the recorder's viewport,
        // whatever camera it holds.
        const f32 p[3] = {xs[k & 1], ys[k >> 1], kScreenDepth};
        std::memcpy(out, p, sizeof p);
        std::memcpy(out + 12, &q.mColour, 4);
        const s16 words[4] = {textureWord(q.mUv[k].u), textureWord(q.mUv[k].v), static_cast<s16>(-32768), 256};
        std::memcpy(out + 16, words, sizeof words);
    }
    c->mVertexWindow.commit();
    nPrim::Record r;
    const u32 blend = q.mOpaque ? kBlendOpaque << 5 : 0u;
    initPrimDrawRecord(&r, kScreenQuadKind, (index & 0x3FFu) << 16 | blend, kScreenDepthFlags,
                       makePrimSortKey(c->mTargetSet, static_cast<s32>(q.mDepth), c->mObjectId), &c->mVertexWindow,
                       nullptr, v, 0, 4, 0);
    return pushDrawCommands(&c->mTagList, &r, 1) == 0;
}

bool uQelViewSubScene::drawView(cDraw* draw, rTexture* texture, Quad* out) {
    if (mDepth < 0) return false;
    Quad q;
    q.mRect = mRect;
    for (u32 i = 0; i < 4; ++i) q.mUv[i] = mUv[i];
    q.mColour = mBlack ? kDark : kWhite;
    q.mpGame = texture;
    q.mpAlpha = mpResAlphaTexture;
    q.mTechnique = mpResAlphaTexture ? kTechniqueMasked : kTechniquePlain;
    q.mDepth = mDepth == 0x7FFF ? 0u : static_cast<u32>(mDepth);
    q.mOpaque = mOpaque && (q.mColour >> 24) == 0xFFu;
    const bool shown = trimToCover(&q, getCover());
    if (const nDraw::Texture* picture = texture ? texture->getTexture() : nullptr)
        q.mTexelForTexel = showsTexelForTexel(q, picture->getWidth(), picture->getHeight());
    if (out) *out = q;
    if (!shown) return false;
    if (draw) recordQuad(draw, q);
    return true;
}

VxRect uQelViewSubScene::getCover() const {
    const auto* over = static_cast<const uQelViewSubScene*>(mOver.get());
    // (Dark or not, its colour's alpha is full.)
    if (!over || !over->getDraw() || !over->mOpaque) return {};
    if (over->getDrawView() != getDrawView() || over->mDepth < 0 || mDepth < 0) return {};
    if ((over->mpResAlphaTexture != nullptr) != (mpResAlphaTexture != nullptr)) return {};
    const rTexture* picture = over->mpResGameTexture;
    if (!picture || !picture->getTexture()) return {};
    // The sort key's depth: the greater is drawn first.
    const auto key = [](s32 d) { return d == 0x7FFF ? 0 : d; };
    if (key(over->mDepth) >= key(mDepth)) return {};
    return over->mRect;
}

bool uQelViewSubScene::isHiddenWhole() const {
    if (mDepth < 0) return false;
    Quad q;
    q.mRect = mRect;
    for (u32 i = 0; i < 4; ++i) q.mUv[i] = mUv[i];
    return !trimToCover(&q, getCover());
}

bool uQelViewSubScene::getReadRect(u32 w, u32 h, VxRect* out) const {
    if (mDepth < 0 || !out) return false;
    Quad q;
    q.mRect = mRect;
    for (u32 i = 0; i < 4; ++i) q.mUv[i] = mUv[i];
    if (!trimToCover(&q, getCover())) return false;
    *out = {0, 0, static_cast<s32>(w), static_cast<s32>(h)};
    const VxRect& r = q.mRect;
    if (r.right <= r.left || r.bottom <= r.top) return true;
    // The corners' words: top-left, top-right, bottom-left, bottom-right.
    s32 u[4], v[4];
    for (u32 k = 0; k < 4; ++k) {
        u[k] = textureWord(q.mUv[k].u);
        v[k] = textureWord(q.mUv[k].v);
    }
    if (u[0] != u[2] || u[1] != u[3] || v[0] != v[1] || v[2] != v[3]) return true;
    // A pixel's centre lies strictly between the edges' coordinates; a
    // filtered read at t (in texels) takes floor(t - 1/2) and the texel
    // after it.
    const auto span = [](s32 a, s32 b, u32 n, s32* lo, s32* hi) {
        if (a > b) std::swap(a, b);
        const f64 size = static_cast<f64>(n);
        const s32 first = static_cast<s32>(std::floor(a / 4096.0 * size - 0.5)) - 1;
        const s32 last = static_cast<s32>(std::floor(b / 4096.0 * size - 0.5)) + 2;
        *lo = first < 0 ? 0 : first;
        *hi = last + 1 > static_cast<s32>(n) ? static_cast<s32>(n) : last + 1;
        if (*hi <= *lo) {
            *lo = 0;
            *hi = static_cast<s32>(n);
        }
    };
    span(u[0], u[1], w, &out->left, &out->right);
    span(v[0], v[2], h, &out->top, &out->bottom);
    return true;
}

bool uQelViewSubScene::showsTexelForTexel(const Quad& q, u32 w, u32 h) {
    const s64 pw = q.mRect.right - q.mRect.left, ph = q.mRect.bottom - q.mRect.top;
    if (pw <= 0 || ph <= 0 || w == 0 || h == 0) return false;
    // The corners' words: top-left, top-right, bottom-left, bottom-right.
    s64 u[4], v[4];
    for (u32 k = 0; k < 4; ++k) {
        u[k] = textureWord(q.mUv[k].u);
        v[k] = textureWord(q.mUv[k].v);
    }
    if (u[0] != u[2] || u[1] != u[3] || v[0] != v[1] || v[2] != v[3]) return false;
    // In texels times 4096: the span is the quad's size and the first edge
    // a texel's.
    return (u[1] - u[0]) * w == pw * 4096 && (v[2] - v[0]) * h == ph * 4096 && u[0] * w % 4096 == 0 &&
        v[0] * h % 4096 == 0;
}

bool uQelViewSubScene::trimToCover(Quad* q, const VxRect& c) {
    VxRect& r = q->mRect;
    if (c.right <= c.left || c.bottom <= c.top || r.right <= r.left || r.bottom <= r.top) return true;
    if (c.left > r.left || c.right < r.right || c.bottom <= r.top || c.top >= r.bottom) return true;
    if (c.top <= r.top && c.bottom >= r.bottom) return false;
    const bool top = c.top <= r.top;
    if (!top && c.bottom < r.bottom) return true;  // a band in the middle
    // The corners' words: top-left, top-right, bottom-left, bottom-right.
    s32 u[4], v[4];
    for (u32 k = 0; k < 4; ++k) {
        u[k] = textureWord(q->mUv[k].u);
        v[k] = textureWord(q->mUv[k].v);
    }
    // Both triangles of the strip interpolate one plane only where the
    // corners' coordinates make a parallelogram.
    if (u[0] + u[3] != u[1] + u[2] || v[0] + v[3] != v[1] + v[2]) return true;
    const s32 h = r.bottom - r.top;
    const s32 k = top ? c.bottom - r.top : c.top - r.top;  // the new edge, in rows from the top
    // The new corners on the left (0 to 2) and right (1 to 3) edges.
    Uv edge[2];
    for (u32 side = 0; side < 2; ++side)
        if (!wordAt(u[side], u[side + 2], k, h, &edge[side].u) || !wordAt(v[side], v[side + 2], k, h, &edge[side].v))
            return true;
    const u32 first = top ? 0u : 2u;
    q->mUv[first] = edge[0];
    q->mUv[first + 1] = edge[1];
    (top ? r.top : r.bottom) = r.top + k;
    return true;
}

// ---- Dice scene ----

uQelViewDiceScene::uQelViewDiceScene() {
    mUv[0] = {0.0f, 0.518f};
    mUv[1] = {1.0f, 0.518f};
    mUv[2] = {0.0f, 0.85145f};
    mUv[3] = {1.0f, 0.85145f};
}

void uQelViewDiceScene::registerProperties(VxPropertyList* list) {
    list->addMember<VX_TYPE_U32>(this, "m_uiMasterHeight", &mMasterHeight);
    list->addMember<VX_TYPE_U32>(this, "m_uiHeight", &mHeight);
    list->addEvent<&uQelViewDiceScene::down>(this, "down");
    list->addEvent<&uQelViewDiceScene::up>(this, "up");
    static const char* const kUvNames[8] = {"m_uv[0].u", "m_uv[0].v", "m_uv[1].u", "m_uv[1].v",
                                            "m_uv[2].u", "m_uv[2].v", "m_uv[3].u", "m_uv[3].v"};
    for (u32 i = 0; i < 8; ++i)
        list->addMember<VX_TYPE_F32>(this, kUvNames[i], (i & 1) ? &mUv[i / 2].v : &mUv[i / 2].u);
    uQelViewSubScene::registerProperties(list);
}

void uQelViewDiceScene::setHeight(u32 height) {
    u32 h = height > mMasterHeight ? mMasterHeight : height;
    if (h < kMinHeight) h = kMinHeight;
    mHeight = h;
    if (mMasterHeight == 0) return;
    const f32 m = static_cast<f32>(mMasterHeight);
    f32 top = 0.0f, bottom = static_cast<f32>(h) / m;
    if (h + kBottomMargin < mMasterHeight) {
        top = static_cast<f32>(mMasterHeight - h - kBottomMargin) / m;
        bottom = static_cast<f32>(mMasterHeight - kBottomMargin) / m;
    }
    mUv[0] = {0.0f, top};
    mUv[1] = {1.0f, top};
    mUv[2] = {0.0f, bottom};
    mUv[3] = {1.0f, bottom};
}

void uQelViewDiceScene::down() {
    if (mHeight < mMasterHeight) setHeight(mHeight + 10);
    setSize(1200, static_cast<s32>(mHeight));
}

void uQelViewDiceScene::up() {
    if (mHeight >= kMinHeight + 1) setHeight(mHeight - 10);
    setSize(1200, static_cast<s32>(mHeight));
}
