// The XML object-file reader over arbitrary text, in the save mode that the
// input's length picks. The test classes of the object-file tests are
// registered; a document may also name any other registered class. A graph
// that loads is saved again in both forms, then every test object the load
// made is deleted.

#include <stddef.h>
#include <stdint.h>

#include <unordered_set>

#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxSerializer.h"

#define SERIALIZER_TEST_CLASSES_REGISTER
#include "testing/SerializerTestClasses.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SerTagType tag;
    static const bool registered = registerCustomPropertyType(&tag);
    (void)registered;
    if (size > (1u << 20)) return 0;

    std::unordered_set<VxObject*> made;
    gSerRegistry = &made;
    VxMemoryStream in(const_cast<uint8_t*>(data), uint32_t(size), VxMemoryStream::FLAG_READ);
    VxSerializer serializer;
    const s32 mode = s32(size % 3);
    if (VxObject* root = serializer.setObjectCapacity(0x10000).loadXml(&in, "fuzz", nullptr, mode)) {
        VxMemoryStream binary;
        serializer.setObjectCapacity(0x10000).saveBinary(&binary, 0x1234, root, VxSerializer::MODE_ALL);
        VxMemoryStream xml;
        serializer.setObjectCapacity(0x10000).saveXml(&xml, "fuzz", root, mode);
    }
    serDeleteAll(made);
    gSerRegistry = nullptr;
    return 0;
}
