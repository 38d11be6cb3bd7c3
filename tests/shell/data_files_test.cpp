// The local-file scheme: a picture below the data folder is answered; what
// lies outside it, is reached through a link that leaves it, is too large or
// is not a picture is refused. Every case has its own folders.
#include "shell/data_files.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "db/db_test_support.hpp"

namespace shop::shell {
namespace {

namespace fs = std::filesystem;

// Each begins with its format's signature and ends with filler. fake.png shows that the content is
// checked, not only the name.
const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "picture";
const std::string jpeg = std::string("\xFF\xD8\xFF\xE0", 4) + "picture";
// Five megabytes, large enough for every file these tests write. The limit test passes its own
// smaller limit.
constexpr std::size_t limit = 5 * 1024 * 1024;

void write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before the next write.
    std::ofstream(path, std::ios::binary) << bytes;
}

// The address path the page makes with encodeURIComponent.
std::string address_of(const fs::path& path) {
    std::string out = "/";
    for (const unsigned char c : path.string()) {
        if (std::isalnum(c) != 0 || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += fmt::format("%{:02X}", c);
        }
    }
    return out;
}

class DataFilesTest : public ::testing::Test {
protected:
    // The data folder sits inside the temporary root, so outside.png and a sibling folder whose
    // name only extends the data folder's name can be placed just outside it.
    DataFilesTest() : data_(root_.path() / "com.velmor.app") {
        write(data_ / "business_logo.png", png);
        write(data_ / "pictures" / "deep" / "logo.JPG", jpeg);
        write(data_ / "terminal_token.key", "secret");
        write(data_ / "fake.png", "SQLite format 3");
        write(root_.path() / "outside.png", png);
        write(root_.path() / "com.velmor.app2" / "logo.png", png);
        // A folder with a picture's name, to show that only regular files are served.
        fs::create_directories(data_ / "folder.png");
    }

    db::testing::TempFolder root_;
    fs::path data_;
};

TEST_F(DataFilesTest, PicturesBelowTheDataFolderAreServed) {
    struct Case {
        std::string address;
        std::string bytes;
        std::string type;
    };
    // The cases cover the encoded form, a query that is ignored, the path written plainly with or
    // without an extra '/', and a ".." that resolves back inside.
    const Case cases[] = {
        {address_of(data_ / "business_logo.png"), png, "image/png"},
        {address_of(data_ / "pictures" / "deep" / "logo.JPG"), jpeg, "image/jpeg"},
        {address_of(data_ / "business_logo.png") + "?v=2", png, "image/png"},
        // The path written plainly after the host.
        {(data_ / "business_logo.png").string(), png, "image/png"},
        {"/" + (data_ / "business_logo.png").string(), png, "image/png"},
        // A detour that ends inside is fine.
        {address_of(data_ / "pictures" / ".." / "business_logo.png"), png, "image/png"},
    };
    for (const auto& [address, bytes, type] : cases) {
        const auto file = read_data_file(data_, address, limit);
        ASSERT_TRUE(file.has_value()) << address << ": " << file.error().text;
        EXPECT_EQ(file->bytes, bytes) << address;
        EXPECT_EQ(file->content_type, type) << address;
    }
}

TEST_F(DataFilesTest, EverythingElseIsRefused) {
    // Three links inside the data folder: one to a file outside, one to the temporary root, and
    // one with a picture's name pointing at the key file. The reader must resolve them before
    // checking containment and content.
    fs::create_symlink(root_.path() / "outside.png", data_ / "escape.png");
    fs::create_directory_symlink(root_.path(), data_ / "up");
    fs::create_symlink(data_ / "terminal_token.key", data_ / "key.png");
    struct Case {
        std::string name;
        std::string address;
        int status;
    };
    // Anything that resolves outside the folder, or is not a picture file, gets 403. Missing
    // files, relative paths, a NUL and broken escapes get 404.
    const Case cases[] = {
        {"outside the folder", address_of(root_.path() / "outside.png"), 403},
        {"a sibling folder with the same prefix", address_of(root_.path() / "com.velmor.app2" / "logo.png"), 403},
        {"parent segments that leave it", address_of(data_ / ".." / "outside.png"), 403},
        {"a file link that leaves it", address_of(data_ / "escape.png"), 403},
        {"a folder link that leaves it", address_of(data_ / "up" / "outside.png"), 403},
        {"the folder itself", address_of(data_), 403},
        {"not a picture", address_of(data_ / "terminal_token.key"), 403},
        {"a picture name over other bytes", address_of(data_ / "fake.png"), 403},
        {"a picture name linked to a secret", address_of(data_ / "key.png"), 403},
        {"a folder named like a picture", address_of(data_ / "folder.png"), 403},
        {"missing", address_of(data_ / "missing.png"), 404},
        {"relative", "/business_logo.png", 404},
        {"a NUL", address_of(data_ / "business_logo.png") + "%00", 404},
        {"a broken escape", "/%2", 404},
    };
    for (const auto& [name, address, status] : cases) {
        const auto file = read_data_file(data_, address, limit);
        ASSERT_FALSE(file.has_value()) << name;
        EXPECT_EQ(file.error().status, status) << name << ": " << file.error().text;
    }
}

TEST_F(DataFilesTest, TheSizeLimitIsInclusive) {
    // png is 15 bytes (8 of signature and 7 of "picture"), so exact.png is 100 bytes and over.png
    // is 101.
    write(data_ / "exact.png", png + std::string(100 - png.size(), 'x'));
    write(data_ / "over.png", png + std::string(101 - png.size(), 'x'));
    EXPECT_TRUE(read_data_file(data_, address_of(data_ / "exact.png"), 100).has_value());
    const auto over = read_data_file(data_, address_of(data_ / "over.png"), 100);
    ASSERT_FALSE(over.has_value());
    // A file over the limit is refused with 413, not read.
    EXPECT_EQ(over.error().status, 413);
}

TEST_F(DataFilesTest, AMissingDataFolderServesNothing) {
    // A missing data folder gives 404, not 403.
    EXPECT_EQ(read_data_file(root_.path() / "none", address_of(root_.path() / "none" / "a.png"), limit).error().status,
              404);
}

}  // namespace
}  // namespace shop::shell
