/*
 * Builds the protocol panel: a tool bar whose actions print, export, close and zoom, above a
 * horizontal splitter holding the ReportPreview and the list of violations. showProtocol replaces
 * records_ and refills the list, and each item stores its record's index, which activation maps
 * back into records_ to emit violationActivated. clear() empties the records, the list and the
 * preview together. Printing and text export use the preview's report, while the Excel export
 * builds its workbook from records_ through the function given to setWorkbookSource. Each action
 * does nothing when what it works from is empty.
 */
#include "app/checks/protocol_panel.h"

#include "app/reports/report_preview.h"
#include "app/ui/user_dialogs.h"
#include "app/widgets/activating_list.h"
#include "app/ui/plain_text.h"
#include "core/platform/paths.h"
#include "front/report_file.h"

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QKeyEvent>
#include <QSplitter>
#include <QStandardPaths>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace kmt3::app {

namespace {

// A list's line as tall as its texts wrapped at its columns' widths (a
// tree view asks its items' heights without their widths).
class WrappedLines : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Measures the cell's text wrapped to its column's width less 8 pixels, in a rectangle tall
    // enough never to cut it, and adds 4; a 208-pixel column wraps at 200. max(1, width) keeps a
    // very narrow column from giving a zero or negative width. Outside a tree view the default
    // hint is used unchanged.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const auto* view = qobject_cast<const QTreeView*>(option.widget);
        if (view == nullptr) return size;
        const int width = view->columnWidth(index.column()) - 8;
        const QRect text = option.fontMetrics.boundingRect(QRect(0, 0, std::max(1, width), 100000),
                                                           Qt::TextWordWrap, index.data().toString());
        size.setHeight(std::max(size.height(), text.height() + 4));
        return size;
    }
};

}  // namespace

ProtocolPanel::ProtocolPanel(QWidget* parent) : QFrame(parent) {
    auto* bar = new QToolBar(this);
    bar->setIconSize(QSize(16, 16));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto* print = bar->addAction(style()->standardIcon(QStyle::SP_FileDialogStart), QStringLiteral("Пе&чать"));
    print->setObjectName(QStringLiteral("PrintProtocol"));
    auto* exportText = bar->addAction(style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("Экспорт в т&екст"));
    exportText->setObjectName(QStringLiteral("ExportProtocol"));
    auto* exportExcel =
        bar->addAction(style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("&Экспорт в Excel"));
    exportExcel->setObjectName(QStringLiteral("ExportProtocolXlsx"));
    auto* close = bar->addAction(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("&Закрыть"));
    close->setObjectName(QStringLiteral("CloseProtocol"));
    bar->addSeparator();
    auto* fit = bar->addAction(QStringLiteral("По &ширине"));
    fit->setObjectName(QStringLiteral("ZoomFitWidth"));
    fit->setToolTip(QStringLiteral("Страница по ширине окна"));
    // The zoom in use; a click brings the actual size back.
    auto* actual = bar->addAction(QStringLiteral("100 %"));
    actual->setObjectName(QStringLiteral("ZoomActual"));
    actual->setToolTip(QStringLiteral("Масштаб; щелчок — настоящий размер"));
    auto* zoomOut = bar->addAction(QStringLiteral("−"));
    zoomOut->setObjectName(QStringLiteral("ZoomOut"));
    zoomOut->setToolTip(QStringLiteral("Уменьшить (Ctrl и колесо мыши)"));
    auto* zoomIn = bar->addAction(QStringLiteral("+"));
    zoomIn->setObjectName(QStringLiteral("ZoomIn"));
    zoomIn->setToolTip(QStringLiteral("Увеличить (Ctrl и колесо мыши)"));
    // The buttons show their access keys (Alt and the underlined letter).
    for (QAction* a : {print, exportText, exportExcel, close, fit}) a->setIconText(a->text());
    // Buttons that show a sign or a figure are named for a screen reader.
    bar->widgetForAction(zoomOut)->setAccessibleName(zoomOut->toolTip());
    bar->widgetForAction(zoomIn)->setAccessibleName(zoomIn->toolTip());
    bar->widgetForAction(actual)->setAccessibleName(QStringLiteral("Масштаб; настоящий размер"));
    connect(print, &QAction::triggered, this, &ProtocolPanel::print);
    connect(exportText, &QAction::triggered, this, &ProtocolPanel::exportToText);
    connect(exportExcel, &QAction::triggered, this, &ProtocolPanel::exportToExcel);
    // Closing only emits closeRequested; whoever owns the panel hides it.
    connect(close, &QAction::triggered, this, &ProtocolPanel::closeRequested);

    auto* split = new QSplitter(Qt::Horizontal, this);
    preview_ = new ReportPreview(split);
    preview_->setObjectName(QStringLiteral("ProtocolPreview"));
    connect(fit, &QAction::triggered, preview_, &ReportPreview::fitWidth);
    connect(actual, &QAction::triggered, preview_, &ReportPreview::actualSize);
    connect(zoomIn, &QAction::triggered, preview_, &ReportPreview::zoomIn);
    connect(zoomOut, &QAction::triggered, preview_, &ReportPreview::zoomOut);
    // The label follows the preview's zoom text after each change of zoom.
    connect(preview_, &ReportPreview::zoomChanged, actual, [this, actual] { actual->setText(preview_->zoomText()); });
    list_ = new ActivatingList(split);
    list_->setObjectName(QStringLiteral("ViolationList"));
    list_->setHeaderLabels({QStringLiteral("Нарушение (двойной щелчок — перейти к ячейке)"), QStringLiteral("Значения")});
    list_->setRootIsDecorated(false);
    list_->setAlternatingRowColors(true);
    // A long rule wraps onto more lines instead of being cut short; the
    // lines are measured again when the columns' widths change.
    list_->setWordWrap(true);
    list_->setTextElideMode(Qt::ElideNone);
    list_->setItemDelegate(new WrappedLines(list_));
    // Resizing a column emits sectionResized many times; the zero-length single-shot timer turns
    // them into one relayout once control returns to the event loop. doItemsLayout then asks the
    // delegate again for heights at the new widths.
    auto* relayout = new QTimer(this);
    relayout->setSingleShot(true);
    connect(relayout, &QTimer::timeout, list_, [this] { list_->doItemsLayout(); });
    connect(list_->header(), &QHeaderView::sectionResized, relayout, [relayout] { relayout->start(0); });
    // The rule takes the room; the values are as wide as they need.
    list_->header()->setStretchLastSection(false);
    list_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    list_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    split->addWidget(preview_);
    split->addWidget(list_);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    // The two sides start at 600 and 500 and share any later growth equally.
    split->setSizes({600, 500});
    connect(list_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        // The index is checked against records_, so an item whose index lies outside the current
        // records emits nothing.
        const int i = item->data(0, Qt::UserRole).toInt();
        if (i >= 0 && i < static_cast<int>(records_.size())) emit violationActivated(records_[static_cast<std::size_t>(i)]);
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(split, 1);
}

void ProtocolPanel::showProtocol(reports::RenderedReport report, std::vector<checks::ProtocolRecord> records,
                                 const QStringList& where) {
    // Records come first so that item i, whose stored index is i, matches records_[i].
    records_ = std::move(records);
    list_->clear();
    for (std::size_t i = 0; i < records_.size(); ++i) {
        const auto& r = records_[i];
        // A record without a `where` entry gets no lead text.
        const QString lead = static_cast<qsizetype>(i) < where.size() ? where[static_cast<qsizetype>(i)] : QString();
        auto* item = new QTreeWidgetItem(list_, {lead + QString::fromStdString(r.name), QString::fromStdString(r.err)});
        item->setData(0, Qt::UserRole, static_cast<int>(i));
        // The tooltips carry each cell's whole text, passed through plainToolTip.
        item->setToolTip(0, plainToolTip(item->text(0)));
        item->setToolTip(1, plainToolTip(item->text(1)));
    }
    // The first violation is made current so the list starts with a selection.
    if (list_->topLevelItemCount() > 0) list_->setCurrentItem(list_->topLevelItem(0));
    preview_->setReport(std::move(report));
}

void ProtocolPanel::clear() {
    records_.clear();
    list_->clear();
    preview_->clear();
}

void ProtocolPanel::print() {
    // Prints only when the preview holds a report.
    if (!preview_->isEmpty()) preview_->printWithDialog();
}

void ProtocolPanel::exportToText() {
    if (preview_->isEmpty()) return;
    // The save dialog proposes a file in the user's Documents folder.
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = dialogs().saveFile(this, QStringLiteral("Экспорт протокола в текст"),
                                            dir + QStringLiteral("/Протокол контроля.txt"),
                                            QStringLiteral("Текст (*.txt)"));
    // An empty path means the dialog was cancelled.
    if (path.isEmpty()) return;
    // The file is shown only after writing succeeds; the path goes from Qt's UTF-8 to the
    // program's path type.
    if (guarded(this, [&] {
            front::writeReportFile(preview_->report(), reports::FileFormat::Text, fromUtf8(path.toStdString()));
        }))
        showSavedFile(this, path);
}

void ProtocolPanel::setWorkbookSource(
    std::function<reports::Workbook(const std::vector<checks::ProtocolRecord>&)> source) {
    workbookSource_ = std::move(source);
}

void ProtocolPanel::exportToExcel() {
    // Needs records and a workbook source; the preview is not consulted.
    if (records_.empty() || !workbookSource_) return;
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = dialogs().saveFile(this, QStringLiteral("Экспорт протокола в Excel"),
                                            dir + QStringLiteral("/Протокол контроля.xlsx"),
                                            QStringLiteral("Книга Excel (*.xlsx)"));
    if (path.isEmpty()) return;
    reports::Workbook workbook;
    // The workbook is built before any file is written, so a failure while building it writes
    // nothing.
    if (!guarded(this, [&] { workbook = workbookSource_(records_); })) return;
    if (guarded(this, [&] { front::writeReportFile(workbook, fromUtf8(path.toStdString())); }))
        showSavedFile(this, path);
}

}  // namespace kmt3::app
