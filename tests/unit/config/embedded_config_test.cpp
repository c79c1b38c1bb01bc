// The configuration record as the build makes it from config/app.json: identity, version,
// the content security policy (for the configured settings and for another origin), the
// own-page rule, and the default window icon against the icon files it must match.

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/build_settings.h"
#include "config/embedded_config.h"
#include "config_data_other_origin.h"
#include "fakes/embedded_record.h"

namespace orvanta::config {
namespace {

const EmbeddedConfig& record() { return testing::embedded_record(); }

TEST(EmbeddedConfig, IdentityAndFrontEnd) {
    const EmbeddedConfig& config = record();
    EXPECT_EQ(config.product_name, "Orvanta");
    EXPECT_EQ(config.version, "0.1.6");
    EXPECT_EQ(config.version_parts, (SemanticVersion{0, 1, 6}));
    EXPECT_EQ(config.identifier, "app.orvanta.desktop");
    EXPECT_EQ(config.package_name, "orvanta-desktop");
    EXPECT_EQ(config.authors, std::vector<std::string>{"Orvanta"});
    EXPECT_FALSE(config.description.empty());
    // No line feed found: the description has to be a single line.
    EXPECT_EQ(config.description.find('\n'), std::string::npos);
    // A URL with an empty path serialises with a slash, hence the one added to the bare origin.
    EXPECT_EQ(config.frontend_base.href(), std::string(settings::APP_ORIGIN) + "/");
    EXPECT_EQ(config.icon_files, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                           "icons/128x128@2x.png", "icons/icon.icns",
                                                           "icons/icon.ico"}));
}

TEST(EmbeddedConfig, ServiceSettingsAndPermissionSet) {
    const EmbeddedConfig& config = record();
    // ASSERT, not EXPECT: the next line dereferences the optional, which must not happen when it
    // is empty. The deep_link check and the scope pointer below follow the same pattern.
    ASSERT_TRUE(config.plugins.shell.has_value());
    EXPECT_EQ(config.plugins.shell->open_validator, "https://.+");
    ASSERT_TRUE(config.plugins.deep_link.has_value());
    EXPECT_EQ(config.plugins.deep_link->desktop_schemes, std::vector<std::string>{"orvanta"});

    const Scope* scope = config.permissions.find_scope("opener-open-url");
    ASSERT_NE(scope, nullptr);
    EXPECT_EQ(scope->allow, std::vector<std::string>{"https://*"});
    EXPECT_TRUE(scope->deny.empty());
    EXPECT_EQ(config.permissions.find_scope("no-such-scope"), nullptr);
    // Each grant has to name the main window and no other. A scope is optional, but one that is
    // named must exist in the permission set, so a misspelt scope name fails here with its
    // operation in the trace.
    for (const Grant& grant : config.permissions.grants) {
        SCOPED_TRACE(grant.operation);
        EXPECT_EQ(grant.windows, std::vector<std::string>{"main"});
        if (grant.scope) {
            EXPECT_NE(config.permissions.find_scope(*grant.scope), nullptr);
        }
    }
}

TEST(ParseVersion, Table) {
    struct Case {
        const char* text;
        bool ok;
        SemanticVersion expected;
    };
    // The bounds come first: 4294967295 is the largest unsigned 32-bit value and is accepted,
    // while one more is refused rather than wrapped to 0. The rest pins the form: exactly three
    // numeric parts, none empty, no leading zero, no suffix and no surrounding space.
    const Case cases[] = {
        {"0.1.6", true, {0, 1, 6}},
        {"10.20.30", true, {10, 20, 30}},
        {"4294967295.0.0", true, {4294967295u, 0, 0}},
        {"4294967296.0.0", false, {}},
        {"0.1", false, {}},
        {"0.1.6.0", false, {}},
        {"0.1.6-beta", false, {}},
        {"0.1.6+build", false, {}},
        {"01.1.6", false, {}},
        {"0..6", false, {}},
        {".1.6", false, {}},
        {"0.1.", false, {}},
        {" 0.1.6", false, {}},
        {"0.1.6 ", false, {}},
        {"a.b.c", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = parse_version(c.text);
        // Stops at a mismatch, so value() below is reached only for a parse that succeeded.
        ASSERT_EQ(parsed.ok(), c.ok);
        if (c.ok) {
            EXPECT_EQ(parsed.value(), c.expected);
        }
    }
}

// Spells out the whole policy by hand, independent of the table under test. Results are compared
// as text, so the order of directives, the order of sources inside each and the "; " between them
// all count; a reordered table fails even if it means the same to a browser.
std::string expected_policy(std::string_view origin, std::string_view backend_domain,
                            std::string_view youtube, std::string_view vimeo) {
    // Copied to strings because the concatenation below needs std::string operands; a string_view
    // cannot be added to one directly.
    const std::string o(origin), b(backend_domain);
    return "default-src 'self' " + o + "; script-src 'self' 'unsafe-inline' " + o +
           "; style-src 'self' 'unsafe-inline' " + o + "; img-src 'self' data: blob: https:" +
           "; media-src 'self' blob: https:; font-src 'self' data: " + o + "; connect-src 'self' " + o +
           " https://*." + b + " wss://*." + b + " orvanta-ipc: http://ipc.localhost orvanta-app:" +
           "; worker-src 'self' blob:; frame-src 'self' https://" + std::string(youtube) + " https://" +
           std::string(vimeo) + "; object-src 'none'; base-uri 'self'; form-action 'self' " + o +
           "; frame-ancestors 'none'";
}

TEST(ContentSecurityPolicy, ConfiguredSettings) {
    const std::string policy = record().policy_text();
    EXPECT_EQ(policy, expected_policy(settings::APP_ORIGIN, settings::BACKEND_DOMAIN,
                                      settings::YOUTUBE_EMBED_HOST, settings::VIMEO_PLAYER_HOST));
    // rfind with position 0 can match only at the very start, which makes this a "starts with"
    // check. The semicolon after the origin shows that nothing else is allowed by default.
    EXPECT_EQ(policy.rfind("default-src 'self' " + std::string(settings::APP_ORIGIN) + ";", 0), 0u);
    EXPECT_TRUE(policy.ends_with("; frame-ancestors 'none'"));
    // One for each directive in expected_policy, from default-src to frame-ancestors; adding a
    // directive means changing both places.
    EXPECT_EQ(record().content_security_policy.size(), 13u);
}

// The same record built with other settings (tests/unit/CMakeLists.txt generates it).
TEST(ContentSecurityPolicy, AnotherOrigin) {
    // Uses the same conversion and serialisation on a table generated for other hosts. An origin
    // or host written into the policy as fixed text instead of taken from the settings would
    // survive here and break the comparison.
    const std::string policy =
        serialize_policy(policy_from_table(other_origin::CONTENT_SECURITY_POLICY));
    EXPECT_EQ(policy, expected_policy("https://staging.example.org", "backend.example.net",
                                      "video.example.com", "player.example.com"));
    EXPECT_EQ(other_origin::FRONTEND_BASE, "https://staging.example.org/");
}

// Separators stand only between directives, so an empty policy gives empty text and a single
// directive has no trailing semicolon. A directive without sources is its name alone, with no
// space before the separator.
TEST(ContentSecurityPolicy, Serialisation) {
    EXPECT_EQ(serialize_policy({}), "");
    const PolicyDirective one[] = {{"object-src", {"'none'"}}};
    EXPECT_EQ(serialize_policy(one), "object-src 'none'");
    const PolicyDirective two[] = {{"upgrade-insecure-requests", {}}, {"img-src", {"a", "b"}}};
    EXPECT_EQ(serialize_policy(two), "upgrade-insecure-requests; img-src a b");
}

TEST(OwnPage, Table) {
    const std::string origin(settings::APP_ORIGIN);
    const std::string host(settings::APP_HOST);
    struct Case {
        std::string address;
        bool own;
    };
    // Own pages are decided by scheme, host and port, not by how the address is spelled: port 443
    // is the https default and an upper-case scheme is normalised in parsing, so both still match.
    // Port 8443, plain http and wss do not. Hosts that merely begin or end with the configured
    // host are foreign, and so is a blob: address, although it embeds the own origin. Of the two
    // application schemes, orvanta-app: is a page and the deep-link scheme is not.
    const Case cases[] = {
        {origin + "/", true},
        {origin + "/projeler", true},
        {origin + "/api/export.csv?x=1#top", true},
        {origin, true},
        {"https://" + host + ":443/projeler", true},
        {"HTTPS://" + host + "/x", true},
        {"https://user:pw@" + host + "/x", true},  // an origin has no user information
        {"http://" + host + "/", false},
        {"https://" + host + ":8443/", false},
        {"wss://" + host + "/", false},
        {"https://" + std::string(settings::PRODUCT_DOMAIN) + "/", false},
        {"https://evil." + host + "/", false},
        {"https://" + host + ".evil.test/", false},
        {"https://" + std::string(settings::BACKEND_HOST) + "/", false},
        {"blob:" + origin + "/0d1e", false},
        {"about:blank", false},
        {"data:text/html,x", false},
        {"orvanta-app://localhost/index.html", true},
        {"orvanta://projeler/42", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        auto parsed = url::parse(c.address);
        // An address that fails to parse ends the test here, before value() is asked for a URL
        // that does not exist.
        ASSERT_TRUE(parsed.ok()) << parsed.error().description;
        EXPECT_EQ(is_own_page(parsed.value(), record()), c.own);
    }
}

// ---------------------------------------------------------------- the default window icon

std::vector<std::uint8_t> read_file(const std::string& path) {
    // Binary mode keeps line-end translation from altering image bytes. A file that cannot be
    // opened is recorded as a failure but still yields an empty vector, since gtest's ASSERT
    // macros cannot be used in a function that returns a value; the decoders then report that
    // empty input themselves.
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << "cannot read " << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Decodes a PNG into 8-bit RGBA, not premultiplied, as libpng's simplified reader gives it.
std::vector<std::uint8_t> decode_png(const std::vector<std::uint8_t>& png, unsigned& width, unsigned& height) {
    png_image image{};
    // libpng's simplified reader refuses a png_image whose version is not set before the first
    // call.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
        ADD_FAILURE() << "not a PNG: " << image.message;
        return {};
    }
    // Set between the two calls: the first has read the header and the file's own format, and this
    // asks the second to convert to four channels. It must also precede PNG_IMAGE_SIZE, which
    // depends on it: 32 x 32 pixels in RGBA need 32 * 32 * 4 = 4096 bytes.
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows, which is what the buffer was sized for. The
    // call also releases what the first one allocated.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        ADD_FAILURE() << "PNG decoding failed: " << image.message;
        return {};
    }
    // Written only on success; after a failure the caller's values stay as they were.
    width = image.width;
    height = image.height;
    return pixels;
}

// Reads a little-endian number by starting at its last byte. Bytes 0x20 0x01 with size 2 give 0x01
// first, then 0x0120. at() throws when the range runs past the data, which fails the test instead
// of reading beyond it.
std::uint32_t le(const std::vector<std::uint8_t>& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = (value << 8) | bytes.at(at + static_cast<std::size_t>(i));
    return value;
}

// The images of an .ico file in directory order: their widths (0 means 256) and bytes.
struct IcoImage {
    unsigned width;
    unsigned bit_count;
    std::vector<std::uint8_t> bytes;
};

std::vector<IcoImage> read_ico(const std::vector<std::uint8_t>& ico) {
    std::vector<IcoImage> images;
    // The six-byte header holds a reserved 0, the type (1 for icons) and the image count. The
    // length test comes first so that short input is reported here and le() does not throw.
    if (ico.size() < 6 || le(ico, 0, 2) != 0 || le(ico, 2, 2) != 1) {
        ADD_FAILURE() << "not an icon file";
        return images;
    }
    const std::uint32_t count = le(ico, 4, 2);
    for (std::uint32_t i = 0; i < count; ++i) {
        // Directory entries are 16 bytes each and follow the header, so the second begins at 22.
        const std::size_t entry = 6 + 16 * i;
        const std::uint32_t size = le(ico, entry + 8, 4);
        const std::uint32_t offset = le(ico, entry + 12, 4);
        // Added in 64 bits: with 32, an offset of 0xFFFFFFF0 and a size of 0x20 would wrap to 0x10
        // and pass, and the iterators below would point outside the file.
        if (offset + std::uint64_t{size} > ico.size()) {
            ADD_FAILURE() << "image " << i << " lies outside the file";
            return images;
        }
        images.push_back({ico.at(entry) == 0 ? 256u : ico.at(entry), le(ico, entry + 6, 2),
                          {ico.begin() + offset, ico.begin() + offset + size}});
    }
    return images;
}

TEST(DefaultWindowIcon, IsTheFirstImageOfTheIconGroup) {
    const WindowIcon& icon = record().default_window_icon;
    EXPECT_EQ(icon.width, 32u);
    EXPECT_EQ(icon.height, 32u);
    ASSERT_EQ(icon.rgba.size(), 4096u);

    int transparent = 0;
    // Alpha is the fourth byte of each pixel, so the walk starts at 3 and steps by 4. The exact
    // count of fully transparent pixels shows a lost or misplaced alpha channel.
    for (std::size_t i = 3; i < icon.rgba.size(); i += 4) transparent += icon.rgba[i] == 0;
    EXPECT_EQ(transparent, 16);

    const auto images = read_ico(read_file(std::string(ORVANTA_SOURCE_DIR) + "/icons/icon.ico"));
    std::vector<unsigned> widths;
    for (const auto& image : images) {
        widths.push_back(image.width);
        EXPECT_EQ(image.bit_count, 32u);
        ASSERT_GE(image.bytes.size(), 8u);
        // The PNG signature. The size check above makes begin() + 8 valid.
        EXPECT_EQ(std::vector<std::uint8_t>(image.bytes.begin(), image.bytes.begin() + 8),
                  (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}))
            << "image of " << image.width << " pixels is not stored as PNG";
    }
    // The order matters as well as the set: the 32-pixel image has to be first, because the
    // record's icon is compared with front().
    EXPECT_EQ(widths, (std::vector<unsigned>{32, 16, 24, 48, 64, 256}));
    ASSERT_FALSE(images.empty());

    unsigned width = 0, height = 0;
    // Compares decoded pixels, not file bytes, so the .ico image and the separate PNG may be
    // compressed differently and still agree with the embedded icon.
    EXPECT_EQ(decode_png(images.front().bytes, width, height), icon.rgba);
    EXPECT_EQ(width, 32u);
    EXPECT_EQ(height, 32u);
    EXPECT_EQ(decode_png(read_file(std::string(ORVANTA_SOURCE_DIR) + "/icons/32x32.png"), width, height),
              icon.rgba);
}

}  // namespace
}  // namespace orvanta::config
