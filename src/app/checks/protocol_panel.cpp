#include "app/checks/protocol_panel.h"

#include "app/main/user_dialogs.h"
#include "core/form/codes.h"
#include "reports/report_preview.h"

#include <QDesktopServices>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSplitter>
#include <QStandardPaths>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace kmt3::app {

namespace {

// Enter on a violation does what a double click does.
class ViolationList : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem() != nullptr) {
            emit itemActivated(currentItem(), 0);
            return;
        }
        QTreeWidget::keyPressEvent(event);
    }
};

}  // namespace

ProtocolPanel::ProtocolPanel(QWidget* parent) : QFrame(parent) {
    auto* bar = new QToolBar(this);
    bar->setIconSize(QSize(16, 16));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto* print = bar->addAction(style()->standardIcon(QStyle::SP_FileDialogStart), QStringLiteral("Печать"));
    print->setObjectName(QStringLiteral("ToolButton1"));
    auto* exportText = bar->addAction(style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("Экспорт в текст"));
    exportText->setObjectName(QStringLiteral("ToolButton6"));
    auto* close = bar->addAction(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Закрыть"));
    close->setObjectName(QStringLiteral("ToolButton4"));
    connect(print, &QAction::triggered, this, &ProtocolPanel::ToolButton1Click);
    connect(exportText, &QAction::triggered, this, &ProtocolPanel::ToolButton6Click);
    connect(close, &QAction::triggered, this, &ProtocolPanel::closeRequested);

    auto* split = new QSplitter(Qt::Horizontal, this);
    frxPreview1 = new reports::ReportPreview(split);
    frxPreview1->setObjectName(QStringLiteral("frxPreview1"));
    list_ = new ViolationList(split);
    list_->setObjectName(QStringLiteral("ViolationList"));
    list_->setHeaderLabels({QStringLiteral("Нарушение (двойной щелчок — перейти к ячейке)"), QStringLiteral("Значения")});
    list_->setRootIsDecorated(false);
    list_->setAlternatingRowColors(true);
    list_->header()->setStretchLastSection(true);
    list_->setColumnWidth(0, 420);
    split->addWidget(frxPreview1);
    split->addWidget(list_);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    connect(list_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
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
                                 const QStringList& institutionNames) {
    records_ = std::move(records);
    list_->clear();
    for (std::size_t i = 0; i < records_.size(); ++i) {
        const auto& r = records_[i];
        QString where;
        if (static_cast<qsizetype>(i) < institutionNames.size())
            where = institutionNames[static_cast<qsizetype>(i)] + QStringLiteral(". ");
        if (r.section > 0) where += QStringLiteral("Раздел ") + QString::fromUtf8(form::sectionNumber(r.section).data()) + QStringLiteral(". ");
        if (r.vo > 0) where += QString::fromUtf8(form::voLabel(r.vo).data()).mid(2) + QStringLiteral(". ");
        auto* item = new QTreeWidgetItem(list_, {where + QString::fromStdString(r.name), QString::fromStdString(r.err)});
        item->setData(0, Qt::UserRole, static_cast<int>(i));
        item->setToolTip(0, item->text(0));
    }
    if (list_->topLevelItemCount() > 0) list_->setCurrentItem(list_->topLevelItem(0));
    frxPreview1->setReport(std::move(report));
}

void ProtocolPanel::clear() {
    records_.clear();
    list_->clear();
    frxPreview1->clear();
}

void ProtocolPanel::ToolButton1Click() {
    if (!frxPreview1->isEmpty()) frxPreview1->printWithDialog();
}

bool ProtocolPanel::exportText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const QByteArray text = frxPreview1->report().toText().toUtf8();
    return file.write(text) == text.size() && file.flush();
}

void ProtocolPanel::ToolButton6Click() {
    if (frxPreview1->isEmpty()) return;
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = dialogs().saveFile(this, QStringLiteral("Экспорт протокола в текст"),
                                            dir + QStringLiteral("/Протокол контроля.txt"),
                                            QStringLiteral("Текст (*.txt)"));
    if (path.isEmpty()) return;
    if (!exportText(path)) {
        dialogs().message(this, QStringLiteral("Не удалось записать файл ") + path, QStringLiteral("Ошибка"),
                          UserDialogs::Icon::Error);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace kmt3::app
