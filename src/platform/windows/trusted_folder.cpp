#include "platform/platform.h"

namespace orvanta::platform {

// Who may write in a folder is an access list here, which this build does not judge, so no
// folder is taken on trust; the engine still finds a qtwebengine_dictionaries folder beside
// the executable by itself.
bool is_trusted_folder(const std::filesystem::path&) { return false; }

}  // namespace orvanta::platform
