#pragma once

#include "app/ui/user_dialogs.h"

#include <QStringList>
#include <QUrl>

#include <deque>
#include <vector>

namespace kmt3::test {

// Records every message and answers from a queue, in place of the real
// dialogs.
class RecordingDialogs : public app::UserDialogs {
public:
    struct Shown {
        QString text;
        QString caption;
        Icon icon;
    };
    std::vector<Shown> shown;
    std::deque<bool> answers;       // default answer when empty: true
    std::deque<QString> fileNames;  // default when empty: cancelled
    std::vector<QUrl> opened;
    // Whether the desktop has a program that opens what is asked (false: a
    // system without a file manager, a browser or a mail program).
    bool desktopOpens = true;

    void message(QWidget*, const QString& text, const QString& caption, Icon icon) override;
    bool ask(QWidget*, const QString& text, const QString& caption, Icon icon, Buttons) override;
    QString openFile(QWidget*, const QString&, const QString&, const QString&) override;
    QString saveFile(QWidget*, const QString&, const QString&, const QString&) override;
    bool openUrl(const QUrl& url) override {
        opened.push_back(url);
        return desktopOpens;
    }
    QStringList texts() const;
};

}  // namespace kmt3::test
