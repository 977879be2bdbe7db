#include "app_fixture.h"

#include "app/entry/data_rows_model.h"
#include "app/entry/section_page.h"
#include "app/entry/section_pages.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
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
    if (message.contains(QLatin1String("propagateSizeHints")) || message.contains(QLatin1String("does not support")))
        return;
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

namespace {

// Real message boxes and questions; files from the watch's queue.
class BoxesOnly : public app::UserDialogs {
public:
    explicit BoxesOnly(std::deque<QString>& fileNames) : real_(app::realDialogs()), fileNames_(fileNames) {}
    void message(QWidget* parent, const QString& text, const QString& caption, Icon icon) override {
        real_->message(parent, text, caption, icon);
    }
    bool ask(QWidget* parent, const QString& text, const QString& caption, Icon icon, Buttons buttons) override {
        return real_->ask(parent, text, caption, icon, buttons);
    }
    QString openFile(QWidget*, const QString&, const QString&, const QString&) override {
        if (fileNames_.empty()) return {};
        QString f = fileNames_.front();
        fileNames_.pop_front();
        return f;
    }
    QString saveFile(QWidget* p, const QString& c, const QString& d, const QString& f) override {
        return openFile(p, c, d, f);
    }
    void openUrl(const QUrl&) override {}

private:
    std::unique_ptr<app::UserDialogs> real_;
    std::deque<QString>& fileNames_;
};

}  // namespace

MessageBoxWatch::MessageBoxWatch(Answer answer) : answer_(std::move(answer)) {
    app::setDialogs(std::make_unique<BoxesOnly>(fileNames));
    qApp->installEventFilter(this);
}

MessageBoxWatch::~MessageBoxWatch() { qApp->removeEventFilter(this); }

bool MessageBoxWatch::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget != nullptr && event->type() == QEvent::Paint && qobject_cast<QMessageBox*>(widget->window()))
        painted_.insert(widget->window());
    if (event->type() == QEvent::Show && widget != nullptr && widget->isWindow())
        if (auto* box = qobject_cast<QMessageBox*>(widget))
            QTimer::singleShot(0, this, [this, box = QPointer<QMessageBox>(box)] { look(box); });
    return false;
}

void MessageBoxWatch::look(QPointer<QMessageBox> box) {
    for (int waited = 0; box && !painted_.count(box) && waited < 3000; waited += 10) QTest::qWait(10);
    QTest::qWait(150);
    if (!box || !box->isVisible()) return;
    Seen s;
    s.title = box->windowTitle();
    s.text = box->text();
    for (auto* b : box->buttons()) s.buttons << b->text();
    if (box->defaultButton() != nullptr) s.defaultButton = box->defaultButton()->text();
    s.painted = painted_.count(box) > 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible()) continue;
        if (w != box && !w->inherits("QMainWindow"))
            s.alsoShown << QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(": ") + w->windowTitle();
        for (auto* l : w->findChildren<QLabel*>())
            if (l->isVisible()) s.visibleTexts << l->text();
    }
    seen.push_back(s);
    if (answer_) {
        answer_(box);
    } else {
        QWidget* target = box->focusWidget() != nullptr ? box->focusWidget() : box.data();
        QTest::keyClick(target, Qt::Key_Return);
    }
}

}  // namespace kmt3::test
