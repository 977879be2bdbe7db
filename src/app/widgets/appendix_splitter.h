#pragma once

#include <QSplitter>

namespace kmt3::app {

class FormGrid;

// A page's main grid above its appendix («Справка»): the appendix pane takes
// the height its rows need, whole, and the main grid the rest, never less
// than a few of its rows (the appendix gives way first on a small screen); the pane is
// fitted again when its rows or the page's height change, until the user
// drags the handle.
class AppendixSplitter : public QSplitter {
    Q_OBJECT
public:
    // `pane` holds the appendix grid (with its caption, if any).
    AppendixSplitter(FormGrid* main, QWidget* pane, FormGrid* appendix, QWidget* parent = nullptr);

    // Fits the pane to the appendix's rows.
    void fit();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    FormGrid* main_;
    QWidget* pane_;
    FormGrid* appendix_;
    bool dragged_ = false;
};

}  // namespace kmt3::app
