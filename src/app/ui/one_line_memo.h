#pragma once

#include <QPlainTextEdit>

namespace kmt3::app {

// A memo for a text that stays on one line: Enter adds nothing and pasted
// line breaks become blanks. With a maximum length it takes no character
// beyond it, typed or pasted, so the text always fits its column.
class OneLineMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit OneLineMemo(QWidget* parent = nullptr);
    // Characters (as the database counts them); 0: no limit.
    void setMaxLength(int characters) { maxLength_ = characters; }
    int maxLength() const { return maxLength_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    // Characters that still fit, the selection counted as replaced.
    int room() const;

    int maxLength_ = 0;
};

// Characters of a text as the database counts them (a character outside
// the basic plane is one, not two).
int characterCount(const QString& text);
// The text cut to at most `characters` characters.
QString leftCharacters(const QString& text, int characters);

}  // namespace kmt3::app
