#include "core/db/database.h"
#include "core/db/db_error.h"
#include "core/db/stored_query.h"
#include "core/db/transaction.h"
#include "fixtures/test_support.h"

#include <gtest/gtest.h>

using namespace kmt3;
using kmt3::test::TestFolder;

namespace {

void addInstitution(db::Database& db, int id, int parent) {
    db.exec("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (?1, ?2, 'x')", id, parent);
}

void addRow(db::Database& db, int id, int section, int row, int dic, double gr3 = 0) {
    db.exec("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR3) VALUES (?1, 22, 1, ?2, ?3, ?4, ?5)",
            id, section, row, dic, gr3);
}

}  // namespace

TEST(Database, DeletingAnInstitutionDeletesItsDataOnly) {
    TestFolder f;
    auto db = f.open();
    addInstitution(db, 1, 1);
    addInstitution(db, 2, 1);
    addRow(db, 1, 6, 1, 0);
    addRow(db, 2, 6, 1, 0);
    addRow(db, 2, 3, 1, 10001);
    db.exec("DELETE FROM T_INSTITUTION WHERE ID = 2");
    EXPECT_EQ(db.scalarInt("SELECT count(*) FROM T_DATA", -1), 1);
    EXPECT_EQ(db.scalarInt("SELECT ID FROM T_DATA", -1), 1);
}

TEST(Database, DataOfAnUnknownInstitutionIsRefused) {
    TestFolder f;
    auto db = f.open();
    EXPECT_THROW(addRow(db, 42, 6, 1, 0), db::DbError);
}

TEST(Database, TheSixKeyColumnsAreUnique) {
    TestFolder f;
    auto db = f.open();
    addInstitution(db, 1, 1);
    addRow(db, 1, 3, 1, 10001, 5);
    EXPECT_THROW(addRow(db, 1, 3, 1, 10001, 7), db::DbError);
    addRow(db, 1, 3, 1, 10002, 7);  // another speciality of the same row
    EXPECT_EQ(db.scalarInt("SELECT GR3 FROM T_DATA WHERE DIC_VAL = 10001", -1), 5);
}

TEST(Database, NewRowsHaveZeroInEveryValueColumn) {
    TestFolder f;
    auto db = f.open();
    addInstitution(db, 1, 1);
    db.exec("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL) VALUES (1, 22, 1, 6, 1, 0)");
    auto st = db.prepare("SELECT * FROM T_DATA");
    ASSERT_TRUE(st.step());
    for (int c = st.columnIndex("GR3"); c <= st.columnIndex("GR28"); ++c) {
        EXPECT_FALSE(st.isNull(c)) << st.columnName(c);
        EXPECT_EQ(st.getDouble(c), 0.0) << st.columnName(c);
    }
}

TEST(Database, TextLongerThanItsColumnIsRefused) {
    TestFolder f;
    auto db = f.open();
    EXPECT_THROW(db.exec("INSERT INTO T_INSTITUTION (ID, PARENT_ID, OKPO) VALUES (1, 1, '123456789')"), db::DbError);
    db.exec("INSERT INTO T_INSTITUTION (ID, PARENT_ID, OKPO) VALUES (1, 1, '12345678')");
}

TEST(Database, OpeningFailsWithTheEnginesMessage) {
    TestFolder f;
    // Wrong password.
    try {
        db::Database::open(f.folder.database(), "wrong");
        FAIL() << "opened with a wrong password";
    } catch (const db::DbError& e) {
        EXPECT_NE(std::string(e.what()).find("not a database"), std::string::npos) << e.what();
    }
    // Missing file: never created by opening.
    EXPECT_THROW(db::Database::open(f.dir / "none.mdb", test::kPassword), db::DbError);
    EXPECT_FALSE(std::filesystem::exists(f.dir / "none.mdb"));
    // A file that is not a database.
    test::writeText(f.dir / "junk.mdb", std::string(4096, 'x'));
    EXPECT_THROW(db::Database::open(f.dir / "junk.mdb", test::kPassword), db::DbError);
}

TEST(Database, TheFileIsEncrypted) {
    TestFolder f;
    const std::string bytes = test::readText(f.folder.database());
    EXPECT_EQ(bytes.find("SQLite format 3"), std::string::npos);
    EXPECT_EQ(bytes.find("T_INSTITUTION"), std::string::npos);
}

TEST(Database, TransactionRollsBackUnlessCommitted) {
    TestFolder f;
    auto db = f.open();
    {
        db::Transaction tx(db);
        addInstitution(db, 1, 1);
    }
    EXPECT_EQ(db.scalarInt("SELECT count(*) FROM T_INSTITUTION", -1), 0);
    {
        db::Transaction outer(db);
        addInstitution(db, 1, 1);
        {
            db::Transaction inner(db);
            addInstitution(db, 2, 1);
        }  // the inner part rolls back alone
        outer.commit();
    }
    EXPECT_EQ(db.scalarInt("SELECT count(*) FROM T_INSTITUTION", -1), 1);
    EXPECT_FALSE(db.inTransaction());
}

TEST(Database, LockFileIsHeldWhileOpenAndRemovedAfter) {
    TestFolder f;
    const auto lock = db::LockFile::pathFor(f.folder.database());
    EXPECT_EQ(lock.filename(), "dbkmt3.ldb");
    EXPECT_FALSE(db::LockFile::isHeld(f.folder.database()));
    {
        auto db = f.open();
        EXPECT_TRUE(std::filesystem::exists(lock));
        EXPECT_TRUE(db::LockFile::isHeld(f.folder.database()));
    }
    EXPECT_FALSE(db::LockFile::isHeld(f.folder.database()));
    EXPECT_FALSE(std::filesystem::exists(lock));
    // A lock file left behind by a crash holds nothing.
    test::writeText(lock, "");
    EXPECT_FALSE(db::LockFile::isHeld(f.folder.database()));
}

TEST(StoredQuery, RunsByNameWithPositionalTextParameters) {
    TestFolder f;
    auto db = f.open();
    addInstitution(db, 1, 1);
    const std::vector<std::string> params = {"1", "22", "1", "6"};
    {
        auto q = db::openStoredQuery(db, "Q_Count_Primary_Add", params);
        EXPECT_TRUE(q.step());  // section 2.2 has no total rows yet
    }
    db::execStoredQuery(db, "Q_Primary_Add", params);
    const auto rows = db.scalarInt("SELECT count(*) FROM T_Form_Row WHERE ID_FORM = 22 AND ID_SECTION = 6", -1);
    EXPECT_GT(rows, 0);
    EXPECT_EQ(db.scalarInt("SELECT count(*) FROM T_DATA WHERE ID = 1 AND ID_SECTION = 6 AND ID_VO = 1 AND DIC_VAL = 0", -1),
              rows);
    {
        auto q = db::openStoredQuery(db, "Q_Count_Primary_Add", params);
        EXPECT_FALSE(q.step());
    }
    // Running it again creates nothing twice.
    db::execStoredQuery(db, "Q_Primary_Add", params);
    EXPECT_EQ(db.scalarInt("SELECT count(*) FROM T_DATA", -1), rows);

    // A view by name, any case.
    auto inst = db::openStoredQuery(db, "q_institution");
    ASSERT_TRUE(inst.step());
    EXPECT_EQ(inst.getInt(inst.columnIndex("iii")), 0);

    EXPECT_THROW(db::openStoredQuery(db, "Q_Nothing"), db::DbError);
    EXPECT_THROW(db::openStoredQuery(db, "Q_INSTITUTION; DROP TABLE T_DATA"), db::DbError);
    EXPECT_THROW(db::openStoredQuery(db, "Q_Count_Primary_Add", {"1"}), db::DbError);
    EXPECT_THROW(db::execStoredQuery(db, "Q_Primary_Add", {"1"}), db::DbError);
    // A query that writes is not opened on a connection given for reading.
    const db::Database& reading = db;
    EXPECT_THROW(db::openStoredQuery(reading, "Q_Primary_Add", params), std::logic_error);
    EXPECT_EQ(db.scalarInt("SELECT count(*) FROM T_DATA", -1), rows);
}
