// Building customers and suppliers from the create requests.
#include "domain/party_records.hpp"

namespace shop {

// The opening balance becomes balance_cents and id stays empty. The account ids and created_by are
// not carried into the record.
Customer customer_from_input(const NewCustomerInput& input) {
    return Customer{
        .id = std::nullopt,
        .name = input.name,
        .phone = input.phone,
        .balance_cents = input.opening_balance_cents,
        .currency = input.currency,
        .guarantor_name = input.guarantor_name,
        .guarantor_phone = input.guarantor_phone,
    };
}

// Built like the customer, but phone stays optional and there are no guarantor fields.
Supplier supplier_from_input(const NewSupplierInput& input) {
    return Supplier{
        .id = std::nullopt,
        .name = input.name,
        .phone = input.phone,
        .balance_cents = input.opening_balance_cents,
        .currency = input.currency,
    };
}

}  // namespace shop
