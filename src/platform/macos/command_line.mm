#include "platform/platform.h"

namespace orvanta::platform {

// Launch Services and the shell both pass UTF-8.
std::vector<std::string> command_line_arguments(int argc, char** argv) {
    return {argv, argv + argc};
}

}  // namespace orvanta::platform
