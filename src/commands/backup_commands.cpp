// The backups of the Settings screen and the first-run restore: list, make,
// export, pick a file to restore and restore it. The copies run on a worker,
// so the window stays free while a large database is copied or checked; a
// path to restore from is taken only when a dialog of this run returned it.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "backup/backup_files.hpp"
#include "backup/restore_staging.hpp"
#include "commands/handlers.hpp"
#include "domain/text.hpp"
#include "platform/folders.hpp"

namespace shop::commands {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view invalid_backup_name_text = "Invalid backup name.";

// The folder that holds the database; without the primary's state, the one
// the terminal keeps its role file in, which is the same folder.
std::expected<fs::path, std::string> data_folder(const CommandContext& context) {
    if (context.state != nullptr && !context.state->data_folder.empty()) return context.state->data_folder;
    if (context.host != nullptr) return context.host->config_folder();
    return platform::app_data_folder();
}

fs::path backups_in(const fs::path& folder) { return folder / backup::backups_folder_name; }

// A plain name inside the backups folder, never a way out of it.
bool plain_backup_name(std::string_view name) {
    return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos &&
           name.find("..") == std::string_view::npos;
}

std::expected<BackupInfo, std::string> create_backup_now(AppState& state) {
    const fs::path backups = backups_in(state.data_folder);
    backup::BackupOptions options;
    options.clock = state.clock;
    options.seam = state.file_seam;
    auto made = backup::create_backup(state.db, backups, options);
    if (!made) return std::unexpected(std::move(made.error()));
    backup::prune_backups(backups, *made);
    auto info = backup::backup_info(*made);
    if (!info) return std::unexpected(std::move(info.error()));
    info->created_at = backup::time_text(state.clock->now());
    return info;
}

std::expected<std::optional<std::string>, std::string> export_backup(AppState& state, const CommandContext& context,
                                                                     const std::string& file_name) {
    if (!plain_backup_name(file_name)) return std::unexpected(std::string(invalid_backup_name_text));
    if (context.dialogs == nullptr) return std::unexpected(std::string(no_file_dialogs_text));
    auto chosen = context.dialogs->choose_file_to_save(file_name, {});
    if (!chosen) return std::unexpected(std::move(chosen.error()));
    if (!*chosen) return std::optional<std::string>{};
    const fs::path source = backups_in(state.data_folder) / file_name;
    if (auto copied = backup::copy_backup_file(source, **chosen, state.file_seam); !copied) {
        return std::unexpected(std::move(copied.error()));
    }
    return std::optional<std::string>(replace_invalid_utf8((*chosen)->string()));
}

std::expected<std::optional<std::string>, std::string> pick_restore_file(AppState& state,
                                                                         const CommandContext& context) {
    if (context.dialogs == nullptr) return std::unexpected(std::string(no_file_dialogs_text));
    auto chosen = context.dialogs->choose_file_to_open({FileFilter{"Database", {"sqlite"}}});
    if (!chosen) return std::unexpected(std::move(chosen.error()));
    if (!*chosen) return std::optional<std::string>{};
    if (auto checked = backup::check_chosen_backup(**chosen, state.data_folder, {.seam = state.file_seam});
        !checked) {
        return std::unexpected(std::move(checked.error()));
    }
    return std::optional<std::string>(replace_invalid_utf8((*chosen)->string()));
}

std::expected<void, std::string> restore_backup_and_relaunch(AppState& state, const CommandContext& context,
                                                             const std::string& source_path) {
    auto source = path_chosen_in_dialog(context, source_path);
    if (!source) return std::unexpected(std::move(source.error()));
    if (auto staged = backup::stage_restore(*source, state.data_folder, {.seam = state.file_seam}); !staged) {
        return std::unexpected(std::move(staged.error()));
    }
    // The staged file is taken at the next start whether or not this restart works.
    auto relaunched = context.host != nullptr
                          ? context.host->relaunch()
                          : std::expected<void, std::string>(std::unexpected(std::string(TerminalHost::cannot_relaunch_text)));
    if (!relaunched) {
        return std::unexpected(
            fmt::format("the backup will be restored at the next start; restarting failed: {}", relaunched.error()));
    }
    return {};
}

}  // namespace

std::vector<CommandRow> backup_command_rows() {
    return {
        // Works without the primary's state too: the folder is all it reads.
        stateless_command<>("list_backups", {}, Access::Setup,
                            [](const CommandContext& context) -> std::expected<std::vector<BackupInfo>, std::string> {
                                auto folder = data_folder(context);
                                if (!folder) return std::unexpected(std::move(folder.error()));
                                return backup::list_backup_files(backups_in(*folder));
                            }),
        asynchronous(state_command<>("create_backup_now", {}, Access::Owner,
                                     [](AppState& state, const CommandContext&) { return create_backup_now(state); })),
        // The dialog holds a worker until it closes, never the window.
        asynchronous(state_command<std::string>("export_backup", {"fileName"}, Access::Owner, export_backup)),
        asynchronous(state_command<>("pick_restore_file", {}, Access::Setup, pick_restore_file)),
        asynchronous(state_command<std::string>("restore_backup_and_relaunch", {"sourcePath"}, Access::Setup,
                                                restore_backup_and_relaunch)),
    };
}

}  // namespace shop::commands
