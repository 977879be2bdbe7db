/*
 * Decides where a word may take a hyphen and splits an over-wide word by that rule. hyphenate
 * keeps cutting the rest of the word at the last allowed break whose head, hyphen included, fits
 * the width, until the rest fits. Vowels come from a fixed list of Russian and Latin letters.
 */
#include "reports/hyphenation.h"

namespace kmt3::reports {

namespace {

bool isVowel(QChar c) {
    static const QString vowels = QStringLiteral("аеёиоуыэюяАЕЁИОУЫЭЮЯaeiouyAEIOUY");
    return vowels.contains(c);
}

}  // namespace

bool canBreakBefore(const QString& word, int i) {
    if (i < 2 || i > word.size() - 2) return false;
    const QChar next = word[i].toLower();
    if (next == QChar(0x044C) || next == QChar(0x044A) || next == QChar(0x0439)) return false;  // ь ъ й
    if (!word[i - 1].isLetter() || !next.isLetter()) return false;
    return isVowel(word[i - 1]) || (!isVowel(word[i - 1]) && !isVowel(next));
}

QStringList hyphenate(const QString& word, const std::function<double(const QString&)>& width, double avail) {
    QStringList pieces;
    QString rest = word;
    while (width(rest) > avail) {
        int best = -1;
        for (int i = 2; i <= rest.size() - 2; ++i)
            if (canBreakBefore(rest, i) && width(rest.left(i) + QLatin1Char('-')) <= avail) best = i;
        // When no allowed break fits, the whole word is given up rather than a part of it.
        if (best < 0) return {};
        pieces << rest.left(best) + QLatin1Char('-');
        rest = rest.mid(best);
    }
    pieces << rest;
    return pieces;
}

}  // namespace kmt3::reports
