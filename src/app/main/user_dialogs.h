#pragma once

#include <QString>
#include <QStringList>

#include <deque>
#include <memory>
#include <vector>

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
    // A question; true for OK or Yes.
    virtual bool ask(QWidget* parent, const QString& text, const QString& caption, Icon icon, Buttons buttons) = 0;
    // A file to open or to save; empty when cancelled.
    virtual QString openFile(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) = 0;
    virtual QString saveFile(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) = 0;
};

// The dialogs in use: real message boxes unless a test put others in place.
UserDialogs& dialogs();
void setDialogs(std::unique_ptr<UserDialogs> replacement);

// For tests: records every message and answers from a queue.
class RecordingDialogs : public UserDialogs {
public:
    struct Shown {
        QString text;
        QString caption;
        Icon icon;
    };
    std::vector<Shown> shown;
    std::deque<bool> answers;       // default answer when empty: true
    std::deque<QString> fileNames;  // default when empty: cancelled

    void message(QWidget*, const QString& text, const QString& caption, Icon icon) override;
    bool ask(QWidget*, const QString& text, const QString& caption, Icon icon, Buttons) override;
    QString openFile(QWidget*, const QString&, const QString&, const QString&) override;
    QString saveFile(QWidget*, const QString&, const QString&, const QString&) override;
    QStringList texts() const;
};

}  // namespace kmt3::app
