#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Small baseline JPEG pictures for the covers of generated drafts, so that a window listing
// generated drafts shows real pictures.
namespace vorlane::gen {

// Encodes an RGB picture (3 bytes a pixel, rows top to bottom) as a baseline JFIF JPEG with
// the standard tables, no chroma subsampling; quality 1 to 100. Empty when the sizes do not
// fit the pixels or exceed 65535.
std::string EncodeJpeg(int width, int height, const std::vector<std::uint8_t>& rgb,
                       int quality = 85);

// The RGB pixels of a generated cover: a sky in colours drawn from the seed, a sun, and
// ground below a horizon.
std::vector<std::uint8_t> CoverPixels(int width, int height, std::uint32_t seed);

// A 160 by 90 cover for the draft with this seed.
std::string CoverJpeg(std::uint32_t seed);

} // namespace vorlane::gen
