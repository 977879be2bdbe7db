#pragma once

#include "core/db/database.h"

namespace kmt3::db {

// RAII transaction: rolls back in its destructor unless committed. The
// outermost one takes the database's write lock at once (waiting for
// another writer as the engine does); inner ones are savepoints, so one
// user operation may call another that opens its own.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();

private:
    Database& db_;
    bool outer_ = false;
    std::string name_;  // the savepoint of an inner one
    bool done_ = false;
};

}  // namespace kmt3::db
