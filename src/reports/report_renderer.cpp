/*
 * Lays a banded template over one dataset to produce a RenderedReport. Layout walks the records
 * once with a running y position: page header on each new page, report title once, group headers
 * whenever a group's value changes, column titles before a run of rows, one table row per record,
 * then the summary. Before a header or row it checks the height left above the footer band, and on
 * a new page it repeats the open groups' headers with a continuation suffix. Page footers and the
 * page-number markers are filled at the end, once the page count is known.
 */
#include "reports/report_renderer.h"

#include "reports/text_measure.h"

#include <QRegularExpression>

#include <algorithm>
#include <numeric>

namespace kmt3::reports {

namespace {

const QString kContinued = QStringLiteral(" (продолжение)");

class Layout {
public:
    Layout(const ReportTemplate& tpl, const Dataset& data, const QMap<QString, QString>& variables)
        : tpl_(tpl), data_(data), vars_(variables) {
        report_ = emptyReportFor(tpl);
        margin_ = tpl.marginMm * kPointsPerMm;
        contentWidth_ = report_.pageSize.width() - 2 * margin_;
        double footer = 0;
        for (const auto& l : tpl.pageFooter) footer += l.heightMm * kPointsPerMm;
        // Flow content must stop at bottom_: the page height less the bottom margin and the total
        // height of every footer line.
        bottom_ = report_.pageSize.height() - margin_ - footer;
        const double total = std::accumulate(tpl.columns.begin(), tpl.columns.end(), 0.0,
                                             [](double s, const TemplateColumn& c) { return s + c.widthMm; });
        // Template widths are shares of the content width: columns of 30 and 10 mm on 180 pt get
        // 135 and 45 pt; when all widths are zero every column is zero wide.
        for (const auto& c : tpl.columns) widths_.push_back(total > 0 ? c.widthMm / total * contentWidth_ : 0);
    }

    RenderedReport run() {
        // The first page opens before the title so that its page header comes first.
        newPage();
        for (const auto& l : tpl_.reportTitle) addLine(l, nullptr, 0);
        std::vector<QString> groupValues(tpl_.groups.size());
        bool first = true;
        for (std::size_t r = 0; r < data_.rows.size(); ++r) {
            bool changed = first;
            bool titlesNeeded = first;
            for (std::size_t g = 0; g < tpl_.groups.size(); ++g) {
                const QString v = data_.value(r, tpl_.groups[g].field);
                // A group is skipped only while no outer group has changed in this record.
                if (!changed && v == groupValues[g]) continue;
                changed = true;  // a change resets every deeper group
                groupValues[g] = v;
                double need = 0;
                for (const auto& l : tpl_.groups[g].header)
                    if (shown(l, &data_, r)) need += l.heightMm * kPointsPerMm;
                // A header moves to a new page unless it, the column titles and this record's row
                // all fit, so it is never left alone at the foot of a page.
                if (y_ + need + titleHeight() + rowHeight(r) > bottom_) {
                    newPage();
                    // Only the groups outside g are repeated; g's own header follows just below.
                    continueGroups(r, g);
                }
                for (const auto& l : tpl_.groups[g].header) addLine(l, &data_, r);
                titlesNeeded = true;
            }
            first = false;
            if (!tpl_.columns.empty()) {
                const double h = rowHeight(r);
                if (y_ + (titlesNeeded ? titleHeight() : 0) + h > bottom_) {
                    newPage();
                    // A record's row breaking the page repeats every group header before it.
                    continueGroups(r, tpl_.groups.size());
                    titlesNeeded = true;
                }
                if (titlesNeeded || atPageTop_) addTitles();
                addRow(r, h);
            }
        }
        // Each summary line is checked on its own, so a summary can spread over two pages.
        for (const auto& l : tpl_.summary) {
            if (y_ + l.heightMm * kPointsPerMm > bottom_) newPage();
            addLine(l, nullptr, 0);
        }
        finishPages();
        return std::move(report_);
    }

private:
    // A size of zero or less means the template's font size.
    double fontSize(double size) const { return size > 0 ? size : tpl_.fontSize; }

    double textHeight(const QString& text, double width, double size, bool bold) const {
        // The padded width is kept at least 1 pt, so a narrow column never measures at zero or
        // negative width.
        return wrappedHeight(text, reportFont(tpl_.fontFamily, fontSize(size), bold), std::max(1.0, width - 2 * kPadH),
                             false) +
               2 * kPadV;
    }

    double columnsFont() const { return tpl_.columnsFontSize > 0 ? tpl_.columnsFontSize : tpl_.fontSize; }

    double titleHeight() const {
        // The template's header height is a minimum; a taller wrapped title raises it.
        double h = tpl_.columnsHeaderHeightMm * kPointsPerMm;
        for (std::size_t c = 0; c < tpl_.columns.size(); ++c)
            h = std::max(h, textHeight(tpl_.columns[c].title, widths_[c], columnsFont(), true));
        return h;
    }

    // The row is as tall as its tallest cell after substitution.
    double rowHeight(std::size_t r) const {
        double h = 0;
        for (std::size_t c = 0; c < tpl_.columns.size(); ++c)
            h = std::max(h, textHeight(substitute(tpl_.columns[c].text, &data_, r, vars_), widths_[c], columnsFont(),
                                       false));
        return h;
    }

    void newPage() {
        report_.pages.emplace_back();
        y_ = margin_;
        // Header lines keep their markers unfilled here; finishPages fills them with the page
        // variables.
        for (const auto& l : tpl_.pageHeader) addLine(l, nullptr, 0, true);
        // Set after the header lines because addLine does not clear it.
        atPageTop_ = true;
    }

    // A page that goes on with groups already begun names them again, the
    // outer `count` groups of record `r`.
    void continueGroups(std::size_t r, std::size_t count) {
        for (std::size_t g = 0; g < count && g < tpl_.groups.size(); ++g)
            for (const auto& l : tpl_.groups[g].header) addLine(l, &data_, r, false, kContinued);
    }

    // A field counts as filled when substitution gives a non-empty text other than the marker
    // itself; an unknown name stays a marker and counts as empty.
    bool filled(const QString& field, const Dataset* data, std::size_t row) const {
        const QString marker = QLatin1Char('[') + field + QLatin1Char(']');
        const QString value = substitute(marker, data, row, vars_);
        return !value.isEmpty() && value != marker;
    }

    bool shown(const TemplateLine& l, const Dataset* data, std::size_t row) const {
        if (!l.ifField.isEmpty() && !filled(l.ifField, data, row)) return false;
        if (!l.unlessField.isEmpty() && filled(l.unlessField, data, row)) return false;
        return true;
    }

    void addLine(const TemplateLine& l, const Dataset* data, std::size_t row, bool keepMarkers = false,
                 const QString& suffix = {}) {
        if (!shown(l, data, row)) return;
        PageItem item;
        const double h = l.heightMm * kPointsPerMm;
        // A line spans the content width and takes its template height whatever its text needs.
        item.rect = QRectF(margin_, y_, contentWidth_, h);
        // [PAGE] and [PAGES] are filled once the pages are known.
        item.text = (keepMarkers ? l.text : substitute(l.text, data, row, vars_)) + suffix;
        item.align = l.align;
        item.bold = l.bold;
        item.fontSize = fontSize(l.fontSize);
        item.wrap = true;
        report_.pages.back().addLine(item);
        y_ += h;
    }

    // One cell of the row of column titles or of a record, in the table
    // the titles started.
    void addCell(double x, std::size_t column, int row, double h, const QString& text, Align align, bool bold) {
        PageItem item;
        item.rect = QRectF(x, y_, widths_[column], h);
        item.text = text;
        item.align = align;
        item.bold = bold;
        item.fontSize = columnsFont();
        item.frame = tpl_.columnsFrame;
        item.wrap = true;
        // The cell joins the table started by the latest addTitles on this page.
        report_.pages.back().addCell(item, static_cast<int>(column), row);
    }

    void addTitles() {
        std::vector<double> edges{margin_};
        for (const double w : widths_) edges.push_back(edges.back() + w);
        // Every titles row starts a new table block, so each run of rows after titles is a
        // separate table in text output.
        report_.pages.back().startTable(std::move(edges));
        const double h = titleHeight();
        const int row = report_.pages.back().addRow(y_, y_ + h);
        double x = margin_;
        for (std::size_t c = 0; c < tpl_.columns.size(); ++c) {
            addCell(x, c, row, h, tpl_.columns[c].title, Align::Center, true);
            x += widths_[c];
        }
        y_ += h;
        atPageTop_ = false;
    }

    void addRow(std::size_t r, double h) {
        const int row = report_.pages.back().addRow(y_, y_ + h);
        double x = margin_;
        for (std::size_t c = 0; c < tpl_.columns.size(); ++c) {
            addCell(x, c, row, h, substitute(tpl_.columns[c].text, &data_, r, vars_), tpl_.columns[c].align, false);
            x += widths_[c];
        }
        y_ += h;
        atPageTop_ = false;
    }

    void finishPages() {
        const int count = static_cast<int>(report_.pages.size());
        for (int p = 0; p < count; ++p) {
            auto& page = report_.pages[static_cast<std::size_t>(p)];
            // Footer lines stack down from bottom_, filling the band the constructor reserved.
            double y = bottom_;
            for (const auto& l : tpl_.pageFooter) {
                PageItem item;
                item.rect = QRectF(margin_, y, contentWidth_, l.heightMm * kPointsPerMm);
                item.text = l.text;
                item.align = l.align;
                item.bold = l.bold;
                item.fontSize = fontSize(l.fontSize);
                page.addLine(item, true);
                y += l.heightMm * kPointsPerMm;
            }
            // PAGE is one-based: the third of five pages gets PAGE 3 and PAGES 5.
            QMap<QString, QString> pageVars = vars_;
            pageVars.insert(QStringLiteral("PAGE"), QString::number(p + 1));
            pageVars.insert(QStringLiteral("PAGES"), QString::number(count));
            for (auto& item : page.items)
                if (item.text.contains(QLatin1Char('['))) item.text = substitute(item.text, nullptr, 0, pageVars);
        }
    }

    const ReportTemplate& tpl_;
    const Dataset& data_;
    const QMap<QString, QString>& vars_;
    RenderedReport report_;
    std::vector<double> widths_;
    double margin_ = 0;
    double contentWidth_ = 0;
    double bottom_ = 0;
    double y_ = 0;
    bool atPageTop_ = true;
};

}  // namespace

// A name starts with a letter or underscore; a dataset field wins over a variable of the same
// name, and an unknown marker is copied unchanged. With a null dataset only variables are used.
// With A = 1 and B unknown, "[A] x [B]" gives "1 x [B]".
QString substitute(const QString& text, const Dataset* data, std::size_t row, const QMap<QString, QString>& variables) {
    static const QRegularExpression marker(QStringLiteral("\\[([A-Za-z_][A-Za-z0-9_]*)\\]"));
    QString out;
    qsizetype last = 0;
    auto it = marker.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += text.mid(last, m.capturedStart() - last);
        const QString name = m.captured(1);
        if (data != nullptr && data->hasField(name)) {
            out += data->value(row, name);
        } else if (variables.contains(name)) {
            out += variables.value(name);
        } else {
            out += m.captured(0);
        }
        last = m.capturedEnd();
    }
    out += text.mid(last);
    return out;
}

RenderedReport renderReport(const ReportTemplate& tpl, const Dataset& data, const QMap<QString, QString>& variables) {
    // Each Layout is used for one run and then discarded.
    return Layout(tpl, data, variables).run();
}

}  // namespace kmt3::reports
