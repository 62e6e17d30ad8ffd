#pragma once
// Still pictures: converts a 24-bit BMP file into a JPEG file through
// libjpeg-turbo, and reads a JPEG file back into 24-bit R, G, B pixels.
//
// Plain functions; any thread.

#include <stdint.h>

#include <string>
#include <vector>

namespace platform::media {

// Reads the uncompressed 24-bit BMP at bmpPath (either path separator;
// bottom-up or top-down rows) and writes it as a baseline JPEG of the given
// quality (clamped to 1-100) to jpgPath. False, with a reason in *error
// when given, for a file that cannot be read, is not such a BMP, is cut
// short, or a JPEG that cannot be written (a partial JPEG is removed).
bool convertBmpToJpeg(const char* bmpPath, const char* jpgPath, int quality, std::string* error = nullptr);

// Decodes a JPEG file into rows of R, G, B bytes, top row first. False for
// a file that cannot be read or decoded.
bool readJpeg(const char* path, int* width, int* height, std::vector<uint8_t>* rgb);

}  // namespace platform::media
