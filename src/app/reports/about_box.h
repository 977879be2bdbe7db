#pragma once

#include "core/platform/settings.h"

#include <QDialog>
#include <QLabel>
#include <QUrl>

namespace kmt3::app {

// The version as the about box shows it: four whole numbers joined by "."
// (major, minor, release, build), missing ones 0, "0.0.0.0" when the program
// carries no version.
QString versionText(const QString& version);

// A link in the about box: blue, a hand cursor, bold while the mouse is over
// it; a click opens its address with the desktop's program for it.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    LinkLabel(const QString& text, QUrl url, QWidget* parent = nullptr);
    const QUrl& url() const { return url_; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setBold(bool bold);
    QUrl url_;
};

// "О программе": the program's picture, its name and version, its web
// address and support e-mail. A fixed-size box without a button of its own,
// closed with the window's close button.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    // `dataFolder`: where the user's database and files are (a line of the
    // box that opens the folder; none when empty).
    explicit AboutBox(const Settings& settings, const QString& dataFolder = {}, QWidget* parent = nullptr);
};

}  // namespace kmt3::app
