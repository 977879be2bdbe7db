#include "core/db/transaction.h"

#include <atomic>

namespace kmt3::db {

namespace {
std::atomic<unsigned> savepointCounter{0};
}

Transaction::Transaction(Database& db) : db_(db), outer_(!db.inTransaction()) {
    if (outer_) {
        // The write lock is taken at the start, waiting for another writer
        // as long as the connection waits (five seconds unless set): a
        // transaction that first read and then found the database taken by
        // a writer would be refused at once instead.
        db_.execScript("BEGIN IMMEDIATE;");
    } else {
        name_ = "kmt3_sp" + std::to_string(++savepointCounter);
        db_.execScript("SAVEPOINT " + name_ + ";");
    }
}

Transaction::~Transaction() {
    if (done_) return;
    try {
        db_.execScript(outer_ ? std::string("ROLLBACK;") : "ROLLBACK TO " + name_ + "; RELEASE " + name_ + ";");
    } catch (...) {
        // A failed rollback leaves nothing better to do in a destructor.
    }
}

void Transaction::commit() {
    db_.execScript(outer_ ? std::string("COMMIT;") : "RELEASE " + name_ + ";");
    done_ = true;
}

}  // namespace kmt3::db
