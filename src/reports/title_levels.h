#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace kmt3::reports {

// One cell of a header of column titles with several levels ("Выпуск|всего|8"):
// columns first…last, levels firstLevel…lastLevel (0 at the top).
struct TitleCell {
    int firstColumn = 0;
    int lastColumn = 0;
    int firstLevel = 0;
    int lastLevel = 0;
    QString text;
};

struct TitleLayout {
    int levels = 1;
    std::vector<TitleCell> cells;
};

// Neighbouring columns that share a caption and everything above it are
// merged under one cell; a title with fewer levels than its neighbours
// stretches its last caption down to the bottom level, which always holds
// the column's number; a one-level title fills the whole height. The grids
// of the entry pages draw their titles the same way.
TitleLayout layoutTitles(const QStringList& titles);

}  // namespace kmt3::reports
