// The rollback half of the transaction helper.
#include "db/transaction.hpp"

namespace shop::db {

void rollback_if_open(Connection& connection) {
    if (connection.in_transaction()) (void)connection.execute_batch("ROLLBACK");
}

}  // namespace shop::db
