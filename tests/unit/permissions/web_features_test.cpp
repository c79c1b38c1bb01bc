// Who is asked about the engine's permission requests, and the kept answers' file.

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "config/build_settings.h"
#include "fakes/embedded_record.h"
#include "permissions/web_features.h"

namespace orvanta::permissions {
namespace {

const config::EmbeddedConfig& record() { return testing::embedded_record(); }

// Turns a test address into a Url for the decision below. ASSERT macros work only in functions
// returning void, so this one reports with EXPECT and is meant for addresses that parse.
url::Url parsed(const std::string& text) {
    auto result = url::parse(text);
    EXPECT_TRUE(result) << text;
    return std::move(result).value();
}

TEST(WebPermissionDecision, OwnPagesAreAskedOnceOthersRefusedWithoutPrompt) {
    // Answers are kept under the bare origin, while the requesters below are full addresses. The
    // row with "/projeler?x=1" finds the camera answer only if the decision first reduces the
    // address to its origin.
    const std::string own = std::string(settings::APP_ORIGIN);
    KeptAnswers kept;
    kept.keep(own, WebFeature::Camera, WebAnswer::Allow);
    kept.keep(own, WebFeature::Geolocation, WebAnswer::Block);
    // An answer kept for a foreign origin (a hand-edited file) opens nothing.
    const std::string product = "https://" + std::string(settings::PRODUCT_DOMAIN);
    // The product row below asks for this very feature and must still be blocked, so a kept answer
    // may count only after the requester has been found to be an own page.
    kept.keep(product, WebFeature::Notifications, WebAnswer::Allow);

    struct Case {
        std::optional<std::string> requester;
        WebFeature feature;
        RequestOutcome expected;
    };
    // The foreign rows come close to the own origin on purpose: another scheme, another port, and
    // the own host as the beginning of a longer name. None of them may lead to a question. A data
    // address and a missing requester are refused in the same way.
    const Case cases[] = {
        {own + "/", WebFeature::Notifications, RequestOutcome::Ask},
        {own + "/projeler?x=1", WebFeature::Camera, RequestOutcome::Allow},
        {own + "/", WebFeature::Geolocation, RequestOutcome::Block},
        {own + "/", WebFeature::CameraAndMicrophone, RequestOutcome::Ask},  // its own question
        {product + "/", WebFeature::Notifications, RequestOutcome::Block},
        {"https://www." + std::string(settings::PRODUCT_DOMAIN) + "/", WebFeature::Camera, RequestOutcome::Block},
        {"http://" + std::string(settings::APP_HOST) + "/", WebFeature::Notifications, RequestOutcome::Block},
        {"https://" + std::string(settings::APP_HOST) + ":8443/", WebFeature::Notifications, RequestOutcome::Block},
        {"https://" + std::string(settings::APP_HOST) + ".evil.example/", WebFeature::Notifications,
         RequestOutcome::Block},
        {"data:text/html,hi", WebFeature::Notifications, RequestOutcome::Block},
        {std::nullopt, WebFeature::Notifications, RequestOutcome::Block},
    };
    // Each requester is parsed afresh, and a missing one is passed on as a null pointer.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requester.value_or("(none)") + " " + std::string(feature_key(c.feature)));
        std::optional<url::Url> requester;
        if (c.requester) requester = parsed(*c.requester);
        EXPECT_EQ(decide_web_permission(record(), requester ? &*requester : nullptr, c.feature, kept), c.expected);
    }
}

TEST(KeptAnswers, SurviveTheirFileAndALaterAnswerReplacesAnEarlier) {
    // Origin and feature together form the key: the second answer for notifications replaces the
    // first, while pointer lock at the same origin keeps its own.
    KeptAnswers kept;
    kept.keep("https://a.example", WebFeature::Notifications, WebAnswer::Block);
    kept.keep("https://a.example", WebFeature::Notifications, WebAnswer::Allow);
    kept.keep("https://a.example", WebFeature::PointerLock, WebAnswer::Block);
    kept.keep("https://b.example", WebFeature::ScreenAndAudioCapture, WebAnswer::Allow);

    const KeptAnswers read = KeptAnswers::parse(kept.serialise());
    EXPECT_EQ(read.find("https://a.example", WebFeature::Notifications), WebAnswer::Allow);
    EXPECT_EQ(read.find("https://a.example", WebFeature::PointerLock), WebAnswer::Block);
    EXPECT_EQ(read.find("https://b.example", WebFeature::ScreenAndAudioCapture), WebAnswer::Allow);
    EXPECT_EQ(read.find("https://b.example", WebFeature::Notifications), std::nullopt);
    // Origins are compared as plain strings, so the trailing slash makes this a different one.
    // Callers have to look up the same form that they stored.
    EXPECT_EQ(read.find("https://a.example/", WebFeature::Notifications), std::nullopt);
    // Writing what was read gives the same text again, so loading and saving without a new answer
    // does not alter the file.
    EXPECT_EQ(read.serialise(), kept.serialise());
}

TEST(KeptAnswers, AFileThatCannotBeReadKeepsNothingAndBadEntriesAreSkipped) {
    // These fail as a whole: no JSON, an array at the top, no version, a version other than 1, and
    // answers that are missing or not an array. No part of such a file is used.
    for (const char* text : {"", "not json", "[]", "{\"answers\": []}", "{\"version\": 2, \"answers\": []}",
                             "{\"version\": 1, \"answers\": {}}", "{\"version\": 1}"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(KeptAnswers::parse(text).empty());
    }
    // Within a valid file each entry stands alone. The bad ones have an unknown feature, an
    // unknown answer, a number as origin, no answer, or are not objects at all. Valid entries
    // stand first and last, so the parser must get past all the bad ones to reach the block for
    // notifications.
    const KeptAnswers read = KeptAnswers::parse(R"({"version": 1, "answers": [
        {"origin": "https://a.example", "feature": "camera", "answer": "allow"},
        {"origin": "https://a.example", "feature": "clipboard", "answer": "allow"},
        {"origin": "https://a.example", "feature": "microphone", "answer": "yes"},
        {"origin": 7, "feature": "geolocation", "answer": "allow"},
        {"origin": "https://a.example", "feature": "geolocation"},
        "camera",
        {"origin": "https://a.example", "feature": "notifications", "answer": "block"}]})");
    EXPECT_EQ(read.find("https://a.example", WebFeature::Camera), WebAnswer::Allow);
    EXPECT_EQ(read.find("https://a.example", WebFeature::Microphone), std::nullopt);
    EXPECT_EQ(read.find("https://a.example", WebFeature::Geolocation), std::nullopt);
    EXPECT_EQ(read.find("https://a.example", WebFeature::Notifications), WebAnswer::Block);
}

TEST(WebPermissionKeys, EveryFeatureHasAKeyOfItsOwn) {
    std::set<std::string_view> keys;
    // Walks the enumeration by number, which needs its values to run without gaps from 0 and
    // PointerLock to be the last. A feature added after it is not visited until this bound and the
    // count below are moved.
    for (int i = 0; i <= static_cast<int>(WebFeature::PointerLock); ++i) {
        const auto feature = static_cast<WebFeature>(i);
        SCOPED_TRACE(i);
        // Each key must lead back to the feature it came from, as a kept answer does when its file
        // is read.
        EXPECT_EQ(feature_from_key(feature_key(feature)), feature);
        keys.insert(feature_key(feature));
    }
    // Two features sharing a key would leave the set smaller than the number of features visited,
    // which is the last value plus one.
    EXPECT_EQ(keys.size(), static_cast<std::size_t>(WebFeature::PointerLock) + 1);
    // Keys are matched in their exact case: "camera" is known, "Camera" is not.
    EXPECT_EQ(feature_from_key("Camera"), std::nullopt);
}

}  // namespace
}  // namespace orvanta::permissions
