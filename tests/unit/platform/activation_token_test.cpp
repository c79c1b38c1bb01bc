// The desktop's activation token is in the environment only while a window is activated with
// it, whatever was there before, and a token never outlives its call.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace orvanta::platform {
namespace {

std::optional<std::string> token_in_environment() {
    const char* value = std::getenv("XDG_ACTIVATION_TOKEN");
    return value ? std::optional<std::string>(value) : std::nullopt;
}

TEST(ActivationToken, InTheEnvironmentOnlyDuringTheCall) {
    struct Case {
        const char* what;
        std::optional<std::string> before;  // the variable as the start left it
        std::string token;
        std::optional<std::string> seen;    // what the activation finds
    };
    const Case cases[] = {
        {"a token, nothing before", std::nullopt, "handed-over_1.2", "handed-over_1.2"},
        {"the start's token is replaced", "from-the-start", "handed-over", "handed-over"},
        {"no token: the start's one is not used either", "from-the-start", "", std::nullopt},
        {"a long token", std::nullopt, std::string(15 * 1024, 'k'), std::string(15 * 1024, 'k')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.before) {
            ::setenv("XDG_ACTIVATION_TOKEN", c.before->c_str(), 1);
        } else {
            ::unsetenv("XDG_ACTIVATION_TOKEN");
        }
        std::optional<std::string> seen;
        int calls = 0;
        with_activation_token(c.token, [&] {
            ++calls;
            seen = token_in_environment();
        });
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(seen, c.seen);
        EXPECT_EQ(token_in_environment(), std::nullopt);
    }
}

TEST(ActivationToken, EachCallSeesItsOwnToken) {
    // One buffer serves every call: a later token must not show an earlier one's tail.
    for (const std::string& token : {std::string(300, 'a'), std::string("b"), std::string(20, 'c')}) {
        std::optional<std::string> seen;
        with_activation_token(token, [&] { seen = token_in_environment(); });
        EXPECT_EQ(seen, token);
    }
    EXPECT_EQ(token_in_environment(), std::nullopt);
}

}  // namespace
}  // namespace orvanta::platform
