/*
 * Settles the engine's permission requests from the user's kept answers, and reads and writes
 * those answers as JSON text. A request is checked for an own page first, then looked up by origin
 * and feature; Ask means nothing is kept yet, and the answer enters the store through keep. One
 * table ties each feature to its key, which serves both the map in memory and the file.
 */
#include "permissions/web_features.h"

#include <array>
#include <nlohmann/json.hpp>

namespace orvanta::permissions {
namespace {

struct FeatureRow {
    WebFeature feature;
    std::string_view key;
};

// These keys are stored in the file: after a renaming, parse skips entries under the old key and
// the user is asked again. The array size has to follow the rows, since a size too large adds rows
// with an empty key.
constexpr std::array<FeatureRow, 8> FEATURES{{
    {WebFeature::Notifications, "notifications"},
    {WebFeature::Geolocation, "geolocation"},
    {WebFeature::Camera, "camera"},
    {WebFeature::Microphone, "microphone"},
    {WebFeature::CameraAndMicrophone, "camera-and-microphone"},
    {WebFeature::ScreenCapture, "screen-capture"},
    {WebFeature::ScreenAndAudioCapture, "screen-and-audio-capture"},
    {WebFeature::PointerLock, "pointer-lock"},
}};

const FeatureRow& row_of(WebFeature feature) {
    for (const FeatureRow& row : FEATURES) {
        if (row.feature == feature) return row;
    }
    return FEATURES.front();  // unreachable: every feature has a row
}

constexpr int FILE_VERSION = 1;

}  // namespace

std::string_view feature_key(WebFeature feature) { return row_of(feature).key; }

std::optional<WebFeature> feature_from_key(std::string_view key) {
    for (const FeatureRow& row : FEATURES) {
        if (row.key == key) return row.feature;
    }
    return std::nullopt;
}

KeptAnswers KeptAnswers::parse(std::string_view text) {
    KeptAnswers kept;
    // With exceptions off, malformed text yields a discarded value, which is not an object and so
    // falls to the next check.
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!document.is_object()) return kept;
    const auto version = document.find("version");
    // A missing or different version drops the whole file, not single entries.
    if (version == document.end() || *version != FILE_VERSION) return kept;
    const auto answers = document.find("answers");
    if (answers == document.end() || !answers->is_array()) return kept;
    for (const nlohmann::json& entry : *answers) {
        if (!entry.is_object()) continue;
        const auto origin = entry.find("origin");
        const auto feature = entry.find("feature");
        const auto answer = entry.find("answer");
        if (origin == entry.end() || feature == entry.end() || answer == entry.end()) continue;
        // The types are checked before get_ref, which throws on a value of another type.
        if (!origin->is_string() || !feature->is_string() || !answer->is_string()) continue;
        const auto known = feature_from_key(feature->get_ref<const std::string&>());
        const std::string& said = answer->get_ref<const std::string&>();
        if (!known || (said != "allow" && said != "block")) continue;
        // Where origin and feature repeat, the later entry replaces the earlier one.
        kept.keep(origin->get<std::string>(), *known, said == "allow" ? WebAnswer::Allow : WebAnswer::Block);
    }
    return kept;
}

std::string KeptAnswers::serialise() const {
    nlohmann::json answers = nlohmann::json::array();
    // The map is ordered by origin, then key, so the same answers give the same text whatever
    // order they were kept in.
    for (const auto& [key, answer] : answers_) {
        answers.push_back({{"origin", key.first},
                           {"feature", key.second},
                           {"answer", answer == WebAnswer::Allow ? "allow" : "block"}});
    }
    return nlohmann::json{{"version", FILE_VERSION}, {"answers", std::move(answers)}}.dump(2) + "\n";
}

// The match is exact: an answer for "camera" says nothing about "camera-and-microphone", which has
// an entry of its own.
std::optional<WebAnswer> KeptAnswers::find(std::string_view origin, WebFeature feature) const {
    const auto it = answers_.find(std::pair<std::string, std::string>(origin, feature_key(feature)));
    if (it == answers_.end()) return std::nullopt;
    return it->second;
}

void KeptAnswers::keep(std::string origin, WebFeature feature, WebAnswer answer) {
    answers_[{std::move(origin), std::string(feature_key(feature))}] = answer;
}

RequestOutcome decide_web_permission(const config::EmbeddedConfig& config, const url::Url* requester,
                                     WebFeature feature, const KeptAnswers& kept) {
    // This comes before the lookup, so an answer kept for an origin that is no longer an own page
    // has no effect.
    if (!requester || !config::is_own_page(*requester, config)) return RequestOutcome::Block;
    const std::string origin = requester->origin();
    // An opaque origin has nothing to keep an answer for.
    if (origin == "null") return RequestOutcome::Block;
    if (const auto answer = kept.find(origin, feature)) {
        return *answer == WebAnswer::Allow ? RequestOutcome::Allow : RequestOutcome::Block;
    }
    return RequestOutcome::Ask;
}

}  // namespace orvanta::permissions
