/*
 * Walks a fixed language pair in order of preference and keeps those with a matching dictionary
 * file, so the order of `dictionary_files` never matters.
 */
#include "toolkit/ops/spelling.h"

#include <algorithm>
#include <utility>

namespace orvanta::toolkit::ops {

namespace {

std::vector<std::string> shell_languages(bool user_speaks_english) {
    // Turkish and English both, the user's language first.
    if (user_speaks_english) return {"en-US", "tr-TR"};
    return {"tr-TR", "en-US"};
}

}  // namespace

std::vector<std::string> spelling_languages(bool user_speaks_english, const std::vector<std::string>& dictionary_files) {
    std::vector<std::string> languages;
    for (std::string& language : shell_languages(user_speaks_english)) {
        // Exact, case-sensitive match on the bare file name: with English first and only
        // "tr-TR.bdic" present, the result is {"tr-TR"}.
        if (std::find(dictionary_files.begin(), dictionary_files.end(), language + ".bdic") != dictionary_files.end()) {
            languages.push_back(std::move(language));
        }
    }
    return languages;
}

}  // namespace orvanta::toolkit::ops
