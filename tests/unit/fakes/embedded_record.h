#pragma once
// The configuration record as the shell builds it at start-up, built once for a test
// program; a failure to build it fails the test that asked.

#include <gtest/gtest.h>

#include "config/embedded_config.h"

namespace orvanta::testing {

inline const config::EmbeddedConfig& embedded_record() {
    static const config::EmbeddedConfig config = [] {
        auto made = config::make_embedded_config();
        EXPECT_TRUE(made.ok()) << made.error().description;
        return std::move(made).value();
    }();
    return config;
}

}  // namespace orvanta::testing
