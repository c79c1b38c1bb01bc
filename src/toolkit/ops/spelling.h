#pragma once
// The languages the engine checks spelling in: the shell's own, the user's first, and only
// those whose dictionary is in the engine's folder. The engine given a language it has no
// dictionary for warns on every start, and the folder need not hold both (a folder the user
// names through the engine's variable, a build made without one of Debian's dictionaries).

#include <string>
#include <vector>

namespace orvanta::toolkit::ops {

// The languages, as the engine names them, to check spelling in: those of the shell's
// languages (Turkish and English) with a dictionary among `dictionary_files` (the names of
// the files in the engine's dictionary folder, "<language>.bdic"), the user's first; none
// when the folder holds none of them.
std::vector<std::string> spelling_languages(bool user_speaks_english, const std::vector<std::string>& dictionary_files);

}  // namespace orvanta::toolkit::ops
