#pragma once
// The untextured-line generator: the textured lines without texture
// coordinates, with a compact particle block (its own fields from 0x50).
// Entry kind 4 draws chain lines, entry kind 14 trail lines. Chain lines
// whose block asks for it (byte 0x18 bits 4-7) go to a GPU line emitter
// instead: one segment a particle, from its first to its second point.
//
// Steps run on the thread that updates the effect; draw on one draw worker
// at a time, never during a step.

#include "engine/effect/cParticleGeneratorTexline.h"

class cGpuParticleEmitterLine;

class cParticleGeneratorLine : public cParticleGeneratorTexline {
    VX_DTI_DECLARE(cParticleGeneratorLine)

public:
    static constexpr u32 kParamBytes = 0x60;
    // The effect's mode flag of an emitter that could not be had.
    static constexpr u32 MODE_ERROR_GPU_EMITTER = 1u << 27;

    cParticleGeneratorLine();
    ~cParticleGeneratorLine() override;

    void update() override;
    void draw(cDraw* draw, u32 alpha, void* work) override;

    // The segment's two 32-byte vertices: the point, its colour, three
    // zeros and (width << 16) | 0x100.
    static void writeSegmentVertex(u8 out[32], const VxVector4& at, u32 colour, u32 width);
    // The line strips' colour writers: colour and width of the particle's
    // own N points, or of a run of `count` points built from them (the
    // ramp point scaled from N to `count`), as the textured lines' writers
    // give them, without texture coordinates. False, with nothing written,
    // when the particle is fully transparent.
    static bool writeLineColorsPlain(const TexlineParticle& p, TexlinePoint* pts, u32 count, u32 alpha, u32 blend256);
    static bool writeLineColorsPlainScaled(const TexlineParticle& p, TexlinePoint* pts, u32 count, u32 alpha,
                                           u32 blend256);

    cGpuParticleEmitterLine* mpGpuEmitter = nullptr;

protected:
    bool preparePool() override;
    bool gpuLines() const { return (mpParticleParam[0x18] & 0xF0u) != 0; }
    void drawSegments(cDraw* draw, u32 alpha, void* work, bool faded);
};
