// Speciality rows: the classifier pages, adding and deleting rows, the
// dictionaries and their sort order.

#include "core/entry/dictionary.h"
#include "core/entry/speciality_rows.h"
#include "core/platform/failure.h"
#include "entry_fixture.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kmt3;
using namespace kmt3::entry;
using test::EntryDb;

namespace {

// Each inner page of a section names the row its entries go into and the stored query that fills
// its classifier; page 1 of section 13 goes to row 4 and page 1 of section 12 goes to row 2, each
// with the caption and name-column title shown over the classifier.
TEST(InnerPages, MapInnerPagesToRowsAndDictionaries) {
    EntryDb f;
    const auto* p = f.description.section(13)->innerPage(1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->row, 4);
    EXPECT_EQ(p->dictionary, "Q_Republic_Str_4");
    EXPECT_EQ(p->classifierCaption, "Справочник по государствам");
    EXPECT_EQ(p->classifierNameTitle, "Наименование государства");

    p = f.description.section(12)->innerPage(1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->row, 2);
    EXPECT_EQ(p->dictionary, "Q_DIC_OKSO");
    EXPECT_EQ(p->classifierCaption, "Справочник по направлениям подготовки");

    p = f.description.section(5)->innerPage(0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->classifierNameTitle, "Наименование специальности по ОКСО");

    // totals pages open no dictionary; built sections have no inner pages
    EXPECT_TRUE(f.description.section(3)->innerPage(2)->isTotals());
    // The totals page of section 13 sits at index 3, after its inner pages.
    EXPECT_EQ(f.description.section(13)->totalsPage()->index, 3);
    // Asking a built section for an inner page yields null rather than throwing, so callers must
    // check the pointer.
    EXPECT_EQ(f.description.section(6)->innerPage(0), nullptr);
}

TEST(SpecialityRows, AddedRowsStartWithZerosAndShowTheirEntry) {
    EntryDb f;
    // The arguments are institution, form of study, section, row and dictionary entry id; both
    // entries go into row 1 of section 3 for form of study 1.
    addSpeciality(f.db, f.description, test::kInstitution, 1, 3, 1, test::kFgosA);
    addSpeciality(f.db, f.description, test::kInstitution, 1, 3, 1, test::kFgosB);
    // The reader also takes the ID_FORM value 22, which addSpeciality fills in by itself; each
    // row's kodName joins the entry's code and name, so a new row can be told apart before any
    // figure is typed.
    const auto rows = loadSpecialityRows(f.db, test::kInstitution, 22, 1, 3, 1);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].kodName, "99.01.01 Дизайн");
    EXPECT_EQ(rows[1].kodName, "99.01.02 Архитектура");
    for (const auto& r : rows) EXPECT_TRUE(test::allZero(r.data));
    // the other row of the page and other forms of study are untouched
    EXPECT_TRUE(loadSpecialityRows(f.db, test::kInstitution, 22, 1, 3, 2).empty());
    EXPECT_TRUE(loadSpecialityRows(f.db, test::kInstitution, 22, 3, 3, 1).empty());
}

TEST(SpecialityRows, SecondPageOf29AddsToRow4) {
    EntryDb f;
    const auto* page = f.description.section(13)->innerPage(1);
    // The row is read from the page description, so this follows the mapping of page 1 of section
    // 13 to row 4 rather than a hard-coded number.
    const auto key = addSpeciality(f.db, f.description, test::kInstitution, 5, 13, page->row, test::kStateA);
    // RowKey holds institution, ID_FORM 22, form of study 5, section 13, row 4 and the dictionary
    // id.
    EXPECT_EQ(key, (RowKey{test::kInstitution, 22, 5, 13, 4, test::kStateA}));
    EXPECT_TRUE(loadRow(f.db, key));
}

TEST(SpecialityRows, AnEntryAlreadyInTheRowIsRefusedAndNothingChanges) {
    EntryDb f;
    const auto key = addSpeciality(f.db, f.description, test::kInstitution, 1, 5, 2, test::kOksoA);
    // With a typed figure in the row, the snapshot comparison also catches a refused add that
    // reset or overwrote the existing row.
    writeValue(f.db, key, 4, 12);
    const auto before = f.snapshot();
    try {
        // This repeats the first call exactly: same institution, form of study, section, row and
        // entry.
        addSpeciality(f.db, f.description, test::kInstitution, 1, 5, 2, test::kOksoA);
        FAIL() << "a second row with the same entry was added";
    } catch (const Failure& e) {
        // A notice naming the entry, with the warning icon.
        EXPECT_EQ(e.kind(), FailureKind::DuplicateEntry);
        EXPECT_EQ(e.message().text, "Запись «990101 Механика» уже есть в списке.");
        EXPECT_EQ(e.message().caption, "Сообщение");
        EXPECT_EQ(e.message().icon, MessageIcon::Warning);
    }
    // The refusal wrote nothing; the earlier figure 12 is still in place.
    EXPECT_EQ(f.snapshot(), before);
    // the same entry in the other row of the page is another speciality row
    addSpeciality(f.db, f.description, test::kInstitution, 1, 5, 1, test::kOksoA);
}

TEST(SpecialityRows, OtherRefusalsAreNotTakenForDuplicates) {
    EntryDb f;
    try {
        // Institution 42 is not in the fixture; this refusal must keep the kind Database and must
        // not be reported as DuplicateEntry.
        addSpeciality(f.db, f.description, 42, 1, 3, 1, test::kFgosA);  // unknown institution
        FAIL() << "a row of an unknown institution was added";
    } catch (const Failure& e) {
        EXPECT_EQ(e.kind(), FailureKind::Database) << "an unknown institution was reported as a duplicate";
    }
}

TEST(SpecialityRows, OnlyRowsAndFormsOfStudyOfTheClassifierPages) {
    EntryDb f;
    // Each call breaks one rule and must throw before writing: row 1 of section 13 is a typed row,
    // not a classifier row.
    EXPECT_THROW(addSpeciality(f.db, f.description, test::kInstitution, 1, 13, 1, test::kStateA), std::invalid_argument);
    // Row 3 of section 3 is the sum of rows 1 and 2, so it takes no entries.
    EXPECT_THROW(addSpeciality(f.db, f.description, test::kInstitution, 1, 3, 3, test::kFgosA), std::invalid_argument);
    // Section 6 has no inner pages.
    EXPECT_THROW(addSpeciality(f.db, f.description, test::kInstitution, 1, 6, 1, test::kFgosA), std::invalid_argument);
    EXPECT_THROW(addSpeciality(f.db, f.description, test::kInstitution, 3, 12, 1, test::kOksoA), std::invalid_argument);  // 2.8: 1 only
    // Form of study 0 and dictionary id 0 are both refused.
    EXPECT_THROW(addSpeciality(f.db, f.description, test::kInstitution, 0, 3, 1, test::kFgosA), std::invalid_argument);
    EXPECT_THROW(addSpeciality(f.db, f.description, test::kInstitution, 1, 3, 1, 0), std::invalid_argument);
    // None of the refused calls left any data behind.
    EXPECT_TRUE(f.snapshot().empty());
}

TEST(SpecialityRows, DeleteRemovesOnlyThatRow) {
    EntryDb f;
    const auto a = addSpeciality(f.db, f.description, test::kInstitution, 1, 4, 1, test::kFgosA);
    const auto b = addSpeciality(f.db, f.description, test::kInstitution, 1, 4, 1, test::kFgosB);
    // Deleting returns true once; the second call finds no row and returns false.
    EXPECT_TRUE(deleteSpeciality(f.db, a));
    EXPECT_FALSE(deleteSpeciality(f.db, a));
    EXPECT_TRUE(loadRow(f.db, b));
    // Dictionary id 0 marks a total row, and deleting one through this call is refused.
    EXPECT_THROW(deleteSpeciality(f.db, RowKey{test::kInstitution, 22, 1, 4, 1, 0}), std::invalid_argument);
}

TEST(Dictionary, LoadsTheEntriesOfAQuery) {
    EntryDb f;
    // This is the query of another row of section 13; it lists kStateB but not kStateA.
    const auto states = loadDictionary(f.db, "Q_Republic_Str_5");
    const auto it = std::find_if(states.begin(), states.end(),
                                 [](const DictionaryEntry& e) { return e.idDic == test::kStateB; });
    ASSERT_NE(it, states.end());
    EXPECT_EQ(it->kod, "998");
    EXPECT_EQ(it->name, "Чили");
    // kodName is the code and the name joined by one space.
    EXPECT_EQ(it->kodName, "998 Чили");
    for (const auto& e : states) EXPECT_NE(e.idDic, test::kStateA);  // rows 2, 4 list other states
}

TEST(Dictionary, OnlyAStoredQueryWithTheDictionaryFieldsRuns) {
    EntryDb f;
    EXPECT_THROW(loadDictionary(f.db, "T_DATA"), Failure);         // a table is no stored query
    EXPECT_THROW(loadDictionary(f.db, "Q_INSTITUTION"), Failure);  // no ID_DIC, KOD, Name, KOD_NAME
    EXPECT_THROW(loadDictionary(f.db, "Q_DIC_FGOS; DROP TABLE T_DATA"), Failure);
    EXPECT_FALSE(loadDictionary(f.db, "Q_DIC_FGOS").empty());
    // T_DATA still exists, so the name with a second statement appended ran nothing.
    EXPECT_EQ(f.db.scalarInt("SELECT count(*) FROM sqlite_master WHERE name = 'T_DATA'", 0), 1);
}

// Takes out the name column so that a whole order can be compared as one list.
std::vector<std::string> names(const std::vector<DictionaryEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.name);
    return out;
}

TEST(Dictionary, SortsNamesAlphabeticallyWithoutRegardToCase) {
    std::vector<DictionaryEntry> entries;
    for (const char* n : {"Жуковка", "банк", "ёж", "Ель", "Абрикос", "ежевика", "Zeta", "alpha"})
        entries.push_back({0, "", n, ""});
    // The order puts Latin before Cyrillic and ignores case: "ежевика" comes before "Ель" because
    // "ж" sorts before "л", and "ё" comes after every "е".
    sortDictionary(entries, {DictionaryColumn::Name, false});
    EXPECT_EQ(names(entries),
              (std::vector<std::string>{"alpha", "Zeta", "Абрикос", "банк", "ежевика", "Ель", "ёж", "Жуковка"}));
    // true means descending, and the result is the exact reverse of the ascending list.
    sortDictionary(entries, {DictionaryColumn::Name, true});
    EXPECT_EQ(names(entries),
              (std::vector<std::string>{"Жуковка", "ёж", "Ель", "ежевика", "банк", "Абрикос", "Zeta", "alpha"}));
}

TEST(Dictionary, EqualCodesKeepTheQueryOrder) {
    std::vector<DictionaryEntry> entries = {{1, "02", "a", ""}, {2, "01", "b", ""}, {3, "02", "c", ""},
                                            {4, "010", "d", ""}};
    // Codes compare as text, so "01" < "010" < "02"; the two "02" entries keep a before c.
    sortDictionary(entries, {DictionaryColumn::Kod, false});
    EXPECT_EQ(names(entries), (std::vector<std::string>{"b", "d", "a", "c"}));
    // Descending reverses the codes but not the tie: a still comes before c, so the sort is stable
    // in both directions.
    sortDictionary(entries, {DictionaryColumn::Kod, true});
    EXPECT_EQ(names(entries), (std::vector<std::string>{"a", "c", "d", "b"}));
}

TEST(ClassifierSort, FirstClickSortsDescendingThenAlternates) {
    using M = ClassifierSort::Marker;
    // Each title keeps its own marker, and both start at Up.
    ClassifierSort sort;
    EXPECT_EQ(sort.marker(0), M::Up);
    EXPECT_EQ(sort.marker(1), M::Up);

    // The first click on title 0 sorts Kod descending and turns the marker Down; every later click
    // flips both.
    EXPECT_EQ(sort.sortByTitle(0), (DictionaryOrder{DictionaryColumn::Kod, true}));
    EXPECT_EQ(sort.marker(0), M::Down);
    EXPECT_EQ(sort.sortByTitle(0), (DictionaryOrder{DictionaryColumn::Kod, false}));
    EXPECT_EQ(sort.marker(0), M::Up);
    EXPECT_EQ(sort.sortByTitle(0), (DictionaryOrder{DictionaryColumn::Kod, true}));

    // each title keeps its own marker
    EXPECT_EQ(sort.sortByTitle(1), (DictionaryOrder{DictionaryColumn::Name, true}));
    EXPECT_EQ(sort.sortByTitle(1), (DictionaryOrder{DictionaryColumn::Name, false}));
    // Two clicks on title 1 leave title 0 showing the Down from its third click.
    EXPECT_EQ(sort.marker(0), M::Down);

    // Titles other than 0 and 1 give no order.
    EXPECT_EQ(sort.sortByTitle(2), std::nullopt);
    EXPECT_EQ(sort.sortByTitle(-1), std::nullopt);
}

}  // namespace
