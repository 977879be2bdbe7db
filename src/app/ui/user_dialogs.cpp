#include "app/ui/user_dialogs.h"

#include "app/ui/screen_fit.h"
#include "core/startup/startup.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <limits>
#include <map>

namespace kmt3::app {

namespace {

QMessageBox::Icon boxIcon(UserDialogs::Icon icon) {
    switch (icon) {
    case UserDialogs::Icon::Information: return QMessageBox::Information;
    case UserDialogs::Icon::Warning: return QMessageBox::Warning;
    case UserDialogs::Icon::Error: return QMessageBox::Critical;
    case UserDialogs::Icon::Question: return QMessageBox::Question;
    case UserDialogs::Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

// The texts break lines with "\r\n" or "\n\r"; a box shows one line break.
QString forDisplay(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1String("\n\r"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// The file dialogs' size, type and date columns in the program's language:
// Qt's own model writes sizes and dates in the system's, and its
// translation leaves a folder's type in English.
class FileColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || files == nullptr || index.column() < 1 || index.column() > 3)
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        const bool folder = files->isDir(source);
        switch (index.column()) {
        case 1:
            return folder ? QString()
                          : QLocale().formattedDataSize(files->size(source), 1, QLocale::DataSizeTraditionalFormat);
        case 2:
            return folder ? QStringLiteral("Папка") : QIdentityProxyModel::data(index, role);
        default:
            return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
        }
    }
};

bool isFolder(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

// The folder chosen last for each kind of file while the program runs: a
// file saved by its type (".pdf", ".xlsx"), a file opened by the name
// proposed for it ("dbkmt3f.zip"), else by the folder proposed.
std::map<QString, QString>& lastFolders() {
    static std::map<QString, QString> folders;
    return folders;
}

QString kindOf(const QString& proposed, QFileDialog::AcceptMode mode) {
    const QFileInfo file(proposed);
    if (isFolder(proposed)) return QStringLiteral("open:") + QDir::cleanPath(file.absoluteFilePath());
    if (mode == QFileDialog::AcceptSave) return QStringLiteral("save:") + file.suffix().toLower();
    return QStringLiteral("open:") + file.fileName().toLower();
}

// The folder and file a dialog opens on: the folder chosen last for that
// kind of file, else the one proposed, else the user's Documents. Qt's
// dialog would open a missing folder's place on whichever folder a dialog
// visited last, the hidden folder of the backups among them.
QString startOf(const QString& proposed, QFileDialog::AcceptMode mode) {
    const QFileInfo file(proposed);
    const bool folderOnly = isFolder(proposed);
    QString folder = folderOnly ? proposed : file.absolutePath();
    if (const auto last = lastFolders().find(kindOf(proposed, mode)); last != lastFolders().end() && isFolder(last->second))
        folder = last->second;
    else if (proposed.isEmpty() || !isFolder(folder))
        folder = documentsFolder();
    return folderOnly || file.fileName().isEmpty() ? folder : QDir(folder).filePath(file.fileName());
}

// Qt's own file dialog, not the desktop's: it speaks the program's language
// whatever the system's.
QString chooseFile(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                   QFileDialog::AcceptMode mode) {
    QFileDialog dialog(parent, caption, startOf(dir, mode), filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setProxyModel(new FileColumns(&dialog));
    // Sizes, types and dates shown whole, the name taking the rest; set once
    // the dialog has made its widgets and taken what it remembers.
    QTimer::singleShot(0, &dialog, [&dialog] {
        if (auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
            list->header()->setStretchLastSection(false);
            list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
            for (int c = 1; c < 4; ++c) list->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
        }
        const QRect before = dialog.geometry();
        if (before.width() >= 860) return;
        dialog.resize(860, std::max(before.height(), 520));
        dialog.move(before.center() - dialog.rect().center());
        fitOnScreen(&dialog);
    });
    if (dialog.exec() != QDialog::Accepted) return {};
    const QString chosen = dialog.selectedFiles().value(0);
    if (!chosen.isEmpty()) lastFolders()[kindOf(dir, mode)] = QFileInfo(chosen).absolutePath();
    return chosen;
}

// When the keyboard was last used, anywhere in the program.
class KeyboardClock : public QObject {
public:
    static KeyboardClock& instance() {
        static auto* clock = new KeyboardClock(qApp);
        return *clock;
    }
    qint64 sinceLastKey() const { return last_.isValid() ? last_.elapsed() : std::numeric_limits<qint64>::max(); }
    void noteKey() { last_.start(); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) noteKey();
        return false;
    }

private:
    explicit KeyboardClock(QObject* parent) : QObject(parent) { qApp->installEventFilter(this); }
    QElapsedTimer last_;
};

// A box that comes up while the clerk types (a figure refused by the
// database, say) takes no key until the keyboard has been quiet for a
// moment: the figures and the Enter typed ahead, eyes on the paper, are
// dropped instead of answering it. The mouse answers it at once.
class TypedAheadGuard : public QObject {
public:
    explicit TypedAheadGuard(QMessageBox& box) : QObject(&box), box_(box) {
        quiet_.setSingleShot(true);
        quiet_.setInterval(kDeliberatePauseMs);
        connect(&quiet_, &QTimer::timeout, this, [this] { box_.setProperty(kTypedAheadArmedProperty, true); });
        if (KeyboardClock::instance().sinceLastKey() >= kDeliberatePauseMs) {
            box_.setProperty(kTypedAheadArmedProperty, true);
            return;
        }
        box_.setProperty(kTypedAheadArmedProperty, false);
        quiet_.start();
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr || widget->window() != &box_) return false;
        if (box_.property(kTypedAheadArmedProperty).toBool()) {
            qApp->removeEventFilter(this);
            return false;
        }
        // Still typing: the key is dropped and the wait starts again.
        quiet_.start();
        event->accept();
        return true;
    }

private:
    QMessageBox& box_;
    QTimer quiet_;
};

class MessageBoxDialogs : public UserDialogs {
public:
    void message(QWidget* parent, const QString& text, const QString& caption, Icon icon) override {
        QMessageBox box(boxIcon(icon), caption, forDisplay(text), QMessageBox::Ok, parent);
        // The texts carry names, paths and answers from outside: shown as they are.
        box.setTextFormat(Qt::PlainText);
        new TypedAheadGuard(box);
        box.exec();
    }
    bool ask(QWidget* parent, const QString& text, const QString& caption, Icon icon, Buttons buttons) override {
        const auto set = buttons == Buttons::YesNo ? QMessageBox::Yes | QMessageBox::No
                                                   : QMessageBox::Ok | QMessageBox::Cancel;
        QMessageBox box(boxIcon(icon), caption, forDisplay(text), set, parent);
        box.setTextFormat(Qt::PlainText);
        if (buttons == Buttons::OkCancel) {
            box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
            box.button(QMessageBox::Cancel)->setText(QStringLiteral("Отмена"));
        } else if (buttons == Buttons::YesNo) {
            box.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
            box.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
        }
        // The program's questions delete or replace data: Enter, like Esc,
        // keeps it.
        const auto keep = buttons == Buttons::YesNo ? QMessageBox::No : QMessageBox::Cancel;
        box.setDefaultButton(keep);
        box.setEscapeButton(keep);
        new TypedAheadGuard(box);
        const int answer = box.exec();
        return answer == QMessageBox::Ok || answer == QMessageBox::Yes;
    }
    QString openFile(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) override {
        return chooseFile(parent, caption, dir, filter, QFileDialog::AcceptOpen);
    }
    QString saveFile(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) override {
        return chooseFile(parent, caption, dir, filter, QFileDialog::AcceptSave);
    }
    bool openUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

std::unique_ptr<UserDialogs>& current() {
    static std::unique_ptr<UserDialogs> d = std::make_unique<MessageBoxDialogs>();
    return d;
}

}  // namespace

void watchKeyboard() { KeyboardClock::instance(); }

UserDialogs& dialogs() { return *current(); }

QString documentsFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return isFolder(documents) ? documents : QDir::homePath();
}

std::unique_ptr<UserDialogs> realDialogs() { return std::make_unique<MessageBoxDialogs>(); }

void setDialogs(std::unique_ptr<UserDialogs> replacement) {
    current() = replacement ? std::move(replacement) : std::make_unique<MessageBoxDialogs>();
}

namespace {
QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
}  // namespace

QString errorCaption() { return qs(kErrorCaption); }

QString messageCaption() { return qs(kMessageCaption); }

void showError(QWidget* parent, const QString& text, UserDialogs::Icon icon) {
    dialogs().message(parent, text, errorCaption(), icon);
}

void showConnectionError(QWidget* parent, const Message& why) {
    showError(parent, QString::fromUtf8(startup::kConnectErrorPrefix) + QString::fromStdString(why.text),
              UserDialogs::Icon::Warning);
}

void showNotice(QWidget* parent, const QString& text, UserDialogs::Icon icon) {
    dialogs().message(parent, text, messageCaption(), icon);
}

bool askUser(QWidget* parent, const QString& text, UserDialogs::Icon icon, UserDialogs::Buttons buttons) {
    return dialogs().ask(parent, text, messageCaption(), icon, buttons);
}

void showMessage(QWidget* parent, const Message& message) {
    UserDialogs::Icon icon = UserDialogs::Icon::None;
    switch (message.icon) {
    case MessageIcon::Information: icon = UserDialogs::Icon::Information; break;
    case MessageIcon::Warning: icon = UserDialogs::Icon::Warning; break;
    case MessageIcon::Error: icon = UserDialogs::Icon::Error; break;
    }
    dialogs().message(parent, QString::fromStdString(message.text), QString::fromStdString(message.caption), icon);
}

void showSavedFile(QWidget* parent, const QString& path) {
    showNotice(parent, QStringLiteral("Файл сохранён:\r\n") + QDir::toNativeSeparators(path));
    openWithDesktop(parent, QUrl::fromLocalFile(path));
}

void openWithDesktop(QWidget* parent, const QUrl& url) {
    if (dialogs().openUrl(url)) return;
    QString text;
    if (!url.isLocalFile()) {
        text = QStringLiteral("Адрес не открыт: на компьютере нет программы, которая его открывает.\r\n") +
               url.toString();
    } else if (const QFileInfo file(url.toLocalFile()); file.isDir()) {
        text = QStringLiteral("Папка не открыта: на компьютере нет программы, которая открывает папки.\r\n"
                              "Файлы находятся в папке\r\n") +
               QDir::toNativeSeparators(file.absoluteFilePath());
    } else {
        text = QStringLiteral("Файл не открыт: на компьютере нет программы, которая открывает такие файлы.\r\n"
                              "Файл «%1» находится в папке\r\n%2")
                   .arg(file.fileName(), QDir::toNativeSeparators(file.absolutePath()));
    }
    showNotice(parent, text, UserDialogs::Icon::Warning);
}

}  // namespace kmt3::app
