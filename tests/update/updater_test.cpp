// The updater against a loopback HTTPS feed: a good update is offered,
// downloaded, verified and put in place of a copy of the program; anything
// else leaves that copy exactly as it was.
#include "update/updater.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fmt/format.h>

#include "db/db_test_support.hpp"
#include "domain/base64.hpp"
#include "update/update_tools.hpp"

namespace shop::update {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::write_text;

// The two scripts differ only in the version they print, so reading the file shows which one is in
// place.
constexpr std::string_view old_program = "#!/bin/sh\necho 0.1.21\n";
constexpr std::string_view new_program = "#!/bin/sh\necho 0.1.22\n";

// The server, the keys and the served files are made once for the whole suite. Each test gets its
// own installed folder and program copy, so no install can leak into another test.
class UpdaterTest : public ::testing::Test {
protected:
    // Static members created with new, so the suite owns them until TearDownTestSuite deletes
    // them.
    static void SetUpTestSuite() {
        work = new db::testing::TempFolder();
        const fs::path served = work->path() / "served";
        fs::create_directories(served);
        key = new testing::KeyPair(testing::make_key_pair(work->path(), "release"));
        other_key = new testing::KeyPair(testing::make_key_pair(work->path(), "other"));
        server = new testing::HttpsFolderServer(served, work->path());

        write_text(served / "velmor-0.1.22", new_program);
        // One signature, made over the real new program, goes into every feed. tampered.json pairs
        // it with a file that has an extra line.
        const std::string signature = testing::sign(*key, served / "velmor-0.1.22");
        // Signed as one file, served as another.
        write_text(served / "tampered", std::string(new_program) + "rm -rf ~\n");

        // Builds feed JSON with the signature base64-encoded and a URL on this server. The feeds
        // differ only in version, platform key or package path.
        const auto feed = [&](std::string_view version, std::string_view platform, const std::string& url) {
            return fmt::format(R"({{"version":"{}","notes":"","pub_date":"2026-12-01T10:00:00Z",)"
                               R"("platforms":{{"{}":{{"url":"{}","signature":"{}"}}}}}})",
                               version, platform, url, base64::encode(signature));
        };
        write_text(served / "latest.json", feed("0.1.22", "linux-x86_64", server->url("velmor-0.1.22")));
        write_text(served / "tampered.json", feed("0.1.22", "linux-x86_64", server->url("tampered")));
        write_text(served / "lower.json", feed("0.1.20", "linux-x86_64", server->url("velmor-0.1.22")));
        write_text(served / "windows.json", feed("0.1.22", "windows-x86_64", server->url("velmor-0.1.22")));
        write_text(served / "to-http.json", feed("0.1.22", "linux-x86_64", server->url("to-http/velmor-0.1.22")));
    }
    // Deleted in reverse order of creation, so the server process is stopped while its certificate
    // and folder still exist.
    static void TearDownTestSuite() {
        delete server;
        delete other_key;
        delete key;
        delete work;
    }

    // The program starts as the old script with mode 0755, the state expect_program_unchanged
    // checks against.
    void SetUp() override {
        program = installed.path() / "velmor";
        write_text(program, old_program);
        fs::permissions(program, fs::perms(0755));
    }

    // Defaults to the release key. Passing the server's certificate file as the certificate
    // authorities lets TLS accept the self-signed loopback server.
    Updater updater(std::string_view feed, const testing::KeyPair* signer = key) {
        return Updater(UpdaterSettings{.feed_url = server->url(feed),
                                       .public_key = signer->public_key,
                                       .program = program,
                                       .current_version = "0.1.21",
                                       .certificate_authorities = server->certificate().string()});
    }

    // Checks content, permission bits, and that the installed folder holds exactly one entry,
    // which catches any download or temporary file left beside the program.
    void expect_program_unchanged() {
        EXPECT_EQ(read_text(program), old_program);
        // Masking with perms::all compares only permission bits and ignores the file type and
        // other bits in the status.
        EXPECT_EQ(fs::status(program).permissions() & fs::perms::all, fs::perms(0755));
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(installed.path())) ++files;
        EXPECT_EQ(files, 1u) << "a temporary file was left beside the program";
    }

    static inline db::testing::TempFolder* work = nullptr;
    static inline testing::KeyPair* key = nullptr;
    static inline testing::KeyPair* other_key = nullptr;
    static inline testing::HttpsFolderServer* server = nullptr;
    db::testing::TempFolder installed;
    fs::path program;
};

TEST_F(UpdaterTest, AGoodNewerUpdateIsOfferedVerifiedAndPutInPlaceOfTheProgram) {
    Updater good = updater("latest.json");
    // A generous timeout is given here; nullopt elsewhere leaves the choice to the updater.
    const auto offer = good.check(std::chrono::milliseconds(15000));
    ASSERT_TRUE(offer) << offer.error();
    ASSERT_TRUE(offer->has_value());
    EXPECT_EQ((*offer)->version, "0.1.22");

    const auto installed_update = good.download_and_install();
    ASSERT_TRUE(installed_update) << installed_update.error();
    EXPECT_EQ(read_text(program), new_program);
    // access with X_OK confirms the replacement kept executable permission, not just the new
    // content.
    EXPECT_NE(::access(program.c_str(), X_OK), -1) << "the new program must be executable";

    // The offer is used up: a second install needs a new check.
    const auto again = good.download_and_install();
    // The first successful install clears the stored offer, so installing again without a new
    // check is refused.
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), "there is no update to install \u2014 check for updates first");
}

TEST_F(UpdaterTest, RefusedUpdatesLeaveTheProgramAsItWas) {
    struct Case {
        const char* name;
        const char* feed;
        const testing::KeyPair* signer;
        const char* refusal;
    };
    const Case cases[] = {
        {"a tampered package", "tampered.json", key, "the update's signature does not match its file"},
        {"a key that did not sign it", "latest.json", other_key, "the update was signed with another key"},
        {"a package behind a redirect to http", "to-http.json", key, "the update package must come over https"},
    };
    // Every case must first produce an offer, because the feed itself is good. The refusal comes
    // only at download and install, and the program must still be the old one after each case.
    for (const auto& c : cases) {
        Updater refused = updater(c.feed, c.signer);
        const auto offer = refused.check(std::nullopt);
        ASSERT_TRUE(offer && offer->has_value()) << c.name;
        const auto installed_update = refused.download_and_install();
        ASSERT_FALSE(installed_update) << c.name;
        EXPECT_EQ(installed_update.error(), c.refusal) << c.name;
        expect_program_unchanged();
    }
}

TEST_F(UpdaterTest, ChecksThatFindNoUsableUpdate) {
    Updater lower = updater("lower.json");
    const auto none = lower.check(std::nullopt);
    ASSERT_TRUE(none) << none.error();
    EXPECT_FALSE(none->has_value());
    // After a check that found nothing there is no offer, so install is refused.
    EXPECT_FALSE(lower.download_and_install());

    Updater windows = updater("windows.json");
    const auto no_package = windows.check(std::nullopt);
    ASSERT_FALSE(no_package);
    // Only a fragment of the refusal is matched, since the full text lists the fallback platforms.
    EXPECT_NE(no_package.error().find("fallback platforms"), std::string::npos) << no_package.error();

    // Only https, and only with a certificate the trust store vouches for.
    Updater plain(UpdaterSettings{.feed_url = fmt::format("http://127.0.0.1:{}/latest.json", server->port()),
                                  .public_key = key->public_key,
                                  .program = program,
                                  .current_version = "0.1.21",
                                  .certificate_authorities = server->certificate().string()});
    // The same feed over plain http is refused with its own message, not a connection failure.
    EXPECT_EQ(plain.check(std::nullopt).error(), "the update feed must come over https");
    // With no authorities given, the self-signed certificate is not vouched for, so the TLS
    // connection fails.
    Updater untrusted(UpdaterSettings{.feed_url = server->url("latest.json"),
                                      .public_key = key->public_key,
                                      .program = program,
                                      .current_version = "0.1.21",
                                      .certificate_authorities = {}});
    const auto refused = untrusted.check(std::nullopt);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with("could not connect to the server")) << refused.error();
    expect_program_unchanged();
}

TEST(UpdaterSettingsTest, AnEmptyFeedOrKeyTurnsUpdatesOff) {
    // Either setting left empty turns updates off. The program path does not exist, and that never
    // matters because nothing is attempted.
    for (const auto& [feed, key] : {std::pair{"", "key"}, std::pair{"https://x/latest.json", ""}}) {
        Updater off(UpdaterSettings{.feed_url = feed, .public_key = key, .program = "/nonexistent", .current_version = "0.1.21", .certificate_authorities = {}});
        EXPECT_FALSE(off.enabled());
        // Both operations return the same shared text when updates are off.
        EXPECT_EQ(off.check(std::nullopt).error(), updates_off_text);
        EXPECT_EQ(off.download_and_install().error(), updates_off_text);
    }
}

}  // namespace
}  // namespace shop::update
