#pragma once

#include <QWidget>

namespace kmt3::app {

class FormGridView;

// The footer row under a grid: one cell per column, aligned with the
// grid's columns as they scroll, texts from the model's FooterRole.
class FooterBar : public QWidget {
    Q_OBJECT
public:
    explicit FooterBar(FormGridView* view, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QString text(int column) const;
    // Its accessible name and description from the texts it shows.
    void updateSpokenText();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FormGridView* view_;
};

}  // namespace kmt3::app
