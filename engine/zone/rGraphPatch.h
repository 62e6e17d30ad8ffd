#pragma once
// A graph of graph components as a resource ("gpt", magic "GPT\0", version
// 0x00090428): the components in list order, each as its class identifier and
// a fixed-size image of its fields, then the edges as pairs of (component
// number, pin id). Loaded and used on one thread.
//
// Only the fields that the format defines are taken from an image: enable,
// list number and the value (variable, colour or oscillator). The kind word
// comes from the class, never from the file, and the base map's texture is
// not carried (the image holds a pointer of the writing process).

#include "engine/core/cResource.h"
#include "engine/zone/nGraphComponent.h"

class rGraphPatch : public cResource {
    VX_DTI_DECLARE(rGraphPatch)

public:
    static constexpr u32 kMagic = 0x00545047;  // "GPT\0"
    static constexpr u32 kVersion = 0x00090428;
    static constexpr u32 kHeaderSize = 16;
    static constexpr u32 kEdgeRecordSize = 16;
    static constexpr u32 kValueOffset = 36;
    static constexpr u32 kMaxFileSize = 0x10000000u;

    rGraphPatch();
    ~rGraphPatch() override;

    const char* getExtension() const override { return "gpt"; }
    // False for an empty stream, a wrong magic or version, or a component
    // record that names no component class or runs past the data (the
    // components read before it stay).
    bool load(VxStream* stream) override;
    // False for an empty list.
    bool save(VxStream* stream) override;
    void unload() override { mList.clear(); }

    nGraphComponent::ComponentList& getList() { return mList; }
    // The image size of a component class in the file; 0 for other classes.
    static u32 imageSize(const VxDTI* dti);

private:
    nGraphComponent::ComponentList mList;
};
