#include "platform/windows/handler_address.h"

#include <string>

#include <gtest/gtest.h>

namespace orvanta::platform {
namespace {

TEST(WindowsHandlerAddress, StaysOneCommandLineArgumentWhateverItHolds) {
    struct Case {
        std::string address;
        std::string argument;
    };
    const Case cases[] = {
        {"https://example.org/a?b=1&c=%20d#frag", "https://example.org/a?b=1&c=%20d#frag"},
        // An opaque path keeps quotes and blanks after parsing; here they would end "%1".
        {"mailto:\" --new-window \"x@y.z", "mailto:%22%20--new-window%20%22x@y.z"},
        {"tel:+90 555\t111", "tel:+90%20555%09111"},
        {std::string("whatsapp:a\x01\x1f\x7f", 13), "whatsapp:a%01%1F%7F"},
        // What a command line does not split on stays as it is.
        {"mailto:a@b.c?x=^&y=|&z=<>", "mailto:a@b.c?x=^&y=|&z=<>"},
        {"https://\xC3\xBC.example/\xE2\x82\xAC", "https://\xC3\xBC.example/\xE2\x82\xAC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const Result<std::string> argument = handler_address(c.address);
        ASSERT_TRUE(argument.ok()) << argument.error().description;
        EXPECT_EQ(*argument, c.argument);
    }
}

TEST(WindowsHandlerAddress, TooLongIsAFailureNotACut) {
    const std::string head = "https://example.org/?q=";
    struct Case {
        std::string address;
        bool fits;
        std::string description;
    };
    const Case cases[] = {
        {head + std::string(MAX_HANDLER_ADDRESS_UNITS - head.size(), 'a'), true, ""},
        {head + std::string(MAX_HANDLER_ADDRESS_UNITS - head.size() + 1, 'a'), false,
         "the address is 2084 characters long; Windows hands at most 2083 to a handler"},
        // Counted after encoding: each blank becomes three characters.
        {head + std::string(686, ' ') + "aa", true, ""},
        {head + std::string(686, ' ') + "aaa", false,
         "the address is 2084 characters long; Windows hands at most 2083 to a handler"},
        // Counted in UTF-16 units, as Windows counts: two bytes of UTF-8, one unit.
        {head + [] {
             std::string fill;
             for (int i = 0; i < 2060; ++i) fill += "\xC3\xBC";
             return fill;
         }(),
         true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.size());
        const Result<std::string> argument = handler_address(c.address);
        EXPECT_EQ(argument.ok(), c.fits);
        if (!c.fits && !argument.ok()) {
            EXPECT_EQ(argument.error().description, c.description);
        }
    }
}

}  // namespace
}  // namespace orvanta::platform
