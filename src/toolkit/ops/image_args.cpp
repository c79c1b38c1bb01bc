/*
 * Turns the JSON arguments of a call into a byte vector or an RGBA image, or into an error that
 * says what is wrong. For an image, both sides are read and bounded first; only then is the
 * expected byte count computed and passed on as the limit for the pixel array. That order keeps
 * the multiplication in range and lets an overlong array be turned away by its length, before
 * memory is reserved for a copy.
 */
#include "toolkit/ops/image_args.h"

#include <string>

namespace orvanta::toolkit::ops {
namespace {

// A JSON number written as 8.0 is held as a float and refused here. The sign and the upper bound
// are left to check_image_size.
Result<std::int64_t> dimension(const nlohmann::json& args, const char* name) {
    if (!args.is_object() || !args.contains(name) || !args[name].is_number_integer()) {
        return make_error(std::string("the argument \"") + name + "\" must be a whole number");
    }
    return args[name].get<std::int64_t>();
}

}  // namespace

Status check_image_size(std::int64_t width, std::int64_t height) {
    if (width <= 0 || height <= 0) return make_error("an image needs a width and a height above 0");
    if (width > MAX_IMAGE_SIDE || height > MAX_IMAGE_SIDE) {
        return make_error("an image may be at most " + std::to_string(MAX_IMAGE_SIDE) + " pixels a side");
    }
    // The side limit has to come first: with both sides at most 8192 the product stays below 2^27
    // and cannot wrap. It does not replace this check, since 8192 x 8192 is four times the pixel
    // limit, while 8192 x 2048 meets it exactly and passes.
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > MAX_IMAGE_PIXELS) {
        return make_error("an image may have at most " + std::to_string(MAX_IMAGE_PIXELS) + " pixels");
    }
    return {};
}

Result<std::vector<std::uint8_t>> byte_array_argument(const nlohmann::json& args, const char* name,
                                                       std::size_t limit) {
    if (!args.is_object() || !args.contains(name) || !args[name].is_array()) {
        return make_error(std::string("the argument \"") + name + "\" must be an array of bytes");
    }
    const nlohmann::json& array = args[name];
    if (array.size() > limit) {
        return make_error(std::string("the argument \"") + name + "\" may hold at most " + std::to_string(limit) +
                          " bytes");
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(array.size());
    for (const nlohmann::json& element : array) {
        // An unsigned number too large for int64_t converts to a negative one, so the first
        // comparison refuses it.
        if (!element.is_number_integer() || element.get<std::int64_t>() < 0 || element.get<std::int64_t>() > 255) {
            return make_error(std::string("the argument \"") + name + "\" must hold whole numbers from 0 to 255");
        }
        bytes.push_back(static_cast<std::uint8_t>(element.get<std::int64_t>()));
    }
    return bytes;
}

Result<RgbaImage> rgba_image_argument(const nlohmann::json& args) {
    auto width = dimension(args, "width");
    if (!width) return width.error();
    auto height = dimension(args, "height");
    if (!height) return height.error();
    if (Status size = check_image_size(*width, *height); !size) return size.error();
    const std::size_t expected = static_cast<std::size_t>(*width) * static_cast<std::size_t>(*height) * 4;
    auto rgba = byte_array_argument(args, "rgba", expected);
    if (!rgba) return rgba.error();
    // The limit passed above only stops arrays that are too long. For a 2 x 2 image, 17 bytes fail
    // there and 15 fail here.
    if (rgba->size() != expected) {
        return make_error("\"rgba\" holds " + std::to_string(rgba->size()) + " bytes; a " +
                          std::to_string(*width) + " x " + std::to_string(*height) + " image needs " +
                          std::to_string(expected));
    }
    return RgbaImage{static_cast<std::uint32_t>(*width), static_cast<std::uint32_t>(*height), std::move(rgba).value()};
}

}  // namespace orvanta::toolkit::ops
