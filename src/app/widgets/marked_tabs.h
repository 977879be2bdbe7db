#pragma once

#include <QTabBar>
#include <QTabWidget>

namespace kmt3::app {

// Tabs that carry the mark of violated ratios as a cell does: the red corner,
// drawn over the tab, so that a mark coming or going moves no tab and the
// tabs take no more room than their texts.
class MarkedTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit MarkedTabBar(QWidget* parent = nullptr);

    void setMarked(int index, bool marked);
    bool marked(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class MarkedTabWidget : public QTabWidget {
    Q_OBJECT
public:
    explicit MarkedTabWidget(QWidget* parent = nullptr);

    void setTabMarked(int index, bool marked);
    bool tabMarked(int index) const;

private:
    MarkedTabBar* bar_;
};

}  // namespace kmt3::app
