#pragma once

#include "reports/dataset.h"
#include "reports/report_template.h"

#include <QMap>
#include <QString>

#include <set>
#include <vector>

namespace kmt3::reports {

// A table of the form as the program describes it to a paged template: the
// template places it, the program says what its columns and rows are.
struct FormTable {
    struct Column {
        enum class Role { Caption, RowNumber, Value };
        Role role = Role::Value;
        QString title;     // levels separated by "|", the last the column's number
        double width = 0;  // natural width in the program's pixels
        Align align = Align::Left;
        int number = 0;    // a value column's number: in cell variables and band fields
    };
    struct Row {
        int number = 0;
        QString code;     // the printed row number ("01")
        QString caption;
        std::set<int> locked;      // value columns of the row without a figure to give
        bool banded = false;       // the row is broken down into rows of a list (bands)
        std::set<int> bandLocked;  // locked columns of those band rows
    };
    std::vector<Column> columns;
    std::vector<Row> rows;
};

// Everything a report is filled with.
struct ReportData {
    QMap<QString, QString> variables;
    // The values behind variables that show a figure, to every digit.
    QMap<QString, double> figures;
    QMap<QString, Dataset> datasets;
    QMap<QString, FormTable> tables;
    // Texts of objects by name (the barcodes).
    QMap<QString, QString> objectTexts;
    // Pages shown or hidden by their number; the others keep the template's
    // visibility.
    QMap<int, bool> pageVisibility;
};

}  // namespace kmt3::reports
