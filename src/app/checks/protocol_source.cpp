#include "app/checks/protocol_source.h"

#include "core/db/stored_query.h"
#include "core/form/codes.h"

namespace kmt3::app {

reports::Dataset loadProtocol(const db::Database& db, int institution, bool allInstitutions) {
    const std::string form = std::to_string(form::kFormId);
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

}  // namespace kmt3::app
