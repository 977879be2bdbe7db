#pragma once

#include "core/checks/evaluator.h"
#include "core/db/database.h"

#include <cstdint>
#include <optional>

namespace kmt3::checks {

// The protocol table T_ERROR as a run or a gate writes it: emptied first,
// then filled with the violations in the order found, each record through
// one prepared statement. The caller's transaction makes it one change.
//
// Emptying a table costs the engine a read of every page of it, as does
// dropping it: a protocol of 200,000 records (a gate over many institutions)
// takes half a second or more. The run for one institution, which the user
// starts again and again while correcting figures, does not wait for that: it
// renames a large protocol aside in an instant (to T_ERROR_RELEASED, when
// nothing lies there yet), creates T_ERROR anew from the file's own
// definition, and frees a bounded part of what lies aside, giving those pages
// back to the disk. A gate, which reads every institution anyway, frees all
// of it. Readers see no difference: T_ERROR holds the latest protocol only,
// in the order it was found.
class ProtocolTable {
public:
    explicit ProtocolTable(db::Database& db) : db_(db) {}

    // Before the run for one institution.
    void emptyForRun();
    // Before a gate.
    void emptyForGate();
    // Appends records in order.
    void append(const Protocol& records);
    // After a gate has written its protocol: gives back to the disk the free
    // pages beyond a reserve kept for the next protocol, as many as its
    // emptying freed and a bounded number besides (freed by other changes).
    void giveBackAfterGate();

    // How many records of a protocol set aside one run frees, and so the
    // largest protocol a run empties in place.
    static constexpr std::int64_t kRecordsFreedPerRun = 512;
    // Free pages kept in the file for the next protocol.
    static constexpr std::int64_t kFreePagesKept = 4096;
    // Free pages a gate gives back besides those it freed itself.
    static constexpr std::int64_t kFreePagesGivenBackBesides = 8192;

private:
    std::int64_t freePages() const;
    void giveBack(std::int64_t pages);

    db::Database& db_;
    std::optional<db::Statement> insert_;
    std::int64_t freedByGate_ = 0;
};

}  // namespace kmt3::checks
