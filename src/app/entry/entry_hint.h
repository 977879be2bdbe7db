#pragma once

#include <QFrame>
#include <QString>

class QLabel;
class QTimer;

namespace kmt3::app {

// The line under the section pages that says, without stopping the typing,
// why a key was dropped or a value not written. A refusal stays until it is
// cleared (its cells entered again); a dropped key's reason shows for a few
// seconds over it. The line keeps its height whether it says something or
// not, so the grid above it never moves; a text longer than the line is
// cut short there and read whole in its tool tip.
class EntryHint : public QFrame {
    Q_OBJECT
public:
    explicit EntryHint(QWidget* parent = nullptr);

    void showRefusal(const QString& text);
    void clearRefusal();
    void showKeyHint(const QString& text);

    // What the line says now, whole.
    QString text() const { return shown_; }
    bool showsRefusal() const { return !refusal_.isEmpty(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void show(const QString& text, bool refusal);

    QLabel* icon_;
    QLabel* label_;
    QTimer* keyTimer_;
    QString refusal_;
    QString shown_;
};

}  // namespace kmt3::app
