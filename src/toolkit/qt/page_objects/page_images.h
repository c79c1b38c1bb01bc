#pragma once
// Images a page makes (image.*): from pixels it hands over, from encoded bytes, or from an
// image file in the application's own folders, read through the guard in page_images.cpp.
// Menus, their items and tray icons take their icons from these images.

#include <QIcon>
#include <QImage>
#include <cstddef>
#include <functional>

#include "toolkit/qt/page_objects/page_resources.h"

namespace orvanta::toolkit::qt {

class ImageResource final : public ops::Resource {
public:
    explicit ImageResource(QImage pixels) : image(std::move(pixels)) {}
    static constexpr ops::ResourceKind KIND = ops::ResourceKind::Image;
    ops::ResourceKind kind() const override { return KIND; }
    std::size_t weight() const override { return static_cast<std::size_t>(image.sizeInBytes()); }
    QImage image;
};

// A menu, a menu item or a tray icon: it holds a copy of its icon's pixels, which counts
// toward its document's bound like an image's own.
class IconHolder : public ops::Resource {
public:
    std::size_t weight() const override { return icon_bytes; }
    std::size_t icon_bytes = 0;
};

// Gives `holder` an icon made from the image (none without one), once its document has room
// for the icon's pixels; `apply` shows it.
Status give_icon(PageResources& resources, const CallContext& context, IconHolder& holder, const QImage* image,
                 const std::function<void(const QIcon&)>& apply);

void add_image_operations(ops::OperationTable& table, PageResources& owner);

}  // namespace orvanta::toolkit::qt
