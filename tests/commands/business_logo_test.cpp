// The logo command through the window's dispatcher, with dialogs that answer
// from a list: a run of picks over one data folder (names in capitals, without
// an extension or claiming the other format, a jpg after a png, the same name
// again, files that are no picture or too large), each beside the logo files
// and the path it must leave; then a cancel, the refusals before any dialog
// opens, and a copy that fails on the way to the disk.
#include "commands/business_logo.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "commands/area_command_test_support.hpp"
#include "domain/business_logo.hpp"
#include "fakes/queued_file_dialogs.hpp"
#include "platform/failing_writer.hpp"

namespace shop::commands {
namespace {

namespace fs = std::filesystem;

std::string png(std::string_view rest = "png body") { return std::string("\x89PNG\r\n\x1a\n", 8) + std::string(rest); }
std::string jpeg(std::string_view rest = "jpeg body") { return std::string("\xFF\xD8\xFF\xE0", 4) + std::string(rest); }

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class BusinessLogoTest : public testing::AreaCommandTest {
protected:
    // A file for the dialog to return, outside the data folder.
    fs::path picture(const std::string& name, const std::string& bytes) {
        const fs::path path = picks_.path() / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    json::Reply pick(const commands::ChosenPath& answer, const Caller& caller = Caller::window()) {
        dialogs_.answer_next(answer);
        return window_.dispatch("set_business_logo", state_.get(), caller, testing::arguments("{}")).reply;
    }

    // What the data folder holds besides the database, by name.
    std::map<std::string, std::string> logo_files() {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(folder_.path())) {
            const std::string name = entry.path().filename().string();
            if (!name.starts_with("harbek.sqlite")) files[name] = contents(entry.path());
        }
        return files;
    }

    std::string stored_logo_path() { return rows("SELECT quote(logo_path) FROM app_settings").at(0); }
    std::string in_folder(std::string_view name) const { return (folder_.path() / name).string(); }

    db::testing::TempFolder picks_;
    shop::testing::QueuedFileDialogs dialogs_;
    Dispatcher window_{CommandTable::window(), {}, nullptr, &dialogs_};
};

TEST_F(BusinessLogoTest, EachPickLeavesTheLogoFilesAndThePathItShould) {
    // Settings that a whole save would refuse (an income account as the
    // inventory) neither stop the logo nor are touched by it.
    const std::int64_t sales = add_account("Sales", "income");
    exec(fmt::format("UPDATE app_settings SET business_name = 'Hodan Traders', default_inventory_account_id = {}",
                     sales));
    const fs::path missing = picks_.path() / "gone.png";
    fs::create_directory(picks_.path() / "folder.png");
    const std::string exactly_the_limit = png(std::string(shop::logo_size_limit - 8, 'x'));

    struct Pick {
        std::string label;
        fs::path picked;
        // The stored file's name, or the refusal text.
        std::string outcome;
        bool refused = false;
    };
    const std::vector<Pick> picks{
        {"capitals are written in lower case", picture("Shop Logo.PNG", png("first")), "business_logo.png"},
        {"a jpg after a png leaves the png", picture("shop.jpg", jpeg("second")), "business_logo.jpg"},
        {"the same extension again replaces the file", picture("other.jpg", jpeg("third")), "business_logo.jpg"},
        {"no extension takes the content's", picture("emblem", png("fourth")), "business_logo.png"},
        {"jpeg keeps its own spelling", picture("photo.JPEG", jpeg("fifth")), "business_logo.jpeg"},
        {"another extension takes the content's", picture("drawing.gif", jpeg("sixth")), "business_logo.jpg"},
        {"a name claiming the other format is overruled", picture("mislabelled.png", jpeg("seventh")),
         "business_logo.jpg"},
        {"a picture of exactly 5 MiB fits", picture("large.png", exactly_the_limit), "business_logo.png"},
        {"text named like a picture", picture("notes.png", "just some text"), std::string(not_a_picture_text),
         true},
        {"an empty file", picture("empty.jpg", ""), std::string(not_a_picture_text), true},
        {"a GIF", picture("anim.gif", "GIF89a..."), std::string(not_a_picture_text), true},
        {"one byte over 5 MiB", picture("huge.png", exactly_the_limit + "x"), std::string(picture_too_large_text),
         true},
        {"a file gone since the dialog", missing,
         fmt::format("cannot open {}: No such file or directory", missing.string()), true},
        {"a folder", picks_.path() / "folder.png", fmt::format("{} is not a file", (picks_.path() / "folder.png").string()),
         true},
    };

    std::map<std::string, std::string> expected_files;
    std::string expected_path = "NULL";
    for (const auto& p : picks) {
        SCOPED_TRACE(p.label);
        const json::Reply reply = pick(std::optional<fs::path>(p.picked));
        if (p.refused) {
            EXPECT_EQ(reply, json::failure_reply(p.outcome));
        } else {
            EXPECT_EQ(reply, json::success_reply(json::quote(in_folder(p.outcome))));
            expected_files[p.outcome] = contents(p.picked);
            expected_path = fmt::format("'{}'", in_folder(p.outcome));
        }
        EXPECT_EQ(logo_files(), expected_files);
        EXPECT_EQ(stored_logo_path(), expected_path);
    }
    EXPECT_EQ(rows("SELECT business_name || '|' || default_inventory_account_id FROM app_settings"),
              std::vector<std::string>{fmt::format("Hodan Traders|{}", sales)});
    // Every dialog offered the pictures alone.
    const std::vector<FileFilter> images{{"Images", {"png", "jpg", "jpeg"}}};
    EXPECT_EQ(dialogs_.filters_seen(), std::vector<std::vector<FileFilter>>(picks.size(), images));
}

TEST_F(BusinessLogoTest, ACancelledOrFailedDialogChangesNothing) {
    ASSERT_EQ(pick(std::optional<fs::path>(picture("logo.png", png()))),
              json::success_reply(json::quote(in_folder("business_logo.png"))));
    const auto files = logo_files();
    const auto before = snapshot();

    EXPECT_EQ(pick(std::optional<fs::path>()), json::success_reply("null"));
    EXPECT_EQ(pick(std::unexpected(std::string("the file dialog failed: no portal"))),
              json::failure_reply("the file dialog failed: no portal"));
    EXPECT_EQ(logo_files(), files);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(BusinessLogoTest, NoDialogOpensWithoutTheStateTheWindowOrTheRight) {
    const fs::path logo = picture("logo.png", png());
    dialogs_.answer_next(std::optional<fs::path>(logo));
    EXPECT_EQ(window_.dispatch("set_business_logo", nullptr, Caller::window(), testing::arguments("{}")).reply,
              json::failure_reply("state not managed for field `state` on command `set_business_logo`"));

    EXPECT_EQ(call("set_business_logo", "{}"), json::failure_reply(std::string(no_file_dialogs_text)));

    // Once a staff member has a PIN the logo is the owner's.
    sign_in("Bashir", "222222", UserRole::Cashier);
    EXPECT_EQ(window_.dispatch("set_business_logo", state_.get(), Caller::window(), testing::arguments("{}")).reply,
              json::failure_reply("invalid input: this action requires one of [Owner] — your role is Cashier"));

    EXPECT_TRUE(dialogs_.filters_seen().empty());
    EXPECT_EQ(logo_files(), (std::map<std::string, std::string>{}));
    EXPECT_EQ(stored_logo_path(), "NULL");
}

TEST_F(BusinessLogoTest, ACopyThatFailsOnTheWayToTheDiskLeavesTheOldLogoAndSettings) {
    ASSERT_EQ(pick(std::optional<fs::path>(picture("old.png", png("the old logo")))),
              json::success_reply(json::quote(in_folder("business_logo.png"))));
    const auto files = logo_files();
    const auto before = snapshot();
    const fs::path replacement = picture("new.png", png("a new logo that is longer than the old one"));

    for (const auto& fault : platform::testing::write_faults()) {
        SCOPED_TRACE(fault.name);
        state_->file_seam = platform::testing::failing_seam(fault);
        EXPECT_EQ(pick(std::optional<fs::path>(replacement)),
                  json::failure_reply(fmt::format("cannot write {}: {}", in_folder("business_logo.png"),
                                                  platform::testing::fault_text(fault))));
        // No temporary file is left beside the old logo.
        EXPECT_EQ(logo_files(), files);
        EXPECT_EQ(snapshot(), before);
    }
}

}  // namespace
}  // namespace shop::commands
