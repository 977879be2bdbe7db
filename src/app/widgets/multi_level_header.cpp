/*
 * A horizontal header that draws merged title cells on several levels. The cells are laid out by
 * reports::layoutTitles from the model's display titles. A model change, a title change or a
 * section count change rebuilds the cells and the heights through refreshLayout; a column resize
 * recomputes only the heights. Each level's height comes from its cells' text, fitted to the cell
 * width by wrapping, hyphenating and shrinking the font, and can be cut down to a height limit. A
 * follower header copies its master's level heights each time the master emits heightsChanged.
 * Fitted texts are cached by text and width.
 */
#include "app/widgets/multi_level_header.h"

#include "reports/hyphenation.h"
#include "reports/title_levels.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QTextOption>

#include <algorithm>

namespace kmt3::app {

namespace {
// The padding in pixels on each side of the text; when painting, the top and bottom use half of
// it.
constexpr int kPadding = 3;
}  // namespace

MultiLevelHeader::MultiLevelHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsClickable(false);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignCenter);
    // A new column width changes how the titles wrap, so only the heights are recomputed; the
    // cells stay as they are.
    connect(this, &QHeaderView::sectionResized, this, [this] {
        computeHeights();
        updateGeometry();
        viewport()->update();
    });
    connect(this, &QHeaderView::sectionCountChanged, this, &MultiLevelHeader::refreshLayout);
}

void MultiLevelHeader::setModel(QAbstractItemModel* model) {
    // Cuts the old model's connections to this header, so that model's signals no longer relayout
    // it.
    if (this->model() != nullptr) disconnect(this->model(), nullptr, this, nullptr);
    QHeaderView::setModel(model);
    if (model != nullptr) {
        // Titles change with the model; footers (another role) do not matter here.
        connect(model, &QAbstractItemModel::headerDataChanged, this, [this](Qt::Orientation o) {
            if (o == Qt::Horizontal) refreshLayout();
        });
        connect(model, &QAbstractItemModel::modelReset, this, &MultiLevelHeader::refreshLayout);
    }
    refreshLayout();
}

void MultiLevelHeader::refreshLayout() {
    // The cache is emptied on each relayout, so it grows only between relayouts, with one entry
    // for each title and width met.
    fitCache_.clear();
    computeCells();
    computeHeights();
    updateGeometry();
    viewport()->update();
}

void MultiLevelHeader::computeCells() {
    // The same layout as the printed form's titles.
    QStringList titles;
    // With no model there are no columns, and layoutTitles gets an empty list.
    const int n = model() != nullptr ? model()->columnCount(rootIndex()) : 0;
    for (int c = 0; c < n; ++c) titles << model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    const reports::TitleLayout layout = reports::layoutTitles(titles);
    levels_ = layout.levels;
    cells_.clear();
    for (const auto& cell : layout.cells)
        cells_.push_back(Cell{cell.firstColumn, cell.lastColumn, cell.firstLevel, cell.lastLevel, cell.text});
}

// Tries font sizes from the base size downward in 0.5 pt steps. For example, a 9 pt base gives
// smallest = max(7, 7.5) = 7.5, so the tries are 9, 8.5, 8 and 7.5. The first size at which every
// word fits or hyphenates wins. If none does, the text from the smallest size is returned, with
// the word that could not be broken left whole.
MultiLevelHeader::FittedText MultiLevelHeader::fitted(const QString& text, int width) const {
    const auto key = qMakePair(text, width);
    if (const auto it = fitCache_.constFind(key); it != fitCache_.cend()) return *it;
    // Words wrap at blanks; a word wider than the cell is hyphenated; only a
    // word that cannot be hyphenated takes a smaller font, never below a
    // readable size.
    const int avail = width - 2 * kPadding;
    const QFont base = font();
    const qreal smallest = std::max(7.0, base.pointSizeF() - 1.5);
    FittedText result{base, text};
    // The 0.01 allowance lets the smallest size be tried despite floating-point rounding in the
    // 0.5 steps.
    for (qreal size = base.pointSizeF(); size >= smallest - 0.01; size -= 0.5) {
        QFont f = base;
        f.setPointSizeF(size);
        const QFontMetrics fm(f);
        // SkipEmptyParts merges runs of blanks, so the fitted text has single spaces between
        // words.
        QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool fits = true;
        for (auto& w : words) {
            if (fm.horizontalAdvance(w) <= avail) continue;
            // The rule the printed form's titles break by too.
            const QStringList lines =
                reports::hyphenate(w, [&fm](const QString& t) { return fm.horizontalAdvance(t); }, avail);
            // An empty result means the word cannot be broken to fit this width at this size.
            if (lines.isEmpty()) {
                fits = false;
                break;
            }
            w = lines.join(QLatin1Char('\n'));
        }
        // The result is stored on every try, so that a text that never fits still comes back at
        // the smallest size.
        result = FittedText{f, words.join(QLatin1Char(' '))};
        if (fits) break;
    }
    fitCache_.insert(key, result);
    return result;
}

int MultiLevelHeader::textHeight(const QString& text, int width) const {
    const FittedText t = fitted(text, width);
    const QFontMetrics fm(t.font);
    // The 10000 px height leaves the width as the only limit. A width of at least 1 keeps the rect
    // valid for cells narrower than the padding.
    const QRect r = fm.boundingRect(QRect(0, 0, std::max(1, width - 2 * kPadding), 10000),
                                    Qt::AlignCenter | Qt::TextWordWrap, t.text);
    return r.height() + 2 * kPadding;
}

void MultiLevelHeader::followHeights(MultiLevelHeader* master) {
    // Once a master is set, computeHeights copies its heights instead of measuring.
    master_ = master;
    connect(master, &MultiLevelHeader::heightsChanged, this, [this] {
        computeHeights();
        updateGeometry();
        viewport()->update();
    });
    refreshLayout();
}

void MultiLevelHeader::setHeightLimit(int limit) {
    if (limit == heightLimit_) return;
    heightLimit_ = limit;
    computeHeights();
    updateGeometry();
    viewport()->update();
}

void MultiLevelHeader::computeHeights() {
    if (master_ != nullptr) {
        levelHeights_ = master_->levelHeights();
        // The copied heights are cut or padded with zeros to this header's own level count.
        levelHeights_.resize(levels_);
        return;
    }
    // A level is never lower than one line of the header font plus its padding.
    const int minimum = QFontMetrics(font()).height() + 2 * kPadding;
    levelHeights_.fill(minimum, levels_);
    auto width = [this](const Cell& cell) {
        int w = 0;
        for (int s = cell.firstSection; s <= cell.lastSection; ++s)
            if (!isSectionHidden(s)) w += sectionSize(s);
        return w;
    };
    // Single-level cells first, then stretched cells add to their last level.
    for (const auto& cell : cells_)
        if (cell.firstLevel == cell.lastLevel && width(cell) > 0)
            levelHeights_[cell.firstLevel] = std::max(levelHeights_[cell.firstLevel], textHeight(cell.text, width(cell)));
    // A cell spanning several levels adds only what is missing, and only to its last level. For
    // example, levels of 20 and 20 with a need of 55 make the last level 35.
    for (const auto& cell : cells_) {
        if (cell.firstLevel == cell.lastLevel || width(cell) == 0) continue;
        int have = 0;
        for (int l = cell.firstLevel; l <= cell.lastLevel; ++l) have += levelHeights_[l];
        const int need = textHeight(cell.text, width(cell));
        if (need > have) levelHeights_[cell.lastLevel] += need - have;
    }
    // Over the limit: each level gives up a share of what it has beyond its
    // one line.
    int total = 0;
    for (const int h : levelHeights_) total += h;
    if (heightLimit_ >= 0 && total > heightLimit_) {
        // spare is what the levels hold beyond one line each, so the cut can never push a level
        // below the minimum.
        const int spare = total - minimum * levels_;
        const int cut = std::min(spare, total - heightLimit_);
        int left = cut;
        for (int l = 0; l < levels_ && spare > 0; ++l) {
            // Each level gives a share in proportion to its extra height, and the last level gives
            // what is left after rounding. For example, with a limit of 100, a minimum of 20 and
            // heights 20, 60, 40: spare is 60 and cut is 20, the levels give 0, 13 and 7, and the
            // heights become 20, 47, 33.
            const int give = l == levels_ - 1 ? left : (levelHeights_[l] - minimum) * cut / spare;
            levelHeights_[l] -= std::min(give, levelHeights_[l] - minimum);
            left -= give;
        }
    }
    // Emitted on every computation, so followers recompute even when nothing changed.
    emit heightsChanged();
}

QSize MultiLevelHeader::sizeHint() const {
    QSize s = QHeaderView::sizeHint();
    int h = 0;
    for (const int l : levelHeights_) h += l;
    // Even with no levels, the header is one line high.
    s.setHeight(std::max(h, QFontMetrics(font()).height() + 2 * kPadding));
    return s;
}

QRect MultiLevelHeader::cellRect(const Cell& cell) const {
    // left stays -1 when no section of the cell is visible; the empty rect returned then is
    // skipped in paintEvent.
    int left = -1, right = -1;
    for (int s = cell.firstSection; s <= cell.lastSection; ++s) {
        if (isSectionHidden(s)) continue;
        const int x = sectionViewportPosition(s);
        if (left < 0) left = x;
        right = x + sectionSize(s);
    }
    if (left < 0) return {};
    int top = 0;
    // value() gives 0 for a level beyond the heights, for example a follower with fewer copied
    // heights.
    for (int l = 0; l < cell.firstLevel; ++l) top += levelHeights_.value(l);
    int height = 0;
    for (int l = cell.firstLevel; l <= cell.lastLevel; ++l) height += levelHeights_.value(l);
    return QRect(left, top, right - left, height);
}

void MultiLevelHeader::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.setClipRect(event->rect());
    for (const auto& cell : cells_) {
        const QRect rect = cellRect(cell);
        if (rect.isEmpty() || !rect.intersects(event->rect())) continue;
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = rect;
        opt.section = cell.firstSection;
        opt.state |= QStyle::State_Enabled;
        // The text is cleared so the style draws only the section's face; the title is drawn below
        // in its fitted font.
        opt.text.clear();
        opt.position = QStyleOptionHeader::Middle;
        style()->drawControl(QStyle::CE_HeaderSection, &opt, &painter, this);
        painter.setPen(palette().color(QPalette::ButtonText));
        const FittedText t = fitted(cell.text, rect.width());
        painter.setFont(t.font);
        // A title cut short by the height limit stays inside its cell.
        painter.save();
        painter.setClipRect(rect.intersected(event->rect()));
        painter.drawText(rect.adjusted(kPadding, kPadding / 2, -kPadding, -kPadding / 2),
                         Qt::AlignCenter | Qt::TextWordWrap, t.text);
        painter.restore();
        // Grid lines between merged cells, as on the printed form.
        painter.setPen(palette().color(QPalette::Mid));
        // Each cell draws only its right and bottom edges, so neighbouring cells share one line.
        painter.drawLine(rect.topRight(), rect.bottomRight());
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    }
}

}  // namespace kmt3::app
