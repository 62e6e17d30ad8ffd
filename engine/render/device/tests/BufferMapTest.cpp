// The map paths of vertex and index buffers, told apart by the device's
// call log, the bytes they leave in the device buffer, and their failures.
#include <cstring>

#include "RenderFixture.h"
#include "engine/render/device/Buffer.h"

using namespace rendertest;

namespace {

class BufferMap : public RenderFixture {};

// One buffer of either class behind one interface.
struct AnyBuffer {
    nDraw::VertexBuffer* vertices = nullptr;
    nDraw::IndexBuffer* indices = nullptr;

    AnyBuffer(bool index, u32 size, s32 usage, const void* data) {
        if (index)
            indices = new nDraw::IndexBuffer(size, usage, data);
        else
            vertices = new nDraw::VertexBuffer(size, usage, data);
    }
    ~AnyBuffer() {
        if (vertices) vertices->release();
        if (indices) indices->release();
    }
    void* map(u32 mode) { return vertices ? vertices->map(mode) : indices->map(mode); }
    void unmap() { vertices ? vertices->unmap() : indices->unmap(); }
    void unmap(u32 written) { vertices ? vertices->unmap(written) : indices->unmap(written); }
    Buffer* handle() const { return vertices ? vertices->getHandle() : indices->getHandle(); }
};

}  // namespace

TEST_F(BufferMap, EachPathByItsDeviceCalls) {
    struct Case {
        s32 usage;
        u32 mode;
        std::vector<Call> onMap;
        std::vector<Call> onUnmap;
    };
    const std::vector<Case> cases = {
        // Static, write-only: a CPU block, uploaded in one update.
        {0, 3, {}, {Call::UpdateSubresource}},
        // Dynamic, discard or no-overwrite: straight to the device buffer.
        {1, 3, {Call::Map}, {Call::Unmap}},
        {1, 4, {Call::Map}, {Call::Unmap}},
        // Dynamic or static, read-write: a staging copy, copied back.
        {1, 0, {Call::CreateBuffer, Call::CopyResource, Call::Map}, {Call::Unmap, Call::CopyResource, Call::Release}},
        {0, 1, {Call::CreateBuffer, Call::CopyResource, Call::Map}, {Call::Unmap, Call::CopyResource, Call::Release}},
        // Read-back buffers have no copy of their own: the staging way too.
        {4, 0, {Call::CreateBuffer, Call::CopyResource, Call::Map}, {Call::Unmap, Call::CopyResource, Call::Release}},
        // Staging: mapped as it is.
        {3, 0, {Call::Map}, {Call::Unmap}},
    };
    constexpr u32 kSize = 256;
    const std::vector<uint8_t> before = pattern(kSize, 1), written = pattern(kSize, 2);
    for (const bool index : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << (index ? "index" : "vertex") << " usage " << c.usage << " mode " << c.mode);
            AnyBuffer b(index, kSize, c.usage, before.data());
            ASSERT_NE(b.handle(), nullptr);
            device->clearLog();
            uint8_t* p = static_cast<uint8_t*>(b.map(c.mode));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(calls(), c.onMap);
            // A read-write map shows the contents; every map takes a whole write.
            if (c.mode != 3 && c.mode != 4) {
                EXPECT_EQ(std::vector<uint8_t>(p, p + kSize), before);
            }
            memcpy(p, written.data(), kSize);
            device->clearLog();
            b.unmap();
            EXPECT_EQ(calls(), c.onUnmap);
            EXPECT_EQ(bufferBytes(b.handle()), written);
        }
}

TEST_F(BufferMap, AWriteOnlyMapUploadsOnlyTheBytesSaidToBeWritten) {
    // Static, write-only: the CPU block's first bytes go up in one update of
    // that range, the rest of the device buffer keeps what it held; nothing
    // written, no update; a count past the end uploads the whole buffer.
    constexpr u32 kSize = 256;
    const std::vector<uint8_t> before = pattern(kSize, 1), written = pattern(kSize, 2);
    for (const bool index : {false, true})
        for (const u32 bytes : {0u, 1u, 100u, kSize, kSize + 1000}) {
            SCOPED_TRACE(testing::Message() << (index ? "index" : "vertex") << ", " << bytes << " bytes");
            AnyBuffer b(index, kSize, nDraw::Buffer::USAGE_STATIC, before.data());
            uint8_t* p = static_cast<uint8_t*>(b.map(nDraw::Buffer::MAP_WRITE_DISCARD));
            ASSERT_NE(p, nullptr);
            memcpy(p, written.data(), kSize);
            device->clearLog();
            b.unmap(bytes);
            const u32 up = bytes < kSize ? bytes : kSize;
            const std::vector<CallRecord> log = device->callLog();
            if (up == 0) {
                EXPECT_TRUE(log.empty());
            } else {
                ASSERT_EQ(log.size(), 1u);
                EXPECT_EQ(log[0].call, Call::UpdateSubresource);
                EXPECT_EQ(log[0].misuse, Misuse::None);
                EXPECT_EQ(log[0].args[2], up);  // the bytes of the update
            }
            std::vector<uint8_t> expect(written.begin(), written.begin() + up);
            expect.insert(expect.end(), before.begin() + up, before.end());
            EXPECT_EQ(bufferBytes(b.handle()), expect);
            // The block is given back: the next map works.
            EXPECT_NE(b.map(nDraw::Buffer::MAP_WRITE_DISCARD), nullptr);
            b.unmap();
        }
}

TEST_F(BufferMap, DescriptionsFollowClassAndUsage) {
    struct Case {
        bool index;
        s32 usage;
        Usage deviceUsage;
        u32 bind;
        u32 cpu;
    };
    const Case cases[] = {
        {false, 0, Usage::Default, kBindVertexBuffer | kBindShaderResource, 0},
        {false, 1, Usage::Dynamic, kBindVertexBuffer, kCpuWrite},
        {false, 3, Usage::Staging, 0, kCpuRead | kCpuWrite},
        {false, 5, Usage::Default, kBindVertexBuffer | kBindShaderResource, 0},
        {true, 0, Usage::Default, kBindIndexBuffer, 0},
        {true, 1, Usage::Dynamic, kBindIndexBuffer, kCpuWrite},
        {true, 3, Usage::Staging, 0, kCpuRead | kCpuWrite},
    };
    for (const Case& c : cases) {
        AnyBuffer b(c.index, 64, c.usage, nullptr);
        BufferDesc d;
        b.handle()->getDesc(&d);
        EXPECT_EQ(d.byteWidth, 64u);
        EXPECT_EQ(d.usage, c.deviceUsage) << c.usage;
        EXPECT_EQ(d.bindFlags, c.bind) << c.usage;
        EXPECT_EQ(d.cpuAccess, c.cpu) << c.usage;
    }
}

TEST_F(BufferMap, DynamicBuffersStandOnTheResumeListForTheirLife) {
    nDraw::VertexBuffer* a = new nDraw::VertexBuffer(64, 0, nullptr);
    nDraw::VertexBuffer* b = new nDraw::VertexBuffer(64, 1, nullptr);
    nDraw::IndexBuffer* c = new nDraw::IndexBuffer(64, 1, nullptr);
    EXPECT_FALSE(a->isResumeRegistered());
    EXPECT_TRUE(b->isResumeRegistered());
    ASSERT_EQ(render->getResumeCount(), 2u);
    b->release();
    EXPECT_EQ(render->getResumeCount(), 1u);
    EXPECT_EQ(render->getResumeBuffer(0), c);
    a->release();
    c->release();
    EXPECT_EQ(render->getResumeCount(), 0u);
}

TEST_F(BufferMap, FailedMapsAnswerNullAndTheirUnmapDoesNothing) {
    nDraw::VertexBuffer* v = new nDraw::VertexBuffer(64, 1, nullptr);
    nDraw::VertexBuffer* s = new nDraw::VertexBuffer(64, 0, nullptr);
    {
        // No memory for the CPU block.
        RefusingAllocator refusing(1);
        device->clearLog();
        EXPECT_EQ(s->map(3), nullptr);
        EXPECT_EQ(refusing.refused, 1u);
        s->unmap();
        EXPECT_EQ(device->callTotal(), 0u);
    }
    // One map at a time: a second before the unmap is refused.
    ASSERT_NE(v->map(3), nullptr);
    EXPECT_EQ(v->map(4), nullptr);
    v->unmap();
    v->unmap();
    EXPECT_EQ(device->callCount(Call::Unmap), 1u);
    // A device map that fails ends the program, also with a code that has
    // no name of its own.
    device->injectFailure(Call::Map, 1, Result::NotCurrentlyAvailable);
    EXPECT_EXIT(v->map(3), ::testing::ExitedWithCode(1), "0x887A0022 : ");
    v->release();
    s->release();
}

TEST_F(BufferMap, RegistryCreationMakesAnEmptyBuffer) {
    for (const char* name : {"nDraw::VertexBuffer", "nDraw::IndexBuffer"}) {
        const VxDTI* dti = VxDTI::findByName(name);
        ASSERT_NE(dti, nullptr) << name;
        VxObject* o = dti->newInstance();
        ASSERT_NE(o, nullptr) << name;
        nDraw::Buffer* b = o->as<nDraw::Buffer>();
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->getSize(), 0u);
        if (nDraw::VertexBuffer* v = o->as<nDraw::VertexBuffer>()) {
            EXPECT_EQ(v->getHandle(), nullptr);
            EXPECT_EQ(v->map(3), nullptr);
            v->unmap();
        }
        b->release();
    }
    EXPECT_EQ(device->callTotal(), 0u);
}

TEST_F(BufferMap, FailedCreationEndsTheProgramNamingTheCall) {
    EXPECT_EXIT(
        {
            device->injectFailure(Call::CreateBuffer, 1, Result::OutOfMemory);
            new nDraw::VertexBuffer(64, 0, nullptr);
        },
        ::testing::ExitedWithCode(1),
        "ERR08 : Memory overrun\\.\\(IRender->getDevice\\(\\)->CreateBuffer\\(&desc,pinitvalues\\? &data : "
        "NULL,&mpVertexBuffer\\)VertexBuffer::create\\(\\) CreateBuffer\\)");
    nDraw::IndexBuffer* b = new nDraw::IndexBuffer(64, 1, nullptr);
    EXPECT_EXIT(
        {
            device->injectFailure(Call::Map, 1, Result::DeviceRemoved);
            b->map(3);
        },
        ::testing::ExitedWithCode(1),
        "DXGI_ERROR_DEVICE_REMOVED : IRender->getDeviceContext\\(\\)->Map\\(mpIndexBuffer,0,dmap,0,&mapped\\)"
        "IndexBuffer::map\\(\\) dmap");
    b->release();
}
