// The columns of an institution's record: every way a text comes into the
// record (the institution list, an output file, the details window, the
// table itself) takes as many characters as the column holds and refuses
// one more, counted by characters, not bytes.

#include "core/db/institution_columns.h"
#include "core/details/institution_details.h"
#include "core/exchange/output_reader.h"
#include "core/platform/failure.h"
#include "core/startup/institution_import.h"
#include "exchange_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

using namespace kmt3;
using namespace kmt3::test;
using ::testing::HasSubstr;

namespace {

// Two bytes a character in UTF-8.
std::string cyrillic(std::size_t characters) {
    std::string out;
    for (std::size_t i = 0; i < characters; ++i) out += "Ж";
    return out;
}

// An empty string when the list is taken, else the message.
std::string importFailure(const std::string& column, const std::string& value) {
    TestFolder folder;
    db::Database db = folder.open();
    try {
        startup::importInstitutionList(db, "<L><I><ID>1</ID><" + column + ">" + value + "</" + column + "></I></L>",
                                       "list.xml");
    } catch (const Failure& e) {
        return e.what();
    }
    return {};
}

std::string readFailure(const std::string& column, const std::string& value) {
    const std::string bytes =
        "<Report><Service><CodeTemplate>0609517_2012_P</CodeTemplate></Service><Institutions><Institution>"
        "<ID>9999</ID><" + column + ">" + value + "</" + column + "></Institution></Institutions><Data/></Report>";
    try {
        exchange::readOutputDocument(bytes, exchange::ReadMode::AnyOutputFile);
    } catch (const Failure& e) {
        return e.what();
    }
    return {};
}

std::string detailsFailure(const db::Database& db, details::Field field, const std::string& value) {
    try {
        details::checkValue(db, field, value);
    } catch (const Failure& e) {
        return e.what();
    }
    return {};
}

// Whether the table itself stores the value.
bool stored(db::Database& db, const std::string& column, const std::string& value) {
    try {
        db.exec("UPDATE T_INSTITUTION SET " + column + " = ?1 WHERE ID = 1", value);
    } catch (const Failure&) {
        return false;
    }
    return true;
}

}  // namespace

TEST(InstitutionColumns, EveryWayInTakesAFullColumnOfCyrillicAndRefusesOneCharacterMore) {
    TestFolder folder;
    db::Database db = folder.open();
    addInstitution(db, 1, 1, "Колледж");
    for (const auto& column : db::kInstitutionColumns) {
        if (column.kind != db::ColumnKind::Text) continue;
        const std::string name(column.name);
        SCOPED_TRACE(name);
        const std::string full = cyrillic(column.maxChars);
        const std::string over = cyrillic(column.maxChars + 1);
        const std::string limit = std::to_string(column.maxChars);

        EXPECT_EQ(importFailure(name, full), "");
        EXPECT_THAT(importFailure(name, over), HasSubstr("вмещает не больше " + limit));
        EXPECT_EQ(readFailure(name, full), "");
        EXPECT_THAT(readFailure(name, over), HasSubstr("значение длиннее " + limit + " символов"));
        if (const auto field = details::fieldOfColumn(name)) {
            EXPECT_THAT(detailsFailure(db, *field, full), ::testing::Not(HasSubstr("вмещает")));
            EXPECT_THAT(detailsFailure(db, *field, over), HasSubstr("вмещает не более " + limit + " символов"));
        }
        // The full name is a memo, which the table does not bound itself.
        EXPECT_TRUE(stored(db, name, full));
        EXPECT_EQ(stored(db, name, over), name == "NAME_FULL");
    }
}
