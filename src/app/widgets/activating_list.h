#pragma once

#include <QKeyEvent>
#include <QTreeWidget>

namespace kmt3::app {

// A list whose Enter on the current item does what a double click does:
// leads to what the item names.
class ActivatingList : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem() != nullptr) {
            emit itemActivated(currentItem(), 0);
            return;
        }
        QTreeWidget::keyPressEvent(event);
    }
};

}  // namespace kmt3::app
