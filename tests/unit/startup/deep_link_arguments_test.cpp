// The command-line rule for a deep link, and the deep-link service around it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/embedded_config.h"
#include "services/services.h"

namespace orvanta::services {
namespace {

// arguments holds the whole command line with the program's name first, so a deep link can only be
// the second entry. link is compared with what the parser writes back, which may differ from what
// was typed.
struct ArgumentCase {
    std::vector<std::string> arguments;
    std::optional<std::string> link;  // the href of the current deep link, if any
};

const std::vector<std::string> SCHEMES = {"orvanta"};

TEST(DeepLinkArguments, ExactlyOneAbsoluteUrlOfAConfiguredScheme) {
    const ArgumentCase cases[] = {
        {{"orvanta-desktop"}, std::nullopt},
        {{"orvanta-desktop", "orvanta://projeler/42?tab=notes#x"}, "orvanta://projeler/42?tab=notes#x"},
        {{"orvanta-desktop", "orvanta:projeler/42"}, "orvanta:projeler/42"},
        // The parser lower-cases the scheme before it is compared.
        {{"orvanta-desktop", "ORVANTA://projeler"}, "orvanta://projeler"},
        {{"orvanta-desktop", "  orvanta://projeler  "}, "orvanta://projeler"},
        // Two arguments, even with the deep link first: none.
        {{"orvanta-desktop", "orvanta://projeler", "--extra"}, std::nullopt},
        {{"orvanta-desktop", "orvanta://projeler", "orvanta://projeler"}, std::nullopt},
        // Not of the shell's scheme, or not an absolute URL.
        {{"orvanta-desktop", "https://app.orvanta.com/projeler"}, std::nullopt},
        {{"orvanta-desktop", "orvantax://projeler"}, std::nullopt},
        {{"orvanta-desktop", "projeler/42"}, std::nullopt},
        {{"orvanta-desktop", "orvanta"}, std::nullopt},
        {{"orvanta-desktop", ""}, std::nullopt},
        {{"orvanta-desktop", "--help"}, std::nullopt},
        {{"orvanta-desktop", "orvanta://[::1"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        std::string joined;
        // The brackets make empty and padded arguments visible in a failure: the row with "" is
        // shown as [orvanta-desktop][].
        for (const auto& a : c.arguments) joined += "[" + a + "]";
        SCOPED_TRACE(joined);
        auto link = deep_link_from_arguments(c.arguments, SCHEMES);
        // Ends the test when only one side has a link, so *c.link below is read only when it holds
        // a value.
        ASSERT_EQ(link.has_value(), c.link.has_value());
        if (link) {
            EXPECT_EQ(link->href(), *c.link);
        }
    }
}

TEST(DeepLinkArguments, NoConfiguredSchemeMeansNoDeepLink) {
    // A well-formed link, so the empty list of schemes is the only reason for getting none.
    const std::vector<std::string> arguments = {"orvanta-desktop", "orvanta://projeler"};
    EXPECT_FALSE(deep_link_from_arguments(arguments, {}).has_value());
}

TEST(DeepLinkService, KeepsTheStartLinkAsCurrentAndAnnouncesBeforeAnyoneListens) {
    // The test sets no scheme itself, so it relies on the embedded configuration listing "orvanta"
    // for deep links.
    auto config = config::make_embedded_config();
    ASSERT_TRUE(config.ok());
    const std::vector<std::string> arguments = {"orvanta-desktop", "orvanta://projeler/42"};
    DeepLinkService service;
    ASSERT_TRUE(service.initialise({config.value(), arguments}).ok());

    auto current = service.current();
    ASSERT_TRUE(current.ok());
    ASSERT_EQ(current->size(), 1u);
    EXPECT_EQ(current->front().href(), "orvanta://projeler/42");

    // A listener registered after initialisation hears later arrivals only.
    std::vector<std::string> heard;
    service.on_arrival([&heard](const std::vector<url::Url>& links) {
        for (const auto& link : links) heard.push_back(link.href());
    });
    // Registering does not replay the start link. Code that needs it has to ask current(), as
    // above.
    EXPECT_TRUE(heard.empty());
    // announce calls the listeners before it returns: heard is checked right after it, without
    // waiting.
    service.announce({current->front()});
    EXPECT_THAT(heard, ::testing::ElementsAre("orvanta://projeler/42"));
}

TEST(DeepLinkService, WithoutADeepLinkCurrentIsEmpty) {
    auto config = config::make_embedded_config();
    ASSERT_TRUE(config.ok());
    // An https address is an ordinary start without a deep link: initialise succeeds, and
    // current() is an empty list and not an error.
    const std::vector<std::string> arguments = {"orvanta-desktop", "https://example.com"};
    DeepLinkService service;
    ASSERT_TRUE(service.initialise({config.value(), arguments}).ok());
    auto current = service.current();
    ASSERT_TRUE(current.ok());
    EXPECT_TRUE(current->empty());
}

TEST(DeepLinkService, AnUnreadableSettingsSectionFailsInitialisation) {
    auto config = config::make_embedded_config();
    ASSERT_TRUE(config.ok());
    // Each entry breaks the form of a scheme in one way: a capital letter, the colon included,
    // nothing at all, a digit first, a space inside. The capital matters because the parser
    // lower-cases the scheme of a link, so "Orvanta" could never match one.
    for (const char* scheme : {"Orvanta", "orvanta:", "", "1orvanta", "orv anta"}) {
        SCOPED_TRACE(scheme);
        // Replaces the whole section with a single scheme, so nothing carries over from the round
        // before; the service is new each time too.
        config->plugins.deep_link = config::DeepLinkSettings{{scheme}};
        DeepLinkService service;
        // No link among the arguments, so a failure can come only from the settings.
        const std::vector<std::string> arguments = {"orvanta-desktop"};
        Status status = service.initialise({config.value(), arguments});
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.error().description, "invalid desktop scheme \"" + std::string(scheme) + "\" in its settings");
    }
}

TEST(ShellService, ARegularExpressionThatDoesNotCompileFailsInitialisation) {
    auto config = config::make_embedded_config();
    ASSERT_TRUE(config.ok());
    const std::vector<std::string> arguments = {"orvanta-desktop"};
    ShellService service;
    ASSERT_TRUE(service.initialise({config.value(), arguments}).ok());
    // The pattern in force when the embedded configuration is used as it stands; a change there
    // has to be repeated here.
    EXPECT_EQ(service.open_validator(), "https://.+");

    // The group is never closed, so the expression does not compile. The error has to come from
    // initialise and not from the first address that is checked against it.
    config->plugins.shell = config::ShellSettings{"https://(.+"};
    ShellService broken;
    EXPECT_FALSE(broken.initialise({config.value(), arguments}).ok());
}

}  // namespace
}  // namespace orvanta::services
