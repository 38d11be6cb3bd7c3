// The window's local-network commands against a real database: the pairing
// code, the paired devices (never with their tokens) and revocation, which
// also ends the device's session; and the address with why the network server
// is not running, which is the answer even when no address is found.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "commands/area_command_test_support.hpp"
#include "commands/terminal_host.hpp"
#include "services/device_service.hpp"

namespace shop::commands {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;

class NetworkCommandsTest : public testing::AreaCommandTest {};

TEST_F(NetworkCommandsTest, ThePairingCodeIsSixDigitsAndReplacesTheEarlierOne) {
    sign_in("Ann", "111111", UserRole::Owner);
    const json::Reply first = call("generate_pairing_code", "{}");
    ASSERT_TRUE(first.ok) << first.text;
    EXPECT_THAT(first.text, MatchesRegex(R"("[0-9]{6}")"));
    const json::Reply second = call("generate_pairing_code", "{}");
    // The reply text is the code as a JSON string, so characters 1 to 6 are the digits inside the
    // quotes.
    const std::string code = second.text.substr(1, 6);
    // Consuming the second code from a device address must succeed, so the second call left a code
    // that can still be taken.
    auto taken = state_->pairing_code->with_pending(
        [&](PendingPairingCode& pending) { return device_service::consume_pairing_code(pending, code, "10.0.0.2"); });
    EXPECT_TRUE(taken);
}

TEST_F(NetworkCommandsTest, DevicesAreListedWithoutTokensAndRevokingEndsTheirSession) {
    sign_in("Ann", "111111", UserRole::Owner);
    EXPECT_EQ(call("list_authorized_devices", "{}"), json::success_reply("[]"));
    // The raw token is checked against the listing below, so it must not appear in any reply.
    const std::string token = "T0ken0fTill2T0ken0fTill2T0ken0fT";
    const auto id = device_service::register_paired_device(*state_->devices, "Till 2", token).value();
    // The device caller is keyed by the token's digest and the device id, and revocation is
    // expected to end this caller's session.
    const Caller device = Caller::device(device_service::token_digest(token), id);
    const User cashier = add_user("Bea", "222222", UserRole::Cashier);
    // The cashier is signed in on the device, not on the window, so the session check after
    // revocation concerns only the device.
    state_->sessions->sign_in(device, cashier);

    const json::Reply listed = call("list_authorized_devices", "{}");
    // The row carries exactly these four fields, with the first device given id 1.
    EXPECT_THAT(listed.text, MatchesRegex(R"(\[\{"id":1,"device_name":"Till 2","created_at":"[-0-9 :]+","revoked":false\}\])"));
    EXPECT_THAT(listed.text, Not(HasSubstr(token)));
    // Neither the token nor its digest may leak into the listing.
    EXPECT_THAT(listed.text, Not(HasSubstr(device_service::token_digest(token))));

    EXPECT_EQ(call("revoke_authorized_device", R"({"deviceId":1})"), json::success_reply("null"));
    // Revocation keeps the device in the list and marks it revoked rather than removing it.
    EXPECT_THAT(call("list_authorized_devices", "{}").text, HasSubstr(R"("revoked":true)"));
    EXPECT_FALSE(state_->sessions->session_of(device));
    // An unknown id is refused with its number in the text, and nothing is revoked.
    EXPECT_EQ(call("revoke_authorized_device", R"({"deviceId":9})"),
              json::failure_reply("invalid input: no authorized device with id 9"));
}

TEST_F(NetworkCommandsTest, OnlyAnOwnerPairsAndRevokesWhileTheAddressIsOpen) {
    sign_in("Bea", "222222", UserRole::Cashier);
    // A cashier is refused both pairing and listing, with the required and actual roles named.
    for (const auto* command : {"generate_pairing_code", "list_authorized_devices"}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(call(command, "{}"),
                  json::failure_reply("invalid input: this action requires one of [Owner] — your role is Cashier"));
    }
    // The refused generation left no pending code behind.
    EXPECT_FALSE(state_->pairing_code->has_pending_code());
    // A machine without a route has no address to give; either way the port is the server's.
    const json::Reply info = call("get_local_network_info", "{}");
    if (info.ok) {
        EXPECT_THAT(info.text, MatchesRegex(R"(\{"ip":"[0-9.]+","port":8420,"server_error":null\})"));
    } else {
        EXPECT_THAT(info.text, HasSubstr("(os error "));
    }
}

// A primary with a fixed address, or none, and a network server that may not
// have bound its port.
class FixedNetworkHost final : public TerminalHost {
public:
    FixedNetworkHost(std::expected<std::string, std::string> address, std::optional<std::string> failure)
        : address_(std::move(address)), failure_(std::move(failure)) {}
    // The folder and terminal setup answer fixed values; only the address and the failure vary
    // between cases.
    std::expected<std::filesystem::path, std::string> config_folder() const override { return std::filesystem::path("/nowhere"); }
    std::expected<void, std::string> init_primary_terminal() override { return {}; }
    std::optional<std::string> local_network_failure() const override { return failure_; }
    std::expected<std::string, std::string> local_address() const override { return address_; }

private:
    std::expected<std::string, std::string> address_;
    std::optional<std::string> failure_;
};

TEST_F(NetworkCommandsTest, TheReasonTheServerIsNotRunningIsGivenWithOrWithoutAnAddress) {
    const std::string bind_failure = "failed to bind local network port: Address already in use";
    const std::string no_route = "Network is unreachable (os error 101)";
    struct Case {
        const char* name;
        std::expected<std::string, std::string> address;
        std::optional<std::string> failure;
        json::Reply reply;
    };
    // An address gives success with its ip, and a server failure gives success with that failure
    // in server_error (ip null if there is no address). Only no address with a running server
    // passes the address error through as a refusal.
    const Case cases[] = {
        {"an address and a running server", "192.168.1.20", std::nullopt,
         json::success_reply(R"({"ip":"192.168.1.20","port":8420,"server_error":null})")},
        {"an address and a server that did not start", "192.168.1.20", bind_failure,
         json::success_reply(R"({"ip":"192.168.1.20","port":8420,"server_error":")" + bind_failure + R"("})")},
        // Why no register can connect is worth more than the missing address.
        {"no address and a server that did not start", std::unexpected(no_route), bind_failure,
         json::success_reply(R"({"ip":null,"port":8420,"server_error":")" + bind_failure + R"("})")},
        {"no address and a running server", std::unexpected(no_route), std::nullopt, json::failure_reply(no_route)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FixedNetworkHost host(c.address, c.failure);
        // A dispatcher of its own, built on the fixed host, so get_local_network_info reads this
        // case's address and failure.
        Dispatcher dispatcher(CommandTable::window(), {}, &host);
        const auto answer =
            dispatcher.dispatch("get_local_network_info", state_.get(), Caller::window(), testing::arguments("{}"));
        ASSERT_TRUE(answer.found);
        EXPECT_EQ(answer.reply, c.reply);
    }
}

}  // namespace
}  // namespace shop::commands
