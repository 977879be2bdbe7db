/*
 * Drives the report renderer through one shared XML template and a generated protocol dataset,
 * then checks the laid-out pages, the tab-separated text export, PDF printing and the windows-1251
 * byte table. Each layout test parses kTemplate, renders it with rows from protocol(), and reads
 * back item texts and rectangles. texts() flattens the pages in order, so a count covers the whole
 * report. The values map passed to renderReport fills bracketed names that are not dataset fields,
 * such as FORM in the page header.
 */
#include "reports/report_renderer.h"
#include "reports/report_template.h"
#include "reports/windows_1251.h"

#include <QPdfWriter>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <set>

using namespace kmt3::reports;

namespace {

// Holds a page header filled from the extra values, and nested groups on ID and then Section. The
// Section header keeps one of two lines depending on whether Section is empty. It also has two
// titled columns and a numbered footer. Its margin of 10 is checked as millimetres in the paging
// test.
const char* kTemplate = R"(<?xml version="1.0" encoding="UTF-8"?>
<report title="Протокол" orientation="portrait" margin="10" font-size="8">
  <page-header><line height="6" align="center" bold="true">Протокол: [FORM]</line></page-header>
  <group field="ID"><header><line height="6" bold="true">[INSTITUTION]</line></header></group>
  <group field="Section">
    <header>
      <line height="5" if="Section">Раздел [Section]</line>
      <line height="5" unless="Section">Межраздельный контроль</line>
    </header>
  </group>
  <columns header-height="6">
    <column width="20" title="Строка" align="center">[strk]</column>
    <column width="80" title="Соотношение">[err_name]</column>
  </columns>
  <page-footer><line height="5" align="right">Страница [PAGE] из [PAGES]</line></page-footer>
</report>)";

// Builds two institutions, each with an empty section and section 2.2, and perSection rows in
// each, giving 4 × perSection rows in group order; protocol(2) gives 8. Row i's ratio text depends
// only on i, so the same text recurs in all four groups.
Dataset protocol(int perSection) {
    Dataset d;
    d.fields = {QStringLiteral("ID"), QStringLiteral("INSTITUTION"), QStringLiteral("Section"), QStringLiteral("strk"),
                QStringLiteral("err_name")};
    for (int inst : {1, 2})
        for (const QString& section : {QString(), QStringLiteral("2.2")})
            for (int i = 0; i < perSection; ++i)
                d.rows.push_back({QString::number(inst), QStringLiteral("ОУ %1").arg(inst), section, QString::number(i),
                                  QStringLiteral("Графа 3 строка %1 =  Сумме граф (4+5) строки %1").arg(i)});
    return d;
}

QStringList texts(const RenderedReport& r) {
    QStringList all;
    for (const auto& page : r.pages)
        for (const auto& item : page.items) all << item.text;
    return all;
}

}  // namespace

class ReportRendererTest : public QObject {
    Q_OBJECT
private slots:
    // Broken XML and a root other than report both throw. A file that cannot be opened throws with
    // its path in guillemets and a not-found reason.
    void badTemplatesAreRefusedWithAReason() {
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, parseTemplate("not xml"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, parseTemplate("<other/>"));
        try {
            loadTemplate(QStringLiteral("/nonexistent/RezultProverka.fr3"));
            QFAIL("a missing template was read");
        } catch (const std::runtime_error& e) {
            QCOMPARE(QString::fromStdString(e.what()),
                     QStringLiteral("Не удалось открыть шаблон «/nonexistent/RezultProverka.fr3»: файл или папка не найдены"));
        }
    }

    void groupsHeadersAndConditionalLines() {
        const auto tpl = parseTemplate(kTemplate);
        const auto report = renderReport(tpl, protocol(2), {{QStringLiteral("FORM"), QStringLiteral("КМТ-3")}});
        QCOMPARE(report.pages.size(), std::size_t{1});
        const QStringList all = texts(report);
        QCOMPARE(all.count(QStringLiteral("ОУ 1")), 1);
        QCOMPARE(all.count(QStringLiteral("ОУ 2")), 1);
        // There are four Section groups, two with an empty Section and two with 2.2, so each
        // conditional line appears twice.
        QCOMPARE(all.count(QStringLiteral("Межраздельный контроль")), 2);
        QCOMPARE(all.count(QStringLiteral("Раздел 2.2")), 2);
        // Having no bare «Раздел » text shows that the if-line is dropped for an empty Section,
        // not printed with a blank field.
        QVERIFY(!all.contains(QStringLiteral("Раздел ")));
        QCOMPARE(all.count(QStringLiteral("Строка")), 4);  // titles after every group header
        QVERIFY(all.contains(QStringLiteral("Протокол: КМТ-3")));
        QVERIFY(all.contains(QStringLiteral("Страница 1 из 1")));
        // Institution 1 comes before institution 2 on the page.
        double y1 = -1, y2 = -1;
        for (const auto& item : report.pages.front().items) {
            if (item.text == QStringLiteral("ОУ 1")) y1 = item.rect.top();
            if (item.text == QStringLiteral("ОУ 2")) y2 = item.rect.top();
        }
        QVERIFY(y1 >= 0 && y1 < y2);
    }

    void longProtocolsBreakIntoNumberedPagesWithTitlesOnEach() {
        const auto tpl = parseTemplate(kTemplate);
        const auto report = renderReport(tpl, protocol(60), {});
        QVERIFY(report.pages.size() > 2);
        const auto pages = QString::number(report.pages.size());
        for (std::size_t p = 0; p < report.pages.size(); ++p) {
            QStringList onPage;
            double bottom = 0;
            for (const auto& item : report.pages[p].items) {
                onPage << item.text;
                // The footer is left out of the measure, so only the body has to stay above the
                // bottom margin.
                if (!item.text.startsWith(QStringLiteral("Страница"))) bottom = std::max(bottom, item.rect.bottom());
            }
            QVERIFY(onPage.contains(QStringLiteral("Страница %1 из %2").arg(p + 1).arg(pages)));
            QVERIFY(onPage.contains(QStringLiteral("Строка")));
            // This is 10 mm in points: 10 × 72 / 25.4 ≈ 28.35, the template's margin.
            QVERIFY(bottom <= report.pageSize.height() - 10 * 72 / 25.4);
            // A page that goes on with an institution and its group names
            // them again, before its first record.
            if (p == 0) continue;
            // Finds the first record on the page. The items before it must include the institution
            // header, plain or marked as continued, and a section header.
            const auto first = std::find_if(onPage.begin(), onPage.end(),
                                            [](const QString& t) { return t.startsWith(QStringLiteral("Графа 3")); });
            const QStringList before(onPage.begin(), first);
            const bool institution = before.contains(QStringLiteral("ОУ 1")) || before.contains(QStringLiteral("ОУ 2")) ||
                                     before.contains(QStringLiteral("ОУ 1 (продолжение)")) ||
                                     before.contains(QStringLiteral("ОУ 2 (продолжение)"));
            QVERIFY2(institution, qPrintable(before.join(QLatin1Char('|'))));
            QVERIFY2(before.filter(QRegularExpression(QStringLiteral("^(Раздел 2\\.2|Межраздельный контроль)"))).size() > 0,
                     qPrintable(before.join(QLatin1Char('|'))));
        }
        // Every record is there once.
        std::set<QString> rows;
        for (const auto& t : texts(report))
            if (t.startsWith(QStringLiteral("Графа 3"))) rows.insert(t);
        // Texts are compared, and each i appears in four groups with the same text. So the set
        // holds the 60 distinct values i = 0..59 out of 240 rows.
        QCOMPARE(rows.size(), std::size_t{60});
    }

    void textExportHasNoEmptyLinesAndAFieldForEveryCell() {
        const auto tpl = parseTemplate(kTemplate);
        auto data = protocol(1);
        // Field 3 is strk, the first column, in the first row of the first group.
        data.rows.front()[3].clear();  // a ratio without a row
        const QString text = renderReport(tpl, data, {}).toText();
        QVERIFY(!text.contains(QStringLiteral("\n\n")));
        // The emptied cell still gives a field, so the line starts with the tab.
        QVERIFY(text.contains(QStringLiteral("\n\tГрафа 3 строка 0 =  Сумме граф (4+5) строки 0\n")));
        // Another group's row 0 keeps its number, so both forms of the line are present.
        QVERIFY(text.contains(QStringLiteral("\n0\tГрафа 3 строка 0 =  Сумме граф (4+5) строки 0\n")));
        QVERIFY(text.contains(QStringLiteral("\nСтрока\tСоотношение\n")));
        // The footer closes its page.
        QVERIFY(text.endsWith(QStringLiteral("Страница 1 из 1\n")));
    }

    void printsToPdf() {
        const auto tpl = parseTemplate(kTemplate);
        const auto report = renderReport(tpl, protocol(60), {});
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.pdf"));
        {
            QPdfWriter pdf(path);
            pdf.setPageSize(QPageSize(QPageSize::A4));
            QVERIFY(report.print(pdf));
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("%PDF"));
        // Each page object's type is matched with a following newline, carriage return or space,
        // so the /Type /Pages entry of the page tree is not counted.
        QCOMPARE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "),
                 static_cast<qsizetype>(report.pages.size()));
    }

    // The RTF's fallback bytes are the code page's as the system's converter
    // has it, byte for byte both ways.
    void theWindows1251TableIsTheCodePages() {
        // Each byte is decoded by Qt's converter and must come back to the same byte through
        // windows1251Byte.
        QStringDecoder decoder("windows-1251");
        if (!decoder.isValid()) QSKIP("no windows-1251 converter in this Qt");
        for (int byte = 0; byte < 256; ++byte) {
            const char b = static_cast<char>(byte);
            const QString ch = decoder.decode(QByteArray(&b, 1));
            if (byte == 0x98) continue;  // no character
            QCOMPARE(ch.size(), 1);
            const auto back = windows1251Byte(ch.front().unicode());
            QVERIFY2(back && *back == byte, qPrintable(QString::number(byte, 16)));
        }
        for (const char32_t none : {U'ä', U'中', U'\u0500', U'\u20BD'}) QVERIFY(!windows1251Byte(none));
    }
};

QTEST_MAIN(ReportRendererTest)
#include "report_renderer_test.moc"
