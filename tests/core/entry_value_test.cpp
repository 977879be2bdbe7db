// Value entry and the key filter: what a user may type into a value cell.

#include "core/entry/key_filter.h"
#include "core/entry/value_entry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace kmt3::entry;

namespace {

struct EntryCase {
    std::string typed;
    std::string mask;
    Refusal error;
    double value;  // when accepted
};

void PrintTo(const EntryCase& c, std::ostream* os) { *os << "\"" << c.typed << "\" with mask \"" << c.mask << "\""; }

class ValueEntry : public testing::TestWithParam<EntryCase> {};

TEST_P(ValueEntry, StoresOrRefuses) {
    const auto& c = GetParam();
    const EntryResult r = parseEntry(c.typed, c.mask);
    ASSERT_EQ(r.error, c.error);
    if (r.accepted()) {
        EXPECT_EQ(r.value, c.value);  // exact: what is typed is what is stored
    }
}

constexpr auto Ok = Refusal::None;
constexpr auto Long = Refusal::TooLong;
constexpr auto Bad = Refusal::BadFormat;

INSTANTIATE_TEST_SUITE_P(
    Cases, ValueEntry,
    testing::Values(
        // clearing a cell stores 0
        EntryCase{"", "0.0", Ok, 0}, EntryCase{"", "", Ok, 0},
        // with a comma the typed digits are rounded to the mask, half away from zero
        EntryCase{"12,34", "0.0", Ok, 12.3}, EntryCase{"12,34", "0", Ok, 12}, EntryCase{"12,35", "0.0", Ok, 12.4},
        EntryCase{"12,25", "0.0", Ok, 12.3}, EntryCase{"2,5", "0", Ok, 3}, EntryCase{"9,96", "0.0", Ok, 10},
        EntryCase{"0,05", "0.0", Ok, 0.1}, EntryCase{"12,349", "0.00", Ok, 12.35}, EntryCase{"12,", "0.0", Ok, 12},
        EntryCase{",5", "0.0", Ok, 0.5},
        // without a mask, or without a comma, the number is kept as typed
        EntryCase{"12,35", "", Ok, 12.35}, EntryCase{"0,1", "", Ok, 0.1}, EntryCase{"17", "0.0", Ok, 17},
        EntryCase{"007", "0", Ok, 7},
        // ten characters pass, eleven do not (signs and comma count; characters, not bytes)
        EntryCase{"9999999999", "0", Ok, 9999999999.0}, EntryCase{"12345678,91", "0", Long, 0},
        EntryCase{"99999999999", "0", Long, 0}, EntryCase{"абвгдеёжзи", "0", Bad, 0},
        EntryCase{"абвгдеёжзий", "0", Long, 0},
        // signs: figures of the form are never negative
        EntryCase{"-5", "0", Bad, 0}, EntryCase{"+5", "0", Bad, 0}, EntryCase{"5-", "0", Bad, 0},
        // the comma is the only decimal separator
        EntryCase{"12.5", "0.0", Bad, 0}, EntryCase{"1,2,3", "0.0", Bad, 0}, EntryCase{",", "0.0", Bad, 0},
        // blanks, separators, exponents, garbage
        EntryCase{" ", "0", Bad, 0}, EntryCase{" 12", "0", Bad, 0}, EntryCase{"12 ", "0", Bad, 0},
        EntryCase{"1 000", "0", Bad, 0}, EntryCase{"1e5", "0", Bad, 0}, EntryCase{"1E5", "0", Bad, 0},
        EntryCase{"abc", "0", Bad, 0}, EntryCase{"0x10", "0", Bad, 0}, EntryCase{"∞", "0", Bad, 0}));

TEST(ValueEntryMessages, AreTheSystemsOwnTexts) {
    EXPECT_EQ(parseEntry("12345678901", "0").message(), "Значение превышает предельно допустимое.");
    EXPECT_EQ(parseEntry("x", "0").message(), "Неверный формат или значение вне допустимого диапазона");
    EXPECT_EQ(parseEntry("1", "0").message(), "");
    EXPECT_EQ(kEntryErrorCaption, "Ошибка");
}

struct KeyCase {
    char32_t key;
    int section;
    std::optional<char32_t> passed;
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << "key U+" << std::hex << static_cast<unsigned>(c.key) << std::dec << " on section " << c.section;
}

class KeyFilter : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyFilter, PassesChangesOrDrops) {
    const auto& c = GetParam();
    EXPECT_EQ(filterKey(c.key, c.section), c.passed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyFilter,
    testing::Values(
        // signs become a blank on every page
        KeyCase{U'+', 6, std::nullopt}, KeyCase{U'-', 6, std::nullopt}, KeyCase{U'-', 3, std::nullopt},
        KeyCase{U'7', 6, U'7'}, KeyCase{U',', 6, U','}, KeyCase{U'\b', 6, U'\b'},
        // section 1.1 takes only 0, 1, Backspace and the blank
        KeyCase{U'0', 1, U'0'}, KeyCase{U'1', 1, U'1'}, KeyCase{U'\b', 1, U'\b'}, KeyCase{U' ', 1, U' '},
        KeyCase{U'2', 1, std::nullopt}, KeyCase{U',', 1, std::nullopt}, KeyCase{U'д', 1, std::nullopt},
        KeyCase{U'-', 1, std::nullopt}));

// A figure as a Russian spreadsheet copies it, or as a clerk types it from
// paper: what value entry then sees.
struct MeantCase {
    std::string text;
    std::string meant;
};

void PrintTo(const MeantCase& c, std::ostream* os) { *os << "\"" << c.text << "\""; }

class FigureAsMeant : public testing::TestWithParam<MeantCase> {};

TEST_P(FigureAsMeant, LeavesOutOnlyWhatCannotBeMisread) { EXPECT_EQ(figureAsMeant(GetParam().text), GetParam().meant); }

const std::string nbsp = "\u00A0", narrow = "\u202F", thin = "\u2009";

INSTANTIATE_TEST_SUITE_P(
    Cases, FigureAsMeant,
    testing::Values(
        // separators between groups of three digits, of one kind, in the whole part
        MeantCase{"1" + nbsp + "234", "1234"}, MeantCase{"12" + narrow + "345" + narrow + "678", "12345678"},
        MeantCase{"1" + thin + "234,5", "1234,5"}, MeantCase{"999" + nbsp + "000", "999000"},
        // blanks around a figure
        MeantCase{" 12 ", "12"}, MeantCase{nbsp + "7" + nbsp, "7"}, MeantCase{" 1" + nbsp + "234 ", "1234"},
        // what could be read two ways stays as it is, and value entry refuses it
        MeantCase{"1 234", "1 234"}, MeantCase{"1" + nbsp + "23", "1" + nbsp + "23"},
        MeantCase{"1234" + nbsp + "567", "1234" + nbsp + "567"}, MeantCase{"1" + nbsp + "234" + narrow + "567", "1" + nbsp + "234" + narrow + "567"},
        MeantCase{"1,234" + nbsp + "5", "1,234" + nbsp + "5"}, MeantCase{nbsp + "234", "234"},
        MeantCase{"1" + nbsp + nbsp + "234", "1" + nbsp + nbsp + "234"}, MeantCase{"1.234", "1.234"},
        // no figure at all: unchanged
        MeantCase{" ", " "}, MeantCase{"", ""}, MeantCase{nbsp, nbsp}, MeantCase{"abc", "abc"}));

// A key typed into a cell's editor: taken, or dropped at the key with why.
struct TypedCase {
    char32_t key;
    std::string after;  // the editor's text once the key is in
    int section;
    bool taken;
};

void PrintTo(const TypedCase& c, std::ostream* os) {
    *os << "key U+" << std::hex << static_cast<unsigned>(c.key) << std::dec << " giving \"" << c.after << "\" on section "
        << c.section;
}

class TypedKey : public testing::TestWithParam<TypedCase> {};

TEST_P(TypedKey, IsTakenOrDroppedWithAReason) {
    const auto& c = GetParam();
    const std::string why = typedKeyRefusal(c.key, c.after, c.section);
    EXPECT_EQ(why.empty(), c.taken) << why;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TypedKey,
    testing::Values(
        // digits, one comma and the blank are taken
        TypedCase{U'5', "5", 6, true}, TypedCase{U',', "5,", 6, true}, TypedCase{U' ', "5 ", 6, true},
        TypedCase{U'0', "1234567890", 6, true},
        // a letter for a zero, Latin or Cyrillic, a point, a second comma, signs
        TypedCase{U'o', "5o", 6, false}, TypedCase{U'о', "5о", 6, false}, TypedCase{U'O', "5O", 3, false},
        TypedCase{U'.', "5.", 6, false}, TypedCase{U',', "5,2,", 6, false}, TypedCase{U'-', "-", 6, false},
        TypedCase{U'x', "x", 6, false},
        // the eleventh character
        TypedCase{U'1', "12345678901", 6, false}, TypedCase{U',', "123456789,", 6, true},
        // section 1.1 keeps its own keys
        TypedCase{U'1', "1", 1, true}, TypedCase{U'2', "2", 1, false}, TypedCase{U',', ",", 1, false}));

TEST(TypedKey, SaysWhyInPlainWords) {
    EXPECT_EQ(typedKeyRefusal(U'1', "12345678901", 6), "Значение превышает предельно допустимое.");
    EXPECT_EQ(typedKeyRefusal(U'.', "1.", 6), "Дробная часть отделяется запятой, а не точкой.");
    EXPECT_EQ(typedKeyRefusal(U'о', "5о", 6), "В ячейку набираются только цифры и запятая.");
    EXPECT_EQ(typedKeyRefusal(U'2', "2", 1), "В разделе 1.1 ячейки принимают только 1 («да, есть») и 0 («нет»).");
}


}  // namespace
