/*
 * Draws a row of bold cells under a FormGridView, one per visible column, at the x and width the
 * view gives each column, so the cells follow sideways scrolling and the frozen columns. Texts
 * come from the model's horizontal header data under FooterRole. Each paint also renews the bar's
 * accessible name and description from those texts. Only the view is held; the model is read
 * through it on every call.
 */
#include "app/widgets/footer_bar.h"

#include "app/widgets/form_grid.h"
#include "app/widgets/grid_roles.h"

#include <QHeaderView>
#include <QPainter>

namespace kmt3::app {

FooterBar::FooterBar(FormGridView* view, QWidget* parent) : QWidget(parent), view_(view) {
    QFont f = view->font();
    f.setBold(true);
    setFont(f);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// One line of the bold font plus 8 pixels; the width is left to the layout.
QSize FooterBar::sizeHint() const { return QSize(100, fontMetrics().height() + 8); }

QString FooterBar::text(int column) const {
    const auto* model = view_->model();
    return model != nullptr ? model->headerData(column, Qt::Horizontal, FooterRole).toString() : QString();
}

void FooterBar::updateSpokenText() {
    // The row of totals, as a screen reader says it: its first text and
    // every column's figure with the column's title.
    const auto* model = view_->model();
    // Without a first text, which is the row's label, the spoken text is left as it was.
    if (model == nullptr || text(0).isEmpty()) return;
    QStringList figures;
    for (int c = 1; c < model->columnCount(); ++c) {
        if (view_->isColumnHidden(c) || text(c).isEmpty()) continue;
        QString title = model->headerData(c, Qt::Horizontal, Qt::AccessibleTextRole).toString();
        if (title.isEmpty()) title = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        figures << title + QStringLiteral(": ") + text(c);
    }
    const QString name = QStringLiteral("Строка итогов «%1»").arg(text(0));
    // Set only on change, since every paint calls this.
    if (accessibleName() != name) setAccessibleName(name);
    const QString description = figures.join(QStringLiteral("; "));
    if (accessibleDescription() != description) setAccessibleDescription(description);
}

void FooterBar::paintEvent(QPaintEvent*) {
    updateSpokenText();
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    const auto* model = view_->model();
    if (model == nullptr) return;
    const int n = model->columnCount();
    // The right edge of the last frozen column; 0 when none is frozen.
    const int frozenRight = view_->frozenColumns() > 0 ? view_->columnX(view_->frozenColumns() - 1) +
                                                             view_->columnWidth(view_->frozenColumns() - 1)
                                                       : 0;
    // Scrolled columns first, frozen ones over them.
    for (int pass = 0; pass < 2; ++pass) {
        for (int c = 0; c < n; ++c) {
            const bool frozen = c < view_->frozenColumns();
            if (frozen != (pass == 1) || view_->isColumnHidden(c)) continue;
            const int x = view_->columnX(c);
            const QRect r(x, 0, view_->columnWidth(c), height() - 1);
            // A scrolled cell wholly left of that edge lies under the frozen cells and is skipped;
            // a cell only partly under is drawn and then covered in pass 1.
            if (!frozen && r.right() < frozenRight) continue;
            p.fillRect(r, palette().color(QPalette::Button));
            p.setPen(palette().color(QPalette::Mid));
            p.drawRect(r);
            p.setPen(palette().color(QPalette::ButtonText));
            const QVariant align = model->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole);
            // Without an alignment in the model, a text is right-aligned and centred vertically.
            const int flags = align.isValid() ? align.toInt() : int(Qt::AlignRight | Qt::AlignVCenter);
            // The text keeps 3 pixels from each side and is cut with an ellipsis to fit.
            p.drawText(r.adjusted(3, 0, -3, 0), flags, p.fontMetrics().elidedText(text(c), Qt::ElideRight, r.width() - 6));
        }
    }
}

}  // namespace kmt3::app
