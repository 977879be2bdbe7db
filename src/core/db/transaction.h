#pragma once

#include "core/db/database.h"

namespace kmt3::db {

// RAII transaction: rolls back in its destructor unless committed. Built on
// savepoints, so one user operation may call another that opens its own.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();

private:
    Database& db_;
    std::string name_;
    bool done_ = false;
};

}  // namespace kmt3::db
