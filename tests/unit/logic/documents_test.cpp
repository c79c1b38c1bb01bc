// The channel's documents without Qt: a document is open from its hold until it goes, and
// then gone for good; tokens are checked, and a window's open documents are bounded.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/ops/documents.h"

namespace orvanta::toolkit::ops {
namespace {

// Pads the decimal form of n with leading zeros to the full token length, so 12 becomes zeros
// ending in "12". Decimal digits are also lower-case hex digits, so the result passes
// is_document_token, and different numbers give different tokens. n must not be negative: a minus
// sign is no hex digit.
std::string token(int n) {
    std::string text = std::to_string(n);
    return std::string(DOCUMENT_TOKEN_LENGTH - text.size(), '0') + text;
}

TEST(Documents, TokensAreThirtyTwoLowerCaseHexDigits) {
    for (const char* good : {"0123456789abcdef0123456789abcdef", "ffffffffffffffffffffffffffffffff"}) {
        EXPECT_TRUE(is_document_token(good)) << good;
    }
    // The first three fail on length: empty, 31 and 33 digits. The other four are exactly 32
    // characters long, so only the character check can refuse them: upper case, "g", path
    // characters and a percent sign.
    for (const char* bad : {"", "0123456789abcdef0123456789abcde", "0123456789abcdef0123456789abcdef0",
                            "0123456789ABCDEF0123456789abcdef", "0123456789abcdef0123456789abcdeg",
                            "../456789abcdef0123456789abcdef0", "0123456789abcdef%123456789abcdef"}) {
        EXPECT_FALSE(is_document_token(bad)) << bad;
    }
}

TEST(Documents, OpenUntilGoneThenNeverAgain) {
    DocumentRegistry documents;
    EXPECT_EQ(documents.state(token(1)), DocumentState::Unknown);
    ASSERT_TRUE(documents.open(token(1), "main", 1));
    EXPECT_EQ(documents.state(token(1)), DocumentState::Open);
    EXPECT_EQ(documents.window_of(token(1)), "main");
    EXPECT_FALSE(documents.open(token(1), "main", 1)) << "the same hold of one document again";
    // open checks the token's form itself; a malformed one is refused like any other bad hold.
    EXPECT_FALSE(documents.open("not a token", "main", 1));

    EXPECT_TRUE(documents.close(token(1)));
    // Only the first close reports a change, and the document stays Gone rather than turning
    // Unknown.
    EXPECT_FALSE(documents.close(token(1)));
    EXPECT_EQ(documents.state(token(1)), DocumentState::Gone);
    EXPECT_EQ(documents.window_of(token(1)), std::nullopt);
    EXPECT_FALSE(documents.open(token(1), "main", 1)) << "a gone document does not come back";
}

TEST(Documents, AWindowClosingEndsItsDocumentsOnly) {
    DocumentRegistry documents;
    ASSERT_TRUE(documents.open(token(1), "main", 1));
    ASSERT_TRUE(documents.open(token(2), "main", 1));
    ASSERT_TRUE(documents.open(token(3), "other", 1));
    // The ended tokens come back in the order they were opened; the comparison is of vectors, so
    // order counts.
    EXPECT_EQ(documents.close_window("main"), (std::vector<std::string>{token(1), token(2)}));
    EXPECT_EQ(documents.state(token(2)), DocumentState::Gone);
    EXPECT_EQ(documents.state(token(3)), DocumentState::Open);
    EXPECT_TRUE(documents.close_window("main").empty());
}

TEST(Documents, BoundedPerWindowAndInWhatIsRemembered) {
    // Two open documents per window, eight in all and two gone tokens remembered. At most three
    // are open at once here, so the total never decides.
    DocumentRegistry documents(DocumentLimits{2, 8, 2});
    ASSERT_TRUE(documents.open(token(1), "main", 1));
    ASSERT_TRUE(documents.open(token(2), "main", 1));
    EXPECT_FALSE(documents.open(token(3), "main", 1)) << "the window is at its bound";
    EXPECT_TRUE(documents.open(token(4), "other", 1));
    ASSERT_TRUE(documents.close(token(1)));
    EXPECT_TRUE(documents.open(token(5), "main", 1)) << "room again once one has gone";

    ASSERT_TRUE(documents.close(token(2)));
    ASSERT_TRUE(documents.close(token(4)));
    // Tokens 1, 2 and 4 went in that order. With room for two, the close of 4 pushes out 1, which
    // then looks as if it had never been seen.
    EXPECT_EQ(documents.state(token(1)), DocumentState::Unknown) << "the oldest gone token is forgotten";
    EXPECT_EQ(documents.state(token(2)), DocumentState::Gone);
    EXPECT_EQ(documents.state(token(4)), DocumentState::Gone);
}

TEST(Documents, AHoldThatEndedIsTakenUpAgainByALaterHoldOfTheSameWindow) {
    // window.stop() in a living document cancels its hold; its script holds it again.
    DocumentRegistry documents;
    ASSERT_TRUE(documents.open(token(1), "main", 1));
    EXPECT_FALSE(documents.open(token(1), "main", 1)) << "the same hold again";
    EXPECT_TRUE(documents.open(token(1), "main", 2)) << "the next hold may come before the engine ends the last";
    // One release is enough although holds 1 and 2 were both accepted: holds are not counted, so
    // the second release finds nothing to end.
    EXPECT_TRUE(documents.release(token(1)));
    EXPECT_FALSE(documents.release(token(1)));
    EXPECT_EQ(documents.state(token(1)), DocumentState::Unheld);
    EXPECT_EQ(documents.window_of(token(1)), "main") << "what it made is still its own";
    EXPECT_FALSE(documents.open(token(1), "main", 2)) << "an old hold again";
    EXPECT_FALSE(documents.open(token(1), "other", 3)) << "from another window";
    // Hold 3 is above the last accepted one, 2. The refused try from "other" with the same number
    // did not use it up.
    ASSERT_TRUE(documents.open(token(1), "main", 3));
    EXPECT_EQ(documents.state(token(1)), DocumentState::Open);

    ASSERT_TRUE(documents.release(token(1)));
    EXPECT_TRUE(documents.close(token(1))) << "not held again in time: gone";
    EXPECT_EQ(documents.state(token(1)), DocumentState::Gone);
    // Hold 4 would be new enough, so being gone is what refuses it.
    EXPECT_FALSE(documents.open(token(1), "main", 4));
}

TEST(Documents, BoundedForTheShellAndABoundThatWasMetIsSaid) {
    DocumentRegistry documents(DocumentLimits{2, 3, 16});
    HoldRefusal refusal;
    ASSERT_TRUE(documents.open(token(1), "a", 1));
    ASSERT_TRUE(documents.open(token(2), "a", 1));
    ASSERT_TRUE(documents.open(token(3), "b", 1));
    // Window "c" has nothing open, so its own bound of two cannot refuse this; the total of three,
    // two in "a" and one in "b", does.
    EXPECT_FALSE(documents.open(token(4), "c", 1, &refusal)) << "the shell is at its bound";
    EXPECT_TRUE(refusal.bound);
    // A token refused at a bound is recorded as gone at once, and its refusal text can be asked
    // for later.
    EXPECT_EQ(documents.state(token(4)), DocumentState::Gone);
    EXPECT_EQ(documents.bound_refusal(token(4)), refusal.description);
    EXPECT_NE(refusal.description.find("3 open documents"), std::string::npos) << refusal.description;

    ASSERT_TRUE(documents.release(token(3)));
    EXPECT_FALSE(documents.open(token(5), "c", 1)) << "an unheld document still counts";
    ASSERT_TRUE(documents.close(token(3)));
    // Closing token 3 left two open in all, below the total of three, so only the bound of window
    // "a" refuses here.
    EXPECT_FALSE(documents.open(token(6), "a", 1, &refusal)) << "the window's bound";
    EXPECT_TRUE(refusal.bound);
    EXPECT_TRUE(documents.open(token(7), "c", 1));

    // The refusal still says bound from the call for token 6, so open has to reset it. Window and
    // shell are both full again, yet the repeated hold is what gets reported.
    EXPECT_FALSE(documents.open(token(1), "a", 1, &refusal));
    EXPECT_FALSE(refusal.bound) << "a repeated hold is no bound";
    EXPECT_EQ(documents.bound_refusal(token(3)), std::nullopt) << "gone, not refused";
}

}  // namespace
}  // namespace orvanta::toolkit::ops
