// What a crash in the middle of a backup or a restore check leaves behind:
// the temporary file of a copy that never took its name, and the private
// folder of a check that never finished. Nothing else removes them, so the
// next start of a primary does, before anything of its own writes there.
#pragma once

#include <filesystem>
#include <vector>

namespace shop::backup {

// Removes, from the data folder and its backups folder, the temporary files
// the program writes through (".{name}.{8 hex digits}.tmp") and the folders
// of restore checks (".restore-check-XXXXXX"), and returns what it removed.
// Never a file under its own name: no backup, no staged restore, no swap
// marker or database kept aside by a swap is touched.
std::vector<std::filesystem::path> remove_interrupted_leftovers(const std::filesystem::path& data_folder);

}  // namespace shop::backup
