#include "app_fixture.h"

#include "app/entry/data_rows_model.h"
#include "app/entry/section_page.h"
#include "app/entry/section_pages.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTimer>
#include <QTabWidget>

#include <filesystem>

namespace kmt3::test {

namespace {

QtMessageHandler previousHandler = nullptr;

// The offscreen platform warns about every top-level window; nothing to learn.
void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains(QLatin1String("propagateSizeHints"))) return;
    if (previousHandler != nullptr) previousHandler(type, context, message);
}

}  // namespace

AppFixture::AppFixture(int branches, bool branchDatabase) : folder(branchDatabase) {
    static const bool quiet = [] {
        previousHandler = qInstallMessageHandler(quietHandler);
        return true;
    }();
    (void)quiet;
    auto recorder = std::make_unique<app::RecordingDialogs>();
    dialogs = recorder.get();
    app::setDialogs(std::move(recorder));
    // The templates, as the build puts them into the program folder.
    for (const auto& t : std::filesystem::directory_iterator(std::filesystem::path(KMT3_DATA_DIR) / "templates"))
        std::filesystem::copy_file(t.path(), folder.folder.dir / t.path().filename());
    auto db = folder.open();
    if (branchDatabase) {
        db.exec("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (9999, 0, 'Филиал')");
        return;
    }
    db.exec("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (1, 1, 'Колледж')");
    for (int b = 0; b < branches; ++b)
        db.exec("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (?1, 1, ?2)", b + 2,
                "Филиал " + std::to_string(b + 1));
}

AppFixture::~AppFixture() { app::setDialogs(nullptr); }

std::unique_ptr<app::MainWindow> AppFixture::openWindow(const Settings& settings) {
    auto w = std::make_unique<app::MainWindow>(folder.folder, settings, db::Database{});
    w->resize(1400, 900);
    w->show();
    QApplication::processEvents();
    return w;
}

void showPage(app::MainWindow& w, int section, int vo, int inner) {
    auto* page = w.page(section);
    w.pages()->setCurrentWidget(page);
    if (vo > 0) page->setStudyForm(vo);
    if (inner >= 0) page->setInnerIndex(inner);
    w.pages()->pageChange();
}

int columnOf(const app::DataRowsModel& model, int gr) {
    for (std::size_t i = 0; i < model.columns().size(); ++i)
        if (model.columns()[i].kind == app::GridColumn::Kind::Value && model.columns()[i].valueColumn == gr)
            return static_cast<int>(i);
    return -1;
}

void clickCommand(QToolBar* bar, const QString& id) {
    auto* action = bar->findChild<QAction*>(id);
    if (action == nullptr) action = bar->window()->findChild<QAction*>(id);
    QVERIFY2(action != nullptr, qPrintable(id));
    if (QWidget* button = bar->widgetForAction(action)) {
        QTest::mouseClick(button, Qt::LeftButton);
        return;
    }
    for (auto* button : bar->findChildren<QToolButton*>()) {
        // The menu set on the button, or the one of the action it shows.
        QMenu* menu = button->menu();
        if (menu == nullptr && button->defaultAction() != nullptr) menu = button->defaultAction()->menu<QMenu*>();
        if (menu == nullptr || !menu->actions().contains(action)) continue;
        whenShown<QMenu>([action](QMenu* menu) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        });
        QTest::mouseClick(button, Qt::LeftButton);
        return;
    }
    QFAIL(qPrintable(QStringLiteral("no button for ") + id));
}

void clickCommand(app::MainWindow& w, const QString& id) {
    clickCommand(w.findChild<QToolBar*>(QStringLiteral("CommandBar")), id);
}

void typeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

void whenShown(const char* className, std::function<void(QWidget*)> act, int timeoutMs) {
    auto* timer = new QTimer;
    auto waited = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, waited, className, act, timeoutMs] {
        *waited += timer->interval();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || !w->inherits(className)) continue;
            timer->stop();
            timer->deleteLater();
            act(w);
            return;
        }
        if (*waited >= timeoutMs) {
            timer->stop();
            timer->deleteLater();
            qWarning("no %s was shown", className);
        }
    });
    timer->start(10);
}

}  // namespace kmt3::test
