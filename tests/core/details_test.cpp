// Institution details and branches: every value checked against its column
// and its list before it is written, with a message that names the field;
// branches added with the name as typed and deleted with their rows.

#include "core/db/institutions.h"
#include "core/details/branches.h"
#include "core/details/institution_details.h"
#include "core/platform/failure.h"
#include "exchange_fixture.h"
#include "fixtures/table_dump.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace kmt3;
using namespace kmt3::details;
using namespace kmt3::test;
using ::testing::HasSubstr;

namespace {

// Each test gets a fresh database from its own folder. SetUp adds institutions 1 and 2 and one
// T_DATA row for institution 2, so the deletion test can check that a branch's rows go with it.
struct DetailsFixture : ::testing::Test {
    TestFolder folder;
    db::Database db = folder.open();
    void SetUp() override {
        addInstitution(db, 1, 1, "Колледж", "12345678");
        addInstitution(db, 2, 1, "Филиал");
        addRow(db, 2, 1, 6, 1, 0, {{3, 5.0}});
    }
    // Returns the Failure text, or "accepted" when checkValue throws nothing, so cases can match
    // message fragments with HasSubstr. Any other exception type passes through and fails the
    // test.
    std::string failure(Field field, const std::optional<std::string>& value) {
        try {
            checkValue(db, field, value);
        } catch (const Failure& e) {
            return e.what();
        }
        return "accepted";
    }
};

// Counts copies, not bytes: repeat("Ж", 255) is 255 characters but 510 bytes, which shows that
// limits are measured in characters.
std::string repeat(const std::string& s, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
}

}  // namespace

// Every case saves one field to institution 2 and reads it back. The expected value is the stored
// form, not the typed one: a dotted date gains a midnight time, and an empty string becomes NULL.
TEST_F(DetailsFixture, ValuesAreStoredAsTheirColumnsHoldThem) {
    struct Case {
        Field field;
        std::optional<std::string> typed;
        std::optional<std::string> stored;
    };
    const Case cases[] = {
        {Field::Name, repeat("Ж", 255), repeat("Ж", 255)},  // 255 characters, 510 bytes
        {Field::Post, "", std::nullopt},                     // an emptied field is NULL
        {Field::Okpo, "0251 234", "0251 234"},
        {Field::LeaderTel, "(4822) 11-22-33", "(4822) 11-22-33"},
        {Field::ResponsibleTel, std::nullopt, std::nullopt},
        {Field::Data, "15.01.2013", "2013-01-15 00:00:00"},
        {Field::Data, "2013-01-15 10:20:30", "2013-01-15 10:20:30"},
        {Field::Ter, "14", "14"},
        {Field::TypeOu, "3", "3"},
        {Field::ResponsibleFio, repeat("я", 50), repeat("я", 50)},
    };
    // Cases run in turn on the same row, and each save names only its own field, so earlier values
    // stay in place.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(info(c.field).column));
        saveDetails(db, 2, {{c.field, c.typed}});
        EXPECT_EQ(readDetails(db, 2)[c.field], c.stored);
    }
    // TYPE_OU was typed as the text "3", but SQLite's typeof must report it as an integer column
    // value.
    EXPECT_EQ(db.scalarInt("SELECT typeof(TYPE_OU) = 'integer' FROM T_INSTITUTION WHERE ID = 2", 0), 1);
}

// Every bad value must be refused twice: by checkValue alone, and by saveDetails when it comes
// paired with a valid LeaderFio.
TEST_F(DetailsFixture, AValueThatDoesNotFitIsRefusedNamingTheField) {
    struct Case {
        Field field;
        std::string value;
        std::vector<std::string> fragments;
    };
    const std::vector<Case> cases = {
        {Field::Name, repeat("Ж", 256), {"«Наименование образовательного учреждения»", "255", "256"}},
        {Field::Post, repeat("a", 300), {"«Почтовый адрес»", "255"}},
        {Field::Okpo, "123456789", {"«Код отчитывающейся организации по ОКПО»", "8"}},
        {Field::Okpo, "12a45", {"ОКПО", "только цифры и пробел"}},
        {Field::LeaderTel, "+7 4822 доб. 5", {"«Номер контактного телефона руководителя организации»", "«+», скобки и дефис"}},
        {Field::LeaderFio, repeat("ф", 101), {"«Руководитель организации»", "100"}},
        {Field::ResponsiblePosition, repeat("д", 101), {"«Должность»", "100"}},
        {Field::ResponsibleFio, repeat("ф", 51), {"«Ф.И.О.»", "50"}},
        {Field::ResponsibleTel, repeat("1", 51), {"«Номер контактного телефона»", "50"}},
        {Field::Data, "31.02.2013", {"«Дата составления документа»", "«31.02.2013»"}},
        {Field::Ter, "99999", {"«Субъект РФ»", "«99999»"}},
        {Field::TypeOu, "42", {"«Тип учреждения»", "«42»"}},
        {Field::TypeOu, "2x", {"«Тип учреждения»"}},
        {Field::Name, "", {kNameEmptyMessage}},
        {Field::Name, "  \t ", {kNameEmptyMessage}},
        // One line each, as the window's editor keeps them.
        {Field::Name, "Колледж\x1B[2J", {"«Наименование образовательного учреждения»", "управляющий знак с кодом 27"}},
        {Field::Post, "Тверь,\nул. Советская", {"«Почтовый адрес»", "управляющий знак с кодом 10"}},
        {Field::LeaderFio, "Иванов\tИ. И.", {"«Руководитель организации»", "управляющий знак с кодом 9"}},
        {Field::ResponsiblePosition, "Методист\xC2\x9B", {"«Должность»", "управляющий знак с кодом 155"}},
        {Field::LeaderTel, "11-22\r", {"управляющий знак с кодом 13"}},
    };
    // The snapshot is compared after the loop. It proves that neither the single checks nor the
    // mixed saves, whose LeaderFio value was valid, left anything written.
    const std::string before = dumpTables(db);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(info(c.field).column) + " = " + c.value);
        const std::string message = failure(c.field, c.value);
        for (const auto& f : c.fragments) EXPECT_THAT(message, HasSubstr(f));
        // Several fields at once: all or none.
        EXPECT_THROW(saveDetails(db, 2, {{Field::LeaderFio, "Новый"}, {c.field, c.value}}), Failure);
    }
    // A missing name gives exactly the empty-name message, the same as "" and whitespace-only
    // names.
    EXPECT_EQ(failure(Field::Name, std::nullopt), kNameEmptyMessage);
    EXPECT_EQ(dumpTables(db), before);
    // Saving to an ID with no institution fails.
    EXPECT_THROW(saveDetails(db, 42, {{Field::Post, "x"}}), Failure);
}

// keyAllowed filters single keystrokes for OKPO and the telephone fields; backspace must pass so
// editing still works. Name and Post have no key filter, and even '\r' passes here, so control
// characters in those fields are refused only when the value is checked.
TEST(DetailsKeys, TheKeyFilterOfOkpoAndTheTelephones) {
    struct Case {
        Field field;
        char32_t key;
        bool passes;
    };
    const Case cases[] = {
        {Field::Okpo, U'7', true},       {Field::Okpo, U' ', true},       {Field::Okpo, U'\b', true},
        {Field::Okpo, U'a', false},      {Field::Okpo, U'Ж', false},      {Field::Okpo, U'-', false},
        {Field::LeaderTel, U'(', true},  {Field::LeaderTel, U')', true},  {Field::LeaderTel, U'-', true},
        {Field::LeaderTel, U'+', true}, {Field::ResponsibleTel, U'x', false}, {Field::ResponsibleTel, U'0', true},
        {Field::Name, U'x', true},       {Field::Post, U'\r', true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(keyAllowed(c.field, c.key), c.passes) << info(c.field).column << " " << static_cast<int>(c.key);
}

// Empty and whitespace-only names add nothing and return nullopt. Overlong names and names with
// control characters throw instead. The snapshot at 141 confirms that none of these wrote
// anything.
TEST_F(DetailsFixture, ABranchIsAddedWithTheNameAsTyped) {
    const std::string before = dumpTables(db);
    EXPECT_EQ(addBranch(db, "", 1), std::nullopt);
    EXPECT_EQ(addBranch(db, "   ", 1), std::nullopt);
    EXPECT_THROW(addBranch(db, repeat("Ж", 256), 1), Failure);
    for (const char* name : {"Филиал\x1B]0;x\x07", "Филиал\n№ 2", "Филиал\t2"})
        EXPECT_THROW(addBranch(db, name, 1), Failure) << name;
    EXPECT_EQ(dumpTables(db), before);
    // The name is stored with its surrounding spaces. The new ID follows the highest existing one:
    // 3 after 1 and 2, then 4.
    EXPECT_EQ(addBranch(db, "  Филиал в Твери ", 1), 3);
    EXPECT_EQ(readDetails(db, 3)[Field::Name], "  Филиал в Твери ");
    EXPECT_EQ(db::parentOf(db, 3), 1);
    EXPECT_EQ(addBranch(db, "Ещё", 1), 4);
}

// Deletion reports false instead of throwing when it refuses. A second delete of an ID that is
// gone throws.
TEST_F(DetailsFixture, DeletingABranchTakesItsRowsAndSparesTheHead) {
    EXPECT_EQ(deleteQuestion("Филиал"), "Удалить Филиал?");
    EXPECT_FALSE(deleteBranch(db, 1));  // the head of a head institution's database
    EXPECT_TRUE(deleteBranch(db, 2));
    EXPECT_FALSE(db::institutionExists(db, 2));
    EXPECT_EQ(db.scalarInt("SELECT count(*) FROM T_DATA WHERE ID = 2", -1), 0);
    EXPECT_THROW(deleteBranch(db, 2), Failure);
    // After branch 2 is gone, only institution 1 remains, so refusal is expected here as well.
    EXPECT_FALSE(deleteBranch(db, 1));  // fewer than two institutions
}

// TestFolder(true) gives a database whose stored type is 1, where a single institution is present.
TEST(DetailsBranchDatabase, TheOnlyInstitutionCannotBeDeletedAndTheCommandsShow) {
    TestFolder folder(true);
    auto db = folder.open();
    addInstitution(db, 9999, 0, "Филиал");
    EXPECT_EQ(storedDatabaseType(db), 1);
    EXPECT_TRUE(branchCommandsShown(storedDatabaseType(db)));
    EXPECT_FALSE(deleteBranch(db, 9999));
    // A branch added in a branch's database takes the parent of the one selected.
    EXPECT_EQ(addBranch(db, "Второй", 0), 10000);
    EXPECT_TRUE(deleteBranch(db, 9999));
    // Branch commands are shown for types 0 and 1 but not for 7.
    db.execScript("UPDATE T_TYPE_DB SET TYPE_DB = 7;");
    EXPECT_FALSE(branchCommandsShown(storedDatabaseType(db)));
    EXPECT_TRUE(branchCommandsShown(0));
}
