#include "config/embedded_config.h"

#include <string>

#include "config/build_settings.h"

namespace orvanta::config {

Result<EmbeddedConfig> make_embedded_config() {
    EmbeddedConfig config;
    config.product_name = "Orvanta";
    config.version = "0.1.6";
    config.identifier = "app.orvanta.desktop";
    config.package_name = "orvanta-desktop";
    config.authors = "Orvanta";
    config.description = "Orvanta web uygulamasini yerel bir pencerede gosteren masaustu kabugu";
    config.frontend_base = std::string(settings::APP_ORIGIN) + "/";
    config.plugins.shell = ShellSettings{"https://.+"};
    config.plugins.deep_link = DeepLinkSettings{{"orvanta"}};
    return config;
}

}  // namespace orvanta::config
