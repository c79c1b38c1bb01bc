#pragma once
// The address text the Windows opener hands to a scheme's handler. Kept free of <windows.h>
// so that every platform's unit tests can run it.

#include <cstddef>
#include <string>
#include <string_view>

#include "common/result.h"

namespace orvanta::platform {

// The shell's URL handling works on at most INTERNET_MAX_URL_LENGTH - 1 characters, and an
// address handed on to a handler's command line is cut there without a word.
inline constexpr std::size_t MAX_HANDLER_ADDRESS_UNITS = 2083;

// The address as one argument of the handler's command line, whatever it holds: a quotation
// mark, white space or a control character could end the argument "%1" stands for, so each is
// percent-encoded, which leaves the address's meaning as a URL unchanged. An address longer
// than MAX_HANDLER_ADDRESS_UNITS UTF-16 units after that is a failure with a description.
Result<std::string> handler_address(std::string_view address);

}  // namespace orvanta::platform
