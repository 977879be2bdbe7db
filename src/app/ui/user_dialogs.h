#pragma once

#include "app/ui/failure_guard.h"
#include "core/platform/message.h"

#include <QString>
#include <QUrl>

#include <concepts>
#include <memory>
#include <utility>

class QWidget;

namespace kmt3::app {

// Every message box, question and file or folder choice of the program goes
// through this one interface, so that tests can read the exact texts and
// answer the questions without modal windows.
class UserDialogs {
public:
    enum class Icon { None, Information, Warning, Error, Question };
    enum class Buttons { Ok, OkCancel, YesNo };

    virtual ~UserDialogs() = default;

    // A message with one button.
    virtual void message(QWidget* parent, const QString& text, const QString& caption, Icon icon) = 0;
    // A question; true for OK or Yes. The answer that changes nothing ("Нет",
    // "Отмена") is the default button, so Enter never deletes or replaces.
    virtual bool ask(QWidget* parent, const QString& text, const QString& caption, Icon icon, Buttons buttons) = 0;
    // A file to open or to save; empty when cancelled. `dir` proposes the
    // folder and the file's name. The dialog opens on the folder chosen last
    // for that kind of file while the program runs (a file saved by its
    // type, one opened by the name proposed), else on the folder proposed,
    // else on the user's Documents (documentsFolder).
    virtual QString openFile(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) = 0;
    virtual QString saveFile(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) = 0;
    // Opens a folder, a file, a web address or an e-mail address with the
    // desktop's program for it; false when the desktop has none.
    virtual bool openUrl(const QUrl& url) = 0;
};

// Where the clerk keeps documents: the user's Documents, else the home
// folder. The files the clerk saves or receives are proposed there, never in
// a folder of the program's own.
QString documentsFolder();

// The captions of the program's boxes (core keeps the list).
QString errorCaption();    // "Ошибка"
QString messageCaption();  // "Сообщение"

// The error message of a failed operation: caption "Ошибка", error icon
// (the warning icon where the form has it so).
void showError(QWidget* parent, const QString& text, UserDialogs::Icon icon = UserDialogs::Icon::Error);
// The database could not be (re)connected: "Ошибка подключения к БД - "
// and why, caption "Ошибка", warning icon; the window stays.
void showConnectionError(QWidget* parent, const Message& why);
// A notice, a result or a warning: caption "Сообщение".
void showNotice(QWidget* parent, const QString& text, UserDialogs::Icon icon = UserDialogs::Icon::Information);
// A question: caption "Сообщение"; true for OK or Yes.
bool askUser(QWidget* parent, const QString& text, UserDialogs::Icon icon, UserDialogs::Buttons buttons);
// A message core composed, with its own caption and icon.
void showMessage(QWidget* parent, const Message& message);
// The one way an export ends: a message naming the file saved, then the file
// opened with the desktop's program for it.
void showSavedFile(QWidget* parent, const QString& path);
// Opens a folder, a file or an address with the desktop's program for it;
// when the desktop has none (a system without a file manager), says so in
// Russian, and where the folder or the file is.
void openWithDesktop(QWidget* parent, const QUrl& url);

// The guard of a window: what `work` throws is shown as it comes (its text
// after `prefix`).
template <std::invocable Work>
bool guarded(QWidget* parent, Work&& work, const QString& prefix = {}) {
    return guarded(std::forward<Work>(work), [&](Message m) {
        m.text = prefix.toStdString() + m.text;
        showMessage(parent, m);
    });
}

// A message box that comes up while keys are typed takes none of them until
// the keyboard has been quiet this long; its property kTypedAheadArmedProperty
// turns true from then on.
inline constexpr int kDeliberatePauseMs = 800;
inline constexpr const char* kTypedAheadArmedProperty = "kmt3KeysTaken";
// Starts keeping the time of the last key (once, when the program's window
// is made), which the boxes read.
void watchKeyboard();

// The dialogs in use: real message boxes unless a test put others in place.
UserDialogs& dialogs();
void setDialogs(std::unique_ptr<UserDialogs> replacement);
// The real ones: message boxes, file dialogs, the desktop's programs.
std::unique_ptr<UserDialogs> realDialogs();

}  // namespace kmt3::app
