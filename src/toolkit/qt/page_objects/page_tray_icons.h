#pragma once
// Tray icons a page makes (tray.*): an icon in the desktop's tray, with a tooltip and a menu
// of the page's; a click is reported to the page that made it as the event "tray".

#include "toolkit/qt/page_objects/page_resources.h"

namespace orvanta::toolkit::qt {

void add_tray_operations(ops::OperationTable& table, PageResources& owner);

}  // namespace orvanta::toolkit::qt
