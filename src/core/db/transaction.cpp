#include "core/db/transaction.h"

#include <atomic>

namespace kmt3::db {

namespace {
std::atomic<unsigned> savepointCounter{0};
}

Transaction::Transaction(Database& db)
    : db_(db), name_("kmt3_sp" + std::to_string(++savepointCounter)) {
    db_.execScript("SAVEPOINT " + name_ + ";");
}

Transaction::~Transaction() {
    if (done_) return;
    try {
        db_.execScript("ROLLBACK TO " + name_ + "; RELEASE " + name_ + ";");
    } catch (...) {
        // A failed rollback leaves nothing better to do in a destructor.
    }
}

void Transaction::commit() {
    db_.execScript("RELEASE " + name_ + ";");
    done_ = true;
}

}  // namespace kmt3::db
