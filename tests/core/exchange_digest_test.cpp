// The digest of an institution's figures (getHash, md5).

#include "core/exchange/digest.h"
#include "exchange_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace kmt3;
using namespace kmt3::exchange;
using namespace kmt3::test;

namespace {

// 24 zeros: the value columns GR5 … GR28 of a row that has only GR3 and GR4.
const std::string kZeros24(24, '0');

// Builds a row whose columns all start at 0 and sets only the listed ones; column GR n lands at
// index n - 3, so {28, 1e20} fills index 25 and std::nullopt leaves that column empty.
form::RowValues values(std::initializer_list<std::pair<int, std::optional<double>>> set) {
    form::RowValues v;
    v.fill(0.0);
    for (const auto& [c, x] : set) v[static_cast<std::size_t>(c - 3)] = x;
    return v;
}

}  // namespace

// The first two are the familiar MD5 digests of the empty string and of "abc", written in upper
// case; the third shows the digest depends only on the joined text, however it is split.
TEST(Digest, Md5IsUpperCaseHex) {
    EXPECT_EQ(md5(""), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(md5("abc"), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(md5("18" "5" "2,5" + kZeros24), md5("1852,5" + kZeros24));
}

TEST(Digest, RowTextHasNoSeparators) {
    std::string a, b;
    // GR3 = 10 with GR4 empty reads as GR3 = 1 with GR4 = 0.
    appendDigestRow(a, 1, 8, values({{3, 10}, {4, std::nullopt}}));
    // Row text is form of study, section, then each value with nothing between, and an empty value
    // adds nothing: "1"+"8"+"10"+"" and "1"+"8"+"1"+"0" both give "1810".
    appendDigestRow(b, 1, 8, values({{3, 1}, {4, 0}}));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, "1810" + kZeros24);
    std::string c;
    // Form of study 0 and section 18 give "018"; 0.5 gets a decimal comma, GR4 … GR27 come out as
    // 24 zeros, and GR28 in exponent form as "1E20".
    appendDigestRow(c, 0, 18, values({{3, 0.5}, {28, 1e20}}));
    EXPECT_EQ(c, "0180,5" + std::string(24, '0') + "1E20");
}

TEST(Digest, OfOneInstitution) {
    struct Case {
        const char* name;
        std::function<void(db::Database&)> rows;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"no row with a value: empty", [](db::Database& db) { addRow(db, 1, 1, 8, 1, 0, {}); }, ""},
        {"one row", [](db::Database& db) { addRow(db, 1, 1, 8, 1, 0, {{3, 5}, {4, 2}}); },
         "1852" + kZeros24},
        {"a fraction with a comma", [](db::Database& db) { addRow(db, 1, 1, 8, 1, 0, {{3, 0.5}}); },
         "180,5" + std::string(25, '0')},
        {"a row with an empty value has no sum and is left out",
         [](db::Database& db) {
             addRow(db, 1, 1, 8, 1, 0, {{3, 5}, {4, std::nullopt}});
             addRow(db, 1, 1, 8, 2, 0, {{3, 7}});
         },
         "187" + std::string(25, '0')},
        {"rows in the order of form of study, section, row, DIC_VAL",
         [](db::Database& db) {
             addRow(db, 1, 3, 8, 1, 0, {{3, 3}});
             addRow(db, 1, 1, 8, 2, 0, {{3, 2}});
             // Rows come out by form of study, then section (3 before 8), then row, then DIC_VAL;
             // row number and DIC_VAL only order the rows and never appear in the text, so this
             // row reads "1304".
             addRow(db, 1, 1, 3, 1, 9, {{4, 9}});
             addRow(db, 1, 1, 3, 1, 4, {{4, 4}});
             addRow(db, 1, 1, 8, 1, 0, {{3, 1}});
         },
         "130" "4" + kZeros24 + "130" "9" + kZeros24 + "18" "1" + std::string(25, '0') + "18" "2" +
             std::string(25, '0') + "38" "3" + std::string(25, '0')},
        {"another institution's rows do not count",
         [](db::Database& db) { addRow(db, 2, 1, 8, 1, 0, {{3, 5}}); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder f;
        auto db = f.open();
        addInstitution(db, 1, 1, "Колледж");
        addInstitution(db, 2, 1, "Филиал");
        c.rows(db);
        // getHash returns the text itself, not its digest; md5 is applied separately where a
        // digest is wanted.
        EXPECT_EQ(getHash(db, 1, false), c.text);
    }
}

TEST(Digest, SwappingValuesBetweenRowsChangesTheDigest) {
    TestFolder f;
    auto db = f.open();
    addInstitution(db, 1, 1, "Колледж");
    addRow(db, 1, 1, 8, 1, 0, {{3, 5}});
    addRow(db, 1, 1, 8, 2, 0, {{3, 7}});
    const std::string before = md5(getHash(db, 1, false));
    // 12 - GR3 maps 5 to 7 and 7 to 5, so the row with ID 1 gets different text and its digest
    // must change.
    db.execScript("UPDATE T_DATA SET GR3 = 12 - GR3 WHERE ID = 1;");
    EXPECT_NE(md5(getHash(db, 1, false)), before);
}

TEST(Digest, SummaryOfAHeadAndItsBranches) {
    TestFolder f;
    auto db = f.open();
    addInstitution(db, 1, 1, "Колледж");
    addInstitution(db, 2, 1, "Филиал 1");
    addInstitution(db, 3, 1, "Филиал 2");
    addInstitution(db, 4, 4, "Другое учреждение");
    addRow(db, 1, 1, 8, 1, 0, {{3, 5}});
    addRow(db, 2, 1, 8, 1, 0, {{3, 1.5}, {4, 1}});
    addRow(db, 3, 1, 8, 2, 0, {{3, 2}});
    addRow(db, 3, 0, 2, 1, 0, {{3, 1}, {4, std::nullopt}});  // no sum: left out
    addRow(db, 4, 1, 8, 1, 0, {{3, 100}});
    // With true, the rows of every institution whose parent is the given id are added per form of
    // study, section, row and DIC_VAL: 5 + 1.5 gives "6,5" and GR4 0 + 1 gives "1"; institution
    // 3's row with an empty value is left out.
    EXPECT_EQ(getHash(db, 1, true), "186,51" + std::string(24, '0') + "182" + std::string(25, '0'));
    // A branch has no branches of its own.
    EXPECT_EQ(getHash(db, 2, true), "");
    // Institution 4 is its own parent, so its summary is just its own row.
    EXPECT_EQ(getHash(db, 4, true), "18100" + std::string(25, '0'));
}
