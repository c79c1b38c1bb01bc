#include "platform/platform.h"

namespace orvanta::platform {

// Windows brings a window to the front without a token from the desktop.
void with_activation_token(std::string_view, const std::function<void()>& activate) { activate(); }

}  // namespace orvanta::platform
