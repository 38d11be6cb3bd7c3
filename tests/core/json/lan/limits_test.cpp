// The records only the local network sends, and the window's records under
// another name, hold each field to the bound the window holds the same key
// to: nothing the window refuses is stored through the network.
#include <string>

#include <gtest/gtest.h>

#include "core/json/input_limit_probes.hpp"
#include "json/lan/commands.hpp"
#include "json/value.hpp"

namespace shop {
namespace {

using testing::Limit;

// One probed field: the command whose body is read, a base body that reads as it stands, the
// dotted path of the field to replace, and the kind of bound the field must hold.
struct LimitedBodyField {
    const char* command;
    const char* base;  // a body that reads
    const char* path;  // from the top of the body
    Limit limit;
};

// Lets the test runner name a failing parameter by command and path instead of dumping its bytes.
void PrintTo(const LimitedBodyField& f, std::ostream* out) { *out << f.command << " " << f.path; }

// The refusal without its position, or empty once the body reads.
std::string refusal_of(std::string_view command, const json::Value& body) {
    // The value is written back to text because the index entries read text, so each probe goes
    // through the same parser as a sent body.
    const auto text = json::write(body);
    // The command must be listed in the index, since the lookup result is used without a check.
    auto refusal = json::find_lan_command_body(command)->refusal(text);
    if (!refusal) return "";
    const auto at = refusal->rfind(" at line ");
    // Every refusal is expected to carry a position. One without it is flagged here and then
    // returned whole, since substr up to npos keeps all of it.
    EXPECT_NE(at, std::string::npos) << *refusal;
    return refusal->substr(0, at);
}

// Each base body carries every key its record needs, so a probe that breaks only the one field
// draws a refusal naming only that field.
constexpr const char* sale = R"({"input":{"entry_date":"2026-03-01","cashier_id":2,"items":[{"product_id":7,"qty":3}],
    "payment_method":"cash","payment_account_id":10,"revenue_account_id":40,"currency":"USD","reference_number":"r",
    "cogs_account_id":50,"inventory_account_id":13,"discount_cents":0,"discount_account_id":41}})";
constexpr const char* refund = R"({"input":{"sale_id":31,"items":[{"product_id":7,"qty":1}],"reason":"r",
    "created_at":"2026-03-02","payment_account_id":10,"revenue_account_id":40,"discount_account_id":41,
    "cogs_account_id":50,"inventory_account_id":13,"created_by":2}})";
constexpr const char* invoice = R"({"input":{"customer_id":4,"invoice_date":"2026-03-01","due_date":"2026-03-31",
    "currency":"SOS","items":[{"description":"d","qty":1,"unit_price_cents":1}],"discount_cents":0}})";
constexpr const char* posting = R"({"input":{"invoice_id":9,"entry_date":"2026-03-05","ar_account_id":12,
    "revenue_account_id":40,"cogs_account_id":50,"inventory_account_id":13,"discount_account_id":41,"created_by":2}})";
constexpr const char* credit_note = R"({"input":{"invoice_id":9,"items":[{"invoice_item_id":3,"qty":1}],"reason":"r",
    "entry_date":"2026-03-06","ar_account_id":12,"revenue_account_id":40,"discount_account_id":41,"cogs_account_id":50,
    "inventory_account_id":13,"created_by":2}})";
constexpr const char* order_return = R"({"input":{"purchase_order_id":3,"items":[{"purchase_order_item_id":11,"qty":4}],
    "reason":"r","entry_date":"2026-02-27","ap_account_id":20,"inventory_account_id":13,"created_by":2}})";
constexpr const char* customer = R"({"input":{"name":"n","phone":"p","currency":"USD","guarantor_name":"g",
    "guarantor_phone":"q","opening_balance_cents":0,"created_by":2}})";
// The income statement export reads its period bare, while the statements below read theirs under
// input, so both forms are probed.
constexpr const char* period = R"({"start_date":"2026-01-01","end_date":"2026-03-31","cogs_account_id":50,
    "discount_account_id":41})";
constexpr const char* enveloped_period = R"({"input":{"start_date":"2026-01-01","end_date":"2026-03-31",
    "cogs_account_id":50,"cash_account_id":10,"mobile_money_account_id":11}})";
constexpr const char* product_edit = R"({"product":{"id":7,"name":"n","price_cents":1,"cost_cents":1}})";
constexpr const char* user = R"({"input":{"name":"n","pin":"123456","role":"cashier"}})";

// The same base body serves every row of its command; only the path and the kind of bound change
// from row to row.
const LimitedBodyField limited_fields[] = {
    {"record_sale", sale, "input.entry_date", Limit::Date},
    {"record_sale", sale, "input.reference_number", Limit::ShortText},
    {"record_sale", sale, "input.discount_cents", Limit::AmountCeiling},
    {"record_sale", sale, "input.items.0.qty", Limit::Quantity},
    {"record_refund", refund, "input.reason", Limit::LongText},
    {"record_refund", refund, "input.created_at", Limit::Date},
    {"record_refund", refund, "input.items.0.qty", Limit::QuantityCeiling},
    {"create_draft_invoice", invoice, "input.invoice_date", Limit::Date},
    {"create_draft_invoice", invoice, "input.due_date", Limit::Date},
    {"create_draft_invoice", invoice, "input.discount_cents", Limit::AmountCeiling},
    {"create_draft_invoice", invoice, "input.items.0.qty", Limit::Quantity},
    {"send_invoice", posting, "input.entry_date", Limit::Date},
    {"void_invoice", posting, "input.entry_date", Limit::Date},
    {"record_credit_note", credit_note, "input.reason", Limit::LongText},
    {"record_credit_note", credit_note, "input.entry_date", Limit::Date},
    {"record_credit_note", credit_note, "input.items.0.qty", Limit::QuantityCeiling},
    {"record_purchase_order_return", order_return, "input.reason", Limit::LongText},
    {"record_purchase_order_return", order_return, "input.entry_date", Limit::Date},
    {"record_purchase_order_return", order_return, "input.items.0.qty", Limit::QuantityCeiling},
    {"create_customer", customer, "input.name", Limit::ShortText},
    {"create_customer", customer, "input.phone", Limit::ShortText},
    {"create_customer", customer, "input.guarantor_name", Limit::ShortText},
    {"create_customer", customer, "input.guarantor_phone", Limit::ShortText},
    {"create_customer", customer, "input.opening_balance_cents", Limit::AmountCeiling},
    {"export_income_statement_bytes", period, "start_date", Limit::Date},
    {"export_income_statement_bytes", period, "end_date", Limit::Date},
    {"get_income_statement", enveloped_period, "input.start_date", Limit::Date},
    {"get_cash_flow", enveloped_period, "input.end_date", Limit::Date},
    {"update_product", product_edit, "product.name", Limit::ShortText},
    {"create_user", user, "input.name", Limit::ShortText},
};

// Runs once for each row of limited_fields.
class LimitedLanBodyField : public ::testing::TestWithParam<LimitedBodyField> {};

// For each probe, the base is copied, the field replaced, and the refusal compared with the one
// the limit helpers expect for that key.
TEST_P(LimitedLanBodyField, TakesItsLimitAndRefusesOnePast) {
    const auto& f = GetParam();
    const auto base = json::parse(f.base);
    ASSERT_TRUE(base) << "bad test JSON";
    // A base that failed to read would make every probe's refusal about some other field, so the
    // base is checked first.
    ASSERT_EQ(refusal_of(f.command, *base), "") << "the base body must read";
    // Gives the probes for this kind of bound. Each has a name, which is traced on failure, and a
    // value to put in the field.
    for (const auto& probe : testing::probes(f.limit)) {
        SCOPED_TRACE(probe.name);
        // A fresh copy for each probe keeps one probe's value from leaking into the next.
        json::Value body = *base;
        // at_path walks the dotted path, taking a number as an array index, so input.items.0.qty
        // reaches the first line's qty.
        testing::at_path(body, f.path) = probe.value;
        // The expected text is built from the probe and the path's last key, since refusals name a
        // field by its own key: qty for input.items.0.qty.
        EXPECT_EQ(refusal_of(f.command, body), testing::refusal_for(probe, testing::last_key(f.path)));
    }
}

// The last argument names each instance from its row rather than by a running number.
INSTANTIATE_TEST_SUITE_P(EveryLimitedField, LimitedLanBodyField, ::testing::ValuesIn(limited_fields),
                         [](const auto& info) {
                             // A test name may hold only letters, digits and underscores, so
                             // record_sale with input.items.0.qty becomes
                             // record_sale_input_items_0_qty.
                             std::string name = std::string(info.param.command) + "_" + info.param.path;
                             for (auto& c : name) {
                                 if (c == '.') c = '_';
                             }
                             return name;
                         });

}  // namespace
}  // namespace shop
