// What a page must hand over to make an image from pixels or bytes, checked before any
// decoder or allocation sees it.

#include <gtest/gtest.h>

#include <string>

#include "toolkit/ops/image_args.h"

namespace orvanta::toolkit::ops {
namespace {

using Json = nlohmann::json;

// The byte count is given apart from width and height so that a case can make them disagree, and
// the Json parameters let it pass a text, a fraction or a negative number where a whole number
// belongs.
Json rgba_call(Json width, Json height, std::size_t bytes, Json fill = 7) {
    Json rgba = Json::array();
    for (std::size_t i = 0; i < bytes; ++i) rgba.push_back(fill);
    return {{"width", width}, {"height", height}, {"rgba", rgba}};
}

TEST(ImageArguments, RgbaPixels) {
    // Four bytes a pixel: 2 * 1 * 4 = 8 values, returned in the order given.
    auto two_by_one = rgba_image_argument(Json{{"width", 2}, {"height", 1}, {"rgba", {1, 2, 3, 4, 250, 251, 252, 255}}});
    ASSERT_TRUE(two_by_one) << two_by_one.error().description;
    EXPECT_EQ(two_by_one->width, 2u);
    EXPECT_EQ(two_by_one->height, 1u);
    EXPECT_EQ(two_by_one->rgba, (std::vector<std::uint8_t>{1, 2, 3, 4, 250, 251, 252, 255}));

    struct Bad {
        const char* what;
        Json args;
    };
    // Zero width comes with zero bytes, so the length agrees (0 * 1 * 4 = 0) and the size itself
    // must be refused. The wrapping case works alike: 65536 * 65536 * 4 is 0 in 32 bits, which
    // would match its empty array.
    const Bad bad[] = {
        {"one byte short", rgba_call(2, 2, 15)},
        {"one byte over", rgba_call(2, 2, 17)},
        {"no pixels at all", rgba_call(1, 1, 0)},
        {"zero width", rgba_call(0, 1, 0)},
        {"negative height", rgba_call(1, -1, 4)},
        {"fractional width", rgba_call(1.5, 1, 4)},
        {"width as text", rgba_call("1", 1, 4)},
        {"a byte above 255", rgba_call(1, 1, 4, 256)},
        {"a negative byte", rgba_call(1, 1, 4, -1)},
        {"a byte as text", rgba_call(1, 1, 4, "7")},
        {"too wide", rgba_call(MAX_IMAGE_SIDE + 1, 1, 0)},
        {"too many pixels", rgba_call(8192, 8192, 0)},
        // width * height * 4 wraps a 32-bit count: must not pass as a small image
        {"size that wraps", rgba_call(65536, 65536, 0)},
        {"rgba missing", Json{{"width", 1}, {"height", 1}}},
        {"rgba not an array", Json{{"width", 1}, {"height", 1}, {"rgba", "AAAA"}}},
        {"not an object", Json::array()},
    };
    for (const Bad& b : bad) EXPECT_FALSE(rgba_image_argument(b.args)) << b.what;
}

TEST(ImageArguments, SizesAndByteArrays) {
    EXPECT_TRUE(check_image_size(1, 1));
    // The pixel count is bounded apart from the sides. 4096 * 4096 = 16777216 passes and one more
    // column fails, though a side of 8192 is fine when the other is 16.
    EXPECT_TRUE(check_image_size(4096, 4096));
    EXPECT_TRUE(check_image_size(8192, 16));
    EXPECT_FALSE(check_image_size(4097, 4096));
    EXPECT_FALSE(check_image_size(0, 5));

    // The last argument is the largest number of elements allowed; three of three still pass.
    EXPECT_EQ(byte_array_argument(Json{{"bytes", {0, 255, 137}}}, "bytes", 3).value(),
              (std::vector<std::uint8_t>{0, 255, 137}));
    // An empty array is a valid value here, while a missing key, tested below, is a failure.
    EXPECT_TRUE(byte_array_argument(Json{{"bytes", Json::array()}}, "bytes", 3));
    EXPECT_FALSE(byte_array_argument(Json{{"bytes", {1, 2, 3, 4}}}, "bytes", 3)) << "over the limit";
    // JSON true is not taken as the number 1, and one bad element fails the whole array.
    EXPECT_FALSE(byte_array_argument(Json{{"bytes", {1, true}}}, "bytes", 3));
    EXPECT_FALSE(byte_array_argument(Json{{"bytes", {1.25}}}, "bytes", 3));
    EXPECT_FALSE(byte_array_argument(Json{{"other", {1}}}, "bytes", 3));
}

}  // namespace
}  // namespace orvanta::toolkit::ops
