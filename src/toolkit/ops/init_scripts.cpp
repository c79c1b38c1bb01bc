/*
 * Rewrites lists of scripts by wrapping their source in more JavaScript text, without parsing it.
 * One function merges neighbours into fewer scripts, the other guards each script against running
 * twice in a document. Both leave their input untouched and keep its order.
 */
#include "toolkit/ops/init_scripts.h"

#include <string>

#include "common/json_string.h"

namespace orvanta::toolkit::ops {
namespace {

bool same_run(const InitScript& a, const InitScript& b) {
    return a.world == b.world && a.top_level_only == b.top_level_only;
}

// The newline after the source matters: if the source ends in a // comment, the closing brace
// would otherwise become part of it.
void append_guarded(std::string& joined, const std::string& source) {
    joined += "try {\n";
    joined += source;
    joined += "\n} catch (error) { setTimeout(function () { throw error; }, 0); }\n";
}

}  // namespace

std::vector<InitScript> join_init_scripts(const std::vector<InitScript>& scripts) {
    std::vector<InitScript> joined;
    // Only neighbours are merged. With kinds A A B A the runs are [0,2), [2,3) and [3,4), giving
    // three scripts; pulling the last A into the first run would move it ahead of B.
    for (std::size_t start = 0; start < scripts.size();) {
        std::size_t end = start + 1;
        while (end < scripts.size() && same_run(scripts[start], scripts[end])) ++end;
        if (end - start == 1) {
            joined.push_back(scripts[start]);
        } else {
            InitScript run{std::string(), scripts[start].top_level_only, scripts[start].world};
            for (std::size_t i = start; i < end; ++i) append_guarded(run.source, scripts[i].source);
            joined.push_back(std::move(run));
        }
        start = end;
    }
    return joined;
}

std::vector<InitScript> once_per_document(const std::vector<InitScript>& scripts) {
    std::vector<InitScript> wrapped;
    wrapped.reserve(scripts.size());
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        const InitScript& script = scripts[i];
        // The mark is built from the world and the position in the list, so scripts that share
        // documents belong in one call: two lists wrapped separately would both start at 0 and use
        // the same marks.
        const std::string mark = json_string_literal(
            std::string(script.world == InitScript::World::Shell ? "__ovShellInit" : "__ovInit") + std::to_string(i));
        InitScript once{std::string(), script.top_level_only, script.world};
        // The mark is set before run(), so a script that throws is not tried again by a later
        // copy.
        once.source = "(function (mark, run) {\n"
                      "  if (Object.prototype.hasOwnProperty.call(document, mark)) return;\n"
                      "  Object.defineProperty(document, mark, {value: true});\n"
                      "  run();\n"
                      "})(" + mark + ", function () {\n" + script.source + "\n});\n";
        wrapped.push_back(std::move(once));
    }
    return wrapped;
}

}  // namespace orvanta::toolkit::ops
