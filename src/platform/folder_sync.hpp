// Making a rename or removal in a folder last through a power cut: the
// folder's entries are synced to the disk. One of the file module's calls.
#pragma once

#include <filesystem>
#include <system_error>

namespace shop::platform {

// The reason the folder could not be opened or synced, or none (also where
// the file system has no folder sync to offer). The change in
// it is made either way; only the caller knows whether one that may not
// outlast a power cut must be taken back or can stand.
[[nodiscard]] std::error_code sync_folder(const std::filesystem::path& folder);

}  // namespace shop::platform
