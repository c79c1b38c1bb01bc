#pragma once
// The three platform services the shell registers, in this order: the shell service, the
// URL-opening service and the deep-link service: what the shell itself calls, their page
// commands, and the link-click scripts of the two opening services.

#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "toolkit/api.h"
#include "toolkit/builder.h"

namespace orvanta::services {

inline constexpr std::string_view SHELL_SERVICE_NAME = "shell";
inline constexpr std::string_view URL_OPENING_SERVICE_NAME = "opener";
inline constexpr std::string_view DEEP_LINK_SERVICE_NAME = "deep-link";
inline constexpr std::string_view DEEP_LINK_ARRIVAL_EVENT = toolkit::ops::DEEP_LINK_ARRIVAL_EVENT;

class ShellService final : public toolkit::Service {
public:
    std::string_view name() const override { return SHELL_SERVICE_NAME; }
    Status initialise(const toolkit::ServiceContext& context) override;
    std::vector<std::string_view> page_scripts() const override;
    // shell.open, under the open validator. The process commands are not offered at all.
    void add_page_operations(toolkit::ops::OperationTable& table) override;
    const std::string& open_validator() const noexcept { return open_validator_; }

private:
    std::string open_validator_;
};

// Opens addresses and reveals files through the operating system; the backend is the
// per-OS implementation (or a recording one in tests).
class UrlOpeningService final : public toolkit::Service, public toolkit::Opener {
public:
    explicit UrlOpeningService(std::unique_ptr<toolkit::Opener> backend);
    std::string_view name() const override { return URL_OPENING_SERVICE_NAME; }
    Status initialise(const toolkit::ServiceContext& context) override;
    Status open_with_default_handler(std::string_view address) override;
    void reveal_in_folder(std::vector<std::string> paths, RevealDone done) override;
    std::vector<std::string_view> page_scripts() const override;
    // opener.open_url, within the scope of the grant that let the call through.
    void add_page_operations(toolkit::ops::OperationTable& table) override;

private:
    std::unique_ptr<toolkit::Opener> backend_;
};

// The start-up rule for a deep link on the command line: exactly one argument after the
// program path, parsing as an absolute URL whose scheme is one of `schemes`.
std::optional<url::Url> deep_link_from_arguments(std::span<const std::string> arguments,
                                                 std::span<const std::string> schemes);

class DeepLinkService final : public toolkit::Service, public toolkit::DeepLinks {
public:
    std::string_view name() const override { return DEEP_LINK_SERVICE_NAME; }
    Status initialise(const toolkit::ServiceContext& context) override;
    Result<std::vector<url::Url>> current() override;
    void on_arrival(ArrivalListener listener) override;
    // deep_link.current. Registering the scheme is the installer's business, not a page's.
    void add_page_operations(toolkit::ops::OperationTable& table) override;
    // An own page may send the arrival event itself ({"payload": [deep link, ...]}): the
    // links of the configured schemes arrive as if the system had delivered them.
    void listen_to_events(toolkit::ops::EventHub& events) override;
    // Delivers links to every listener registered so far.
    void announce(const std::vector<url::Url>& links);
    const std::vector<std::string>& schemes() const noexcept { return schemes_; }

private:
    std::mutex mutex_;
    std::vector<std::string> schemes_;
    std::vector<url::Url> current_;
    std::vector<ArrivalListener> listeners_;
};

}  // namespace orvanta::services
