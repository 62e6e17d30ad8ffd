/*
 * Turns a BMP read whole into memory into a JPEG file, and decodes a JPEG file into packed RGB
 * rows. convertBmpToJpeg checks the header fields it relies on before it opens the output, then
 * reorders the pixels to top-down RGB and passes them to encode. readJpeg opens its file and lets
 * decode fill the caller's buffers. Both libjpeg helpers leave a fatal library error by a long
 * jump and return false; the FILE handles stay with their callers, which close them after either
 * result.
 */
#include "platform/media/StillImage.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "platform/fs/Path.h"

namespace platform::media {

namespace {

constexpr uint32_t kMaxJpegSide = 65500;  // the largest side a JPEG can hold

uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
        static_cast<uint32_t>(p[3]) << 24;
}
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

bool readWhole(const std::string& path, std::vector<uint8_t>* out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out->insert(out->end(), chunk, chunk + n);
    // fread returns 0 both at the end of the file and on an error, so ferror has to tell the two
    // apart before the close.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

struct ErrorJump {
    // Stays the first member: libjpeg keeps a pointer to it, and onJpegError casts that pointer
    // back to the whole ErrorJump.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// error_exit must not return to libjpeg; the jump lands at the setjmp in encode or decode, which
// then gives 1.
void onJpegError(j_common_ptr info) {
    ErrorJump* e = reinterpret_cast<ErrorJump*>(info->err);
    std::longjmp(e->jump, 1);
}

bool setError(std::string* error, const char* text) {
    if (error) *error = text;
    return false;
}

// Writes the JPEG; kept apart from the BMP reading so that no C++ object
// with a destructor lives across the error jump.
bool encode(FILE* out, const uint8_t* rgb, uint32_t width, uint32_t height, int quality) {
    jpeg_compress_struct c;
    ErrorJump err;
    c.err = jpeg_std_error(&err.base);
    err.base.error_exit = onJpegError;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&c);
        return false;
    }
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, out);
    c.image_width = width;
    c.image_height = height;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb + static_cast<size_t>(c.next_scanline) * width * 3);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return true;
}

// The size is stored before the pixels are decoded, so the outputs may already be changed when
// this returns false.
bool decode(FILE* in, int* width, int* height, std::vector<uint8_t>* rgb) {
    jpeg_decompress_struct d;
    ErrorJump err;
    d.err = jpeg_std_error(&err.base);
    err.base.error_exit = onJpegError;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&d);
        return false;
    }
    jpeg_create_decompress(&d);
    jpeg_stdio_src(&d, in);
    jpeg_read_header(&d, TRUE);
    // jpeg_read_header sets the output settings to defaults, so this has to come after it.
    d.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d);
    *width = static_cast<int>(d.output_width);
    *height = static_cast<int>(d.output_height);
    rgb->assign(static_cast<size_t>(d.output_width) * d.output_height * 3, 0);
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = rgb->data() + static_cast<size_t>(d.output_scanline) * d.output_width * 3;
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return true;
}

}  // namespace

bool convertBmpToJpeg(const char* bmpPath, const char* jpgPath, int quality, std::string* error) {
    if (!bmpPath || !jpgPath) return setError(error, "no file name");
    std::vector<uint8_t> bmp;
    if (!readWhole(fs::resolvePath(bmpPath), &bmp)) return setError(error, "the BMP cannot be read");
    // A file header of 14 bytes and an info header of 40 make 54, which keeps the fixed offsets
    // below in range.
    if (bmp.size() < 54 || le16(bmp.data()) != 0x4D42) return setError(error, "not a BMP file");
    const uint32_t offset = le32(&bmp[10]);
    const uint32_t infoSize = le32(&bmp[14]);
    const int32_t w = static_cast<int32_t>(le32(&bmp[18]));
    const int32_t h = static_cast<int32_t>(le32(&bmp[22]));
    if (infoSize < 40 || le16(&bmp[26]) != 1 || le16(&bmp[28]) != 24 || le32(&bmp[30]) != 0)
        return setError(error, "not an uncompressed 24-bit BMP");
    const bool topDown = h < 0;
    const uint32_t width = w > 0 ? static_cast<uint32_t>(w) : 0;
    // Negating as unsigned is defined even for the lowest int32_t, which becomes 0x80000000 and
    // fails the limit below; -8 becomes 8.
    const uint32_t height = topDown ? 0u - static_cast<uint32_t>(h) : static_cast<uint32_t>(h);
    if (width == 0 || height == 0 || width > kMaxJpegSide || height > kMaxJpegSide)
        return setError(error, "bad picture size");
    // Rows are padded to 4 bytes: 17 pixels are 408 bits, and (408 + 31) / 32 * 4 = 52 bytes hold
    // the 51 of colour.
    const size_t rowSize = (static_cast<size_t>(width) * 24 + 31) / 32 * 4;
    // The first test keeps the subtraction from wrapping, and dividing by the row size avoids a
    // product that could overflow.
    if (offset > bmp.size() || (bmp.size() - offset) / rowSize < height) return setError(error, "the BMP is cut short");

    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (uint32_t y = 0; y < height; ++y) {
        // A bottom-up file stores the last row first: with 8 rows, output row 0 comes from stored
        // row 7.
        const uint8_t* src = &bmp[offset + rowSize * (topDown ? y : height - 1 - y)];
        uint8_t* dst = &rgb[static_cast<size_t>(y) * width * 3];
        for (uint32_t x = 0; x < width; ++x) {
            dst[x * 3 + 0] = src[x * 3 + 2];
            dst[x * 3 + 1] = src[x * 3 + 1];
            dst[x * 3 + 2] = src[x * 3 + 0];
        }
    }
    const std::string outPath = fs::toSlashes(jpgPath);
    FILE* out = std::fopen(outPath.c_str(), "wb");
    if (!out) return setError(error, "the JPEG cannot be created");
    const int q = quality < 1 ? 1 : quality > 100 ? 100 : quality;
    bool ok = encode(out, rgb.data(), width, height, q);
    // fclose writes out what is still buffered, so a full disk may show only here.
    if (std::fclose(out) != 0) ok = false;
    if (!ok) {
        std::remove(outPath.c_str());
        return setError(error, "the JPEG cannot be written");
    }
    return true;
}

bool readJpeg(const char* path, int* width, int* height, std::vector<uint8_t>* rgb) {
    if (!path || !width || !height || !rgb) return false;
    FILE* in = std::fopen(fs::resolvePath(path).c_str(), "rb");
    if (!in) return false;
    const bool ok = decode(in, width, height, rgb);
    std::fclose(in);
    return ok;
}

}  // namespace platform::media
