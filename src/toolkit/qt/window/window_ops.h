#pragma once
// The window and web-view operations pages can name, over the Qt windows: read-only state
// in physical pixels, the internal maximise toggle, and the changing operations that the
// permission set never grants (close, title, size), which the toolkit still offers.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/ops/page_calls.h"

namespace orvanta::toolkit::qt {

class QtWindow;

struct WindowDirectory {
    std::function<std::vector<std::string>()> labels;
    std::function<QtWindow*(std::string_view label)> find;
};

void add_window_operations(ops::OperationTable& table, WindowDirectory windows);

}  // namespace orvanta::toolkit::qt
