// Paged templates of the report module: merged column titles, tables that
// go on over sheets, bands under their rows, row and column ranges, locked
// cells, page visibility, barcodes, RTF; and the printed form's templates
// against the form description.

#include "fixtures/test_support.h"
#include "front/printed_form_report.h"
#include "reports/barcode.h"
#include "reports/report_renderer.h"
#include "reports/text_measure.h"
#include "reports/title_levels.h"

#include <QTest>

#include <algorithm>

using namespace kmt3;
using namespace kmt3::reports;

namespace {

const char* kTemplate = R"(<?xml version="1.0" encoding="UTF-8"?>
<report title="Проба" orientation="landscape" margin="10" font-size="7">
  <page name="Data" kind="data"><dataset name="frDS_T"/></page>
  <page name="First" visible="true">
    <page-header>
      <line height="5">Шапка [PAGE] из [PAGES]</line>
      <barcode name="Barcode1" x="250" y="0" size="12"/>
    </page-header>
    <line height="6" bold="true">[HEADING]</line>
    <grid widths="40,60" align="center">
      <row height="5"><cell span="2" align="center">Две графы</cell></row>
      <row height="5"><cell>Код</cell><cell>[CODE]</cell></row>
    </grid>
    <table name="T" cell="T_S{ROW}_C{COLUMN}" caption-width="50" number-width="10" locked-text="X">
      <band dataset="frDS_T" row-field="ID_ROW" caption="[KOD_NAME]" blank-rows="2"/>
    </table>
  </page>
  <page name="Hidden" visible="false">
    <line>Скрытая страница</line>
  </page>
  <page name="Part" visible="true">
    <table name="T" rows="2-" columns="4-4" cell="T_S{ROW}_C{COLUMN}"/>
  </page>
</report>)";

FormTable sampleTable() {
    using Role = FormTable::Column::Role;
    FormTable t;
    t.columns = {{Role::Caption, QStringLiteral("Наименование|1"), 250, Align::Left, -1},
                 {Role::RowNumber, QStringLiteral("№ строки|2"), 45, Align::Center, -1},
                 {Role::Value, QStringLiteral("Принято|всего|3"), 60, Align::Right, 3},
                 {Role::Value, QStringLiteral("Принято|из них|4"), 60, Align::Right, 4},
                 {Role::Value, QStringLiteral("Выпуск|5"), 60, Align::Right, 5}};
    FormTable::Row r1{1, QStringLiteral("01"), QStringLiteral("Первая строка"), {5}, true, {4}};
    FormTable::Row r2{2, QStringLiteral("02"), QStringLiteral("Вторая строка"), {}, true, {}};
    FormTable::Row r3{3, QStringLiteral("03"), QStringLiteral("Итого"), {}, false, {}};
    t.rows = {r1, r2, r3};
    return t;
}

ReportData data(int bandRows) {
    ReportData d;
    d.tables.insert(QStringLiteral("T"), sampleTable());
    d.variables = {{QStringLiteral("HEADING"), QStringLiteral("Раздел проб")}, {QStringLiteral("CODE"), QStringLiteral("0609517")}};
    for (int r = 1; r <= 3; ++r)
        for (int c = 3; c <= 5; ++c) d.variables.insert(QStringLiteral("T_S%1_C%2").arg(r).arg(c), QStringLiteral("%1%2").arg(r).arg(c));
    d.variables.insert(QStringLiteral("T_S1_C5"), QStringLiteral("-"));
    Dataset ds;
    ds.fields = {QStringLiteral("ID_ROW"), QStringLiteral("KOD_NAME"), QStringLiteral("GR3"), QStringLiteral("GR4"),
                 QStringLiteral("GR5")};
    for (int i = 0; i < bandRows; ++i)
        ds.rows.push_back({QStringLiteral("1"), QStringLiteral("0%1 Специальность %1").arg(i), QString::number(100 + i),
                           QStringLiteral("-"), QString::number(200 + i)});
    d.datasets.insert(QStringLiteral("frDS_T"), ds);
    return d;
}

// The texts of a page, top to bottom, left to right.
QStringList texts(const RenderedPage& page) {
    std::vector<const PageItem*> items;
    for (const auto& i : page.items)
        if (!i.isBarcode() && !i.text.isEmpty()) items.push_back(&i);
    std::stable_sort(items.begin(), items.end(), [](const PageItem* a, const PageItem* b) {
        return a->rect.top() < b->rect.top() - 0.01 ||
               (std::abs(a->rect.top() - b->rect.top()) <= 0.01 && a->rect.left() < b->rect.left());
    });
    QStringList out;
    for (const auto* i : items) out << i->text;
    return out;
}

const PageItem* find(const RenderedPage& page, const QString& text) {
    for (const auto& i : page.items)
        if (i.text == text && !i.isBarcode()) return &i;
    return nullptr;
}

}  // namespace

class PagedReportTest : public QObject {
    Q_OBJECT
private slots:
    void titlesMergeWhereNeighboursShareThem() {
        const auto layout = layoutTitles({QStringLiteral("Наименование|1"), QStringLiteral("Принято|всего|3"),
                                          QStringLiteral("Принято|из них|женщины|4"),
                                          QStringLiteral("Принято|из них|иностранцы|5"), QStringLiteral("Выпуск|6")});
        QCOMPARE(layout.levels, 4);
        QStringList got;
        for (const auto& c : layout.cells)
            got << QStringLiteral("%1 %2-%3 %4-%5").arg(c.text).arg(c.firstColumn).arg(c.lastColumn).arg(c.firstLevel).arg(c.lastLevel);
        const QStringList want = {
            QStringLiteral("Наименование 0-0 0-2"),  // two levels: stretches down to the numbers
            QStringLiteral("Принято 1-3 0-0"),       // shared by three columns
            QStringLiteral("Выпуск 4-4 0-2"),
            QStringLiteral("всего 1-1 1-2"),         // its last caption stretches down
            QStringLiteral("из них 2-3 1-1"),
            QStringLiteral("женщины 2-2 2-2"),
            QStringLiteral("иностранцы 3-3 2-2"),
            QStringLiteral("1 0-0 3-3"), QStringLiteral("3 1-1 3-3"), QStringLiteral("4 2-2 3-3"),
            QStringLiteral("5 3-3 3-3"), QStringLiteral("6 4-4 3-3")};
        QCOMPARE(got, want);
    }

    void tablesBandsLockedCellsAndPages() {
        const auto tpl = parseTemplate(kTemplate);
        QCOMPARE(tpl.pages.size(), std::size_t{4});
        QVERIFY(tpl.pages[0].data);
        QCOMPARE(tpl.barcodeNames(), QStringList{QStringLiteral("Barcode1")});

        auto d = data(3);
        d.objectTexts.insert(QStringLiteral("Barcode1"), QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
        const auto report = renderPages(tpl, d);
        QCOMPARE(report.pages.size(), std::size_t{2});  // the hidden page is left out
        QVERIFY(report.landscape);
        const QStringList first = texts(report.pages[0]);
        QCOMPARE(first.first(), QStringLiteral("Шапка 1 из 2"));
        QVERIFY(first.contains(QStringLiteral("Раздел проб")));
        QVERIFY(first.contains(QStringLiteral("0609517")));
        // Rows in order, each band row under its row, then the rows without.
        const auto at = [&first](const QString& t) { return first.indexOf(t); };
        QVERIFY(at(QStringLiteral("Первая строка")) < at(QStringLiteral("00 Специальность 0")));
        QVERIFY(at(QStringLiteral("02 Специальность 2")) < at(QStringLiteral("Вторая строка")));
        QVERIFY(at(QStringLiteral("Вторая строка")) < at(QStringLiteral("Итого")));
        // The cells of a row share its line: 01 | 13 | 14 | X (locked, no figure).
        const auto* row1 = find(report.pages[0], QStringLiteral("01"));
        QVERIFY(row1 != nullptr);
        QStringList line;
        for (const auto& i : report.pages[0].items)
            if (i.rect.top() == row1->rect.top() && !i.isBarcode()) line << i.text;
        QCOMPARE(line, (QStringList{QStringLiteral("Первая строка"), QStringLiteral("01"), QStringLiteral("13"),
                                   QStringLiteral("14"), QStringLiteral("X")}));
        // Band cells: the figures of the record, "X" in the column locked for them.
        QVERIFY(first.contains(QStringLiteral("101")));
        QVERIFY(first.contains(QStringLiteral("202")));
        // Row 2 has no record: two blank rows with nothing in them.
        QCOMPARE(first.count(QStringLiteral("X")), 1 + 3);
        // Merged titles: "Принято" once over two columns.
        QCOMPARE(first.count(QStringLiteral("Принято")), 1);
        const auto* taken = find(report.pages[0], QStringLiteral("Принято"));
        const auto* total = find(report.pages[0], QStringLiteral("всего"));
        const auto* part = find(report.pages[0], QStringLiteral("из них"));
        QVERIFY(taken && total && part);
        QCOMPARE(taken->rect.left(), total->rect.left());
        QVERIFY(std::abs(taken->rect.right() - part->rect.right()) < 0.01);
        // The barcode in the header.
        const auto barcodes = std::count_if(report.pages[0].items.begin(), report.pages[0].items.end(),
                                            [](const PageItem& i) { return i.isBarcode(); });
        QCOMPARE(barcodes, 1);

        // The second page: rows from 2 on, value column 4 only.
        const QStringList second = texts(report.pages[1]);
        QVERIFY(!second.contains(QStringLiteral("Первая строка")));
        QVERIFY(second.contains(QStringLiteral("24")));
        QVERIFY(second.contains(QStringLiteral("34")));
        QVERIFY(!second.contains(QStringLiteral("23")));
        QVERIFY(!second.contains(QStringLiteral("Выпуск")));
        QCOMPARE(second.first(), QStringLiteral("Наименование"));  // no header on this page

        // Shown by the program: the hidden page; hidden: the first.
        d.pageVisibility = {{1, false}, {2, true}};
        const auto other = renderPages(tpl, d);
        QCOMPARE(other.pages.size(), std::size_t{2});
        QCOMPARE(texts(other.pages[0]), QStringList{QStringLiteral("Скрытая страница")});
    }

    void aLongTableGoesOnOverSheetsWithItsTitles() {
        const auto tpl = parseTemplate(kTemplate);
        auto d = data(120);
        d.pageVisibility = {{3, false}};
        const auto report = renderPages(tpl, d);
        QVERIFY(report.pages.size() >= 3);
        int listed = 0;
        for (std::size_t p = 0; p < report.pages.size(); ++p) {
            const QStringList t = texts(report.pages[p]);
            QCOMPARE(t.first(), QStringLiteral("Шапка %1 из %2").arg(p + 1).arg(report.pages.size()));
            QCOMPARE(t.count(QStringLiteral("Наименование")), 1);  // the titles on every sheet
            QCOMPARE(t.count(QStringLiteral("Принято")), 1);
            for (const auto& x : t)
                if (x.contains(QStringLiteral("Специальность"))) ++listed;
            for (const auto& item : report.pages[p].items)
                QVERIFY2(item.rect.bottom() <= report.pageSize.height() - 10 * 72 / 25.4 + 0.01,
                         qPrintable(item.text));
        }
        QCOMPARE(listed, 120);
        // Without a text for it the barcode is not drawn.
        for (const auto& page : report.pages)
            QVERIFY(std::none_of(page.items.begin(), page.items.end(), [](const PageItem& i) { return i.isBarcode(); }));
    }

    void barcodesEncodeTheirText() {
        const auto qr = encodeBarcode(QStringLiteral("0CC175B9C0F1B6A831C399E269772661"), BarcodeType::Qr);
        QVERIFY(!qr.bars.empty());
        QCOMPARE(qr.size.width(), qr.size.height());
        const auto bars = encodeBarcode(QStringLiteral("ABC123"), BarcodeType::Code128);
        QVERIFY(bars.size.width() > bars.size.height());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, encodeBarcode(QString(5000, QLatin1Char('A')), BarcodeType::Qr));
    }

    void textKeepsOneFieldPerColumnAndAFormFeedBetweenPages() {
        const auto tpl = parseTemplate(kTemplate);
        auto d = data(3);
        const QString text = renderPages(tpl, d).toText();
        const QStringList pages = text.split(QStringLiteral("\f\n"));
        QCOMPARE(pages.size(), 2);
        const QStringList lines = pages[0].split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The grid: a cell over two columns is followed by an empty field.
        QVERIFY(lines.contains(QStringLiteral("Две графы\t")));
        QVERIFY(lines.contains(QStringLiteral("Код\t0609517")));
        // The table: titles over columns and levels keep their places, the
        // empty number of a list's row and a blank row keep their fields.
        const auto at = lines.indexOf(QStringLiteral("Наименование\t№ строки\tПринято\t\tВыпуск"));
        QVERIFY2(at >= 0, qPrintable(pages[0]));
        const QStringList table = lines.mid(at);
        const QStringList want = {
            QStringLiteral("Наименование\t№ строки\tПринято\t\tВыпуск"),
            QStringLiteral("\t\tвсего\tиз них\t"),
            QStringLiteral("1\t2\t3\t4\t5"),
            QStringLiteral("Первая строка\t01\t13\t14\tX"),
            QStringLiteral("00 Специальность 0\t\t100\tX\t200"),
            QStringLiteral("01 Специальность 1\t\t101\tX\t201"),
            QStringLiteral("02 Специальность 2\t\t102\tX\t202"),
            QStringLiteral("Вторая строка\t02\t23\t24\t25"),
            QStringLiteral("\t\t\t\t"),
            QStringLiteral("\t\t\t\t"),
            QStringLiteral("Итого\t03\t33\t34\t35"),
        };
        QCOMPARE(table, want);
        // The second page: the name, the number and value column 4.
        QVERIFY(pages[1].contains(QStringLiteral("\n1\t2\t4\n")));
        QVERIFY(pages[1].contains(QStringLiteral("\nВторая строка\t02\t24\n")));
    }

    void rtfWritesTablesWithMergedTitlesAndUnicodeWithAWindows1251Fallback() {
        const auto tpl = parseTemplate(kTemplate);
        auto d = data(3);
        d.variables.insert(QStringLiteral("HEADING"), QStringLiteral("{Раздел}\\ ✓ №"));
        d.objectTexts.insert(QStringLiteral("Barcode1"), QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
        const auto report = renderPages(tpl, d);
        const QByteArray rtf = report.toRtf();
        QVERIFY(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1251"));
        QCOMPARE(rtf.count('{') - rtf.count("\\{"), rtf.count('}') - rtf.count("\\}"));
        // Control characters escaped; a letter as \uN and its windows-1251
        // byte; a character the code page lacks with "?".
        QVERIFY(rtf.contains("\\{\\u1056\\'d0\\u1072\\'e0"));
        QVERIFY(rtf.contains("\\}\\\\ \\u10003\\'3f \\u8470\\'b9"));
        // One table row for every row of every table, a title over levels
        // merged down, one over columns as one wide cell.
        int rows = 0, spanningDown = 0;
        for (const auto& page : report.pages)
            for (const auto& block : page.blocks) {
                rows += block.table.rowCount();
                for (const auto& cell : block.table.cells) spanningDown += cell.rowSpan > 1 ? 1 : 0;
            }
        QCOMPARE(rtf.count("\\trowd"), rows);
        QCOMPARE(rtf.count("\\row\n"), rows);
        QCOMPARE(rtf.count("\\clvmgf"), spanningDown);
        QVERIFY(spanningDown > 0);
        QVERIFY(rtf.count("\\clvmrg") >= spanningDown);
        // Paragraphs for the lines, a frame only for the barcode with no
        // empty cell under it, each page a section with a footer of its
        // own, the template's margins.
        QCOMPARE(rtf.count("\\posx"), 1);
        QCOMPARE(rtf.count("\\pngblip"), 1);
        QCOMPARE(rtf.count("\\sect\n"), static_cast<qsizetype>(report.pages.size()) - 1);
        QCOMPARE(rtf.count("{\\footer "), static_cast<qsizetype>(report.pages.size()));
        QVERIFY(rtf.contains("\\margl567\\margr567\\margt567\\margb567"));
        // Heights are minimums: nothing is cut when another font is put in.
        QVERIFY(!rtf.contains("\\trrh-"));
        QVERIFY(!rtf.contains("\\absh-"));
    }

    void titlesAreHyphenatedBeforeTheyShrinkAndFiguresAreNeverCut() {
        const auto tpl = parseTemplate(R"(<report orientation="landscape" margin="10" font-size="7">
              <page name="P"><table name="T" cell="T_S{ROW}_C{COLUMN}" caption-width="40" number-width="8"
                 mm-per-px="0.3" font-size="7" title-font-size="7" min-font-size="6"/></page></report>)");
        using Role = FormTable::Column::Role;
        FormTable t;
        t.columns = {{Role::Caption, QStringLiteral("Наименование|1"), 200, Align::Left, -1},
                     {Role::RowNumber, QStringLiteral("№ строки|2"), 30, Align::Center, -1},
                     {Role::Value, QStringLiteral("Преподавательская|3"), 30, Align::Right, 3},
                     {Role::Value, QStringLiteral("Всего|4"), 30, Align::Right, 4}};
        t.rows = {{1, QStringLiteral("01"), QStringLiteral("Строка"), {}, false, {}}};
        ReportData d;
        d.tables.insert(QStringLiteral("T"), t);
        d.variables.insert(QStringLiteral("T_S1_C3"), QStringLiteral("5"));
        d.variables.insert(QStringLiteral("T_S1_C4"), QStringLiteral("123456789012345"));
        const auto report = renderPages(tpl, d);
        const auto& items = report.pages.front().items;
        // The long word breaks with a hyphen at the title's own size.
        const auto title = std::find_if(items.begin(), items.end(), [](const PageItem& i) {
            return QString(i.text).remove(QChar(0x00AD)) == QStringLiteral("Преподавательская");
        });
        QVERIFY(title != items.end());
        QVERIFY(title->text.contains(QChar(0x00AD)));
        QCOMPARE(title->fontSize, 7.0);
        for (const auto& i : items) QVERIFY2(i.fontSize >= 6, qPrintable(i.text));
        // The figure of fifteen digits fits its cell whole: the column is
        // widened from the names.
        const auto figure = std::find_if(items.begin(), items.end(),
                                         [](const PageItem& i) { return i.text == QStringLiteral("123456789012345"); });
        QVERIFY(figure != items.end());
        QCOMPARE(figure->fontSize, 7.0);
        QVERIFY(textWidth(figure->text, reportFont(report.fontFamily, figure->fontSize, false)) <=
                figure->rect.width() - 2 * kPadH);
        // In the text the title reads without its hyphens.
        QVERIFY(report.toText().contains(QStringLiteral("\tПреподавательская\t")));

        // Where the names leave no room, the figures take a smaller font,
        // whole.
        auto narrow = tpl;
        narrow.pages.front().objects.front().table.captionWidthMm = 255;
        d.variables.insert(QStringLiteral("T_S1_C3"), QStringLiteral("987654321098765"));
        const auto squeezed = renderPages(narrow, d);
        int whole = 0;
        for (const auto& i : squeezed.pages.front().items) {
            if (i.text != QStringLiteral("123456789012345") && i.text != QStringLiteral("987654321098765")) continue;
            ++whole;
            QVERIFY(i.fontSize < 7);
            QVERIFY(textWidth(i.text, reportFont(squeezed.fontFamily, i.fontSize, false)) <= i.rect.width() - 2 * kPadH);
        }
        QCOMPARE(whole, 2);
    }

    void printedFormTemplatesFitTheFormDescription() {
        test::TestFolder folder;
        const auto description = form::FormDescription::load(folder.open(), form::kFormId);
        const auto tables = front::formTables(description);
        for (const char* name : {"Report.fr3", "Report_empty.fr3"}) {
            const auto tpl = loadTemplate(QStringLiteral(KMT3_DATA_DIR "/templates/") + QLatin1String(name));
            QCOMPARE(tpl.pages.size(), std::size_t{22});
            QVERIFY(tpl.pages[0].data);
            QVERIFY(tpl.pages[1].visible);
            for (std::size_t p = 2; p < tpl.pages.size(); ++p) QVERIFY(!tpl.pages[p].visible);
            QVERIFY(tpl.landscape);
            // Every table the template places is one of the form, and every
            // section is placed.
            QSet<QString> placed;
            for (const auto& page : tpl.pages)
                for (const auto& o : page.objects)
                    if (o.kind == TemplateObject::Kind::Table) {
                        QVERIFY2(tables.contains(o.table.name), qPrintable(o.table.name));
                        placed.insert(o.table.name);
                    }
            QCOMPARE(placed.size(), tables.size());
            QStringList want;
            if (QLatin1String(name) == QLatin1String("Report.fr3"))
                for (int i = 1; i <= 20; ++i) want << QStringLiteral("Barcode%1").arg(i);
            QCOMPARE(tpl.barcodeNames(), want);
        }
    }
};

QTEST_MAIN(PagedReportTest)
#include "paged_report_test.moc"
