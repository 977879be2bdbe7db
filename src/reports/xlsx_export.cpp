// A workbook as an XLSX file, written by libxlsxwriter.

#include "reports/workbook.h"

#include <QFile>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>

namespace kmt3::reports {

namespace {

// Set by writeSheet on every sheet through worksheet_set_paper.
constexpr uint8_t kPaperA4 = 9;
// The spreadsheet's pixels: 96 to the inch.
constexpr double kPixelsPerPoint = 96.0 / 72.0;
// sheetName applies this cap both to the cleaned name and to the name with a " (n)" suffix, so a
// suffixed name stays within it too.
constexpr int kMaxSheetName = 31;
// The spreadsheet's largest row (points) and column (pixels, 255 characters).
constexpr double kMaxRowHeight = 409;
// Column widths arrive in points and are clamped here after conversion; e.g. 1400 pt × 96/72 =
// 1866.7 px becomes 1790.
constexpr double kMaxColumnPixels = 1790;

// Every library error, missing format, missing sheet or unreadable picture ends here. The
// exception leaves xlsxBytes, whose guards still close the book, remove the temporary folder and
// put the locale back.
[[noreturn]] void fail() { throw std::runtime_error("не удалось сформировать книгу Excel"); }

// Any result other than success stops the export at once, so no sheet is written on after a call
// that failed.
void check(lxw_error error) {
    if (error != LXW_NO_ERROR) fail();
}

// A sheet name the spreadsheet takes: none of []:*?/\, at most 31
// characters, not one of the names before it.
QString sheetName(const QString& wanted, QSet<QString>& taken) {
    // Each forbidden character becomes a space rather than being dropped; trimming then removes
    // the spaces left at the ends.
    QString name = wanted;
    for (QChar& c : name)
        if (QStringLiteral("[]:*?/\\").contains(c)) c = QLatin1Char(' ');
    name = name.trimmed().left(kMaxSheetName);
    // A name that ends up empty falls back to this default; e.g. "[]" becomes two spaces, then
    // nothing after trimming.
    if (name.isEmpty()) name = QStringLiteral("Лист");
    QString unique = name;
    // Uniqueness is checked without regard to case, through the lowercased keys in taken; e.g. a
    // second "Итоги" becomes "Итоги (2)" and a third becomes "Итоги (3)".
    for (int n = 2; taken.contains(unique.toLower()); ++n) {
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        // The base is cut so that name and suffix fit in 31 characters; a 31-character name with "
        // (2)" (4 characters) keeps its first 27.
        unique = name.left(kMaxSheetName - suffix.size()) + suffix;
    }
    taken.insert(unique.toLower());
    return unique;
}

// Left and any value the switch does not name fall through to LXW_ALIGN_LEFT.
uint8_t alignment(Align a) {
    switch (a) {
    case Align::Center: return LXW_ALIGN_CENTER;
    case Align::Right: return LXW_ALIGN_RIGHT;
    case Align::Left: break;
    }
    return LXW_ALIGN_LEFT;
}

// The formats of one workbook, one for every look a cell asks for.
class Formats {
public:
    // Keeps a pointer to the book and a reference to the Workbook, so both must outlive it. In
    // xlsxBytes it is declared after them and is destroyed first.
    Formats(lxw_workbook* book, const Workbook& workbook) : book_(book), workbook_(workbook) {}

    // Equal looks share one lxw_format. A new format is added to the book only the first time a
    // look is seen, and later cells reuse the cached pointer.
    lxw_format* of(const SheetCell& c) {
        // A cell font size of zero or less means the workbook's default size.
        const double size = c.fontSize > 0 ? c.fontSize : workbook_.fontSize;
        // The size enters the key in hundredths of a point, so 10.499 and 10.5 both become 1050
        // and share a format. The number format counts only for numeric cells, so text cells with
        // different codes still share one.
        const auto key = std::make_tuple(static_cast<int>(c.align), c.bold, c.frame, c.wrap, std::lround(size * 100),
                                         c.number ? c.numberFormat : QString());
        if (const auto it = formats_.find(key); it != formats_.end()) return it->second;
        lxw_format* f = workbook_add_format(book_);
        if (f == nullptr) fail();
        format_set_font_name(f, family_.constData());
        format_set_font_size(f, size);
        if (c.bold) format_set_bold(f);
        format_set_align(f, alignment(c.align));
        // Two calls: the first sets the horizontal alignment and the second adds vertical
        // centring, which libxlsxwriter keeps apart from the horizontal one.
        format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        if (c.wrap) format_set_text_wrap(f);
        if (c.frame) format_set_border(f, LXW_BORDER_THIN);
        // A numeric cell with an empty code keeps the default number format.
        if (c.number && !c.numberFormat.isEmpty()) {
            const QByteArray code = c.numberFormat.toUtf8();
            format_set_num_format(f, code.constData());  // copied by the library
        }
        formats_.emplace(key, f);
        return f;
    }

private:
    lxw_workbook* book_;
    const Workbook& workbook_;
    // Built from workbook_, which is declared before it and so already set. The font name is
    // converted once per book, and its bytes live as long as the formats that point at them.
    QByteArray family_ = workbook_.fontFamily.toUtf8();
    std::map<std::tuple<int, bool, bool, bool, long, QString>, lxw_format*> formats_;
};

// Writes sizes first, then cells and pictures, then the print and view settings. The extents
// computed first serve only the autofilter.
void writeSheet(lxw_worksheet* ws, const Sheet& sheet, Formats& formats) {
    // The extent starts from the sized rows and columns (-1 when there are none) and grows to the
    // last row and column that any cell's span covers; e.g. a cell at column 2 with span 3 gives
    // lastColumn 4.
    int lastRow = static_cast<int>(sheet.rowHeights.size()) - 1;
    int lastColumn = static_cast<int>(sheet.columnWidths.size()) - 1;
    for (const auto& c : sheet.cells) {
        lastRow = std::max(lastRow, c.row + c.rowSpan - 1);
        lastColumn = std::max(lastColumn, c.column + c.columnSpan - 1);
    }
    // Widths are converted from points to pixels at 96 per inch and rounded; e.g. 60 pt gives 80
    // px.
    for (std::size_t i = 0; i < sheet.columnWidths.size(); ++i)
        check(worksheet_set_column_pixels(ws, static_cast<lxw_col_t>(i), static_cast<lxw_col_t>(i),
                                          static_cast<uint32_t>(std::lround(
                                              std::min(sheet.columnWidths[i] * kPixelsPerPoint, kMaxColumnPixels))),
                                          nullptr));
    // A height of zero or less leaves the row at its default. Other heights are rounded to quarter
    // points and capped at 409; e.g. 15.1 gives 15.0 and 15.2 gives 15.25.
    for (std::size_t i = 0; i < sheet.rowHeights.size(); ++i)
        if (sheet.rowHeights[i] > 0)
            check(worksheet_set_row(ws, static_cast<lxw_row_t>(i),
                                    std::min(std::round(sheet.rowHeights[i] * 4) / 4, kMaxRowHeight), nullptr));

    for (const auto& c : sheet.cells) {
        lxw_format* f = formats.of(c);
        const auto r0 = static_cast<lxw_row_t>(c.row);
        const auto c0 = static_cast<lxw_col_t>(c.column);
        // These UTF-8 bytes must stay alive through the library calls that take their pointer.
        const QByteArray text = c.text.toUtf8();
        if (c.rowSpan > 1 || c.columnSpan > 1) {
            // The format goes to every cell of the range, frames included;
            // a figure is written over the first one.
            check(worksheet_merge_range(ws, r0, c0, static_cast<lxw_row_t>(c.row + c.rowSpan - 1),
                                        static_cast<lxw_col_t>(c.column + c.columnSpan - 1),
                                        c.number ? "" : text.constData(), f));
            // The range was merged with an empty string, so the number written now becomes the
            // first cell's value and keeps the range's format.
            if (c.number) check(worksheet_write_number(ws, r0, c0, *c.number, f));
        } else if (c.number) {
            check(worksheet_write_number(ws, r0, c0, *c.number, f));
        } else if (!c.text.isEmpty()) {
            check(worksheet_write_string(ws, r0, c0, text.constData(), f));
        } else if (c.frame) {
            check(worksheet_write_blank(ws, r0, c0, f));
        }
    }

    for (const auto& picture : sheet.pictures) {
        const QImage image = QImage::fromData(picture.png);
        // A PNG that Qt cannot decode, or one with a zero side, fails the whole book. The zero
        // check also keeps the scale divisions below finite.
        if (image.isNull() || image.width() == 0 || image.height() == 0) fail();
        const QByteArray description = picture.description.toUtf8();
        lxw_image_options options{};
        // Offsets and sizes are in points. The scale is the wanted pixel size over the image's
        // own; e.g. 150 pt wide from a 100 px image gives 150 × 4/3 / 100 = 2.0.
        options.x_offset = static_cast<int32_t>(std::lround(picture.x * kPixelsPerPoint));
        options.y_offset = static_cast<int32_t>(std::lround(picture.y * kPixelsPerPoint));
        options.x_scale = picture.width * kPixelsPerPoint / image.width();
        options.y_scale = picture.height * kPixelsPerPoint / image.height();
        // The picture moves with the cells it sits on but keeps its size when they are resized.
        options.object_position = LXW_OBJECT_MOVE_DONT_SIZE;
        options.description = const_cast<char*>(description.constData());
        check(worksheet_insert_image_buffer_opt(ws, static_cast<lxw_row_t>(picture.row),
                                                static_cast<lxw_col_t>(picture.column),
                                                reinterpret_cast<const unsigned char*>(picture.png.constData()),
                                                static_cast<std::size_t>(picture.png.size()), &options));
    }
    // Rows 0 to repeatedRows - 1 print at the top of every page; e.g. 2 repeats rows 0 and 1.
    if (sheet.repeatedRows > 0) check(worksheet_repeat_rows(ws, 0, static_cast<lxw_row_t>(sheet.repeatedRows - 1)));
    // The filter runs from filterRow down to the last used row (at least filterRow itself) and
    // across columns 0 to lastColumn. It is skipped on a sheet with neither widths nor cells.
    if (sheet.filterRow >= 0 && lastColumn >= 0)
        check(worksheet_autofilter(ws, static_cast<lxw_row_t>(sheet.filterRow), 0,
                                   static_cast<lxw_row_t>(std::max(lastRow, sheet.filterRow)),
                                   static_cast<lxw_col_t>(lastColumn)));
    if (sheet.frozenRows > 0) worksheet_freeze_panes(ws, static_cast<lxw_row_t>(sheet.frozenRows), 0);
    worksheet_set_paper(ws, kPaperA4);
    if (sheet.landscape) worksheet_set_landscape(ws);
    if (sheet.margin > 0) {
        const double inches = sheet.margin / 72.0;
        worksheet_set_margins(ws, inches, inches, inches, inches);
    }
    // The width always fits one page. The height is held to one page only for onePage; 0 leaves as
    // many pages as the content needs.
    worksheet_fit_to_pages(ws, 1, sheet.onePage ? 1 : 0);
}

// The library writes its numbers (widths, margins, sizes, figures) with
// printf, which follows LC_NUMERIC: under a Russian locale it writes decimal
// commas, which makes a book no spreadsheet reads right. The book is written
// with the C locale's numbers, and the caller's are put back.
class CNumbers {
public:
    // Saves the current LC_NUMERIC name as a string before switching, because the pointer
    // setlocale returns may be overwritten by the next call. A null answer is taken as "C".
    CNumbers() {
        const char* now = std::setlocale(LC_NUMERIC, nullptr);
        saved_ = now != nullptr ? now : "C";
        std::setlocale(LC_NUMERIC, "C");
    }
    // Runs on every exit from xlsxBytes, thrown or not, and puts the caller's numeric locale back.
    ~CNumbers() { std::setlocale(LC_NUMERIC, saved_.c_str()); }
    // Copying is deleted, so the saved locale is restored exactly once.
    CNumbers(const CNumbers&) = delete;
    CNumbers& operator=(const CNumbers&) = delete;

private:
    std::string saved_;
};

// Closes a book that is still owned when an exception leaves xlsxBytes. On success the book is
// released first and closed by hand instead.
struct BookCloser {
    void operator()(lxw_workbook* book) const { workbook_close(book); }
};

}  // namespace

QByteArray xlsxBytes(const Workbook& workbook) {
    // Declared first, so C numbers hold for every library call and are restored last, after the
    // book has been closed and the folder removed.
    const CNumbers numbers;
    // The library writes a file; it is read back and removed with its folder.
    QTemporaryDir dir;
    if (!dir.isValid()) throw std::runtime_error("не удалось создать временную папку для книги Excel");
    // The library's own temporary files also go into this folder, so they are removed along with
    // it.
    const QByteArray folder = QFile::encodeName(dir.path());
    const QByteArray file = QFile::encodeName(dir.filePath(QStringLiteral("book.xlsx")));
    lxw_workbook_options options{};
    options.tmpdir = const_cast<char*>(folder.constData());
    std::unique_ptr<lxw_workbook, BookCloser> book(workbook_new_opt(file.constData(), &options));
    if (!book) fail();

    const QByteArray title = workbook.title.toUtf8();
    lxw_doc_properties properties{};
    properties.title = const_cast<char*>(title.constData());
    // The title bytes live until the end of the function, past this call.
    check(workbook_set_properties(book.get(), &properties));

    Formats formats(book.get(), workbook);
    QSet<QString> taken;
    // taken is shared by all sheets, so names stay unique across the whole book.
    for (const auto& sheet : workbook.sheets) {
        const QByteArray name = sheetName(sheet.name, taken).toUtf8();
        lxw_worksheet* ws = workbook_add_worksheet(book.get(), name.constData());
        if (ws == nullptr) fail();
        writeSheet(ws, sheet, formats);
    }
    // A workbook without sheets still gets one sheet, named by the library, so the file holds a
    // sheet.
    if (workbook.sheets.empty() && workbook_add_worksheet(book.get(), nullptr) == nullptr) fail();
    // release() comes before the close, so the guard will not close the book a second time, and
    // the result of the close, which writes the file, is checked.
    check(workbook_close(book.release()));

    QFile in(dir.filePath(QStringLiteral("book.xlsx")));
    if (!in.open(QIODevice::ReadOnly)) fail();
    return in.readAll();
}

}  // namespace kmt3::reports
