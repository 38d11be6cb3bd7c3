// Records of the database backups kept in the data folder.
#pragma once

#include <cstdint>
#include <string>

namespace shop {

struct BackupInfo {
    std::string file_name;  // without its folder
    std::string created_at;
    std::uint64_t size_bytes = 0;
    bool operator==(const BackupInfo&) const = default;
};

}  // namespace shop
