/*
 * Lays out a header of multi-level column titles. Each title is split at '|' into one caption per
 * level, and the title with the most parts sets the number of levels. For every level but the
 * bottom, runs of neighbouring columns are merged into one cell. Then each column gets its own
 * bottom cell.
 */
#include "reports/title_levels.h"

#include <algorithm>

namespace kmt3::reports {

TitleLayout layoutTitles(const QStringList& titles) {
    TitleLayout out;
    const int n = static_cast<int>(titles.size());
    std::vector<QStringList> levels(static_cast<std::size_t>(n));
    for (int c = 0; c < n; ++c) {
        levels[static_cast<std::size_t>(c)] = titles[c].split(QLatin1Char('|'));
        out.levels = std::max(out.levels, static_cast<int>(levels[static_cast<std::size_t>(c)].size()));
    }
    const auto at = [&levels](int c) -> const QStringList& { return levels[static_cast<std::size_t>(c)]; };
    for (int level = 0; level < out.levels - 1; ++level) {
        int c = 0;
        while (c < n) {
            const QStringList& t = at(c);
            const int own = static_cast<int>(t.size());
            // A title that ends above this level is covered by its stretched caption.
            if (level >= own - 1) {
                ++c;
                continue;
            }
            // With titles "A|b|1" and "A|2" there are 3 levels. At level 0 "A" stretches only for
            // the second title, so the two captions stay apart: levels 0..0 and 0..1.
            const bool stretches = level == own - 2;
            int last = c;
            while (last + 1 < n) {
                const QStringList& u = at(last + 1);
                const int uOwn = static_cast<int>(u.size());
                // A neighbour joins only if it also has a caption here and stretches the same way.
                if (level >= uOwn - 1 || (level == uOwn - 2) != stretches) break;
                bool same = true;
                // Every caption from the top down to this level must match, not only this one.
                for (int l = 0; l <= level && same; ++l) same = u[l] == t[l];
                if (!same) break;
                ++last;
            }
            out.cells.push_back(TitleCell{c, last, level, stretches ? out.levels - 2 : level, t[level]});
            c = last + 1;
        }
    }
    for (int c = 0; c < n; ++c) {
        const QStringList& t = at(c);
        // A one-level title fills every level, from 0 to the bottom.
        if (t.size() == 1 && out.levels > 1)
            out.cells.push_back(TitleCell{c, c, 0, out.levels - 1, t.front()});
        else
            out.cells.push_back(TitleCell{c, c, out.levels - 1, out.levels - 1, t.back()});
    }
    return out;
}

}  // namespace kmt3::reports
