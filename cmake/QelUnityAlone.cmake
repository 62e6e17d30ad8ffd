# Sources compiled alone rather than in a unity batch (see qel_unity_sources),
# each for the reason beside it. Every other source keeps its file-local
# names (anonymous namespaces, statics, macros, file-wide using-directives)
# unique within its folder, so that any cut of a folder into batches
# compiles: a folder as one batch (-DQEL_UNITY_BATCH_SIZE=100000) shows a
# clash whatever the batches of the day. Each source also includes what it
# uses itself: a missing include shows only in a cut that puts the source
# first in its batch (a build without batches, -DQEL_UNITY_BUILD=OFF, puts
# every source first).
set(QEL_UNITY_ALONE)
# The center record test replaces the global allocation functions to count
# allocations; inside a batch GCC would pair the other sources' inlined
# `new` with its `delete` and refuse the mismatch.
list(APPEND QEL_UNITY_ALONE game/center/tests/center_record_test.cpp)
# The GL tests' X11 read-back includes the X11 headers, whose macros (None,
# Bool, Status, True, ...) would rename the enumerators and names of every
# source after it in a batch; it is small and includes no test framework.
list(APPEND QEL_UNITY_ALONE platform/gpu/tests/GlXPixels.cpp)
# So does the GL back end's window shown from memory.
list(APPEND QEL_UNITY_ALONE platform/gpu/gl/GlXImage.cpp)
