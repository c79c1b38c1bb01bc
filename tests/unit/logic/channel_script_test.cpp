// The size of a call: the room the shell's world leaves a call's encoded operation and
// arguments is exactly what makes the whole request address as long as the engine carries.

#include <gtest/gtest.h>

#include <string>

#include "toolkit/ops/channel_script.h"
#include "toolkit/ops/documents.h"

namespace orvanta::toolkit::ops {
namespace {

TEST(ChannelScript, ACallThatFillsItsRoomIsTheLongestAddressTheEngineCarries) {
    for (const char* scheme : {"orvanta-ipc", "x"}) {
        SCOPED_TRACE(scheme);
        const std::string operation = "image.from_bytes";
        const std::size_t room = call_room(scheme);
        ASSERT_GT(room, operation.size());
        // the address as the world script builds it: base, token, "/", operation, "?", arguments
        const std::string address = channel_base(scheme) + std::string(DOCUMENT_TOKEN_LENGTH, 'a') + "/" +
                                    operation + "?" + std::string(room - operation.size(), '1');
        EXPECT_EQ(address.size(), MAX_CALL_ADDRESS);
        // and the script compares with that room, not with some other figure
        const std::string script = channel_world_script(scheme, "key", CallCarrier::Address);
        EXPECT_NE(script.find("ROOM = " + std::to_string(room) + ","), std::string::npos);
        EXPECT_NE(script.find("MAX = " + std::to_string(MAX_CALL_ADDRESS) + ","), std::string::npos);
    }
}

TEST(ChannelScript, TheHostsCarrierDecidesWhetherTheScriptSendsABodyAndHowLargeOne) {
    // BODY = 0 keeps the arguments in the address; any other figure is the body's bound,
    // which must be the one the host reads with.
    const struct {
        CallCarrier carrier;
        std::string body;
    } cases[] = {{CallCarrier::Address, "BODY = 0;"}, {CallCarrier::Body, "BODY = 16777216;"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const std::string script = channel_world_script("orvanta-ipc", "key", c.carrier);
        EXPECT_NE(script.find(c.body), std::string::npos);
    }
    // the host's refusal names the bound it reads with
    EXPECT_NE(BODY_REFUSAL_MESSAGE.find(" " + std::to_string(MAX_CALL_BODY) + " "), std::string_view::npos);
}

}  // namespace
}  // namespace orvanta::toolkit::ops
