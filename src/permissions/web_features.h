#pragma once
// The engine's permission requests (notifications, location, camera, ...): who gets asked,
// and the answers the user gave, kept per origin and feature so that the user is asked once.
// Only the application's own pages are ever asked about; every other page is refused without
// a prompt. The prompt's words are the toolkit's, in the user's language.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "config/embedded_config.h"
#include "url/url.h"

namespace orvanta::permissions {

enum class WebFeature {
    Notifications,
    Geolocation,
    Camera,
    Microphone,
    CameraAndMicrophone,
    ScreenCapture,
    ScreenAndAudioCapture,
    PointerLock,
};

// The stable name of a feature in the kept-answers file.
std::string_view feature_key(WebFeature feature);
std::optional<WebFeature> feature_from_key(std::string_view key);

enum class WebAnswer { Allow, Block };

// The user's answers, one per origin and feature. The file is JSON:
//   {"version": 1, "answers": [{"origin": "https://…", "feature": "camera", "answer": "allow"}]}
class KeptAnswers {
public:
    // A file that cannot be read as above keeps nothing: the user is asked again, which is
    // safe. Entries that cannot be read are skipped, the others kept.
    static KeptAnswers parse(std::string_view text);
    std::string serialise() const;

    std::optional<WebAnswer> find(std::string_view origin, WebFeature feature) const;
    void keep(std::string origin, WebFeature feature, WebAnswer answer);
    bool empty() const { return answers_.empty(); }

private:
    std::map<std::pair<std::string, std::string>, WebAnswer, std::less<>> answers_;
};

enum class RequestOutcome { Allow, Block, Ask };

// What to do with a request the engine reports for `requester` (the requesting origin as the
// engine knows it; none when it could not be read, which is refused). A kept answer stands;
// an own page without one is asked; any other page is refused.
RequestOutcome decide_web_permission(const config::EmbeddedConfig& config, const url::Url* requester,
                                     WebFeature feature, const KeptAnswers& kept);

}  // namespace orvanta::permissions
