#include "app/widgets/appendix_splitter.h"

#include "app/widgets/form_grid.h"

#include <QAbstractItemModel>
#include <QApplication>

#include <algorithm>

namespace kmt3::app {

AppendixSplitter::AppendixSplitter(QWidget* main, QWidget* pane, FormGrid* appendix, QWidget* parent)
    : QSplitter(Qt::Vertical, parent), pane_(pane), appendix_(appendix) {
    setHandleWidth(8);
    setChildrenCollapsible(false);
    setOpaqueResize(true);
    addWidget(main);
    addWidget(pane);
    setStretchFactor(0, 1);
    setStretchFactor(1, 0);
    // Only the user's own drags move the handle: from then on it stays.
    connect(this, &QSplitter::splitterMoved, this, [this] { dragged_ = true; });
    if (auto* m = appendix->model()) {
        connect(m, &QAbstractItemModel::modelReset, this, &AppendixSplitter::fit);
        connect(m, &QAbstractItemModel::rowsInserted, this, &AppendixSplitter::fit);
        connect(m, &QAbstractItemModel::rowsRemoved, this, &AppendixSplitter::fit);
    }
}

void AppendixSplitter::fit() {
    if (dragged_ || count() < 2 || height() <= 0) return;
    // What the pane has besides the rows of its grid, and the rows.
    const int rowsShown = appendix_->view()->viewport()->height();
    const int needed = pane_->height() - rowsShown + appendix_->rowsHeight();
    const int total = height() - handleWidth();
    const int mainLeast = std::max(widget(0)->minimumSizeHint().height(), total / 3);
    const int pane = std::clamp(needed, pane_->minimumSizeHint().height(), std::max(0, total - mainLeast));
    setSizes({total - pane, pane});
}

void AppendixSplitter::resizeEvent(QResizeEvent* event) {
    QSplitter::resizeEvent(event);
    fit();
}

}  // namespace kmt3::app
