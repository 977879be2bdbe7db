/*
 * Records each message and question shown, and answers questions and file pickers from queues the
 * test fills beforehand, one entry per call in order; an empty answer queue answers yes, an empty
 * file queue returns an empty string.
 */
#include "recording_dialogs.h"

namespace kmt3::test {

void RecordingDialogs::message(QWidget*, const QString& text, const QString& caption, Icon icon) {
    shown.push_back({text, caption, icon});
}

bool RecordingDialogs::ask(QWidget*, const QString& text, const QString& caption, Icon icon, Buttons) {
    shown.push_back({text, caption, icon});
    if (answers.empty()) return true;
    const bool a = answers.front();
    answers.pop_front();
    return a;
}

QString RecordingDialogs::openFile(QWidget*, const QString&, const QString&, const QString&) {
    if (fileNames.empty()) return {};
    QString f = fileNames.front();
    fileNames.pop_front();
    return f;
}

// Shares the fileNames queue with openFile, so a test lists open and save picks together in call
// order.
QString RecordingDialogs::saveFile(QWidget* p, const QString& c, const QString& d, const QString& f) {
    return openFile(p, c, d, f);
}

QStringList RecordingDialogs::texts() const {
    QStringList list;
    for (const auto& s : shown) list << s.text;
    return list;
}

}  // namespace kmt3::test
