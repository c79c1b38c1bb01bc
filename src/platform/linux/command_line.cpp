#include "platform/platform.h"

namespace orvanta::platform {

// argv holds the bytes the process was given, UTF-8 on every desktop of today.
std::vector<std::string> command_line_arguments(int argc, char** argv) {
    return {argv, argv + argc};
}

}  // namespace orvanta::platform
