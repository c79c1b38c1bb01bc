// The channel's documents without Qt: a document is open from its hold until it goes, and
// then gone for good; tokens are checked, and a window's open documents are bounded.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/ops/documents.h"

namespace orvanta::toolkit::ops {
namespace {

std::string token(int n) {
    std::string text = std::to_string(n);
    return std::string(DOCUMENT_TOKEN_LENGTH - text.size(), '0') + text;
}

TEST(Documents, TokensAreThirtyTwoLowerCaseHexDigits) {
    for (const char* good : {"0123456789abcdef0123456789abcdef", "ffffffffffffffffffffffffffffffff"}) {
        EXPECT_TRUE(is_document_token(good)) << good;
    }
    for (const char* bad : {"", "0123456789abcdef0123456789abcde", "0123456789abcdef0123456789abcdef0",
                            "0123456789ABCDEF0123456789abcdef", "0123456789abcdef0123456789abcdeg",
                            "../456789abcdef0123456789abcdef0", "0123456789abcdef%123456789abcdef"}) {
        EXPECT_FALSE(is_document_token(bad)) << bad;
    }
}

TEST(Documents, OpenUntilGoneThenNeverAgain) {
    DocumentRegistry documents;
    EXPECT_EQ(documents.state(token(1)), DocumentState::Unknown);
    ASSERT_TRUE(documents.open(token(1), "main"));
    EXPECT_EQ(documents.state(token(1)), DocumentState::Open);
    EXPECT_EQ(documents.window_of(token(1)), "main");
    EXPECT_FALSE(documents.open(token(1), "main")) << "a second hold of one document";
    EXPECT_FALSE(documents.open("not a token", "main"));

    EXPECT_TRUE(documents.close(token(1)));
    EXPECT_FALSE(documents.close(token(1)));
    EXPECT_EQ(documents.state(token(1)), DocumentState::Gone);
    EXPECT_EQ(documents.window_of(token(1)), std::nullopt);
    EXPECT_FALSE(documents.open(token(1), "main")) << "a gone document does not come back";
}

TEST(Documents, AWindowClosingEndsItsDocumentsOnly) {
    DocumentRegistry documents;
    ASSERT_TRUE(documents.open(token(1), "main"));
    ASSERT_TRUE(documents.open(token(2), "main"));
    ASSERT_TRUE(documents.open(token(3), "other"));
    EXPECT_EQ(documents.close_window("main"), (std::vector<std::string>{token(1), token(2)}));
    EXPECT_EQ(documents.state(token(2)), DocumentState::Gone);
    EXPECT_EQ(documents.state(token(3)), DocumentState::Open);
    EXPECT_TRUE(documents.close_window("main").empty());
}

TEST(Documents, BoundedPerWindowAndInWhatIsRemembered) {
    DocumentRegistry documents(DocumentLimits{2, 2});
    ASSERT_TRUE(documents.open(token(1), "main"));
    ASSERT_TRUE(documents.open(token(2), "main"));
    EXPECT_FALSE(documents.open(token(3), "main")) << "the window is at its bound";
    EXPECT_TRUE(documents.open(token(3), "other"));
    ASSERT_TRUE(documents.close(token(1)));
    EXPECT_TRUE(documents.open(token(4), "main")) << "room again once one has gone";

    ASSERT_TRUE(documents.close(token(2)));
    ASSERT_TRUE(documents.close(token(3)));
    EXPECT_EQ(documents.state(token(1)), DocumentState::Unknown) << "the oldest gone token is forgotten";
    EXPECT_EQ(documents.state(token(2)), DocumentState::Gone);
    EXPECT_EQ(documents.state(token(3)), DocumentState::Gone);
}

}  // namespace
}  // namespace orvanta::toolkit::ops
