#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace kmt3::reports {

// Where a word may break at the end of a line: two letters on each side at
// least, never before "ь", "ъ" or "й", after a vowel or between two
// consonants. The grids' titles on screen and on paper break by this rule.
bool canBreakBefore(const QString& word, int i);

// The word split into pieces no wider than `avail` (by `width`), each but
// the last ending in a hyphen, breaking as late as the rule allows; empty
// when it cannot be.
QStringList hyphenate(const QString& word, const std::function<double(const QString&)>& width, double avail);

}  // namespace kmt3::reports
