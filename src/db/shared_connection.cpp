// The shared connection's lock and the rollback on release.
#include "db/shared_connection.hpp"

namespace shop::db {

SharedConnection::SharedConnection(Connection connection)
    : state_(std::make_shared<State>(std::move(connection))) {}

SharedConnection::Guard SharedConnection::lock() const {
    std::unique_lock lock(state_->mutex);
    return Guard(std::move(lock), state_->connection);
}

SharedConnection::Guard::~Guard() {
    if (lock_.owns_lock() && connection_->in_transaction()) rollback_if_open(*connection_);
}

}  // namespace shop::db
