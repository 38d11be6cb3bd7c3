// The local-file scheme (asset://localhost/<escaped absolute path>), through
// which the page shows the business logo kept in the data folder. Only a
// picture that really lies below the data folder, after every link is
// followed, is answered.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace shop::shell {

struct DataFile {
    std::string bytes;
    std::string content_type;
};

struct DataFileRefusal {
    int status = 404;
    std::string text;
};

// `encoded_path` is the address's path after the host: "/" followed by the
// escaped absolute path (a path written plainly after the "/" is accepted
// too). Only PNG and JPEG pictures are answered, by name and by their first
// bytes: the data folder also holds the database and the role file's key,
// which the page must never read.
std::expected<DataFile, DataFileRefusal> read_data_file(const std::filesystem::path& data_folder,
                                                        std::string_view encoded_path, std::size_t limit);

}  // namespace shop::shell
