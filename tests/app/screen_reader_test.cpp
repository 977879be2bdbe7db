// The main window as a screen reader reads it, through Qt's accessibility
// interfaces (what the platform's bridge hands on): every control a user
// reaches has a Russian name and its role; a grid is a table whose cells
// are read with their row, their column's titles, their figure, and whether
// they are locked, marked by a violated ratio or refused; the tabs and the
// forms of study say when they carry a mark.

#include "app/entry/designed_page.h"
#include "app/entry/section_page.h"
#include "app/entry/section_pages.h"
#include "app/widgets/form_grid.h"
#include "app/widgets/grid_roles.h"
#include "app_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QRegularExpression>
#include <QTest>

using namespace kmt3;

namespace {

bool russian(const QString& text) { return text.contains(QRegularExpression(QStringLiteral("[А-Яа-яЁё]"))); }

// Every control a user can reach under a window, with its role.
void controls(QAccessibleInterface* node, QList<QAccessibleInterface*>& found, int depth = 0) {
    if (node == nullptr || depth > 30) return;
    if (node->state().invisible) return;
    switch (node->role()) {
    case QAccessible::PushButton:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::RadioButton:
    case QAccessible::CheckBox:
    case QAccessible::ComboBox:
    case QAccessible::PageTab:
    case QAccessible::EditableText:
    case QAccessible::Table: found << node; break;
    default: break;
    }
    if (node->role() == QAccessible::Table || node->role() == QAccessible::ComboBox) return;
    for (int i = 0; i < node->childCount(); ++i) controls(node->child(i), found, depth + 1);
}

QString describe(QAccessibleInterface* node) {
    return QStringLiteral("%1 «%2» (%3)")
        .arg(node->role())
        .arg(node->text(QAccessible::Name), node->object() ? QString::fromLatin1(node->object()->metaObject()->className()) : QString());
}

}  // namespace

class ScreenReaderTest : public QObject {
    Q_OBJECT
private slots:
    void everyControlHasARussianNameAndItsRole() {
        test::AppFixture f(1);
        test::generateFigures(f.folder, 4);
        auto w = f.openWindow();
        QApplication::setActiveWindow(w.get());
        w->command(QStringLiteral("Control"))->trigger();  // the protocol shown too
        test::settle();
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(w.get());
        QCOMPARE(window->role(), QAccessible::Window);
        QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Форма № КМТ-3 (2012)"));
        QList<QAccessibleInterface*> found;
        controls(window, found);
        QStringList unnamed;
        QSet<QString> names;
        for (auto* c : found) {
            const QString name = c->text(QAccessible::Name);
            names << name;
            // A page's tab may be named by its number alone ("2.1.1").
            const bool ok = c->role() == QAccessible::PageTab ? !name.isEmpty() : russian(name);
            if (!ok) unnamed << describe(c);
        }
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1Char('\n'))));
        // The bar's commands by their captions, the selector by the
        // institution it holds, the protocol's buttons, the marks.
        for (const QString& name : {QStringLiteral("Реквизиты"), QStringLiteral("Выходной файл"), QStringLiteral("Выйти"),
                                    QStringLiteral("Колледж"), QStringLiteral("Экспорт в Excel"),
                                    QStringLiteral("Уменьшить (Ctrl и колесо мыши)"), QStringLiteral("2.1.1, есть нарушения")})
            QVERIFY2(names.contains(name), qPrintable(name));
        const auto roleOf = [&](const QString& name) {
            for (auto* c : found)
                if (c->text(QAccessible::Name) == name) return c->role();
            return QAccessible::NoRole;
        };
        QCOMPARE(roleOf(QStringLiteral("Реквизиты")), QAccessible::Button);
        QCOMPARE(roleOf(QStringLiteral("Колледж")), QAccessible::ComboBox);
        QCOMPARE(roleOf(QStringLiteral("2.1.1, есть нарушения")), QAccessible::PageTab);
    }

    // Every page, every inner page: the main grid read as a table.
    void everyGridIsReadAsATableWithItsHeaders() {
        test::AppFixture f(1);
        test::generateFigures(f.folder, 4);
        auto w = f.openWindow();
        QApplication::setActiveWindow(w.get());
        test::settle();
        QStringList wrong;
        int marked = 0, locked = 0;
        test::visitEveryPage(*w, [&](const form::SectionInfo& section, int i) {
            app::FormGrid* grid = w->activePage()->grids().front();
            auto* model = test::modelOf(grid);
            QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid->view());
            const QString where = QStringLiteral("%1, inner page %2").arg(QString::fromStdString(section.name)).arg(i);
            if (table == nullptr || table->role() != QAccessible::Table || table->tableInterface() == nullptr) {
                wrong << where + QStringLiteral(": no table");
                return;
            }
            auto* t = table->tableInterface();
            for (int r = 0; r < std::min(3, model->rowCount()); ++r)
                for (int c = 0; c < model->columnCount(); ++c) {
                    if (model->columns()[static_cast<std::size_t>(c)].kind != app::GridColumn::Kind::Value) continue;
                    QAccessibleInterface* cell = t->cellAt(r, c);
                    auto* ci = cell != nullptr ? cell->tableCellInterface() : nullptr;
                    if (ci == nullptr) {
                        wrong << where + QStringLiteral(": no cell (%1, %2)").arg(r).arg(c);
                        continue;
                    }
                    const QString name = cell->text(QAccessible::Name);
                    const QString column = ci->columnHeaderCells().value(0) ? ci->columnHeaderCells().value(0)->text(QAccessible::Name) : QString();
                    const QString row = ci->rowHeaderCells().value(0) ? ci->rowHeaderCells().value(0)->text(QAccessible::Name) : QString();
                    const QString shown = model->index(r, c).data().toString();
                    const QString description = cell->text(QAccessible::Description);
                    // The column by its titles and its number, the row by
                    // its number and name (a speciality by its name).
                    if (!column.contains(QStringLiteral("графа ")) || row.isEmpty() || !name.contains(row) ||
                        !name.contains(column) || !name.endsWith(shown.isEmpty() ? QStringLiteral("пусто") : shown))
                        wrong << where + QStringLiteral(": cell (%1, %2) read «%3», headers «%4» / «%5»").arg(r).arg(c).arg(name, row, column);
                    const bool isLocked = !(model->flags(model->index(r, c)) & Qt::ItemIsEditable);
                    if (isLocked != (description.contains(QStringLiteral("недоступна для ввода")) ||
                                     description.contains(QStringLiteral("не заполняется"))))
                        wrong << where + QStringLiteral(": cell (%1, %2) locked %3, said «%4»").arg(r).arg(c).arg(isLocked).arg(description);
                    locked += isLocked;
                    const bool isMarked = model->index(r, c).data(app::ViolationRole).toBool();
                    if (isMarked != description.contains(QStringLiteral("нарушено контрольное соотношение")))
                        wrong << where + QStringLiteral(": cell (%1, %2) marked %3, said «%4»").arg(r).arg(c).arg(isMarked).arg(description);
                    marked += isMarked;
                }
        });
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.mid(0, 20).join(QLatin1Char('\n'))));
        QVERIFY(marked > 0 && locked > 0);
    }

    // The row of totals under a grid of speciality rows is read as such.
    void theTotalsRowIsReadAsSuch() {
        test::AppFixture f(1);
        test::generateFigures(f.folder, 4);
        auto w = f.openWindow();
        test::showPage(*w, 3, 1, 0);
        auto* grid = qobject_cast<app::DesignedPage*>(w->activePage())->specialityGrid(0);
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid);
        QStringList texts;
        std::function<void(QAccessibleInterface*)> read = [&](QAccessibleInterface* node) {
            if (node == nullptr) return;
            texts << node->text(QAccessible::Name) + QStringLiteral(" | ") + node->text(QAccessible::Description);
            if (node->role() != QAccessible::Table)
                for (int i = 0; i < node->childCount(); ++i) read(node->child(i));
        };
        read(table);
        const QString totals = texts.filter(QStringLiteral("Строка итогов «Итого»")).value(0);
        QVERIFY2(totals.contains(QStringLiteral("Подано заявлений, графа 4: ") + grid->footerText(1)), qPrintable(totals));
    }
};

QTEST_MAIN(ScreenReaderTest)
#include "screen_reader_test.moc"
