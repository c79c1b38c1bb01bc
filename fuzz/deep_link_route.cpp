// Deep link -> route -> navigation: whatever the link holds, the window is only ever sent to
// https on the application host, with no port and no user information.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "config/build_settings.h"
#include "fuzz_support.h"
#include "navigation/deep_links.h"
#include "url/url.h"

using namespace orvanta;

namespace {

class NoDeepLinks final : public toolkit::DeepLinks {
public:
    Result<std::vector<url::Url>> current() override { return std::vector<url::Url>{}; }
    void on_arrival(ArrivalListener) override {}
};

class OneWindowApplication final : public toolkit::Application {
public:
    fuzz::RecordingWindow window;
    fuzz::RecordingOpener opener_service;
    NoDeepLinks deep_link_service;

    const config::EmbeddedConfig& config() const override { return fuzz::embedded_record(); }
    Status create_window(toolkit::WindowDescription) override { return make_error("no new windows here"); }
    toolkit::Window* find_window(std::string_view label) override {
        return label == window.label() ? &window : nullptr;
    }
    Status install_menu(const toolkit::MenuBar&) override { return {}; }
    void on_menu_event(MenuHandler) override {}
    toolkit::Opener& opener() override { return opener_service; }
    toolkit::DeepLinks& deep_links() override { return deep_link_service; }
    void run_later(std::chrono::milliseconds, std::function<void()>) override {}
};

void require_application_target(const url::Url& target) {
    const std::string href = target.href();
    fuzz::require(target.scheme() == "https", "target is not https", href);
    fuzz::require(target.host_text() == settings::APP_HOST, "target is not on the application host", href);
    fuzz::require(!target.port_number().has_value(), "target has a port", href);
    fuzz::require(target.username().empty() && target.password().empty(), "target has user information", href);
    fuzz::require(target.origin() == settings::APP_ORIGIN, "target has another origin", href);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool raw_route = (data[0] & 1) != 0;
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);

    OneWindowApplication app;
    fuzz::RecordingDiagnostics diagnostics;
    if (raw_route) {
        // A route from anywhere, not only from a parsed link.
        static_cast<void>(navigate_to_route(app.window, diagnostics, input));
    } else {
        // The shell's own scheme in front unless the input names a scheme of its own: links of
        // every scheme reach the parser, but most interesting ones are ours.
        const std::string text = input.find(':') == std::string::npos ? "orvanta:" + input : input;
        Result<url::Url> link = url::parse(text);
        if (!link) return 0;
        handle_deep_links(app, diagnostics, {*link, *link});
        // Parsed links never put a line break into the diagnostic.
        diagnostics.require_single_lines();
    }
    for (const url::Url& target : app.window.view.navigations) require_application_target(target);
    fuzz::require(app.window.view.navigations.size() + diagnostics.lines.size() == (raw_route ? 1u : 2u),
                  "a route was neither navigated nor reported", input);
    fuzz::require(app.opener_service.opened.empty(), "a deep link reached the system opener", input);
    return 0;
}
