// Pairing codes, device registration and the bearer-token check.
#include "services/device_service.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fakes/fake_authorized_device_repository.hpp"

namespace shop {
namespace {

using testing::FakeAuthorizedDeviceRepository;

// The refusal expected both for a wrong code and when no code is pending, so the reply does not
// tell the two apart.
const CoreError wrong_code = CoreError::invalid_input("invalid or expired pairing code");

// Matching is exact string equality, with no trimming or numeric reading that would let a dropped
// leading zero pass. A match clears the code; a miss keeps it and adds one to wrong_attempts.
TEST(DeviceServicePairingCode, OnlyTheExactPendingCodeIsAccepted) {
    struct Case {
        const char* name;
        std::string offered;
        bool accepted;
    };
    const Case cases[] = {
        {"exact", "012345", true},
        {"leading_zero_dropped", "12345", false},
        {"trailing_blank", "012345 ", false},
        {"leading_blank", " 012345", false},
        {"last_digit_differs", "012346", false},
        {"first_digit_differs", "112345", false},
        {"longer", "0123456", false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        // A fresh pending code for each case, so wrong_attempts starts at zero and each miss
        // counts exactly one.
        PendingPairingCode pending;
        pending.code = "012345";
        auto result = device_service::consume_pairing_code(pending, c.offered, "192.168.1.20");
        if (c.accepted) {
            EXPECT_TRUE(result.has_value()) << c.name;
            EXPECT_FALSE(pending.code.has_value()) << c.name << ": a code serves one pairing";
        } else {
            EXPECT_EQ(result.error(), wrong_code) << c.name;
            EXPECT_EQ(pending.code, "012345") << c.name << ": a wrong offer must not use the code up";
            EXPECT_EQ(pending.wrong_attempts, 1) << c.name;
        }
    }
}

// With nothing pending, every offer is refused, the empty one included, and no code appears as a
// side effect.
TEST(DeviceServicePairingCode, NothingPendingRefusesEveryOffer) {
    PendingPairingCode pending;
    for (const char* offered : {"000000", "", "123456"}) {
        EXPECT_EQ(device_service::consume_pairing_code(pending, offered, "192.168.1.20").error(), wrong_code)
            << offered;
    }
    EXPECT_FALSE(pending.code.has_value());
}

// Through PairingCodeSlot, an accepted code leaves nothing pending, so offering the same code
// again is refused.
TEST(DeviceServicePairingCode, AcceptedCodeCannotPairTwice) {
    PairingCodeSlot slot;
    slot.replace("424242");
    auto offer = [&](const char* code) {
        return slot.with_pending(
            [&](PendingPairingCode& p) { return device_service::consume_pairing_code(p, code, "192.168.1.20"); });
    };
    EXPECT_TRUE(offer("424242").has_value());
    EXPECT_FALSE(slot.has_pending_code());
    EXPECT_EQ(offer("424242").error(), wrong_code);
}

// Wrong offers from one address stop that address after its fifth; the code
// is void only after the twentieth in all, so one sender cannot keep the
// owner from pairing.
TEST(DeviceServicePairingCode, WrongOffersStopTheirAddressAtFiveAndVoidTheCodeAtTwentyInAll) {
    const struct {
        std::string name;
        std::vector<std::pair<std::string, int>> wrong;  // address, wrong offers in a row
        std::string pairing_address;
        bool pairs;
    } cases[] = {
        {"no wrong offers", {}, "10.0.0.1", true},
        {"four from the same address", {{"10.0.0.1", 4}}, "10.0.0.1", true},
        {"five from the same address", {{"10.0.0.1", 5}}, "10.0.0.1", false},
        {"five from another address", {{"10.0.0.9", 5}}, "10.0.0.1", true},
        {"a thousand from another address", {{"10.0.0.9", 1000}}, "10.0.0.1", true},
        {"nineteen from four addresses",
         {{"10.0.0.2", 5}, {"10.0.0.3", 5}, {"10.0.0.4", 5}, {"10.0.0.5", 4}},
         "10.0.0.1",
         true},
        {"twenty from four addresses",
         {{"10.0.0.2", 5}, {"10.0.0.3", 5}, {"10.0.0.4", 5}, {"10.0.0.5", 5}},
         "10.0.0.1",
         false},
        {"twenty, some from the pairing address",
         {{"10.0.0.1", 3}, {"10.0.0.2", 5}, {"10.0.0.3", 5}, {"10.0.0.4", 5}, {"10.0.0.5", 2}},
         "10.0.0.1",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PairingCodeSlot slot;
        slot.replace("987654");
        for (const auto& [address, times] : c.wrong) {
            for (int i = 0; i < times; ++i) {
                auto refused = slot.with_pending([&](PendingPairingCode& p) {
                    return device_service::consume_pairing_code(p, "000000", address);
                });
                // Offers past an address's fifth miss, as in the thousand-offer case, still get
                // the same wrong_code refusal, so a stopped address gets no different reply.
                ASSERT_EQ(refused.error(), wrong_code);
            }
        }
        const auto offered = [&] {
            return slot.with_pending([&](PendingPairingCode& p) {
                return device_service::consume_pairing_code(p, "987654", c.pairing_address);
            });
        };
        EXPECT_EQ(offered().has_value(), c.pairs);
        // Paired, or refused for good: either way the code pairs no one now.
        EXPECT_FALSE(offered().has_value());
    }
}

// The stop belongs to the code, not to the address for good. After replace, the same address pairs
// with the new code on its first try.
TEST(DeviceServicePairingCode, AStoppedAddressIsHeardAgainForTheNextCode) {
    PairingCodeSlot slot;
    slot.replace("987654");
    const auto offer = [&](const std::string& code) {
        return slot.with_pending(
            [&](PendingPairingCode& p) { return device_service::consume_pairing_code(p, code, "10.0.0.9"); });
    };
    for (int i = 0; i < max_wrong_pairing_attempts_per_address; ++i) ASSERT_FALSE(offer("000000"));
    EXPECT_FALSE(offer("987654")) << "stopped for the rest of this code's life";
    EXPECT_TRUE(slot.has_pending_code()) << "but the code is still there for others";
    slot.replace("123123");
    EXPECT_TRUE(offer("123123"));
}

// generate_pairing_code replaces the code and starts a fresh count. With a limit of 5, there are 4
// misses before it and 4 after, 8 in all, which would stop the address if counts carried over; yet
// it still pairs. The old code counts as a miss afterwards.
TEST(DeviceServicePairingCode, NewCodeStartsItsOwnCountAndVoidsTheOldOne) {
    PairingCodeSlot slot;
    auto offer = [&](const std::string& code) {
        return slot.with_pending(
            [&](PendingPairingCode& p) { return device_service::consume_pairing_code(p, code, "10.0.0.7"); });
    };
    slot.replace("111111");
    for (int i = 0; i < max_wrong_pairing_attempts_per_address - 1; ++i) ASSERT_FALSE(offer("999999").has_value());
    auto second = device_service::generate_pairing_code(slot);
    ASSERT_TRUE(second.has_value());
    for (int i = 0; i < max_wrong_pairing_attempts_per_address - 1; ++i) {
        // A wrong offer must not happen to be the new code.
        ASSERT_FALSE(offer(*second == "111111" ? "222222" : "111111").has_value());
    }
    EXPECT_TRUE(offer(*second).has_value());
}

// Eight threads offer the right code at once through with_pending, and exactly one may be
// accepted. The others must find the code already cleared.
TEST(DeviceServicePairingCode, OneCodeOfferedAtOnceFromManyThreadsPairsOnce) {
    PairingCodeSlot slot;
    slot.replace("135790");
    std::atomic<int> accepted = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            auto r = slot.with_pending(
                [](PendingPairingCode& p) { return device_service::consume_pairing_code(p, "135790", "10.0.0.3"); });
            // accepted is atomic because the threads increment it concurrently.
            if (r) ++accepted;
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(accepted.load(), 1);
}

// Each of 200 codes must be six ASCII digits. More than 150 distinct codes catches a generator
// stuck on a few values, while leaving room for chance repeats among a million possible codes.
TEST(DeviceServiceRandom, PairingCodesAreSixDigits) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        auto code = device_service::random_pairing_code();
        ASSERT_TRUE(code.has_value());
        ASSERT_EQ(code->size(), 6u);
        EXPECT_TRUE(std::ranges::all_of(*code, [](char c) { return c >= '0' && c <= '9'; })) << *code;
        seen.insert(*code);
    }
    EXPECT_GT(seen.size(), 150u);
}

TEST(DeviceServiceRandom, TokensUseTheWholeAlphabetAndNothingElse) {
    std::set<char> used;
    std::set<std::string> tokens;
    for (int i = 0; i < 1000; ++i) {
        // device_token_length must be 32. Every token must be distinct, and the union of their
        // characters must be exactly the 62 digits and ASCII letters.
        auto token = device_service::random_alphanumeric(device_service::device_token_length);
        ASSERT_TRUE(token.has_value());
        ASSERT_EQ(token->size(), 32u);
        used.insert(token->begin(), token->end());
        tokens.insert(*token);
    }
    EXPECT_EQ(tokens.size(), 1000u);
    // Over 32,000 draws a letter the generator can reach is missing with
    // odds far below one in 10^200; a missing one is an off-by-one.
    EXPECT_EQ(std::string(used.begin(), used.end()),
              "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // A zero length gives an empty string as a success, not an error.
    EXPECT_EQ(device_service::random_alphanumeric(0), std::string());
}

// token_digest must give 64 lowercase hex characters. Two fixed inputs, one of them empty, pin the
// exact output.
TEST(DeviceServiceRandom, TokenDigestIsLowerCaseSha256Hex) {
    EXPECT_EQ(device_service::token_digest(""),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(device_service::token_digest("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// Control characters, including DEL and the C1 range, are removed first. A name with nothing
// visible left is refused, with Unicode spaces counting as blank. Ordinary surrounding spaces are
// kept in a name that has content. The cap is 64 characters counted after removal, and a multibyte
// character is never split: 63 'a' plus two accented letters keeps just one, making 64.
TEST(DeviceServiceRegistration, NameIsCleanedAndBlankNamesRefused) {
    struct Case {
        const char* name;
        std::string given;
        std::optional<std::string> stored;  // none: refused
    };
    const std::string a64(64, 'a');
    const Case cases[] = {
        {"blanks", "  ", std::nullopt},
        {"empty", "", std::nullopt},
        {"controls_only", "\t\n\x01\x7f", std::nullopt},
        {"ideographic_space", "\u3000", std::nullopt},
        {"no_break_space_and_tab", "\u00a0\t", std::nullopt},
        {"c1_control_only", "\xc2\x85", std::nullopt},
        {"letters_with_surrounding_blanks", "  Till 2 ", "  Till 2 "},
        {"bell_removed", "Till\a 2", "Till 2"},
        {"newline_removed", "Till\n2", "Till2"},
        {"c1_control_removed", "Till\xc2\x9b" "2", "Till2"},
        {"exactly_64", a64, a64},
        {"cut_to_64", a64 + "bcd", a64},
        {"multibyte_kept_whole", std::string(63, 'a') + "\u00e9\u00e9", std::string(63, 'a') + "\u00e9"},
        {"controls_do_not_count", "\x01" + a64, a64},
        {"accented_name", "Caf\u00e9 counter", "Caf\u00e9 counter"},
    };
    for (const auto& c : cases) {
        FakeAuthorizedDeviceRepository devices;
        auto id = device_service::register_paired_device(devices, c.given, "TOKEN");
        if (!c.stored) {
            EXPECT_EQ(id.error(), CoreError::invalid_input("device name must not be empty")) << c.name;
            EXPECT_TRUE(devices.create_calls.empty()) << c.name;
            continue;
        }
        ASSERT_TRUE(id.has_value()) << c.name;
        ASSERT_EQ(devices.create_calls.size(), 1u) << c.name;
        EXPECT_EQ(devices.create_calls[0].device_name, *c.stored) << c.name;
    }
}

// create_device must store token_digest(token), 64 characters that do not contain the token
// itself. The first device gets id 1.
TEST(DeviceServiceRegistration, OnlyTheTokenDigestReachesTheStore) {
    FakeAuthorizedDeviceRepository devices;
    const std::string token = "Ab3dEfGhIjKlMnOpQrStUvWxYz012345";
    auto id = device_service::create_device(devices, "Till", token);
    ASSERT_EQ(id, 1);
    ASSERT_EQ(devices.rows.size(), 1u);
    EXPECT_EQ(devices.rows[0].token_digest, device_service::token_digest(token));
    EXPECT_EQ(devices.rows[0].token_digest.size(), 64u);
    EXPECT_EQ(devices.rows[0].token_digest.find(token), std::string::npos);
}

// A repository failure during registration comes back unchanged.
TEST(DeviceServiceRegistration, StoreFailurePassesThrough) {
    FakeAuthorizedDeviceRepository devices;
    devices.fail_with = CoreError::repository("disk I/O error");
    EXPECT_EQ(device_service::register_paired_device(devices, "Till", "T").error(),
              CoreError::repository("disk I/O error"));
}

// Both devices are made through the service itself: one active, and one created and then revoked,
// so the checks see each state as the service leaves it.
class DeviceServiceTokenCheck : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(device_service::create_device(devices, "Active till", active_token).has_value());
        auto revoked_id = device_service::create_device(devices, "Old till", revoked_token);
        ASSERT_TRUE(revoked_id.has_value());
        ASSERT_TRUE(device_service::revoke_device(devices, *revoked_id).has_value());
    }

    FakeAuthorizedDeviceRepository devices;
    const std::string active_token = "AAAAbbbbCCCCdddd0000111122223333";
    const std::string revoked_token = "ZZZZyyyyXXXXwwww9999888877776666";
};

// Tokens are compared by digest, so only the exact active token passes. A change of letter case, a
// trailing blank, or the stored digest offered as a token are all unknown. A revoked device's
// token gets its own refusal.
TEST_F(DeviceServiceTokenCheck, RefusesUnknownAndRevokedTokens) {
    struct Case {
        const char* name;
        std::string token;
        std::optional<std::string> refusal;
    };
    const Case cases[] = {
        {"active", active_token, std::nullopt},
        {"revoked", revoked_token, "this device's access has been revoked"},
        {"unknown", "QQQQbbbbCCCCdddd0000111122223333", "invalid device token"},
        {"other_letter_case", "aaaabbbbCCCCdddd0000111122223333", "invalid device token"},
        {"trailing_blank", active_token + " ", "invalid device token"},
        {"empty", "", "invalid device token"},
        {"the_stored_digest_itself", device_service::token_digest(active_token), "invalid device token"},
    };
    for (const auto& c : cases) {
        auto device = device_service::check_device_token(devices, c.token);
        if (c.refusal) {
            EXPECT_EQ(device.error(), CoreError::invalid_input(*c.refusal)) << c.name;
        } else {
            ASSERT_TRUE(device.has_value()) << c.name;
            EXPECT_EQ(device->device_name, "Active till");
            EXPECT_FALSE(device->revoked);
        }
    }
}

// Revoking does not delete. list_devices still returns the revoked device, expected at index 0
// with the active one at index 1.
TEST_F(DeviceServiceTokenCheck, RevokedDeviceStaysListed) {
    auto listed = device_service::list_devices(devices);
    ASSERT_TRUE(listed.has_value());
    ASSERT_EQ(listed->size(), 2u);
    EXPECT_EQ((*listed)[0].device_name, "Old till");
    EXPECT_TRUE((*listed)[0].revoked);
    EXPECT_FALSE((*listed)[1].revoked);
}

TEST_F(DeviceServiceTokenCheck, StoreFailurePassesThrough) {
    // A repository error during the token check comes back unchanged, instead of being reported as
    // an invalid token.
    devices.fail_with = CoreError::repository("database is locked");
    EXPECT_EQ(device_service::check_device_token(devices, active_token).error(),
              CoreError::repository("database is locked"));
}

}  // namespace
}  // namespace shop
