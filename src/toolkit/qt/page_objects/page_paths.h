#pragma once
// The path operations (path.*) and the folders they name: the platform's base folders and the
// application's own, which also bound the image files a page may read (page_images.cpp).

#include <QString>
#include <string>

#include "toolkit/ops/page_calls.h"
#include "toolkit/ops/paths.h"

namespace orvanta::toolkit::qt {

// The folder, or empty where the platform has none. The application's own folders are named
// by its identifier.
QString base_folder(ops::BaseDirectory directory, const QString& identifier);

// The path in the platform's own separators.
std::string native_path(const QString& path);

void add_path_operations(ops::OperationTable& table, const std::string& identifier);

}  // namespace orvanta::toolkit::qt
