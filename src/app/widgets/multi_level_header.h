#pragma once

#include <QFont>
#include <QHash>
#include <QHeaderView>
#include <QPair>
#include <QVector>

namespace kmt3::app {

// A horizontal header whose column titles have several levels separated by
// "|": "Выпуск|всего|8". Neighbouring columns that share the same upper
// levels are drawn under one merged cell; a title with fewer levels than its
// neighbours stretches its last caption down to the bottom level, which
// always holds the column's number.
class MultiLevelHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit MultiLevelHeader(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    void setModel(QAbstractItemModel* model) override;
    // Recomputes the levels and heights from the model's titles.
    void refreshLayout();

    struct Cell {
        int firstSection;  // logical (= visual: columns are never moved)
        int lastSection;
        int firstLevel;
        int lastLevel;
        QString text;
    };
    // The merged cells, as computed for the current titles (for tests too).
    const QVector<Cell>& cells() const { return cells_; }
    int levelCount() const { return levels_; }
    const QVector<int>& levelHeights() const { return levelHeights_; }

    // The header of a frozen overlay takes its level heights from the main
    // header, so both draw their levels at the same heights.
    void followHeights(MultiLevelHeader* master);

    // The most height the titles may take (the grid's rows come first on a
    // small screen): the levels give way down to a line each, and a title
    // cut short is read whole in its tool tip. Negative: no limit.
    void setHeightLimit(int limit);

signals:
    void heightsChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void paintSection(QPainter*, const QRect&, int) const override {}

private:
    void computeCells();
    void computeHeights();
    QRect cellRect(const Cell& cell) const;
    int textHeight(const QString& text, int width) const;

public:
    // A title as drawn in a cell of this width: the font and the text with
    // its hyphenated line breaks.
    struct FittedText {
        QFont font;
        QString text;
    };
    FittedText fitted(const QString& text, int width) const;

private:
    mutable QHash<QPair<QString, int>, FittedText> fitCache_;

    MultiLevelHeader* master_ = nullptr;
    int heightLimit_ = -1;
    QVector<Cell> cells_;
    QVector<int> levelHeights_;
    int levels_ = 1;
};

}  // namespace kmt3::app
