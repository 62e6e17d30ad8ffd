// The model unit's draw-command cache.
#include "engine/model/uBaseModel.h"

// The cache holds nothing here: drawCached reports false for each call, so draw falls back to
// recording its primitives directly.
void uBaseModel::setCachedVisibility(cDraw*, nDraw::CommandCache*, rModel*, s32, u32) {}
bool uBaseModel::drawCached(u32, cDraw*, rModel*, nDraw::Material* const*, const VxVector4&, s32, s32) { return false; }
void uBaseModel::rebuildDrawCacheJob() {}
void uBaseModel::clearDrawCache() {}
