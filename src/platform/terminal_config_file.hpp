// The terminal role file terminal_config.json on disk. A secondary's device
// token is sealed at rest with a per-user key kept beside the file, so a copy
// of the role file alone does not give the token away.
#pragma once

#include <filesystem>

#include "domain/device_records.hpp"
#include "domain/error.hpp"
#include "platform/file_io.hpp"
#include "repositories/terminal_config_store.hpp"

namespace shop::platform {

inline constexpr const char* terminal_config_file_name = "terminal_config.json";

// The random secretbox key of this user's role file, in the role file's folder.
inline constexpr const char* terminal_token_key_file_name = "terminal_token.key";

// Built for one operation and dropped: nothing of the file is cached, so every
// call sees the file as it is now.
class TerminalConfigFile final : public TerminalConfigStore {
public:
    // The seam stands between each save and the files it writes; only tests set it.
    explicit TerminalConfigFile(std::filesystem::path file, WriterSeam seam = {});

    bool exists() override;

    // Written to a temporary file beside the target, flushed and renamed over
    // it, so a failed save leaves the old file as it was. Both the role file
    // and the token key are readable by their owner only.
    Result<void> save(const TerminalConfig& config) override;

    // A token that cannot be opened with this user's key (a file copied from
    // another profile, a lost key) fails the load; its text is never shown.
    Result<TerminalConfig> load() override;

    [[nodiscard]] const std::filesystem::path& path() const { return file_; }

private:
    std::filesystem::path file_;
    WriterSeam seam_;
};

}  // namespace shop::platform
