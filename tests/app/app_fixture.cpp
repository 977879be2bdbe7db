/*
 * Shared helpers for the application's GUI tests. AppFixture builds a test data folder with
 * templates, institutions and recording dialogs, and opens a MainWindow on it. The free functions
 * drive that window as a user would: tab, radio and toolbar clicks, typed keys and timed key
 * streams. whenShown polls the top-level widgets so a test can act on a window that a later click
 * opens, and settle drains posted and deferred events between steps. MessageBoxWatch records and
 * answers message boxes, and ShownTexts gathers every text the windows show so englishWords can
 * flag Latin words. The dialog replacement is process-wide: AppFixture and MessageBoxWatch each
 * install one, and only AppFixture's destructor removes it.
 */
#include "app_fixture.h"

#include "app/entry/built_page.h"
#include "app/entry/data_rows_model.h"
#include "app/entry/designed_page.h"
#include "app/entry/section_page.h"
#include "app/entry/section_pages.h"
#include "app/exchange/merge_window.h"
#include "app/reports/report_preview_window.h"
#include "app/reports/reports_window.h"
#include "app/widgets/form_grid.h"
#include "app/widgets/institution_selector.h"
#include "core/datagen/datagen.h"
#include "core/exchange/output_files.h"
#include "core/platform/paths.h"
#include "fixtures/proper_names.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QRadioButton>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTabBar>
#include <QTableView>
#include <QTreeView>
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

// The handler that was installed before quietHandler; it gets every message quietHandler lets
// through.
QtMessageHandler previousHandler = nullptr;

// The offscreen platform warns about every top-level window; nothing to learn.
void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Drops messages by their text alone, whatever their type. Everything else goes on to the
    // earlier handler, if there was one.
    if (message.contains(QLatin1String("propagateSizeHints")) || message.contains(QLatin1String("does not support")))
        return;
    if (previousHandler != nullptr) previousHandler(type, context, message);
}

}  // namespace

AppFixture::AppFixture(int branches, bool branchDatabase) : folder(branchDatabase) {
    // A function-local static installs the handler once per process. A second install would save
    // quietHandler as previousHandler and call itself without end.
    static const bool quiet = [] {
        previousHandler = qInstallMessageHandler(quietHandler);
        return true;
    }();
    (void)quiet;
    // The raw pointer is kept in dialogs before ownership moves into the app, so tests can read
    // what was recorded; the destructor clears the app's dialogs.
    auto recorder = std::make_unique<test::RecordingDialogs>();
    dialogs = recorder.get();
    app::setDialogs(std::move(recorder));
    // The templates, as the build puts them into the program folder.
    for (const auto& t : std::filesystem::directory_iterator(std::filesystem::path(KMT3_DATA_DIR) / "templates"))
        std::filesystem::copy_file(t.path(), folder.folder.dir / t.path().filename());
    auto db = folder.open();
    // A branch database gets only its own institution, 9999 with parent 0, and no branches
    // whatever the count.
    if (branchDatabase) {
        db.exec("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (9999, 0, 'Филиал')");
        return;
    }
    // The head institution is its own parent (ID 1, PARENT_ID 1). Branch IDs start at 2; e.g.
    // branches = 2 gives IDs 2 and 3, named "Филиал 1" and "Филиал 2".
    db.exec("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (1, 1, 'Колледж')");
    for (int b = 0; b < branches; ++b)
        db.exec("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (?1, 1, ?2)", b + 2,
                "Филиал " + std::to_string(b + 1));
}

AppFixture::~AppFixture() { app::setDialogs(nullptr); }

// The window is shown at a fixed 1400×900 and given one event pass, so clicks placed by geometry
// hit widgets that are already laid out. The caller owns the window.
std::unique_ptr<app::MainWindow> AppFixture::openWindow(const Settings& settings) {
    auto w = std::make_unique<app::MainWindow>(folder.folder, settings, db::Database{});
    w->resize(1400, 900);
    w->show();
    QApplication::processEvents();
    return w;
}

// Keeps the previous HOME and XDG_CONFIG_HOME, then points HOME at the temporary folder and unsets
// XDG_CONFIG_HOME, so standard locations resolve inside the folder.
TestHome::TestHome() : home_(qgetenv("HOME")), config_(qgetenv("XDG_CONFIG_HOME")) {
    qputenv("HOME", QByteArray::fromStdString(toUtf8(dir.path())));
    qunsetenv("XDG_CONFIG_HOME");
}

TestHome::~TestHome() {
    qputenv("HOME", home_);
    // An XDG_CONFIG_HOME that was empty or unset is left unset rather than set to an empty value.
    if (config_.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", config_);
}

// Resolves under the test's HOME only while this object is alive.
std::filesystem::path TestHome::documents() const {
    return fromUtf8(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString());
}

void copyHelp(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir / "help");
    for (const auto& p : std::filesystem::directory_iterator(std::filesystem::path(KMT3_DATA_DIR) / "help"))
        std::filesystem::copy_file(p.path(), dir / "help" / p.path().filename());
}

// The seed makes the generated figures repeatable, so a test can compare them with figuresOf.
void generateFigures(const TestFolder& folder, unsigned seed, int specialities) {
    auto db = folder.open();
    datagen::GenOptions o;
    o.specialities = specialities;
    o.seed = seed;
    datagen::generateData(db, o);
}

Figures figuresOf(const db::Database& db, int institution) {
    Figures figures;
    auto st = db.prepare("SELECT * FROM T_DATA WHERE ID = ?1");
    st.bind(1, institution);
    int first = -1;
    // Finds the index of column GR3; GR3 to GR28 are read as consecutive from it, e.g. gr 10 is
    // column first + 7. Columns 2 to 5 are read as VO, section, row and DIC_VAL.
    for (int c = 0; c < st.columnCount(); ++c)
        if (st.columnName(c) == "GR3") first = c;
    while (st.step()) {
        const int vo = st.getInt(2), section = st.getInt(3), row = st.getInt(4), dicVal = st.getInt(5);
        for (int gr = 3; gr <= 28; ++gr) figures[{vo, section, row, dicVal, gr}] = st.getDouble(first + gr - 3);
    }
    return figures;
}

// Sets the page, study form and inner page directly, without clicks. vo ≤ 0 or inner < 0 leaves
// that one as it is, and pageChange runs last so the page sees the final state.
void showPage(app::MainWindow& w, int section, int vo, int inner) {
    auto* page = w.page(section);
    w.pages()->setCurrentWidget(page);
    if (vo > 0) page->setStudyForm(vo);
    if (inner >= 0) page->setInnerIndex(inner);
    w.pages()->pageChange();
}

BranchArchive::BranchArchive() {
    auto db = branch.open();
    db.exec("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME, OKPO, POST, Responsible_Fio, Data) VALUES "
            "(9999, 0, 'Филиал в Твери', '12345678', 'Тверь', 'Петрова П. П.', '2013-01-15 00:00:00')");
    datagen::GenOptions o;
    o.specialities = 1;
    datagen::generateData(db, o);
    exchange::createOutputXmlForFil(db, branch.dir.path(), Settings{}.archivePassword);
    path = branch.dir.path() / "dbkmt3f.zip";
}

QString BranchArchive::name() const { return QString::fromStdString(toUtf8(path)); }

void chooseInstitution(app::InstitutionSelector* selector, int id) {
    // The selector's window is made active and given focus, so the Down key reaches the selector
    // and opens its tree.
    QApplication::setActiveWindow(selector->window());
    selector->setFocus();
    QTest::keyClick(selector, Qt::Key_Down);
    QTreeView* tree = selector->tree();
    QVERIFY(tree->isVisible());
    const auto* m = tree->model();
    QModelIndex item;
    // Depth-first search over every level for the item whose Qt::UserRole + 1 holds id; once one
    // is found, no further rows are scanned.
    std::function<void(const QModelIndex&)> find = [&](const QModelIndex& parent) {
        for (int r = 0; r < m->rowCount(parent) && !item.isValid(); ++r) {
            const QModelIndex i = m->index(r, 0, parent);
            if (i.data(Qt::UserRole + 1).toInt() == id) item = i;
            find(i);
        }
    };
    find({});
    QVERIFY(item.isValid());
    tree->scrollTo(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(item).center());
    // The click must both pick the item and close the popup tree.
    QVERIFY(!tree->isVisible());
}

void clickTab(QTabBar* bar, int index) { QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center()); }

// Reaches the same state as showPage, but through the user's tab and radio clicks.
void goTo(app::MainWindow& w, int section, int vo, int inner) {
    auto* page = w.page(section);
    clickTab(w.pages()->tabBar(), w.pages()->indexOf(page));
    // The radio button is found by position: the i-th QRadioButton in RadioGroup_<section> is
    // taken to belong to studyForms[i].
    if (vo > 0 && w.currentVo() != vo) {
        auto* group = page->findChild<QGroupBox*>(QStringLiteral("RadioGroup_%1").arg(section));
        const auto& forms = page->section().studyForms;
        for (std::size_t i = 0; i < forms.size(); ++i)
            if (forms[i].vo == vo) {
                auto* radio = group->findChildren<QRadioButton*>().at(static_cast<qsizetype>(i));
                // The click lands 8 px from the radio button's left edge at mid-height, not at its
                // centre.
                QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(8, radio->height() / 2));
            }
    }
    // An inner index is valid only for a DesignedPage.
    if (inner >= 0) clickTab(qobject_cast<app::DesignedPage*>(page)->innerPages()->tabBar(), inner);
    QApplication::processEvents();
}

void visitEveryPage(app::MainWindow& w, const std::function<void(const form::SectionInfo&, int inner)>& visit) {
    for (const auto& section : w.description().sections()) {
        // Each section is visited in its first study form, or with 0 when it has none, which goTo
        // leaves unchanged.
        const int vo = section.studyForms.empty() ? 0 : section.studyForms.front().vo;
        // -1 stands for no inner page. A section with inner pages is visited once for each of
        // their indexes instead.
        std::vector<int> inner{-1};
        if (!section.innerPages.empty()) {
            inner.clear();
            for (const auto& p : section.innerPages) inner.push_back(p.index);
        }
        for (const int i : inner) {
            goTo(w, section.id, vo, i);
            settle();
            visit(section, i);
        }
    }
}

app::DataRowsModel* modelOf(app::FormGrid* grid) { return qobject_cast<app::DataRowsModel*>(grid->model()); }

// Escape goes only to a focused line editor; with focus anywhere else nothing is sent.
void leaveEditor() {
    if (auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget())) QTest::keyClick(editor, Qt::Key_Escape);
}

// The watch is set before the click, because the merge window may hold that click open. Inside it,
// the commands run in order and Close ends it.
void useMergeWindow(app::MainWindow& w, const QStringList& commands) {
    whenShown<app::MergeWindow>([commands](app::MergeWindow* m) {
        auto* bar = m->findChild<QToolBar*>(QStringLiteral("MergeCommandBar"));
        for (const QString& command : commands) clickCommand(bar, command);
        clickCommand(bar, QStringLiteral("Close"));
    });
    clickCommand(w, QStringLiteral("LoadDataFil"));
}

// which selects the command to use: "merge", "restore", "compare", "list", "protocol" (text
// export), another name starting with "protocol" (xlsx export), or else the object name of an
// action in the report preview.
void openFileDialogOf(app::MainWindow& w, const QString& which) {
    if (which == QLatin1String("merge")) {
        useMergeWindow(w, {QStringLiteral("ChooseFile")});
    } else if (which == QLatin1String("restore")) {
        clickCommand(w, QStringLiteral("LoadFromBackup"));
    } else if (which == QLatin1String("compare")) {
        clickCommand(w, QStringLiteral("CompareWithOutputFile"));
    } else if (which == QLatin1String("list")) {
        clickCommand(w, QStringLiteral("LoadInstitutionList"));
    } else if (which.startsWith(QLatin1String("protocol"))) {
        clickCommand(w, QStringLiteral("Control"));
        clickCommand(w.findChild<QWidget*>(QStringLiteral("ProtocolPanel"))->findChild<QToolBar*>(),
                     which == QLatin1String("protocol") ? QStringLiteral("ExportProtocol")
                                                        : QStringLiteral("ExportProtocolXlsx"));
    } else {
        // Nested watches: the reports window's handler sets up the preview's watch before it
        // presses Show, so each window is handled when it appears.
        whenShown<app::ReportsWindow>([which](app::ReportsWindow* r) {
            whenShown<app::ReportPreviewWindow>([which](app::ReportPreviewWindow* p) {
                p->findChild<QAction*>(which)->trigger();
                p->close();
            });
            QTest::mouseClick(r->showButton(), Qt::LeftButton, {}, QPoint(8, r->showButton()->height() / 2));
            QTest::mouseClick(r->findChild<QAbstractButton*>(QStringLiteral("btnClose")), Qt::LeftButton);
        });
        clickCommand(w, QStringLiteral("Report"));
    }
}

// Each kind gives a description, a section, an inner page (or -1), a getter from the window, and
// whether the grid has locked cells. Locked kinds are kept only when withLocked is set.
std::vector<GridKind> gridKinds(bool withLocked) {
    auto built = [](int section, bool appendix) {
        return [section, appendix](app::MainWindow& w) {
            auto* page = qobject_cast<app::BuiltPage*>(w.page(section));
            return appendix ? page->appendixGrid() : page->grid();
        };
    };
    auto designed = [](int section, std::function<app::FormGrid*(app::DesignedPage*)> pick) {
        return [section, pick](app::MainWindow& w) { return pick(qobject_cast<app::DesignedPage*>(w.page(section))); };
    };
    const std::vector<GridKind> every = {
        {QStringLiteral("built grid (2.2)"), 6, -1, built(6, false)},
        {QStringLiteral("built appendix grid (2.2, Справка)"), 6, -1, built(6, true)},
        {QStringLiteral("built grid with locked cells (2.3)"), 7, -1, built(7, false), true},
        {QStringLiteral("totals grid (2.1.2)"), 4, 2, designed(4, [](app::DesignedPage* p) { return p->totalsGrid(); })},
        {QStringLiteral("appendix of a totals grid (2.1.3)"), 5, 2,
         designed(5, [](app::DesignedPage* p) { return p->appendixGrid(); })},
        {QStringLiteral("speciality grid (2.1.1, row 01)"), 3, 0,
         designed(3, [](app::DesignedPage* p) { return p->specialityGrid(0); })},
        {QStringLiteral("speciality grid with a locked column (2.1.3, row 01)"), 5, 0,
         designed(5, [](app::DesignedPage* p) { return p->specialityGrid(0); }), true},
    };
    std::vector<GridKind> kinds;
    for (const auto& kind : every)
        if (withLocked || !kind.locked) kinds.push_back(kind);
    return kinds;
}

// Returns the model column showing value column gr, or -1 when none does; e.g. gr 5 matches the
// Value column whose valueColumn is 5.
int columnOf(const app::DataRowsModel& model, int gr) {
    for (std::size_t i = 0; i < model.columns().size(); ++i)
        if (model.columns()[i].kind == app::GridColumn::Kind::Value && model.columns()[i].valueColumn == gr)
            return static_cast<int>(i);
    return -1;
}

// Looks up the action by object name on the bar, then anywhere in its window. A button shown for
// the action is clicked. Otherwise the tool button whose menu holds it is clicked, and a watch set
// beforehand clicks the action's row in the menu.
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
    // Reached only when no button and no menu offers the action.
    QFAIL(qPrintable(QStringLiteral("no button for ") + id));
}

void clickCommand(app::MainWindow& w, const QString& id) {
    clickCommand(w.findChild<QToolBar*>(QStringLiteral("CommandBar")), id);
}

// Sends the character as text with Key_unknown, for characters QTest::keyClick cannot name. The
// events go straight to widget, whatever has focus.
void typeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// ASCII goes through keyClick, other characters through typeText. Focus is looked up again for
// each character, so a key that moves focus sends the rest to the new widget, and losing focus
// stops the typing.
void typeKeys(const QString& text) {
    for (const QChar c : text) {
        QWidget* focus = QApplication::focusWidget();
        if (focus == nullptr) return;
        if (c.unicode() < 0x80)
            QTest::keyClick(focus, static_cast<char>(c.unicode()));
        else
            typeText(focus, QString(c));
    }
}

// Returns the topmost child of the window at that point, or the window itself; this is what a
// click there would actually hit.
QWidget* widgetSeenAt(QWidget* within, const QPoint& local) {
    QWidget* window = within->window();
    const QPoint at = within->mapTo(window, local);
    QWidget* top = window->childAt(at);
    return top != nullptr ? top : window;
}

// (-1, -1) means the centre. The check fails, naming both widgets, when something outside widget
// covers the point; otherwise the click goes to the covering descendant, at the point mapped into
// its coordinates.
void clickWhereSeen(QWidget* widget, QPoint local, Qt::MouseButton button) {
    if (local == QPoint(-1, -1)) local = widget->rect().center();
    QWidget* top = widgetSeenAt(widget, local);
    QVERIFY2(top == widget || widget->isAncestorOf(top),
             qPrintable(QStringLiteral("%1 lies under %2").arg(widget->objectName(), top->metaObject()->className() +
                                                                           QStringLiteral(" ") + top->objectName())));
    QTest::mouseClick(top, button, {}, top->mapFrom(widget->window(), widget->mapTo(widget->window(), local)));
}

// Types at a fixed pace without waiting for the program to handle each key, the way a user types
// ahead.
void typeHeadsDown(const QString& keys, int msPerKey) {
    struct Key {
        Qt::Key code;
        QString text;
        Qt::KeyboardModifiers modifiers;
    };
    std::vector<Key> list;
    for (const QChar c : keys) {
        // Three marker characters stand for Return, Tab and Backtab with Shift. Digits become
        // Key_0 plus their value; anything else takes the code of its upper case, e.g. 'a' gives
        // Key_A with text "a".
        if (c == QChar(0x23CE))
            list.push_back({Qt::Key_Return, QStringLiteral("\r"), Qt::NoModifier});
        else if (c == QChar(0x21E5))
            list.push_back({Qt::Key_Tab, QStringLiteral("\t"), Qt::NoModifier});
        else if (c == QChar(0x21E4))
            list.push_back({Qt::Key_Backtab, {}, Qt::ShiftModifier});
        else if (c.isDigit())
            list.push_back({static_cast<Qt::Key>(Qt::Key_0 + c.digitValue()), QString(c), Qt::NoModifier});
        else
            list.push_back({static_cast<Qt::Key>(c.toUpper().unicode()), QString(c), Qt::NoModifier});
    }
    // Shared by the timer's handler and the wait below; each tick takes one key.
    auto next = std::make_shared<std::size_t>(0);
    QTimer timer;
    timer.setInterval(msPerKey);
    QObject::connect(&timer, &QTimer::timeout, [&list, next, &timer] {
        if (*next >= list.size()) {
            timer.stop();
            return;
        }
        const Key k = list[(*next)++];
        // The keyboard's window when the key comes: a box if one is up. A
        // window closed leaves the one under it active, as a desktop's
        // window manager does.
        QWindow* window = QGuiApplication::focusWindow();
        if (window == nullptr) {
            QWidget* top = QApplication::activeModalWidget();
            for (QWidget* w : QApplication::topLevelWidgets())
                if (top == nullptr && w->isVisible() && w->inherits("QMainWindow")) top = w;
            // With no focus window, no modal widget and no visible main window, the key is
            // skipped: next has already moved past it.
            if (top == nullptr) return;
            QApplication::setActiveWindow(top);
            window = top->windowHandle();
        }
        // Delivered as the window system delivers a key, with no waiting for
        // what it makes the program queue: that runs when the program gets to it.
        const QPointer<QWindow> pressed(window);
        qt_handleKeyEvent(window, QEvent::KeyPress, k.code, k.modifiers, k.text);
        if (pressed) qt_handleKeyEvent(pressed, QEvent::KeyRelease, k.code, k.modifiers, k.text);
    });
    timer.start();
    // Waits up to 10 s plus four times the nominal typing time; e.g. 20 keys at 50 ms give 14,000
    // ms.
    QVERIFY(QTest::qWaitFor([&] { return *next >= list.size(); }, 10000 + msPerKey * static_cast<int>(list.size()) * 4));
    timer.stop();
    settle();
}

// Three rounds, because handling one batch can post more events or deferred deletions. Each round
// flushes posted events, then deferred deletions, then whatever else is pending.
void settle() {
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// Polls every 10 ms for a visible top-level widget that inherits className, and calls act once
// with the first one found. The timer deletes itself after acting, or once timeoutMs of nominal
// intervals have passed, when it only warns. Because it runs from the timer, act also runs inside
// a modal loop that a later click starts.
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

// Builds a minimal branch document for institution 9999. kind picks one change: "Type_DB 0" sets
// Type_DB 0, "ID = PARENT_ID" makes the parent 9999, and "section 99" uses section 99. Any other
// kind gives Type_DB 1, parent 0 and section 6.
std::string branchDocument(const std::string& kind) {
    const std::string typeDb = kind == "Type_DB 0" ? "0" : "1";
    const std::string parent = kind == "ID = PARENT_ID" ? "9999" : "0";
    const std::string section = kind == "section 99" ? "99" : "6";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Report><Service><CodeTemplate>0609517_2012_P</CodeTemplate>"
           "<Type_DB>" + typeDb +
           "</Type_DB></Service><Institutions><Institution><ID>9999</ID><PARENT_ID>" + parent +
           "</PARENT_ID><NAME>Филиал</NAME></Institution></Institutions><Data><Sections INSTITUTION_ID=\"9999\">"
           "<Section ID=\"" + section + "\"><Row ID=\"1\" VO=\"1\" DIC_VAL=\"0\"/></Section></Sections></Data></Report>";
}

namespace {

// Real message boxes and questions; files from the watch's queue.
class BoxesOnly : public app::UserDialogs {
public:
    // Messages and questions go to the app's real dialogs. File names come from the watch's deque,
    // held by reference rather than copied.
    explicit BoxesOnly(std::deque<QString>& fileNames) : real_(app::realDialogs()), fileNames_(fileNames) {}
    void message(QWidget* parent, const QString& text, const QString& caption, Icon icon) override {
        real_->message(parent, text, caption, icon);
    }
    bool ask(QWidget* parent, const QString& text, const QString& caption, Icon icon, Buttons buttons) override {
        return real_->ask(parent, text, caption, icon, buttons);
    }
    // Each open or save takes the next queued name; an empty queue answers with an empty string.
    QString openFile(QWidget*, const QString&, const QString&, const QString&) override {
        if (fileNames_.empty()) return {};
        QString f = fileNames_.front();
        fileNames_.pop_front();
        return f;
    }
    QString saveFile(QWidget* p, const QString& c, const QString& d, const QString& f) override {
        return openFile(p, c, d, f);
    }
    // Reports success without opening anything.
    bool openUrl(const QUrl&) override { return true; }

private:
    std::unique_ptr<app::UserDialogs> real_;
    std::deque<QString>& fileNames_;
};

}  // namespace

// Replaces the app's dialogs with BoxesOnly over this watch's fileNames and watches every event in
// the application.
MessageBoxWatch::MessageBoxWatch(Answer answer, std::vector<Seen>* log) : answer_(std::move(answer)), log_(log) {
    app::setDialogs(std::make_unique<BoxesOnly>(fileNames));
    qApp->installEventFilter(this);
}

MessageBoxWatch::~MessageBoxWatch() { qApp->removeEventFilter(this); }

// Marks a message box as painted when it or any of its children paints. On a box's Show it queues
// look for the next pass of the event loop. Returning false lets every event go on.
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
    // A box never painted is looked at all the same: `painted` tells.
    static_cast<void>(QTest::qWaitFor([&] { return !box || painted_.count(box) > 0; }, 3000));
    settle();
    // A box that is already closed or hidden is not recorded.
    if (!box || !box->isVisible()) return;
    Seen s;
    s.title = box->windowTitle();
    s.text = box->text();
    s.plainText = box->textFormat() == Qt::PlainText;
    for (auto* b : box->buttons()) s.buttons << b->text();
    if (box->defaultButton() != nullptr) s.defaultButton = box->defaultButton()->text();
    s.painted = painted_.count(box) > 0;
    // alsoShown lists every other visible top-level window except main windows. Label texts come
    // from all visible windows, the box's included.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible()) continue;
        if (w != box && !w->inherits("QMainWindow"))
            s.alsoShown << QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(": ") + w->windowTitle();
        for (auto* l : w->findChildren<QLabel*>())
            if (l->isVisible()) s.visibleTexts << l->text();
    }
    seen.push_back(s);
    if (log_ != nullptr) log_->push_back(s);
    // A box that came up while keys were typed takes keys only once the
    // keyboard has been quiet: the user answers it then.
    static_cast<void>(QTest::qWaitFor(
        [&] { return !box || box->property(app::kTypedAheadArmedProperty).toBool(); }, 3 * app::kDeliberatePauseMs));
    if (!box) return;
    // Without an answer function, Return goes to the box's focused widget, or to the box itself
    // when nothing in it has focus.
    if (answer_) {
        answer_(box);
    } else {
        QWidget* target = box->focusWidget() != nullptr ? box->focusWidget() : box.data();
        QTest::keyClick(target, Qt::Key_Return);
    }
}

ShownTexts::ShownTexts() { qApp->installEventFilter(this); }

ShownTexts::~ShownTexts() { qApp->removeEventFilter(this); }

// Blank texts are skipped. Each pair of place and text is kept once, in first-seen order. The \x1f
// separator keeps "A" + "BC" and "AB" + "C" from sharing a key.
void ShownTexts::add(const QString& where, const QString& text) {
    if (text.trimmed().isEmpty()) return;
    const QString key = where + QLatin1Char('\x1f') + text;
    if (!seen_.insert(key).second) return;
    texts_.emplace_back(where, text);
}

// A window is read when shown and again 100 ms later if it is still visible; add drops the texts
// already seen.
bool ShownTexts::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget != nullptr && widget->isWindow()) {
            read(widget);
            // Again once it has filled in what it shows after opening.
            QTimer::singleShot(100, this, [this, window = QPointer<QWidget>(widget)] {
                if (window && window->isVisible()) read(window);
            });
        }
    }
    return false;
}

namespace {

// The names a file dialog lists (files, folders, places) are the file
// system's, not texts of the program.
bool namesOfFiles(const QWidget* w) {
    // Walks up from w. The named file-dialog parts end the walk with true; reaching a QFileDialog
    // first, or the top, means the widget shows the program's own text.
    for (const QWidget* p = w; p != nullptr; p = p->parentWidget()) {
        if (p->objectName() == QLatin1String("sidebar") || p->objectName() == QLatin1String("lookInCombo") ||
            p->objectName() == QLatin1String("fileNameEdit"))
            return true;
        if (qobject_cast<const QFileDialog*>(p) != nullptr) return false;
    }
    return false;
}

// A view of the file system: its first column holds the names of files.
bool listsFiles(const QAbstractItemView* v) {
    // Unwraps any chain of proxy models down to the source model.
    const QAbstractItemModel* model = v->model();
    while (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(model)) model = proxy->sourceModel();
    return qobject_cast<const QFileSystemModel*>(model) != nullptr;
}

// Only tree and table views are asked; any other view counts no column as hidden.
bool columnHidden(const QAbstractItemView* v, int column) {
    if (const auto* tree = qobject_cast<const QTreeView*>(v)) return tree->isColumnHidden(column);
    if (const auto* table = qobject_cast<const QTableView*>(v)) return table->isColumnHidden(column);
    return false;
}

}  // namespace

void ShownTexts::read(QWidget* window) {
    // The place is the class name without its namespace; e.g. app::AboutBox gives "AboutBox".
    const QString where = QString::fromLatin1(window->metaObject()->className()).section(QStringLiteral("::"), -1);
    add(where + QStringLiteral(" caption"), window->windowTitle());
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    // The window itself is read first, so its own tips and actions count too.
    widgets.prepend(window);
    for (QWidget* w : widgets) {
        if (namesOfFiles(w)) continue;
        add(where, w->toolTip());
        add(where, w->statusTip());
        add(where, w->whatsThis());
        if (auto* l = qobject_cast<QLabel*>(w)) add(where, l->text());
        if (auto* b = qobject_cast<QAbstractButton*>(w)) add(where, b->text());
        if (auto* g = qobject_cast<QGroupBox*>(w)) add(where, g->title());
        if (auto* e = qobject_cast<QLineEdit*>(w)) add(where, e->placeholderText());
        if (auto* e = qobject_cast<QPlainTextEdit*>(w)) add(where, e->placeholderText());
        if (auto* m = qobject_cast<QMessageBox*>(w)) {
            add(where, m->text());
            add(where, m->informativeText());
            add(where, m->detailedText());
        }
        if (auto* c = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < c->count(); ++i) add(where, c->itemText(i));
        if (auto* t = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < t->count(); ++i) {
                add(where, t->tabText(i));
                add(where, t->tabToolTip(i));
            }
        if (auto* m = qobject_cast<QMenu*>(w)) add(where, m->title());
        // Actions are read one submenu level deep: an action's menu is read, but not the menus
        // inside it.
        for (QAction* a : w->actions()) {
            add(where, a->text());
            add(where, a->toolTip());
            if (a->menu() != nullptr)
                for (QAction* inner : a->menu()->actions()) {
                    add(where, inner->text());
                    add(where, inner->toolTip());
                }
        }
        // A header shows its view's titles, read with the view.
        if (auto* v = qobject_cast<QAbstractItemView*>(w);
            v != nullptr && v->model() != nullptr && qobject_cast<QHeaderView*>(v) == nullptr) {
            const QAbstractItemModel* model = v->model();
            for (int c = 0; c < model->columnCount(); ++c) {
                if (columnHidden(v, c)) continue;
                add(where, model->headerData(c, Qt::Horizontal).toString());
                add(where, model->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString());
            }
            // At most 60 rows under the view's root are read. In a file system view column 0,
            // which holds the file names, is skipped.
            for (int r = 0; r < std::min(model->rowCount(v->rootIndex()), 60); ++r)
                for (int c = listsFiles(v) ? 1 : 0; c < model->columnCount(); ++c) {
                    if (columnHidden(v, c)) continue;
                    const QModelIndex i = model->index(r, c, v->rootIndex());
                    add(where, model->data(i).toString());
                    add(where, model->data(i, Qt::ToolTipRole).toString());
                }
        }
    }
}

QStringList ShownTexts::all() const {
    QStringList list;
    for (const auto& [where, text] : texts_) list << where + QStringLiteral(": ") + text;
    return list;
}

// Only texts that contain flagged words are listed, each with the words found.
QStringList ShownTexts::english() const {
    QStringList list;
    for (const auto& [where, text] : texts_) {
        const QStringList words = englishWords(text);
        if (!words.isEmpty())
            list << QStringLiteral("%1: «%2» (%3)").arg(where, text, words.join(QStringLiteral(", ")));
    }
    return list;
}

QStringList englishWords(const QString& text) {
    // Names the user meets as they are: the form's own captions ("OK",
    // "Internet:", "E-mail:"), key legends; and the proper names of makers,
    // programs and formats (kProperNames).
    // Option names: a section of kmt3.ini in brackets, a key after the word
    // "параметр".
    static const QRegularExpression options(QStringLiteral("\\[[a-z_]+\\]|(?<=параметр|параметре|параметра) [a-z_]+"));
    // Codes: identifiers (KMT3_SERVER_URL) and Roman numbers (IX классов).
    static const QRegularExpression code(QStringLiteral("^([A-Za-z0-9]*[_0-9][A-Za-z0-9_]*|[IVXLC]+)$"));
    static const QStringList allowed = {
        QStringLiteral("OK"),     QStringLiteral("Internet"),  QStringLiteral("E-mail"), QStringLiteral("Ctrl"),
        QStringLiteral("Shift"),  QStringLiteral("Alt"),       QStringLiteral("Enter"),  QStringLiteral("Esc"),
        QStringLiteral("Tab"),    QStringLiteral("Insert"),    QStringLiteral("Del"),    QStringLiteral("Delete"),
        QStringLiteral("Home"),   QStringLiteral("End"),       QStringLiteral("PgUp"),   QStringLiteral("PgDown"),
        QStringLiteral("PgDn"),   QStringLiteral("Backspace"),
        QStringLiteral("KMT-3"),  // the program's name, as its command line prints it
    };
    // A word passes when it is on the list above or is a known proper name.
    const auto passes = [](const QString& word) { return allowed.contains(word) || isProperName(word.toStdString()); };
    static const QRegularExpression blanks(QStringLiteral("[\\s«»\"'(),;!?\\[\\]]+"));
    static const QRegularExpression fileName(QStringLiteral("^[\\w*.+-]*\\.[A-Za-z0-9]{1,5}$"));
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]{2,}"));
    static const QRegularExpression markup(QStringLiteral("<[^>]*>|&[a-z]+;"));
    // A library's own words may follow a Russian sentence in parentheses,
    // as the detail for support.
    static const QRegularExpression detail(QStringLiteral("(?<=[А-Яа-яЁё.,:;!?»)] )\\([^()]*\\)"));
    // Markup, parenthesised details, option names and mnemonic marks are removed before splitting;
    // markup goes first, so tag names never count as words.
    QString plain = text;
    plain.remove(markup);
    plain.remove(detail);
    plain.remove(options);
    plain.remove(QLatin1Char('&'));  // a mnemonic's mark
    QStringList words;
    for (QString token : plain.split(blanks, Qt::SkipEmptyParts)) {
        // Trailing dots, colons and ellipses are removed, so "Internet:" matches the allowed
        // "Internet".
        while (token.endsWith(QLatin1Char('.')) || token.endsWith(QLatin1Char(':')) || token.endsWith(QChar(0x2026)))
            token.chop(1);
        // These whole tokens are skipped: paths, e-mail addresses, options starting with '-', file
        // names with a short extension, allowed or proper names, and codes.
        if (token.contains(QLatin1Char('/')) || token.contains(QLatin1Char('\\')) || token.contains(QLatin1Char('@')) ||
            token.startsWith(QLatin1Char('-')) || fileName.match(token).hasMatch() || passes(token) ||
            code.match(token).hasMatch())
            continue;
        // In what remains, each run of two or more Latin letters is checked on its own; e.g.
        // "Enter-ом" yields "Enter", which passes, so nothing is flagged.
        for (auto m = latin.globalMatch(token); m.hasNext();) {
            const QString word = m.next().captured();
            if (!passes(word)) words << word;
        }
    }
    return words;
}

}  // namespace kmt3::test
