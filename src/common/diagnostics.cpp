#include "common/diagnostics.h"

#include <cstdio>
#include <string>

namespace orvanta {
namespace {

class StderrDiagnostics final : public Diagnostics {
public:
    void write_line(std::string_view prefix, std::string_view detail) override {
        // One buffer, one write: lines from different threads never interleave.
        std::string line;
        line.reserve(prefix.size() + detail.size() + 1);
        line.append(prefix).append(detail).push_back('\n');
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    }
};

}  // namespace

Diagnostics& stderr_diagnostics() {
    static StderrDiagnostics sink;
    return sink;
}

}  // namespace orvanta
