#include "core/checks/protocol_table.h"

#include "core/platform/utf8_text.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace kmt3::checks {

namespace {

// The one place a protocol is set aside.
constexpr std::string_view kReleasedTable = "T_ERROR_RELEASED";

// A setting of the connection (a pragma that is on or off) changed for a
// while and put back as it was, also when a statement between fails.
class Setting {
public:
    Setting(db::Database& db, std::string name, bool on) : db_(db), name_(std::move(name)) {
        was_ = db_.scalarInt("PRAGMA " + name_, 0) != 0;
        set(on);
    }
    ~Setting() {
        try {
            set(was_);
        } catch (...) {
            // The setting of a connection that failed is no longer of use.
        }
    }
    Setting(const Setting&) = delete;
    Setting& operator=(const Setting&) = delete;

private:
    void set(bool on) { db_.execScript("PRAGMA " + name_ + " = " + (on ? "ON" : "OFF") + ";"); }

    db::Database& db_;
    std::string name_;
    bool was_ = false;
};

// The engine frees pages without overwriting them first. The protocol is
// computed from the figures and holds nothing that the figures do not;
// emptying a large one would otherwise write every page of it once more.
Setting fastFree(db::Database& db) { return Setting(db, "secure_delete", false); }

// How many records T_ERROR holds, told by its largest rowid without reading
// the table (it is filled only after being emptied, so the rowids run from
// 1), and whether a protocol lies aside: one statement for both.
struct ProtocolState {
    std::int64_t size = 0;
    bool aside = false;
};

ProtocolState protocolState(const db::Database& db) {
    auto st = db.prepare(
        "SELECT (SELECT max(rowid) FROM T_ERROR), EXISTS (SELECT 1 FROM sqlite_master WHERE type = 'table' AND "
        "name = ?1)");
    st.bindAll(kReleasedTable);
    st.step();
    return {st.getInt64(0), st.getInt(1) != 0};
}

// T_ERROR's own definition, when nothing else hangs on the table (an index
// or a trigger, the connection's temporary ones included, would stay with
// the table renamed aside).
std::optional<std::string> definitionToRecreate(const db::Database& db) {
    const bool dependents =
        db.scalarInt("SELECT EXISTS (SELECT 1 FROM sqlite_master WHERE type IN ('index', 'trigger') AND "
                     "tbl_name = 'T_ERROR' COLLATE NOCASE) OR EXISTS (SELECT 1 FROM sqlite_temp_master WHERE "
                     "type IN ('index', 'trigger') AND tbl_name = 'T_ERROR' COLLATE NOCASE)",
                     0) != 0;
    if (dependents) return std::nullopt;
    auto st = db.prepare("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'T_ERROR' COLLATE NOCASE");
    if (!st.step()) return std::nullopt;
    std::string sql = st.getText(0);
    if (!equalsNoCase(std::string_view(sql).substr(0, 12), "CREATE TABLE")) return std::nullopt;
    return sql;
}

// Renames T_ERROR aside and creates it anew, empty.
void setAside(db::Database& db, const std::string& definition) {
    {
        // The protocol queries read T_ERROR through views: they go on reading
        // the new table (later versions of the engine carry views along with
        // a renamed table unless asked not to).
        const Setting legacy(db, "legacy_alter_table", true);
        db.execScript("ALTER TABLE T_ERROR RENAME TO " + std::string(kReleasedTable) + ";");
    }
    // One statement only: the definition is the engine's own record of T_ERROR.
    db.prepare(definition).exec();
}

// Deletes up to `records` records of the protocol set aside, from its end:
// the pages written last, the likeliest to lie at the end of the file, where
// giving them back moves no other page. Drops the table when none is left.
struct Freed {
    std::int64_t records = 0;  // deleted
    bool remains = false;      // the table is still there
};

Freed freeReleased(db::Database& db, std::int64_t records) {
    const std::string table(kReleasedTable);
    db.exec("DELETE FROM " + table + " WHERE rowid IN (SELECT rowid FROM " + table + " ORDER BY rowid DESC LIMIT ?1)",
            records);
    const std::int64_t deleted = db.changes();
    if (db.scalarInt("SELECT EXISTS (SELECT 1 FROM " + table + ")", 0) != 0) return {deleted, true};
    db.execScript("DROP TABLE " + table + ";");
    return {deleted, false};
}

}  // namespace

std::int64_t ProtocolTable::freePages() const { return db_.scalarInt("PRAGMA freelist_count", 0); }

void ProtocolTable::giveBack(std::int64_t pages) {
    if (pages > 0) db_.execScript("PRAGMA incremental_vacuum(" + std::to_string(pages) + ");");
}

// An empty T_ERROR with nothing set aside is left alone: a run that finds
// nothing then writes nothing to the file. A protocol is set aside only when
// none lies aside already, so that what lies aside never grows run by run;
// otherwise (and for a small one) it is emptied in place, its pages staying
// free for the protocol the run writes.
void ProtocolTable::emptyForRun() {
    auto [size, aside] = protocolState(db_);
    if (size == 0 && !aside) return;
    const Setting fast = fastFree(db_);
    std::int64_t budget = kRecordsFreedPerRun;
    std::int64_t freed = 0;
    if (aside) {
        const std::int64_t before = freePages();
        const Freed f = freeReleased(db_, budget);
        budget -= f.records;
        aside = f.remains;
        freed += freePages() - before;
    }
    std::optional<std::string> definition;
    if (size > kRecordsFreedPerRun && !aside) definition = definitionToRecreate(db_);
    if (definition) {
        setAside(db_, *definition);
        aside = true;
    } else if (size > 0) {
        db_.execScript("DELETE FROM T_ERROR;");
    }
    if (budget > 0 && aside) {
        const std::int64_t before = freePages();
        freeReleased(db_, budget);
        freed += freePages() - before;
    }
    // What is freed of a protocol set aside goes back to the disk at once, so
    // that the file shrinks run by run instead of keeping the size of the
    // largest protocol.
    giveBack(freed);
}

void ProtocolTable::emptyForGate() {
    const std::int64_t freeBefore = freePages();
    const auto [size, aside] = protocolState(db_);
    if (size != 0 || aside) {
        const Setting fast = fastFree(db_);
        if (aside) db_.execScript("DROP TABLE " + std::string(kReleasedTable) + ";");
        // One statement without a condition: the engine drops the pages whole
        // instead of deleting row by row.
        db_.execScript("DELETE FROM T_ERROR;");
    }
    freedByGate_ = std::max<std::int64_t>(0, freePages() - freeBefore);
}

void ProtocolTable::giveBackAfterGate() {
    giveBack(std::min(freedByGate_ + kFreePagesGivenBackBesides, freePages() - kFreePagesKept));
    freedByGate_ = 0;
}

void ProtocolTable::append(const Protocol& records) {
    if (records.empty()) return;
    if (!insert_)
        insert_ = db_.prepare("INSERT INTO T_ERROR (ID, Form_ID, VO_ID, Section_ID, STRK, DIC_VAL, Name, ERR) "
                              "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    for (const ProtocolRecord& r : records) {
        insert_->reset();
        insert_->bindAll(r.id, r.formId, r.vo, r.section, r.strk, r.dicVal, r.name, r.err);
        insert_->exec();
    }
}

}  // namespace kmt3::checks
