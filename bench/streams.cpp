// Stream throughput: the buffered reader and writer over a memory stream
// against a plain memcpy loop of the same bytes, and the engine's Blowfish
// (electronic codebook) against OpenSSL's, in the same run.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine/core/VxCipher.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxStreamReader.h"
#include "engine/core/VxStreamWriter.h"

#ifdef QEL_BENCH_OPENSSL
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>
#endif

namespace {

constexpr u32 kValueCount = 256 * 1024;  // 1 MB of 32-bit values
// One buffer holds 1024 of the 4-byte values, so a 1 MB pass goes through 256 buffers' worth of
// data.
constexpr u32 kBufferSize = 4096;  // what the loaders use
// Must stay a multiple of 8, Blowfish's block size, because the OpenSSL loop steps through it 8
// bytes at a time.
constexpr u32 kCipherBytes = 64 * 1024;
// An array rather than a pointer, because the OpenSSL set-up takes the key length from sizeof.
const char kKey[] = "benchmark pass phrase";

std::vector<u8> sourceBytes() {
    std::vector<u8> bytes(kValueCount * 4);
    for (u32 i = 0; i < kValueCount; ++i) {
        // Every i is below 2^18, so i * 0.5 is exact in an f32. The u32 benchmarks read the same
        // bytes as plain bit patterns.
        const f32 f = static_cast<f32>(i) * 0.5f;
        std::memcpy(bytes.data() + 4 * i, &f, 4);
    }
    return bytes;
}

// --- reading ---

// Each value read lands in an array, as a loader fills its records.
template <class T>
void readerLoop(benchmark::State& state) {
    std::vector<u8> bytes = sourceBytes();
    std::vector<T> values(kValueCount);
    VxMemoryStream stream(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    for (auto _ : state) {
        // The previous pass left the stream at its end, so it is rewound before a new reader is
        // attached. Building the reader is part of the timed pass.
        stream.seek(0, VxStream::ORIGIN_BEGIN);
        VxStreamReader reader(&stream, kBufferSize);
        T* out = values.data();
        for (u32 i = 0; i < kValueCount; ++i) {
            // Picks the call at compile time from T: 0.5 cast to u32 truncates to 0 and selects
            // readU32, while as f32 it stays 0.5 and selects readF32.
            if constexpr (static_cast<T>(0.5) != 0) {
                out[i] = reader.readF32();
            } else {
                out[i] = reader.readU32();
            }
        }
        // Exposing the pointer and then clobbering memory makes the compiler treat the array as
        // read, so the stores into it can't be dropped.
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kValueCount * 4);
}

template <class T>
void memcpyReadLoop(benchmark::State& state) {
    std::vector<u8> bytes = sourceBytes();
    std::vector<T> values(kValueCount);
    for (auto _ : state) {
        const u8* p = bytes.data();
        benchmark::DoNotOptimize(p);
        T* out = values.data();
        // One 4-byte copy per value, not one large memcpy, so that the baseline has the same loop
        // shape as the reader.
        for (u32 i = 0; i < kValueCount; ++i) std::memcpy(&out[i], p + 4 * i, 4);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kValueCount * 4);
}

void BM_ReaderU32(benchmark::State& state) { readerLoop<u32>(state); }
void BM_MemcpyReadU32(benchmark::State& state) { memcpyReadLoop<u32>(state); }
void BM_ReaderF32(benchmark::State& state) { readerLoop<f32>(state); }
void BM_MemcpyReadF32(benchmark::State& state) { memcpyReadLoop<f32>(state); }

// --- writing ---

// Each value written comes from an array, as a saver walks its records.
template <class T>
std::vector<T> sourceValues() {
    std::vector<T> values(kValueCount);
    // The largest value is 262143 * 3 = 786429, which fits a u32 and is still exact in an f32.
    for (u32 i = 0; i < kValueCount; ++i) values[i] = static_cast<T>(i) * static_cast<T>(3);
    return values;
}

template <class T>
void writerLoop(benchmark::State& state) {
    const std::vector<T> values = sourceValues<T>();
    std::vector<u8> bytes(kValueCount * 4);
    VxMemoryStream stream(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_WRITE);
    for (auto _ : state) {
        // The stream covers exactly one pass of output, so without the rewind a second pass would
        // start at its end.
        stream.seek(0, VxStream::ORIGIN_BEGIN);
        VxStreamWriter writer(&stream, kBufferSize, 0);
        const T* in = values.data();
        benchmark::DoNotOptimize(in);
        for (u32 i = 0; i < kValueCount; ++i) {
            if constexpr (static_cast<T>(0.5) != 0) {
                writer.writeF32(in[i]);
            } else {
                writer.writeU32(in[i]);
            }
        }
        // close() comes before the bytes are observed and inside the timed pass, so its work on
        // values still in the buffer is counted.
        writer.close();
        benchmark::DoNotOptimize(bytes.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kValueCount * 4);
}

template <class T>
void memcpyWriteLoop(benchmark::State& state) {
    const std::vector<T> values = sourceValues<T>();
    std::vector<u8> bytes(kValueCount * 4);
    for (auto _ : state) {
        u8* p = bytes.data();
        const T* in = values.data();
        benchmark::DoNotOptimize(p);
        benchmark::DoNotOptimize(in);
        // The same values in the same order as writerLoop, stored straight into the array with no
        // stream or buffer between.
        for (u32 i = 0; i < kValueCount; ++i) std::memcpy(p + 4 * i, &in[i], 4);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kValueCount * 4);
}

void BM_WriterU32(benchmark::State& state) { writerLoop<u32>(state); }
void BM_MemcpyWriteU32(benchmark::State& state) { memcpyWriteLoop<u32>(state); }
void BM_WriterF32(benchmark::State& state) { writerLoop<f32>(state); }
void BM_MemcpyWriteF32(benchmark::State& state) { memcpyWriteLoop<f32>(state); }

// --- Blowfish, electronic codebook ---

void BM_BlowfishEncipher(benchmark::State& state) {
    VxCipher cipher;
    // The key is set before initialise(), and both run ahead of the loop, so key set-up is not
    // part of the measured rate.
    cipher.setKey(kKey);
    cipher.initialise();
    std::vector<u8> data(kCipherBytes, 0x5A);
    for (auto _ : state) {
        // Source and destination are the same buffer, so each pass enciphers the previous pass's
        // output. That doesn't matter here, since Blowfish does the same rounds whatever the data.
        cipher.encipher(data.data(), data.data(), kCipherBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kCipherBytes);
}

void BM_BlowfishDecipher(benchmark::State& state) {
    VxCipher cipher;
    cipher.setKey(kKey);
    cipher.initialise();
    // This fill was never enciphered. In codebook mode any 8-byte block can be deciphered on its
    // own, so the timing needs no real ciphertext.
    std::vector<u8> data(kCipherBytes, 0x5A);
    for (auto _ : state) {
        cipher.decipher(data.data(), data.data(), kCipherBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kCipherBytes);
}

#ifdef QEL_BENCH_OPENSSL
// One loop serves both directions; direction is BF_ENCRYPT or BF_DECRYPT and goes unchanged to
// each block call.
void opensslLoop(benchmark::State& state, int direction) {
    BF_KEY key;
    // The - 1 leaves out the string's terminating zero, so the key is the phrase's 21 characters.
    BF_set_key(&key, static_cast<int>(sizeof(kKey) - 1), reinterpret_cast<const unsigned char*>(kKey));
    std::vector<u8> data(kCipherBytes, 0x5A);
    for (auto _ : state) {
        // BF_ecb_encrypt handles a single 8-byte block, so a pass makes 65536 / 8 = 8192 calls,
        // where VxCipher takes the whole buffer in one.
        for (u32 i = 0; i < kCipherBytes; i += 8) BF_ecb_encrypt(data.data() + i, data.data() + i, &key, direction);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kCipherBytes);
}

void BM_OpenSSLBlowfishEncipher(benchmark::State& state) { opensslLoop(state, BF_ENCRYPT); }
void BM_OpenSSLBlowfishDecipher(benchmark::State& state) { opensslLoop(state, BF_DECRYPT); }
#endif

}  // namespace

// Each engine benchmark is registered just before its memcpy counterpart, which puts the two on
// neighbouring lines of the report.
BENCHMARK(BM_ReaderU32);
BENCHMARK(BM_MemcpyReadU32);
BENCHMARK(BM_ReaderF32);
BENCHMARK(BM_MemcpyReadF32);
BENCHMARK(BM_WriterU32);
BENCHMARK(BM_MemcpyWriteU32);
BENCHMARK(BM_WriterF32);
BENCHMARK(BM_MemcpyWriteF32);
BENCHMARK(BM_BlowfishEncipher);
BENCHMARK(BM_BlowfishDecipher);
#ifdef QEL_BENCH_OPENSSL
// Registered under the same macro that compiles the functions, so a build without OpenSSL still
// links and runs the rest.
BENCHMARK(BM_OpenSSLBlowfishEncipher);
BENCHMARK(BM_OpenSSLBlowfishDecipher);
#endif

// The library's stock main prints no ratios; compare the pairs through the byte rates set by
// SetBytesProcessed.
BENCHMARK_MAIN();
