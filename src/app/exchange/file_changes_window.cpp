/*
 * Shows, in a dialog, the cells of one institution whose values differ between the database and an
 * output archive, and hands back the one the user picks. `compare` keeps the archive, clears the
 * last result and list, runs `exchange::compareWithOutputArchive` under `guarded`, then writes a
 * summary and one list row per change. Each row keeps its index into `result_.changes` in column
 * 0's user data. Activating a row (Enter, a double click or "Перейти к ячейке") copies that change
 * into `chosen_` and accepts the dialog. `pickArchive` asks for another file, starting in the last
 * archive's folder or else the output folder, and compares again.
 */
#include "app/exchange/file_changes_window.h"

#include "app/ui/user_dialogs.h"
#include "app/widgets/activating_list.h"
#include "app/ui/plain_text.h"
#include "core/entry/dictionary.h"
#include "core/platform/number_text.h"
#include "core/platform/paths.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <map>

namespace kmt3::app {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// A core message's text for a label: its line breaks as one.
QString labelText(const std::string& text) {
    QString t = qs(text);
    // Both orders of a CR and LF pair become one LF, so the label shows a single line break where
    // the message had one.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1String("\n\r"), QLatin1String("\n"));
    return t;
}

// A value missing on one side shows as an empty cell, not as zero.
QString valueText(const std::optional<double>& v) { return v ? qs(formatValue(*v)) : QString(); }

}  // namespace

FileChangesWindow::FileChangesWindow(Context context, QWidget* parent) : QDialog(parent), ctx_(std::move(context)) {
    setObjectName(QStringLiteral("FileChangesWindow"));
    setWindowTitle(QStringLiteral("Сравнение с выходным файлом"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    setProperty("helpTopic", QStringLiteral("output.html#compare"));
    resize(1000, 560);

    file_ = plainLabel(new QLabel(this));
    file_->setObjectName(QStringLiteral("ArchiveName"));
    file_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    file_->setWordWrap(true);
    summary_ = plainLabel(new QLabel(this));
    summary_->setObjectName(QStringLiteral("ChangesSummary"));
    summary_->setWordWrap(true);
    QFont bold = summary_->font();
    bold.setBold(true);
    summary_->setFont(bold);

    list_ = new ActivatingList(this);
    list_->setObjectName(QStringLiteral("ChangesList"));
    list_->setHeaderLabels({QStringLiteral("Форма обучения"), QStringLiteral("Раздел"), QStringLiteral("Строка"),
                            QStringLiteral("Специальность (государство)"), QStringLiteral("Графа"),
                            QStringLiteral("В файле"), QStringLiteral("Сейчас")});
    list_->setRootIsDecorated(false);
    list_->setAlternatingRowColors(true);
    list_->setUniformRowHeights(true);
    list_->header()->setStretchLastSection(false);
    for (int c = 0; c < list_->columnCount(); ++c) list_->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    // Set after the loop so it overrides ResizeToContents for the speciality column only: that
    // column takes whatever width is left.
    list_->header()->setSectionResizeMode(3, QHeaderView::Stretch);
    connect(list_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        const int i = item->data(0, Qt::UserRole).toInt();
        if (i < 0 || i >= static_cast<int>(result_.changes.size())) return;
        chosen_ = result_.changes[static_cast<std::size_t>(i)];
        accept();
    });

    auto* buttons = new QDialogButtonBox(this);
    auto* pick = buttons->addButton(QStringLiteral("Другой файл…"), QDialogButtonBox::ActionRole);
    pick->setObjectName(QStringLiteral("PickArchive"));
    pick->setAutoDefault(false);
    goTo_ = buttons->addButton(QStringLiteral("Перейти к ячейке"), QDialogButtonBox::ActionRole);
    goTo_->setObjectName(QStringLiteral("GoToCell"));
    goTo_->setAutoDefault(false);
    auto* close = buttons->addButton(QStringLiteral("Закрыть"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("CloseChanges"));
    close->setAutoDefault(false);
    connect(pick, &QPushButton::clicked, this, &FileChangesWindow::pickArchive);
    connect(goTo_, &QPushButton::clicked, this, [this] {
        // The button goes through the same activation handler as Enter, so both pick a change the
        // same way; with no current row it does nothing.
        if (list_->currentItem() != nullptr) emit list_->itemActivated(list_->currentItem(), 0);
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(file_);
    layout->addWidget(summary_);
    layout->addWidget(list_, 1);
    layout->addWidget(buttons);
}

void FileChangesWindow::pickArchive() {
    const std::filesystem::path start = archive_ ? archive_->parent_path() : ctx_.outputFolder;
    const QString path = dialogs().openFile(this, QStringLiteral("Выходной файл для сравнения"), qs(toUtf8(start)),
                                            QStringLiteral("Выходной файл (*.zip)"));
    if (!path.isEmpty()) compare(fromUtf8(path.toStdString()));
}

void FileChangesWindow::compare(const std::filesystem::path& archive) {
    archive_ = archive;
    // Cleared before reading, so a file that fails leaves no rows or result from the archive
    // compared before.
    result_ = {};
    list_->clear();
    file_->setText(QStringLiteral("Выходной файл: ") + qs(toUtf8(archive)));
    const QString who = QStringLiteral("Образовательное учреждение: ") + ctx_.institutionName + QStringLiteral(". ");
    if (!guarded(this, [&] {
            result_ = exchange::compareWithOutputArchive(ctx_.db, ctx_.institution, archive, ctx_.archivePassword);
        })) {
        // `guarded` has already reported the error; the window says only that the file was not
        // read, and the go-to button is disabled since there are no rows.
        summary_->setText(who + QStringLiteral("Файл не прочитан."));
        goTo_->setEnabled(false);
        return;
    }
    // Three cases: the institution is absent from the file, it is there with nothing changed, or
    // the count of changed values is shown.
    if (!result_.institutionInFile) {
        summary_->setText(labelText(exchange::notInFileMessage(archive).text));
    } else if (result_.changes.empty()) {
        summary_->setText(labelText(exchange::unchangedMessage(archive).text));
    } else {
        summary_->setText(who + QStringLiteral("Изменено значений: %1.").arg(result_.changes.size()));
    }
    // Speciality texts cached by dictionary value, so the database is read once per value however
    // many rows share it; an empty or failed read shows "Запись справочника N".
    std::map<int, QString> entries;
    for (std::size_t i = 0; i < result_.changes.size(); ++i) {
        const auto& c = result_.changes[i];
        if (c.dicVal != 0 && !entries.count(c.dicVal)) {
            QString text;
            guarded(this, [&] { text = qs(entry::entryText(ctx_.db, c.dicVal)); });
            entries[c.dicVal] = text.isEmpty() ? QStringLiteral("Запись справочника %1").arg(c.dicVal) : text;
        }
        const std::string vo = ctx_.description.voLabel(c.vo);
        const std::string section = ctx_.description.sectionNumber(c.section);
        // The form-of-study label loses its first two bytes when longer than two, else the number
        // is shown; an unnumbered section shows its id; row 5 shows as "05".
        auto* item = new QTreeWidgetItem(
            list_, {vo.size() > 2 ? qs(vo.substr(2)) : QString::number(c.vo),
                    section.empty() ? QString::number(c.section) : qs(section),
                    QStringLiteral("%1").arg(c.row, 2, 10, QLatin1Char('0')), c.dicVal != 0 ? entries[c.dicVal] : QString(),
                    QString::number(c.column), valueText(c.inFile), valueText(c.now)});
        item->setData(0, Qt::UserRole, static_cast<int>(i));
        for (const int column : {1, 2, 4}) item->setTextAlignment(column, Qt::AlignCenter);
        for (const int column : {5, 6}) item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    }
    // Enabled only when there are changes. The first row is made current and focused so Enter at
    // once goes to its cell.
    goTo_->setEnabled(!result_.changes.empty());
    if (list_->topLevelItemCount() > 0) {
        list_->setCurrentItem(list_->topLevelItem(0));
        list_->setFocus();
    }
}

}  // namespace kmt3::app
