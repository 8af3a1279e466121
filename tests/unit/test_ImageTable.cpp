// The image table against the committed artwork: every entry has its files at
// the listed size (and twice that), bitmaps carry no transparency because the
// program copies them as they are, and no image file is left without an entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "resources/ImageTable.h"
#include "tests/support/core/TestFiles.h"

namespace fs = std::filesystem;
using resources::find_image;
using resources::image_file_name;
using resources::ImageInfo;
using resources::ImageKind;
using resources::kImages;

namespace {

const fs::path kResources = fs::path(TARNEL_TEST_DATA) / ".." / ".." / "resources";

struct PngHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int colour_type = 0;
    bool has_trns = false;  // a palette or grey image with transparent entries
};

std::uint32_t be32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

// Reads the signature, IHDR and the chunk list up to the image data; nothing
// is decoded.
std::optional<PngHeader> read_png_header(const fs::path& path) {
    const std::string bytes = test_support::read_bytes(path.string());
    const std::vector<unsigned char> data(bytes.begin(), bytes.end());
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (data.size() < 33 || !std::equal(kSignature, kSignature + 8, data.begin())) {
        return std::nullopt;
    }
    if (std::string(data.begin() + 12, data.begin() + 16) != "IHDR") {
        return std::nullopt;
    }
    PngHeader header;
    header.width = be32(&data[16]);
    header.height = be32(&data[20]);
    header.colour_type = data[25];
    for (std::size_t pos = 8; pos + 8 <= data.size();) {
        const std::uint32_t length = be32(&data[pos]);
        const std::string kind(data.begin() + pos + 4, data.begin() + pos + 8);
        if (kind == "tRNS") {
            header.has_trns = true;
        }
        if (kind == "IDAT" || kind == "IEND") {
            break;
        }
        pos += 12 + std::size_t{length};
    }
    return header;
}

std::string describe(const ImageInfo& image) {
    return std::string(image.kind == ImageKind::Icon ? "icon " : "bitmap ") +
           std::to_string(image.id);
}

}  // namespace

TEST(ImageTable, EveryEntryHasItsFilesAtOneAndTwiceItsSize) {
    for (const ImageInfo& image : kImages) {
        for (int scale : {1, 2}) {
            const fs::path path = kResources / "images" / image_file_name(image, scale);
            SCOPED_TRACE(describe(image) + " at scale " + std::to_string(scale));
            const std::optional<PngHeader> png = read_png_header(path);
            ASSERT_TRUE(png) << path << " is missing or not a PNG";
            EXPECT_EQ(png->width, static_cast<std::uint32_t>(image.width * scale));
            EXPECT_EQ(png->height, static_cast<std::uint32_t>(image.height * scale));
        }
    }
}

TEST(ImageTable, BitmapsAreOpaque) {
    // Colour types 4 and 6 carry alpha; a tRNS chunk makes colours transparent.
    for (const ImageInfo& image : kImages) {
        if (image.kind != ImageKind::Bitmap) {
            continue;
        }
        for (int scale : {1, 2}) {
            SCOPED_TRACE(describe(image) + " at scale " + std::to_string(scale));
            const auto png = read_png_header(kResources / "images" / image_file_name(image, scale));
            ASSERT_TRUE(png);
            EXPECT_NE(png->colour_type, 4);
            EXPECT_NE(png->colour_type, 6);
            EXPECT_FALSE(png->has_trns);
        }
    }
}

TEST(ImageTable, IconsAreDrawnSixteenSquare) {
    for (const ImageInfo& image : kImages) {
        if (image.kind == ImageKind::Icon) {
            SCOPED_TRACE(describe(image));
            EXPECT_EQ(image.width, resources::kIconSize);
            EXPECT_EQ(image.height, resources::kIconSize);
        }
    }
}

TEST(ImageTable, NoImageFileLacksAnEntry) {
    std::set<std::string> expected;
    for (const ImageInfo& image : kImages) {
        expected.insert(image_file_name(image, 1));
        expected.insert(image_file_name(image, 2));
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(kResources / "images")) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(expected.count(name)) << name << " is in resources/images but not in kImages";
    }
}

TEST(ImageTable, FileNamesFollowKindAndScale) {
    struct Case {
        int id;
        ImageKind kind;
        int scale;
        const char* name;
    };
    const Case cases[] = {
        {135, ImageKind::Bitmap, 1, "135.png"},
        {135, ImageKind::Bitmap, 2, "135@2x.png"},
        {128, ImageKind::Icon, 1, "icon128.png"},
        {252, ImageKind::Icon, 2, "icon252@2x.png"},
    };
    for (const Case& c : cases) {
        const ImageInfo* image = find_image(c.id, c.kind);
        ASSERT_NE(image, nullptr) << c.name;
        EXPECT_EQ(image_file_name(*image, c.scale), c.name);
    }
}

TEST(ImageTable, FindImageKeepsBitmapAndIconNumbersApart) {
    struct Case {
        int id;
        ImageKind kind;
        bool found;
        int width;
        int height;
    };
    const Case cases[] = {
        {135, ImageKind::Bitmap, true, 7, 28},  {232, ImageKind::Bitmap, true, 2, 91},
        {260, ImageKind::Bitmap, true, 17, 18}, {144, ImageKind::Icon, true, 16, 16},
        {128, ImageKind::Bitmap, false, 0, 0},  {135, ImageKind::Icon, false, 0, 0},
        {0, ImageKind::Bitmap, false, 0, 0},    {261, ImageKind::Bitmap, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id));
        const ImageInfo* image = find_image(c.id, c.kind);
        ASSERT_EQ(image != nullptr, c.found);
        if (image) {
            EXPECT_EQ(image->id, c.id);
            EXPECT_EQ(image->kind, c.kind);
            EXPECT_EQ(image->width, c.width);
            EXPECT_EQ(image->height, c.height);
        }
    }
    static_assert(find_image(233, ImageKind::Bitmap)->height == 35, "usable at compile time");
}

TEST(ImageTable, FacesOfOneButtonShareOneSize) {
    // A button sizes itself to its normal face and copies the others at
    // their own size, so a face of another size would be cut or leave a gap.
    const std::vector<std::vector<int>> buttons = {
        {154, 155, 153},       // main menu
        {163, 164, 156},       // minimise
        {169, 170, 168},       // maximise
        {157, 158, 159},       // restore
        {160, 161, 162},       // close
        {190, 188, 189, 257},  // back, with its disabled face
        {175, 173, 174, 258},  // forward, with its disabled face
        {187, 185, 186},       // stop
        {181, 179, 180},       // refresh
        {234, 255, 256},       // home
        {236, 191},            // add bookmark
        {145, 147, 149},       // new tab
        {139, 140},            // tab close box, plain and hot
    };
    for (const std::vector<int>& faces : buttons) {
        const ImageInfo* normal = find_image(faces.front(), ImageKind::Bitmap);
        ASSERT_NE(normal, nullptr) << faces.front();
        for (int id : faces) {
            SCOPED_TRACE(std::to_string(faces.front()) + " / " + std::to_string(id));
            const ImageInfo* face = find_image(id, ImageKind::Bitmap);
            ASSERT_NE(face, nullptr);
            EXPECT_EQ(face->width, normal->width);
            EXPECT_EQ(face->height, normal->height);
        }
    }
}

TEST(ImageTable, DesktopIconExistsAtEveryThemeSize) {
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const std::string dir = std::to_string(size) + "x" + std::to_string(size);
        const fs::path path = kResources / "icons" / "hicolor" / dir / "apps" / "tarnel.png";
        SCOPED_TRACE(path.string());
        const auto png = read_png_header(path);
        ASSERT_TRUE(png);
        EXPECT_EQ(png->width, static_cast<std::uint32_t>(size));
        EXPECT_EQ(png->height, static_cast<std::uint32_t>(size));
    }
    EXPECT_TRUE(
        fs::is_regular_file(kResources / "icons" / "hicolor" / "scalable" / "apps" / "tarnel.svg"));
}

TEST(PageAssets, GeneratedPagesFindTheirStyleAndPictures) {
    // The history and bookmark pages refer to these by relative name.
    const fs::path pages = kResources / "pages";
    ASSERT_TRUE(read_png_header(pages / "history.png"));

    std::ifstream jpeg(pages / "bookmark.jpg", std::ios::binary);
    unsigned char start[3] = {};
    jpeg.read(reinterpret_cast<char*>(start), 3);
    EXPECT_TRUE(start[0] == 0xFF && start[1] == 0xD8 && start[2] == 0xFF) << "not a JPEG";

    // The pages are UTF-16 and a style sheet inherits their encoding unless it
    // names its own in its very first bytes.
    std::ifstream css(pages / "style.css", std::ios::binary);
    std::string first_line;
    std::getline(css, first_line);
    EXPECT_EQ(first_line, "@charset \"utf-8\";");
}
