#pragma once

#include "core/platform/program_folder.h"

#include <QObject>

class QEvent;
class QWidget;

namespace kmt3::app {

class ProtocolPanel;
class SectionPages;

// The keys and the wheel that work across the program, for the main window
// to install on the application:
// - F1 in another window of the program that names its page of the guide
//   opens the guide at that page;
// - Ctrl+PgDown / Ctrl+PgUp change the section page, Ctrl+Tab /
//   Ctrl+Shift+Tab the inner page and Alt+1 … Alt+4 the form of study (the
//   first to the fourth of the page's radio group) from anywhere in the main
//   window, a grid included, while no modal window is open; the keyboard
//   then stays in the grid of the page shown;
// - every turn of the wheel over the main window also scrolls the
//   protocol's preview while the protocol is shown.
class ProgramEventFilter : public QObject {
    Q_OBJECT
public:
    ProgramEventFilter(QWidget* mainWindow, ProgramFolder folder, SectionPages* pages, ProtocolPanel* protocol,
                       QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool keyPress(QObject* watched, QEvent* event);
    void wheel(QObject* watched, QEvent* event);

    QWidget* window_;
    ProgramFolder folder_;
    SectionPages* pages_;
    ProtocolPanel* protocol_;
    // The wheel event scrolled last: one passed on to the parents is
    // counted once.
    const QEvent* lastWheel_ = nullptr;
    quint64 lastWheelTime_ = 0;
};

}  // namespace kmt3::app
