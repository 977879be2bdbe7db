/*
 * Builds a resizable dialog with a toolbar over a ReportPreview. Each toolbar action forwards to
 * the preview, and the preview's zoomChanged and pageChanged signals keep the zoom button's text
 * and the page label current. The export menu picks a file format, and exportTo asks for a file
 * name through dialogs() and writes it with front::writeReportFile. The constructor connects every
 * signal before it sets the zoom and hands over the report, so the first zoom text and page label
 * already go through those connections.
 */
#include "app/reports/report_preview_window.h"

#include "app/reports/report_preview.h"
#include "app/ui/user_dialogs.h"
#include "core/platform/paths.h"
#include "front/report_file.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kmt3::app {

ReportPreviewWindow::ReportPreviewWindow(reports::RenderedReport report, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ReportPreviewWindow"));
    setWindowTitle(QStringLiteral("Предварительный просмотр"));
    // A plain dialog has no maximise or minimise button, and a long report needs the room.
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    // ProgramEventFilter reads this property, so F1 here opens the guide at the preview's page.
    setProperty("helpTopic", QStringLiteral("print.html#preview"));
    resize(1100, 800);

    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Adds one toolbar action with a standard style icon and an object name, and returns it for
    // the connections made below.
    const auto add = [this, bar](const char* name, QStyle::StandardPixmap icon, const QString& text) {
        auto* a = bar->addAction(style()->standardIcon(icon), text);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    auto* print = add("PrintReport", QStyle::SP_FileDialogStart, QStringLiteral("Печать"));
    auto* exportMenu = new QMenu(this);
    auto* pdf = exportMenu->addAction(QStringLiteral("PDF…"));
    pdf->setObjectName(QStringLiteral("ExportPdf"));
    auto* rtf = exportMenu->addAction(QStringLiteral("RTF…"));
    rtf->setObjectName(QStringLiteral("ExportRtf"));
    auto* text = exportMenu->addAction(QStringLiteral("Текст…"));
    text->setObjectName(QStringLiteral("ExportText"));
    auto* xlsx = exportMenu->addAction(QStringLiteral("Excel…"));
    xlsx->setObjectName(QStringLiteral("ExportXlsx"));
    auto* exportAction = add("ExportReport", QStyle::SP_DialogSaveButton, QStringLiteral("Экспорт"));
    exportAction->setMenu(exportMenu);
    // The export action has no handler of its own, so a click on its button opens the format menu
    // at once instead of needing the arrow.
    if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(exportAction)))
        button->setPopupMode(QToolButton::InstantPopup);
    bar->addSeparator();
    auto* zoomIn = add("ZoomIn", QStyle::SP_ArrowUp, QStringLiteral("Крупнее"));
    auto* zoomOut = add("ZoomOut", QStyle::SP_ArrowDown, QStringLiteral("Мельче"));
    auto* fit = add("FitWidth", QStyle::SP_TitleBarMaxButton, QStringLiteral("По ширине"));
    // The zoom in use; a click brings the actual size back.
    auto* actual = bar->addAction(QStringLiteral("100 %"));
    actual->setObjectName(QStringLiteral("ZoomActual"));
    actual->setToolTip(QStringLiteral("Масштаб; щелчок — настоящий размер"));
    bar->addSeparator();
    auto* first = add("FirstPage", QStyle::SP_MediaSkipBackward, QString());
    first->setToolTip(QStringLiteral("Первая страница"));
    auto* previous = add("PreviousPage", QStyle::SP_MediaSeekBackward, QString());
    previous->setToolTip(QStringLiteral("Предыдущая страница"));
    pageLabel_ = new QLabel(this);
    pageLabel_->setObjectName(QStringLiteral("PageNumber"));
    pageLabel_->setContentsMargins(6, 0, 6, 0);
    bar->addWidget(pageLabel_);
    auto* next = add("NextPage", QStyle::SP_MediaSeekForward, QString());
    next->setToolTip(QStringLiteral("Следующая страница"));
    auto* last = add("LastPage", QStyle::SP_MediaSkipForward, QString());
    last->setToolTip(QStringLiteral("Последняя страница"));

    preview_ = new ReportPreview(this);
    preview_->setObjectName(QStringLiteral("FormPreview"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(preview_, 1);

    // The connection drops printWithDialog's result; a cancelled or failed print leaves the window
    // as it was.
    connect(print, &QAction::triggered, preview_, &ReportPreview::printWithDialog);
    connect(pdf, &QAction::triggered, this, [this] { exportTo(reports::FileFormat::Pdf); });
    connect(rtf, &QAction::triggered, this, [this] { exportTo(reports::FileFormat::Rtf); });
    connect(text, &QAction::triggered, this, [this] { exportTo(reports::FileFormat::Text); });
    connect(xlsx, &QAction::triggered, this, [this] { exportTo(reports::FileFormat::Xlsx); });
    connect(zoomIn, &QAction::triggered, preview_, &ReportPreview::zoomIn);
    connect(zoomOut, &QAction::triggered, preview_, &ReportPreview::zoomOut);
    connect(fit, &QAction::triggered, preview_, &ReportPreview::fitWidth);
    connect(actual, &QAction::triggered, preview_, &ReportPreview::actualSize);
    connect(preview_, &ReportPreview::zoomChanged, actual, [this, actual] { actual->setText(preview_->zoomText()); });
    connect(first, &QAction::triggered, this, [this] { preview_->setCurrentPage(1); });
    // Previous stops at page 1, and next stops at the last page. Example: on page 3 of 3, next
    // asks for min(3, 4) = 3 and the view stays put.
    connect(previous, &QAction::triggered, this,
            [this] { preview_->setCurrentPage(std::max(1, preview_->currentPage() - 1)); });
    connect(next, &QAction::triggered, this,
            [this] { preview_->setCurrentPage(std::min(preview_->pageCount(), preview_->currentPage() + 1)); });
    connect(last, &QAction::triggered, this, [this] { preview_->setCurrentPage(preview_->pageCount()); });
    connect(preview_, &ReportPreview::pageChanged, this, &ReportPreviewWindow::updatePageLabel);

    // fitWidth comes first because setReport reapplies the zoom held in the preview. The report
    // therefore opens fitted to the width, and the connected zoom button shows the fitted
    // percentage.
    preview_->fitWidth();
    preview_->setReport(std::move(report));
    // Fills the label at once rather than waiting for the preview's first pageChanged.
    updatePageLabel();
}

void ReportPreviewWindow::updatePageLabel() {
    // With no pages the label reads "Страница 0 из 0" instead of showing the view's current page.
    pageLabel_->setText(
        QStringLiteral("Страница %1 из %2").arg(preview_->pageCount() > 0 ? preview_->currentPage() : 0).arg(preview_->pageCount()));
}

bool ReportPreviewWindow::exportTo(reports::FileFormat format) {
    struct Kind {
        QString caption, suffix, filter;
    };
    // The text format is the default; PDF, RTF and Excel replace it, and any other format keeps
    // the text caption, suffix and filter.
    Kind kind{QStringLiteral("Экспорт в текст"), QStringLiteral(".txt"), QStringLiteral("Текст (*.txt)")};
    if (format == reports::FileFormat::Pdf)
        kind = {QStringLiteral("Экспорт в PDF"), QStringLiteral(".pdf"), QStringLiteral("Документ PDF (*.pdf)")};
    if (format == reports::FileFormat::Rtf)
        kind = {QStringLiteral("Экспорт в RTF"), QStringLiteral(".rtf"), QStringLiteral("Документ RTF (*.rtf)")};
    if (format == reports::FileFormat::Xlsx)
        kind = {QStringLiteral("Экспорт в Excel"), QStringLiteral(".xlsx"), QStringLiteral("Книга Excel (*.xlsx)")};
    // The proposed name sits in the documents folder, for example ".../Форма КМТ-3.pdf" for PDF.
    const QString path = dialogs().saveFile(this, kind.caption, documentsFolder() + QStringLiteral("/Форма КМТ-3") + kind.suffix,
                                            kind.filter);
    // An empty path means the user cancelled, so nothing is written.
    if (path.isEmpty()) return false;
    // The chosen path goes through UTF-8 into the path type that writeReportFile takes. When the
    // write does not go through, false is returned before any saved-file message is shown.
    if (!guarded(this, [&] { front::writeReportFile(preview_->report(), format, fromUtf8(path.toStdString())); }))
        return false;
    // The saved-file message appears only after the file has been written.
    showSavedFile(this, path);
    return true;
}

}  // namespace kmt3::app
