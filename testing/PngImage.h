#pragma once
// Pictures that graphics tests compare with reference PNG files under their
// folder's tests/data: an RGBA8 picture, reading and writing PNG (libpng),
// and a comparison with a tolerance per channel and a bound on differing
// pixels.
//
// QEL_GPU_REGENERATE=1 in the environment writes the pictures drawn as the
// new references instead of comparing with them.

#include <gtest/gtest.h>
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testing_image {

// An RGBA8 picture, row 0 on top.
struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* at(uint32_t x, uint32_t y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// A rectangle of a picture, in pixels.
struct Area {
    uint32_t x, y, width, height;
};

// Paints the part of the picture that the area covers opaque black (what a
// comparison is to leave out, in the picture and its reference alike).
inline void maskOut(Image* p, const Area& r) {
    for (uint32_t y = r.y; y < r.y + r.height && y < p->height; ++y)
        for (uint32_t x = r.x; x < r.x + r.width && x < p->width; ++x) {
            uint8_t* px = &p->rgba[(size_t{y} * p->width + x) * 4];
            px[0] = px[1] = px[2] = 0;
            px[3] = 255;
        }
}

inline bool writePng(const std::string& path, const Image& image) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    if (png && info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, f);
        png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (uint32_t y = 0; y < image.height; ++y) png_write_row(png, const_cast<png_bytep>(image.at(0, y)));
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    fclose(f);
    return ok;
}

inline bool readPng(const std::string& path, Image* image) {
    png_image p;
    memset(&p, 0, sizeof p);
    p.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&p, path.c_str())) return false;
    p.format = PNG_FORMAT_RGBA;
    image->width = p.width;
    image->height = p.height;
    image->rgba.assign(PNG_IMAGE_SIZE(p), 0);
    const bool ok = png_image_finish_read(&p, nullptr, image->rgba.data(), 0, nullptr) != 0;
    png_image_free(&p);
    return ok;
}

// The reference of that name in the test folder's data.
inline std::string dataPath(const std::string& name) { return std::string(QEL_TEST_DATA_DIR) + "/" + name + ".png"; }

inline bool regenerating() {
    const char* v = getenv("QEL_GPU_REGENERATE");
    return v && *v && strcmp(v, "0") != 0;
}

// Whether the pixel at (x, y) is that colour, give or take `tolerance` per
// channel.
inline ::testing::AssertionResult isColour(const Image& image, uint32_t x, uint32_t y, int r, int g, int b, int a,
                                           int tolerance = 1) {
    if (x >= image.width || y >= image.height) return ::testing::AssertionFailure() << x << "," << y << " is outside";
    const uint8_t* p = image.at(x, y);
    const int want[4] = {r, g, b, a};
    for (int c = 0; c < 4; ++c)
        if (abs(int(p[c]) - want[c]) > tolerance)
            return ::testing::AssertionFailure()
                << "pixel " << x << "," << y << " is " << int(p[0]) << "," << int(p[1]) << "," << int(p[2]) << ","
                << int(p[3]) << ", not " << r << "," << g << "," << b << "," << a;
    return ::testing::AssertionSuccess();
}

// How many pixels of two pictures of one size have a channel further off
// than channelTolerance; the first of them in *firstX, *firstY.
inline uint32_t differingPixels(const Image& a, const Image& b, int channelTolerance, uint32_t* firstX = nullptr,
                                uint32_t* firstY = nullptr) {
    uint32_t differing = 0;
    for (uint32_t y = 0; y < a.height; ++y)
        for (uint32_t x = 0; x < a.width; ++x) {
            const uint8_t *pa = a.at(x, y), *pb = b.at(x, y);
            for (int c = 0; c < 4; ++c)
                if (abs(int(pa[c]) - int(pb[c])) > channelTolerance) {
                    if (differing == 0 && firstX && firstY) *firstX = x, *firstY = y;
                    ++differing;
                    break;
                }
        }
    return differing;
}

// Compares with the reference: no channel further off than channelTolerance
// in more than maxDiffering pixels. Writes the reference when regenerating,
// and the picture drawn beside the build when it differs.
inline ::testing::AssertionResult matchesReference(const std::string& name, const Image& image,
                                                   int channelTolerance = 2, uint32_t maxDiffering = 0) {
    const std::string path = dataPath(name);
    if (regenerating()) {
        if (!writePng(path, image)) return ::testing::AssertionFailure() << "cannot write " << path;
        return ::testing::AssertionSuccess();
    }
    Image reference;
    if (!readPng(path, &reference))
        return ::testing::AssertionFailure() << "no reference " << path << " (QEL_GPU_REGENERATE=1 writes it)";
    if (reference.width != image.width || reference.height != image.height)
        return ::testing::AssertionFailure() << name << ": " << image.width << "x" << image.height
                                             << " drawn, reference " << reference.width << "x" << reference.height;
    uint32_t firstX = 0, firstY = 0;
    const uint32_t differing = differingPixels(image, reference, channelTolerance, &firstX, &firstY);
    if (differing <= maxDiffering) return ::testing::AssertionSuccess();
    writePng(name + ".drawn.png", image);
    const uint8_t *a = image.at(firstX, firstY), *b = reference.at(firstX, firstY);
    return ::testing::AssertionFailure() << name << ": " << differing << " pixels differ (first at " << firstX << ","
                                         << firstY << ": " << int(a[0]) << "," << int(a[1]) << "," << int(a[2]) << ","
                                         << int(a[3]) << " against " << int(b[0]) << "," << int(b[1]) << ","
                                         << int(b[2]) << "," << int(b[3]) << "); drawn picture in " << name
                                         << ".drawn.png";
}

}  // namespace testing_image
