/*
 * A dialog listing the dictionary entries, code and name, of the page it was opened for. Clicking
 * a column title re-sorts the entries through the shared sort_ state and refills the table,
 * keeping the chosen entry chosen. Ctrl+F shows a find line that searches code and name cyclically
 * from the current row. A double click or "Добавить" adds the chosen entry to the target row
 * through DataEntry and emits added. The header reads the same sort_ when painting each title's
 * arrow.
 */
#include "app/entry/classifier_window.h"

#include "app/entry/data_entry.h"
#include "app/ui/user_dialogs.h"
#include "core/entry/speciality_rows.h"
#include "core/platform/failure.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace kmt3::app {

namespace {

// The classifier's titles: wrapped to the column's width, each with its own
// sort marker (both columns keep one, "up" or "down").
class ClassifierHeader : public QHeaderView {
public:
    using Marker = entry::ClassifierSort::Marker;

    // sort_ is held by reference and read at each paint, so an arrow shows whatever state
    // sortByTitle left in it.
    ClassifierHeader(const entry::ClassifierSort& sort, QWidget* parent)
        : QHeaderView(Qt::Horizontal, parent), sort_(sort) {
        setSectionsClickable(true);
        setDefaultAlignment(Qt::AlignCenter);
    }

protected:
    // The height fits the title wrapped into the section width less 3 pixels on each side and 10
    // for the arrow, never narrower than 20: an 83-pixel section wraps text into 67 pixels, plus 6
    // pixels of margin.
    QSize sectionSizeFromContents(int logicalIndex) const override {
        QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
        const QString text = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
        const int width = std::max(20, sectionSize(logicalIndex) - 2 * kMargin - kArrow);
        const QRect r = fontMetrics().boundingRect(QRect(0, 0, width, 1000), Qt::AlignCenter | Qt::TextWordWrap, text);
        size.setHeight(std::max(size.height(), r.height() + 2 * kMargin));
        return size;
    }

    // The style draws the section with its text cleared, so the title is not drawn twice; the
    // wrapped title then keeps clear of the arrow's space.
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = rect;
        opt.section = logicalIndex;
        opt.text.clear();
        style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
        const QString text = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
        const QRect textRect = rect.adjusted(kMargin, kMargin, -kMargin - kArrow, -kMargin);
        painter->save();
        painter->setPen(palette().color(QPalette::ButtonText));
        painter->drawText(textRect, Qt::AlignCenter | Qt::TextWordWrap, text);
        painter->restore();
        QStyleOptionHeader arrow = opt;
        // The arrow takes a 10-pixel strip ending 3 pixels inside the right edge; every column
        // gets one, Up or else Down.
        arrow.rect = QRect(rect.right() - kArrow - kMargin, rect.top(), kArrow, rect.height());
        arrow.sortIndicator = sort_.marker(logicalIndex) == Marker::Up ? QStyleOptionHeader::SortUp
                                                                         : QStyleOptionHeader::SortDown;
        style()->drawPrimitive(QStyle::PE_IndicatorHeaderArrow, &arrow, painter, this);
    }

private:
    static constexpr int kMargin = 3;
    static constexpr int kArrow = 10;
    const entry::ClassifierSort& sort_;
};

}  // namespace

ClassifierWindow::ClassifierWindow(DataEntry& entry, Target target, QWidget* parent)
    : QDialog(parent), entry_(entry), db_(entry.database()), target_(target) {
    setProperty("helpTopic", QStringLiteral("specialities.html"));
    setObjectName(QStringLiteral("TfrmClassifier"));
    setWindowTitle(QStringLiteral("Классификатор"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(478, 371);

    // The name column's title stays empty unless the target page supplies one.
    model_ = new QStandardItemModel(0, 2, this);
    model_->setHorizontalHeaderLabels({QStringLiteral("Код"), QString()});
    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("ClassifierGrid"));
    grid_->setModel(model_);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setWordWrap(true);
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
    connect(grid_->horizontalHeader(), &QHeaderView::sectionResized, grid_, [this] { grid_->resizeRowsToContents(); });
    // Resize modes and alignment are set after the header is replaced, as they belong to the
    // header object.
    grid_->setHorizontalHeader(new ClassifierHeader(sort_, grid_));
    grid_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    grid_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    grid_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    grid_->setColumnWidth(0, 83);
    connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this, &ClassifierWindow::sortByTitle);
    connect(grid_, &QTableView::doubleClicked, this, &ClassifierWindow::addChosenSpeciality);

    find_ = new QLineEdit(this);
    find_->setPlaceholderText(QStringLiteral("Код или часть наименования; Enter — дальше, Esc — закрыть"));
    find_->hide();
    // Each edit clears the current row, so findNext starts from row 0; Enter continues from the
    // row after the current one.
    connect(find_, &QLineEdit::textEdited, this, [this](const QString& text) {
        grid_->setCurrentIndex(QModelIndex());
        findNext(text);
    });
    connect(find_, &QLineEdit::returnPressed, this, [this] { findNext(find_->text()); });
    auto* findKey = new QShortcut(QKeySequence::Find, this);
    connect(findKey, &QShortcut::activated, this, [this] {
        find_->show();
        find_->setFocus();
        find_->selectAll();
    });
    // The Escape shortcut acts only while the find line has focus; elsewhere Escape reaches the
    // dialog, which closes.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), find_, nullptr, nullptr, Qt::WidgetShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        find_->hide();
        grid_->setFocus();
    });

    // The keys stay together on a line: word joiners, which are not drawn,
    // forbid a break beside the "+".
    auto* hint = new QLabel(QStringLiteral("Для поиска записи в таблице нажмите [Ctrl]\u2060+\u2060[F] "), this);
    hint->setObjectName(QStringLiteral("FindHint"));
    hint->setWordWrap(true);  // the window keeps its width
    auto* btnAddRec = new QPushButton(QStringLiteral("Добавить"), this);
    btnAddRec->setObjectName(QStringLiteral("btnAddRec"));
    auto* btnClose = new QPushButton(QStringLiteral("Закрыть"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnAddRec, &QPushButton::clicked, this, &ClassifierWindow::addChosenSpeciality);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(hint, 1);
    bottom->addWidget(btnAddRec);
    bottom->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_, 1);
    layout->addWidget(find_);
    layout->addLayout(bottom);

    // Opened by the page and inner page it was called from.
    if (const auto* page = target_.page; page != nullptr && !page->isTotals()) {
        setWindowTitle(QString::fromStdString(page->classifierCaption));
        model_->setHorizontalHeaderItem(1, new QStandardItem(QString::fromStdString(page->classifierNameTitle)));
        entries_ = entry::loadDictionary(db_, page->dictionary);
    }
    fill();
    // The dialog is centred on the top window of its parent.
    if (parent != nullptr) move(parent->window()->geometry().center() - rect().center());
}

void ClassifierWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The rows take their heights from the name column's width once it is
    // laid out, and again whenever it changes.
    grid_->resizeRowsToContents();
}

// The chosen entry is remembered by idDic and selected again at its new place: an entry at row 0
// that sorts to row 4 ends at row 4. Otherwise the first row is chosen.
void ClassifierWindow::fill() {
    const int previous = selected() != nullptr ? selected()->idDic : -1;
    model_->removeRows(0, model_->rowCount());
    int select = entries_.empty() ? -1 : 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const auto& e = entries_[i];
        model_->appendRow({new QStandardItem(QString::fromStdString(e.kod)), new QStandardItem(QString::fromStdString(e.name))});
        if (e.idDic == previous) select = static_cast<int>(i);
    }
    if (select >= 0) selectRow(select);
}

const entry::DictionaryEntry* ClassifierWindow::selected() const {
    const QModelIndex current = grid_->currentIndex();
    // Model rows mirror entries_ index for index, so the current row indexes entries_ directly.
    if (!current.isValid() || current.row() >= static_cast<int>(entries_.size())) return nullptr;
    return &entries_[static_cast<std::size_t>(current.row())];
}

void ClassifierWindow::selectRow(int row) {
    grid_->setCurrentIndex(model_->index(row, 0));
    grid_->selectRow(row);
    grid_->scrollTo(model_->index(row, 0));
}

void ClassifierWindow::sortByTitle(int column) {
    const auto order = sort_.sortByTitle(column);
    // An empty result from sort_ leaves the order, the header and the table unchanged.
    if (!order) return;
    entry::sortDictionary(entries_, *order);
    // The header is repainted so the arrows show the new markers.
    grid_->horizontalHeader()->viewport()->update();
    fill();
}

// The search wraps: with 5 entries and row 3 current, rows 4, 0, 1, 2, 3 are tried, so a single
// match is found again. The match is case-insensitive, on part of the code or the name; with no
// match the selection stays and false is returned.
bool ClassifierWindow::findNext(const QString& text) {
    if (text.isEmpty() || entries_.empty()) return false;
    const int n = static_cast<int>(entries_.size());
    const QModelIndex current = grid_->currentIndex();
    const int start = current.isValid() ? current.row() + 1 : 0;
    for (int k = 0; k < n; ++k) {
        const int i = (start + k) % n;
        const auto& e = entries_[static_cast<std::size_t>(i)];
        if (QString::fromStdString(e.kod).contains(text, Qt::CaseInsensitive) ||
            QString::fromStdString(e.name).contains(text, Qt::CaseInsensitive)) {
            selectRow(i);
            return true;
        }
    }
    return false;
}

void ClassifierWindow::addChosenSpeciality() {
    // With no entries the add button only closes the dialog.
    if (entries_.empty()) {
        close();
        return;
    }
    const auto* entry = selected();
    if (entry == nullptr || target_.page == nullptr) return;
    // An entry the row already has is a notice with the warning icon; the
    // failure carries it so.
    if (guarded(this, [&] {
            // added is emitted only when guarded reports success.
            entry_.addSpeciality(target_.institution, target_.vo, target_.section, target_.page->row, entry->idDic);
        }))
        emit added(entry->idDic);
}

}  // namespace kmt3::app
