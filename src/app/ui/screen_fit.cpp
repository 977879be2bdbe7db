#include "app/ui/screen_fit.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace kmt3::app {

namespace {

class ScreenFit : public QObject {
public:
    explicit ScreenFit(QObject* parent) : QObject(parent) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A window's show event comes before the window system maps it: a
        // window fitted here never shows at its first size.
        // The main window opens maximized; every other window is a dialog.
        if (event->type() == QEvent::Show)
            if (auto* dialog = qobject_cast<QDialog*>(watched); dialog != nullptr && !dialog->isMaximized())
                fitOnScreen(dialog);
        return false;
    }
};

}  // namespace

void keepWindowsOnScreen() {
    static ScreenFit* fit = nullptr;
    if (fit == nullptr) fit = new ScreenFit(qApp);
}

void fitOnScreen(QWidget* window) {
    const QScreen* screen = window->screen();
    if (screen == nullptr) return;
    const QRect room = screen->availableGeometry().adjusted(0, kTitleBarRoom, 0, 0);
    // The frame the window system draws around the window, as far as it is
    // known before the window is mapped (a couple of points on each side).
    const QRect frame = window->frameGeometry(), inner = window->geometry();
    const QMargins margins = frame != inner ? QMargins(inner.left() - frame.left(), inner.top() - frame.top(),
                                                       frame.right() - inner.right(), frame.bottom() - inner.bottom())
                                            : QMargins(2, 2, 2, 2);
    const QSize most = room.size().shrunkBy(margins);
    if (window->width() > most.width() || window->height() > most.height())
        window->resize(window->size().boundedTo(most).expandedTo(window->minimumSize()));
    // move() and pos() are the frame's.
    const QSize outer = window->size().grownBy(margins);
    const QPoint at(std::clamp(window->x(), room.left(), std::max(room.left(), room.right() + 1 - outer.width())),
                    std::clamp(window->y(), room.top(), std::max(room.top(), room.bottom() + 1 - outer.height())));
    if (at != window->pos()) window->move(at);
}

}  // namespace kmt3::app
