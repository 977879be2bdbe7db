/*
 * Carries key presses and wheel turns from anywhere in the program to the main window's section
 * pages and to the protocol's preview. The filter sees every event of every watched object:
 * eventFilter hands key presses to keyPress, which may consume them, and wheel turns to wheel,
 * which never consumes them, so the widget under the mouse still scrolls as well. The last wheel
 * event scrolled is kept in lastWheel_ and lastWheelTime_, because one wheel event passed up to
 * parent widgets reaches the filter once for each of them.
 */
#include "app/main/program_event_filter.h"

#include "app/checks/protocol_panel.h"
#include "app/entry/section_pages.h"
#include "app/help/help_window.h"
#include "app/reports/report_preview.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QWidget>

namespace kmt3::app {

ProgramEventFilter::ProgramEventFilter(QWidget* mainWindow, ProgramFolder folder, SectionPages* pages,
                                       ProtocolPanel* protocol, QObject* parent)
    : QObject(parent), window_(mainWindow), folder_(std::move(folder)), pages_(pages), protocol_(protocol) {
    setObjectName(QStringLiteral("ProgramEventFilter"));
}

bool ProgramEventFilter::eventFilter(QObject* watched, QEvent* event) {
    // A key handled by keyPress stops here; any other key goes on to its widget as usual.
    if (event->type() == QEvent::KeyPress && keyPress(watched, event)) return true;
    // The wheel only ever adds scrolling of the preview and falls through to the normal handling.
    if (event->type() == QEvent::Wheel) wheel(watched, event);
    return QObject::eventFilter(watched, event);
}

bool ProgramEventFilter::keyPress(QObject* watched, QEvent* event) {
    // The cast is sound because eventFilter calls this only for QEvent::KeyPress.
    auto* key = static_cast<QKeyEvent*>(event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr) return false;
    // F1 in a window of the program that names its page of the guide.
    if (key->key() == Qt::Key_F1 && widget->window() != window_ && widget->window()->property("helpTopic").isValid()) {
        showHelp(widget->window(), folder_, helpTopicOf(widget->window()));
        return true;
    }
    // The page keys below act only inside the main window and only while no modal window is open,
    // so a dialog keeps its own Ctrl+Tab and Alt keys.
    if (widget->window() != window_ || QApplication::activeModalWidget() != nullptr) return false;
    // Shift and keypad are masked out so that Ctrl+Shift+Tab, which arrives as Key_Backtab with
    // Shift held, still equals ControlModifier, and a keypad digit counts like a top-row one.
    const auto mods = key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (mods == Qt::AltModifier && key->key() >= Qt::Key_1 && key->key() <= Qt::Key_4) {
        // Example: Alt+3 gives Key_3 − Key_1 = 2, the third button of the page's study-form group.
        pages_->pickStudyForm(key->key() - Qt::Key_1);
        return true;
    }
    if (mods != Qt::ControlModifier) return false;
    switch (key->key()) {
    case Qt::Key_PageDown: pages_->stepPage(+1); return true;
    case Qt::Key_PageUp: pages_->stepPage(-1); return true;
    case Qt::Key_Tab: pages_->stepInnerPage(+1); return true;
    case Qt::Key_Backtab: pages_->stepInnerPage(-1); return true;
    default: return false;
    }
}

void ProgramEventFilter::wheel(QObject* watched, QEvent* event) {
    if (!protocol_->isVisible()) return;
    auto* wheel = static_cast<QWheelEvent*>(event);
    auto* widget = qobject_cast<QWidget*>(watched);
    // The pointer alone could match a later event placed at the same address, so the timestamp
    // must match too before an event counts as already scrolled.
    const bool seen = wheel == lastWheel_ && wheel->timestamp() == lastWheelTime_;
    // A wheel turn over the preview itself is left to the preview, which scrolls or zooms on its
    // own.
    if (seen || widget == nullptr || widget->window() != window_ || protocol_->preview()->isAncestorOf(widget)) return;
    lastWheel_ = wheel;
    lastWheelTime_ = wheel->timestamp();
    protocol_->preview()->scrollBy(wheel->angleDelta().y());
}

}  // namespace kmt3::app
