#include "app/ui/user_dialogs.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>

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

class MessageBoxDialogs : public UserDialogs {
public:
    void message(QWidget* parent, const QString& text, const QString& caption, Icon icon) override {
        QMessageBox box(boxIcon(icon), caption, forDisplay(text), QMessageBox::Ok, parent);
        box.exec();
    }
    bool ask(QWidget* parent, const QString& text, const QString& caption, Icon icon, Buttons buttons) override {
        const auto set = buttons == Buttons::YesNo ? QMessageBox::Yes | QMessageBox::No
                                                   : QMessageBox::Ok | QMessageBox::Cancel;
        QMessageBox box(boxIcon(icon), caption, forDisplay(text), set, parent);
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
        const int answer = box.exec();
        return answer == QMessageBox::Ok || answer == QMessageBox::Yes;
    }
    QString openFile(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) override {
        return QFileDialog::getOpenFileName(parent, caption, dir, filter);
    }
    QString saveFile(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) override {
        return QFileDialog::getSaveFileName(parent, caption, dir, filter);
    }
    void openUrl(const QUrl& url) override { QDesktopServices::openUrl(url); }
};

std::unique_ptr<UserDialogs>& current() {
    static std::unique_ptr<UserDialogs> d = std::make_unique<MessageBoxDialogs>();
    return d;
}

}  // namespace

UserDialogs& dialogs() { return *current(); }

std::unique_ptr<UserDialogs> realDialogs() { return std::make_unique<MessageBoxDialogs>(); }

void setDialogs(std::unique_ptr<UserDialogs> replacement) {
    current() = replacement ? std::move(replacement) : std::make_unique<MessageBoxDialogs>();
}

void showError(QWidget* parent, const QString& text) {
    dialogs().message(parent, text, QStringLiteral("Ошибка"), UserDialogs::Icon::Error);
}

void showMessage(QWidget* parent, const checks::Message& message) {
    UserDialogs::Icon icon = UserDialogs::Icon::None;
    switch (message.icon) {
    case checks::MessageIcon::Information: icon = UserDialogs::Icon::Information; break;
    case checks::MessageIcon::Warning: icon = UserDialogs::Icon::Warning; break;
    case checks::MessageIcon::Error: icon = UserDialogs::Icon::Error; break;
    }
    dialogs().message(parent, QString::fromStdString(message.text), QString::fromStdString(message.caption), icon);
}

void RecordingDialogs::message(QWidget*, const QString& text, const QString& caption, Icon icon) {
    shown.push_back({text, caption, icon});
}

bool RecordingDialogs::ask(QWidget*, const QString& text, const QString& caption, Icon icon, Buttons) {
    shown.push_back({text, caption, icon});
    if (answers.empty()) return true;
    const bool a = answers.front();
    answers.pop_front();
    return a;
}

QString RecordingDialogs::openFile(QWidget*, const QString&, const QString&, const QString&) {
    if (fileNames.empty()) return {};
    QString f = fileNames.front();
    fileNames.pop_front();
    return f;
}

QString RecordingDialogs::saveFile(QWidget* p, const QString& c, const QString& d, const QString& f) {
    return openFile(p, c, d, f);
}

QStringList RecordingDialogs::texts() const {
    QStringList list;
    for (const auto& s : shown) list << s.text;
    return list;
}

}  // namespace kmt3::app
