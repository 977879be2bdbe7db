/*
 * loadProtocol runs one of two stored queries with the form's id and copies every column name and
 * every row's text into a Dataset. showRowsOfRecords then rewrites the strk column. It pairs each
 * row with a protocol record through a key of institution, VO, rule name and values.
 */
#include "app/checks/protocol_source.h"

#include "core/db/stored_query.h"
#include "core/form/codes.h"
#include "front/protocol_workbook.h"

#include <deque>
#include <map>
#include <tuple>

namespace kmt3::app {

reports::Dataset loadProtocol(const db::Database& db, int institution, bool allInstitutions) {
    const std::string form = std::to_string(form::kFormId);
    // Q_Err_Rep takes the institution and then the form; the all-institutions query takes the form
    // only.
    auto st = allInstitutions ? db::openStoredQuery(db, "Q_Err_Rep_All_OU", {form})
                              : db::openStoredQuery(db, "Q_Err_Rep", {std::to_string(institution), form});
    reports::Dataset data;
    const int n = st.columnCount();
    for (int c = 0; c < n; ++c) data.fields << QString::fromStdString(st.columnName(c));
    while (st.step()) {
        QStringList row;
        for (int c = 0; c < n; ++c) row << QString::fromStdString(st.getText(c));
        data.rows.push_back(row);
    }
    return data;
}

void showRowsOfRecords(reports::Dataset& data, const std::vector<checks::ProtocolRecord>& records,
                       const form::FormDescription& description) {
    using Key = std::tuple<int, int, std::string, std::string>;
    // Records with equal keys queue in order, so the first row with a key takes the first such
    // record, the second row the second, and so on.
    std::map<Key, std::deque<const checks::ProtocolRecord*>> byKey;
    for (const auto& r : records) byKey[{r.id, r.vo, r.name, r.err}].push_back(&r);
    const int strk = data.fieldIndex(QStringLiteral("strk"));
    // Without a strk field the data is left unchanged.
    if (strk < 0) return;
    for (std::size_t i = 0; i < data.rows.size(); ++i) {
        QStringList& row = data.rows[i];
        if (strk >= row.size()) continue;
        const Key key{data.value(i, QStringLiteral("ID")).toInt(), data.value(i, QStringLiteral("VO")).toInt(),
                      data.value(i, QStringLiteral("err_name")).toStdString(),
                      data.value(i, QStringLiteral("err_value")).toStdString()};
        if (auto it = byKey.find(key); it != byKey.end() && !it->second.empty()) {
            row[strk] = front::protocolRowText(description, *it->second.front());
            it->second.pop_front();
        } else {
            const int own = row[strk].toInt();
            // A row with no matching record keeps its own number padded to two digits: 7 becomes
            // "07", 12 stays "12", and 0 or a non-number becomes blank.
            row[strk] = own > 0 ? QStringLiteral("%1").arg(own, 2, 10, QLatin1Char('0')) : QString();
        }
    }
}

}  // namespace kmt3::app
