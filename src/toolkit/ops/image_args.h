#pragma once
// The checks on what a page hands over to make an image, before any decoder sees it: sizes
// within bounds, a pixel buffer of exactly width x height x 4 bytes, byte arrays of bytes.

#include <cstddef>
#include <cstdint>
#include <vector>
#include <nlohmann/json.hpp>

#include "common/result.h"

namespace orvanta::toolkit::ops {

// The largest image a page may make or decode: 8192 pixels a side, 4096 x 4096 pixels in
// all (64 MiB of RGBA), and 16 MiB of encoded bytes or file.
inline constexpr std::uint32_t MAX_IMAGE_SIDE = 8192;
inline constexpr std::uint64_t MAX_IMAGE_PIXELS = std::uint64_t{4096} * 4096;
inline constexpr std::size_t MAX_ENCODED_IMAGE_BYTES = std::size_t{16} << 20;
// The largest image whose pixels a page may read back: the reply is a JSON array of every
// byte, some ten times the pixels' size in memory while it is built.
inline constexpr std::uint64_t MAX_READ_BACK_PIXELS = std::uint64_t{1024} * 1024;

struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;  // rows top to bottom, 4 bytes a pixel, no padding
};

// A size within the bounds above (also for what a decoder reports before it decodes).
Status check_image_size(std::int64_t width, std::int64_t height);

// {"width", "height", "rgba": [bytes]}.
Result<RgbaImage> rgba_image_argument(const nlohmann::json& args);

// A member that is an array of whole numbers 0-255, at most `limit` long.
Result<std::vector<std::uint8_t>> byte_array_argument(const nlohmann::json& args, const char* name, std::size_t limit);

}  // namespace orvanta::toolkit::ops
