#include "app/widgets/wheel_passes_on.h"

#include <QEvent>
#include <QWidget>

namespace kmt3::app {

namespace {

class WheelPassesOn : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Wheel) return QObject::eventFilter(watched, event);
        // Not taken here: the event goes on to the parents.
        event->ignore();
        return true;
    }
};

}  // namespace

void wheelPassesOn(QWidget* widget) { widget->installEventFilter(new WheelPassesOn(widget)); }

}  // namespace kmt3::app
