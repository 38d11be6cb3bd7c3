// Making a rename or removal in a folder last through a power cut: the
// folder's entries are synced to the disk. Part of the file module.
#pragma once

#include <filesystem>

namespace shop::platform {

// The change is made already and cannot be taken back, so a folder that will
// not sync is no failure of it.
void sync_folder(const std::filesystem::path& folder);

}  // namespace shop::platform
