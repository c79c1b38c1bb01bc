#include "toolkit/qt/page_objects/page_images.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>
#include <algorithm>
#include <filesystem>
#include <variant>

#include "platform/platform.h"
#include "toolkit/ops/image_args.h"
#include "toolkit/ops/resource_args.h"
#include "toolkit/qt/page_objects/page_paths.h"

namespace orvanta::toolkit::qt {
namespace {

QImage to_qimage(const ops::RgbaImage& rgba) {
    const QImage view(rgba.rgba.data(), static_cast<int>(rgba.width), static_cast<int>(rgba.height),
                      static_cast<qsizetype>(rgba.width) * 4, QImage::Format_RGBA8888);
    return view.copy();
}

// Decoded pixels, or `failed` for bytes Qt cannot read and `invalid-argument` for an image
// over the size bounds.
std::variant<QImage, ops::CallError> decode_image(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return ops::failed("the bytes could not be read");
    QImageReader reader(&buffer);
    // The size the header announces, checked before anything of that size is allocated.
    const QSize announced = reader.size();
    if (announced.isValid()) {
        if (Status size = ops::check_image_size(announced.width(), announced.height()); !size) {
            return ops::invalid_argument(size.error().description);
        }
    }
    QImage image = reader.read();
    if (image.isNull()) return ops::failed("the bytes are not an image Qt can decode: " + reader.errorString().toStdString());
    if (Status size = ops::check_image_size(image.width(), image.height()); !size) {
        return ops::invalid_argument(size.error().description);
    }
    return image.convertToFormat(QImage::Format_RGBA8888);
}

CallResult keep_image(PageResources& resources, const CallContext& context, QImage image) {
    auto id =
        resources.table().add(context.document, context.window, std::make_unique<ImageResource>(std::move(image)));
    if (!id) return ops::failed(id.error().description);
    return Json(*id);
}

// ---------------------------------------------------------------- which files a page may read

// Reads an image file a page names. Only files inside the application's own folders: the
// path is first checked as written (so nothing outside is even looked at), then the file is
// opened and the place the system says the open file is must still be inside (so neither a
// link inside nor a folder swapped for a link meanwhile can lead out). Every refusal has the
// same words, whether or not something is there; only a file the page may read and that is
// not an image says so.
std::variant<QImage, ops::CallError> read_image_file(const std::string& path, const QString& identifier) {
    const ops::CallError refused = ops::failed("no image file the page may read at that path");
    const ops::PathStyle style = ops::native_path_style();
    if (!ops::path_is_absolute(path, style)) return refused;
    const std::string normal = ops::normalize_path(path, style);
    std::vector<std::string> folders;
    std::vector<std::string> canonical_folders;
    for (std::string_view name : ops::base_directory_names()) {
        const auto directory = ops::parse_base_directory(name);
        if (!directory || !ops::is_application_folder(*directory)) continue;
        const QString folder = base_folder(*directory, identifier);
        if (folder.isEmpty()) continue;
        folders.push_back(ops::normalize_path(native_path(folder), style));
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (!canonical.isEmpty()) canonical_folders.push_back(native_path(canonical));
    }
    const auto inside = [&](const std::string& candidate, const std::vector<std::string>& roots) {
        return std::any_of(roots.begin(), roots.end(),
                           [&](const std::string& root) { return ops::path_is_within(candidate, root, style); });
    };
    if (!inside(normal, folders)) return refused;
    auto opened = platform::read_opened_file(std::filesystem::path(std::u8string(normal.begin(), normal.end())), ops::MAX_ENCODED_IMAGE_BYTES);
    if (!opened || !opened->regular) return refused;
    const std::u8string real = opened->real_path.u8string();
    if (!inside(std::string(real.begin(), real.end()), canonical_folders)) return refused;
    if (opened->size > ops::MAX_ENCODED_IMAGE_BYTES || opened->bytes.size() > ops::MAX_ENCODED_IMAGE_BYTES) {
        return refused;
    }
    return decode_image(QByteArray(opened->bytes.data(), static_cast<qsizetype>(opened->bytes.size())));
}

// ---------------------------------------------------------------- icons

// The largest side of an icon's copy of its image. Menus and trays show icons at a few dozen
// pixels (twice that on dense screens); a larger image is scaled down for the copy, so an
// icon holds at most 256 KiB however large the image it was made from.
constexpr int ICON_MAX_SIDE = 256;

}  // namespace

Status give_icon(PageResources& resources, const CallContext& context, IconHolder& holder, const QImage* image,
                 const std::function<void(const QIcon&)>& apply) {
    if (!image) {
        apply(QIcon());
        holder.icon_bytes = 0;
        return {};
    }
    const QImage pixels = image->width() <= ICON_MAX_SIDE && image->height() <= ICON_MAX_SIDE
                              ? *image
                              : image->scaled(ICON_MAX_SIDE, ICON_MAX_SIDE, Qt::KeepAspectRatio,
                                              Qt::SmoothTransformation);
    const auto bytes = static_cast<std::size_t>(pixels.sizeInBytes());
    if (bytes > holder.icon_bytes) {
        Status room = resources.table().can_grow(context.document, context.window, bytes - holder.icon_bytes);
        if (!room) return room;
    }
    apply(QIcon(QPixmap::fromImage(pixels)));
    holder.icon_bytes = bytes;
    return {};
}

void add_image_operations(ops::OperationTable& table, PageResources& owner) {
    PageResources* r = &owner;
    table.add("image.from_rgba", [r](const CallContext& context, const Json& args) -> CallResult {
        auto rgba = ops::rgba_image_argument(args);
        if (!rgba) return ops::invalid_argument(rgba.error().description);
        return keep_image(*r, context, to_qimage(*rgba));
    });
    table.add("image.from_bytes", [r](const CallContext& context, const Json& args) -> CallResult {
        auto bytes = ops::byte_array_argument(args, "bytes", ops::MAX_ENCODED_IMAGE_BYTES);
        if (!bytes) return ops::invalid_argument(bytes.error().description);
        auto image = decode_image(QByteArray(reinterpret_cast<const char*>(bytes->data()),
                                             static_cast<qsizetype>(bytes->size())));
        if (auto* refused = std::get_if<ops::CallError>(&image)) return *refused;
        return keep_image(*r, context, std::get<QImage>(std::move(image)));
    });
    table.add("image.from_path", [r](const CallContext& context, const Json& args) -> CallResult {
        auto path = ops::text_argument(args, "path");
        if (!path) return ops::invalid_argument(path.error().description);
        auto image = read_image_file(*path, QString::fromStdString(r->host().identifier));
        if (auto* refused = std::get_if<ops::CallError>(&image)) return *refused;
        return keep_image(*r, context, std::get<QImage>(std::move(image)));
    });
    table.add("image.rgba", [r](const CallContext& context, const Json& args) -> CallResult {
        auto rid = ops::number_argument(args, "rid");
        if (!rid) return ops::invalid_argument(rid.error().description);
        auto* image = find_resource<ImageResource>(*r, context, *rid);
        if (!image) return ops::unknown_resource(ops::ResourceKind::Image, *rid);
        const QImage& pixels = image->image;
        if (static_cast<std::uint64_t>(pixels.width()) * static_cast<std::uint64_t>(pixels.height()) >
            ops::MAX_READ_BACK_PIXELS) {
            return ops::failed("the image is too large to read back: at most " +
                          std::to_string(ops::MAX_READ_BACK_PIXELS) + " pixels");
        }
        Json bytes = Json::array();
        for (int y = 0; y < pixels.height(); ++y) {
            const uchar* line = pixels.constScanLine(y);
            for (int x = 0; x < pixels.width() * 4; ++x) bytes.push_back(line[x]);
        }
        return bytes;
    });
    table.add("image.size", [r](const CallContext& context, const Json& args) -> CallResult {
        auto rid = ops::number_argument(args, "rid");
        if (!rid) return ops::invalid_argument(rid.error().description);
        auto* image = find_resource<ImageResource>(*r, context, *rid);
        if (!image) return ops::unknown_resource(ops::ResourceKind::Image, *rid);
        return Json{{"width", image->image.width()}, {"height", image->image.height()}};
    });
}

}  // namespace orvanta::toolkit::qt
