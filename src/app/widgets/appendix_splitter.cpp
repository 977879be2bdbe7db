#include "app/widgets/appendix_splitter.h"

#include "app/widgets/form_grid.h"

#include <QAbstractItemModel>
#include <QApplication>

#include <algorithm>

namespace kmt3::app {

AppendixSplitter::AppendixSplitter(FormGrid* main, QWidget* pane, FormGrid* appendix, QWidget* parent)
    : QSplitter(Qt::Vertical, parent), main_(main), pane_(pane), appendix_(appendix) {
    setHandleWidth(8);
    setChildrenCollapsible(false);
    setOpaqueResize(true);
    addWidget(main);
    addWidget(pane);
    setStretchFactor(0, 1);
    setStretchFactor(1, 0);
    // Only the user's own drags move the handle: from then on it stays.
    connect(this, &QSplitter::splitterMoved, this, [this] { dragged_ = true; });
    // The main grid's rows come first: the appendix gives way.
    appendix->view()->setLeastRows(2);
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
    // The main grid keeps room for a few rows (and its footer).
    const int mainRows = main_->view()->leastHeight() + main_->height() - main_->view()->height();
    const int mainLeast = std::max({main_->minimumSizeHint().height(), mainRows, total / 3});
    const int paneLeast = pane_->minimumSizeHint().height();
    const int pane = std::max(paneLeast, std::min(needed, total - mainLeast));
    setSizes({total - pane, pane});
}

void AppendixSplitter::resizeEvent(QResizeEvent* event) {
    QSplitter::resizeEvent(event);
    fit();
}

}  // namespace kmt3::app
