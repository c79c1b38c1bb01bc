#pragma once
// The page bridge: a fixed script injected into every top-level page of the main window, and
// the host side that acts on the two title signals the script raises. The title is the
// bridge's wire and these texts are its protocol; it is apart from the call channel
// (toolkit/ops/channel_script.h), which answers calls and judges them by the caller's origin.

#include <cstddef>
#include <string_view>

#include "common/diagnostics.h"
#include "toolkit/api.h"

namespace orvanta {

// Fifteen lines joined by line feeds, two-space indentation, no line feed after the last line.
extern const std::string_view PAGE_BRIDGE_SCRIPT;

inline constexpr std::string_view OPEN_SIGNAL_PREFIX = "__orvanta_open__:";
inline constexpr std::string_view PRINT_SIGNAL = "__orvanta_print__";

inline constexpr std::string_view OPEN_SIGNAL_FAILED_MESSAGE = "Harici adres acilamadi: ";
inline constexpr std::string_view PRINT_FAILED_MESSAGE = "Yazdirma penceresi acilamadi: ";

// The engine cuts document titles at this many UTF-16 code units. A title that long may be
// the front part of a longer one, so the address in it cannot be trusted to be whole.
inline constexpr std::size_t ENGINE_TITLE_LIMIT = 4096;

// The title hook. An open signal whose address begins with a row of EXTERNAL_SCHEMES is parsed
// as an absolute URL and its serialisation goes to the default handler; an address that does
// not parse, or a title at the engine's length limit, is reported and not opened. An open
// signal that names no row is ignored without a word. Exactly the print signal prints
// natively through the view, and a print job that fails later is reported. Every other title
// is left alone.
void handle_title_change(toolkit::Opener& opener, Diagnostics& diagnostics, toolkit::WebView& view,
                         std::string_view title);

}  // namespace orvanta
