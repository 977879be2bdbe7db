#pragma once

#include "core/platform/program_folder.h"

#include <QDialog>
#include <QString>

class QTextBrowser;

namespace kmt3::app {

// The user's guide: the HTML pages of the program folder's "help" folder,
// shown in a window of the program with back, forward and contents.
class HelpWindow : public QDialog {
    Q_OBJECT
public:
    // `dataFolder`: where the user's database and files are, said under the
    // guide's pages.
    HelpWindow(const QString& helpDir, const QString& dataFolder, QWidget* parent);

    // Shows a page of the guide ("sections.html#section-3").
    void showTopic(const QString& topic);
    QTextBrowser* browser() const { return browser_; }
    // The page shown, as a topic ("print.html", "sections.html#section-3").
    QString topic() const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The heading of the topic at the top of the window: the page gets room
    // under its end so that a heading near it can stand at the top too.
    void headingToTop();
    void fitEndRoom();

    QString dir_;
    QTextBrowser* browser_;
    QString anchor_;
};

// The folder of the guide's pages.
QString helpDir(const ProgramFolder& folder);

// Opens the guide at `topic` in the help window of `from`'s window (one a
// window, so that a guide opened from a modal window can be read); nothing
// opens when the guide is missing. Returns the window, or nullptr.
HelpWindow* showHelp(QWidget* from, const ProgramFolder& folder, const QString& topic);

// The page for what the user is doing in a window: the "helpTopic" property
// of the focused widget or of a widget that holds it, up to the window;
// "index.html" when none has one.
QString helpTopicOf(const QWidget* window);

// The pages of the guide a window hands to showHelp: the contents, a
// section's page, the control protocol.
inline const QString kContentsTopic = QStringLiteral("index.html");
QString sectionTopic(int sectionId);
inline const QString kControlTopic = QStringLiteral("control.html");

// F1 in the window opens the guide at the window's page.
void installHelpKey(QWidget* window, const ProgramFolder& folder);

}  // namespace kmt3::app
