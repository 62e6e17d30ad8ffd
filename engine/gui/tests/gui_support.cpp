/*
 * Registers the run-time class records of the shared test instances and builds gray textures in
 * memory, so that the tests need no texture files on disk.
 */
#include "engine/gui/tests/gui_support.h"

#include "engine/render/texture/rTextureWriter.h"

VX_DTI_DEFINE(cHookInst, cGUIInstance, 0);

VX_DTI_DEFINE(cTestInst, cGUIInstance, 0);
VX_DTI_DEFINE(cTestAbstractInst, cGUIInstance, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE(cTestLeafInst, cTestAbstractInst, 0);
VX_DTI_DEFINE(cTestEmbedded, VxObject, 0);

std::string grayTextureFile(u32 width, u32 height) {
    rTextureWriter::Description d;
    d.width = width;
    d.height = height;
    std::vector<u8> bytes;
    // The writer itself gives the level's byte count, so the buffer fits whatever format the
    // default description has.
    if (!rTextureWriter::write(d, {std::vector<u8>(rTextureWriter::levelBytes(d, 0), 0x80)}, &bytes)) return {};
    return std::string(bytes.begin(), bytes.end());
}
