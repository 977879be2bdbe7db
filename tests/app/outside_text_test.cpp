// Text the program did not write (names of institutions and branches, file
// paths, the texts of the database and of files read) is shown as it is, in
// every message box and question, label, status bar, tool tip and list: a
// branch named "<s>Филиал</s> <b>В</b>" is never struck through and bold.

#include "app/details/details_window.h"
#include "app/entry/designed_page.h"
#include "app/main/main_window.h"
#include "app/ui/user_dialogs.h"
#include "app_fixture.h"
#include "core/entry/dictionary.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTabBar>
#include <QTest>
#include <QTextDocumentFragment>

using namespace kmt3;
using test::AppFixture;

namespace {

const QString kBranch = QStringLiteral("<s>Филиал</s> <b>В</b>");
const QString kHead = QStringLiteral("<i>Колледж</i> & Co");
const QString kSpeciality = QStringLiteral("<u>Специальность</u> <br>один");
const QStringList kPlanted = {kBranch, kHead, kSpeciality};

// The text a tool tip shows: markup is read in one that looks like it.
QString shownToolTip(const QString& tip) {
    return Qt::mightBeRichText(tip) ? QTextDocumentFragment::fromHtml(tip).toPlainText() : tip;
}

// Every label, tool tip and list of a window that carries one of the planted
// texts shows it as it is.
void checkShownAsItIs(QWidget* window, const QString& where, int* seen) {
    for (auto* label : window->findChildren<QLabel*>()) {
        for (const QString& p : kPlanted)
            if (label->isVisible() && label->text().contains(p)) {
                QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(where + QStringLiteral(": label ") + label->text()));
                ++*seen;
            }
    }
    auto checkTip = [&](const QString& tip, const QString& what) {
        for (const QString& p : kPlanted)
            if (tip.contains(p) || tip.contains(p.toHtmlEscaped())) {
                QVERIFY2(shownToolTip(tip).contains(p), qPrintable(where + QStringLiteral(": tool tip of ") + what + QStringLiteral(": ") + tip));
                ++*seen;
            }
    };
    for (auto* w : window->findChildren<QWidget*>()) checkTip(w->toolTip(), QString::fromLatin1(w->metaObject()->className()));
    for (auto* bar : window->findChildren<QTabBar*>())
        for (int i = 0; i < bar->count(); ++i) checkTip(bar->tabToolTip(i), bar->tabText(i));
    for (auto* view : window->findChildren<QAbstractItemView*>()) {
        const auto* m = view->model();
        if (m == nullptr || !view->isVisible()) continue;
        std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
            for (int r = 0; r < m->rowCount(parent); ++r)
                for (int c = 0; c < m->columnCount(parent); ++c) {
                    const QModelIndex i = m->index(r, c, parent);
                    checkTip(i.data(Qt::ToolTipRole).toString(), i.data().toString());
                    if (c == 0) walk(i);
                }
        };
        walk({});
    }
}

}  // namespace

class OutsideTextTest : public QObject {
    Q_OBJECT
private slots:
    // Every message and question goes through one kind of box: its text is
    // shown as it is (an element "<I>" named by the import of the
    // institution list, a branch's name in the question before deleting it).
    void everyMessageAndQuestionShowsItsTextAsItIs() {
        AppFixture f(1);
        f.folder.open().exec("UPDATE T_INSTITUTION SET NAME = ?1 WHERE ID = 2", kBranch.toStdString());
        auto w = f.openWindow();
        app::setDialogs(app::realDialogs());
        test::MessageBoxWatch watch([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
        app::dialogs().message(w.get(), QStringLiteral("Учреждение № 1 списка (элемент <I>, строка 3): нет кода учреждения"),
                               QStringLiteral("Ошибка"), app::UserDialogs::Icon::Warning);
        test::whenShown<app::DetailsWindow>([](app::DetailsWindow* d) {
            test::chooseInstitution(d->selector(), 2);
            test::clickCommand(d->commandBar(), QStringLiteral("DeleteFIL"));
            d->close();
        });
        test::clickCommand(*w, QStringLiteral("Details"));
        QCOMPARE(watch.seen.size(), std::size_t{2});
        QCOMPARE(watch.seen[0].text, QStringLiteral("Учреждение № 1 списка (элемент <I>, строка 3): нет кода учреждения"));
        QCOMPARE(watch.seen[1].text, QStringLiteral("Удалить ") + kBranch + QStringLiteral("?"));
        for (const auto& s : watch.seen) QVERIFY2(s.plainText, qPrintable(s.text));
        QCOMPARE(f.folder.open().scalarInt("SELECT count(*) FROM T_INSTITUTION WHERE ID = 2", -1), 1);  // "Нет"
    }

    // The main window (status bar, pages, grids and their tool tips) and the
    // details window, with names and a speciality from outside.
    void labelsToolTipsAndListsShowOutsideTextsAsTheyAre() {
        AppFixture f(1);
        {
            auto db = f.folder.open();
            db.exec("UPDATE T_INSTITUTION SET NAME = ?1 WHERE ID = 2", kBranch.toStdString());
            db.exec("UPDATE T_INSTITUTION SET NAME = ?1 WHERE ID = 1", kHead.toStdString());
            const auto entry = entry::loadDictionary(db, "Q_DIC_FGOS").front();
            db.exec("UPDATE T_DICTIONARY SET NAME = ?1 WHERE ID_DIC = ?2", kSpeciality.toStdString(), entry.idDic);
            for (const int id : {1, 2})
                db.exec("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL) VALUES (?1, 22, 1, 3, 1, ?2)", id,
                        entry.idDic);
        }
        auto w = f.openWindow();
        QApplication::setActiveWindow(w.get());
        int seen = 0;
        for (const int id : {1, 2}) {
            test::chooseInstitution(w->selector(), id);
            test::goTo(*w, 3, 1, 0);
            checkShownAsItIs(w.get(), QStringLiteral("main window, institution %1").arg(id), &seen);
            test::clickCommand(*w, QStringLiteral("Control"));
            checkShownAsItIs(w.get(), QStringLiteral("protocol, institution %1").arg(id), &seen);
        }
        test::whenShown<app::DetailsWindow>([&seen](app::DetailsWindow* d) {
            checkShownAsItIs(d, QStringLiteral("Реквизиты"), &seen);
            d->close();
        });
        test::clickCommand(*w, QStringLiteral("Details"));
        QVERIFY(seen >= 4);  // the status bar for each institution, the speciality's tool tip for each
    }
};

QTEST_MAIN(OutsideTextTest)
#include "outside_text_test.moc"
