/*
 * Assembles the main editing window: an institution selector, the section pages with a hint line
 * under them, a protocol panel below them in a vertical splitter, and a status bar, all wired to
 * the data entry, live check and command helpers. The constructor only builds and connects; the
 * first show calls formShow, which opens the database and, from the first connection that works,
 * loads the form description and builds the pages, while later reconnections go through
 * dbActivate. A written value updates the saved-time label and schedules the live check, whose
 * marks go back to the pages and the violations button. Commands that may change data end the undo
 * history and reactivate the database, and closing flushes pending edits before the connection
 * closes. description_ is handed to the helpers in the constructor but assigned only in
 * openDatabase.
 */
#include "app/main/main_window.h"

#include "app/checks/protocol_controller.h"
#include "app/checks/protocol_panel.h"
#include "app/entry/data_entry.h"
#include "app/entry/entry_hint.h"
#include "app/entry/live_check.h"
#include "app/entry/section_page.h"
#include "app/entry/section_pages.h"
#include "app/entry/violation_marks.h"
#include "app/details/details_window.h"
#include "app/details/institution_list.h"
#include "app/exchange/backup_commands.h"
#include "app/exchange/file_changes_window.h"
#include "app/exchange/merge_window.h"
#include "app/exchange/output_commands.h"
#include "app/help/help_window.h"
#include "app/main/command_bar.h"
#include "app/main/program_event_filter.h"
#include "app/reports/about_box.h"
#include "app/reports/reports_window.h"
#include "app/ui/focus_style.h"
#include "app/ui/screen_fit.h"
#include "app/ui/user_dialogs.h"
#include "app/widgets/form_grid.h"
#include "app/widgets/institution_selector.h"
#include "app/ui/plain_text.h"
#include "core/db/database_type.h"
#include "core/db/institutions.h"
#include "core/exchange/file_changes.h"
#include "core/form/codes.h"
#include "core/platform/last_institution.h"
#include "core/platform/paths.h"
#include "core/startup/startup.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTime>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace kmt3::app {

namespace {

// Window title, set once in the constructor.
const QString kCaption = QStringLiteral("Форма № КМТ-3 (2012)");

// Below this height (points) the window is laid out for a small screen.
constexpr int kCompactHeight = 800;

}  // namespace

// The order of construction matters: env_ dereferences entry_, the pages take *env_,
// buildCommandBar reads liveCheck_, and the database is not opened here but on the first show.
MainWindow::MainWindow(ProgramFolder folder, Settings settings, db::Database db, QWidget* parent)
    : QMainWindow(parent), folder_(std::move(folder)), settings_(std::move(settings)), db_(std::move(db)) {
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(kCaption);
    watchKeyboard();
    keepWindowsOnScreen();
    useClearFocusStyle();
    entry_ = new DataEntry(db_, description_, this);
    liveCheck_ = new LiveCheck(db_, description_, this);
    // The checkable LiveCheck command is set to match this state once the bar exists.
    liveCheck_->setEnabled(settings_.liveCheck);
    env_ = std::make_unique<PageEnv>(PageEnv{db_, description_, *entry_});
    buildCommandBar();

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    auto* top = new QHBoxLayout;
    auto* selectorLabel = new QLabel(QStringLiteral("Выбрать О&У"), central);
    top->addWidget(selectorLabel);
    selector_ = new InstitutionSelector(central);
    selector_->setObjectName(QStringLiteral("InstitutionSelector"));
    // The buddy lets the label's Alt mnemonic move the keyboard to the selector.
    selectorLabel->setBuddy(selector_);
    top->addWidget(selector_, 1);
    layout->addLayout(top);
    infoPanel_ = plainLabel(new QLabel(central));
    infoPanel_->setObjectName(QStringLiteral("InfoPanel"));
    QFont bold = infoPanel_->font();
    bold.setBold(true);
    infoPanel_->setFont(bold);
    infoPanel_->setFrameShape(QFrame::StyledPanel);
    infoPanel_->setMinimumHeight(22);
    layout->addWidget(infoPanel_);

    splitter_ = new QSplitter(Qt::Vertical, central);
    splitter_->setObjectName(QStringLiteral("ProtocolSplitter"));
    // Neither pane can be dragged down to nothing, so the pages and the protocol list stay
    // reachable.
    splitter_->setChildrenCollapsible(false);
    // The pages, and under them the line that says why a key or a value was
    // refused.
    auto* entryPane = new QWidget(splitter_);
    entryPane->setObjectName(QStringLiteral("EntryPane"));
    auto* entryLayout = new QVBoxLayout(entryPane);
    entryLayout->setContentsMargins(0, 0, 0, 0);
    entryLayout->setSpacing(1);
    // The selector is read through a lambda, so the pages see the institution current when they
    // ask, not the one current now.
    pages_ = new SectionPages(*env_, [this] { return selector_->current(); }, entryPane);
    pages_->setUsesScrollButtons(true);
    hint_ = new EntryHint(entryPane);
    entryLayout->addWidget(pages_, 1);
    entryLayout->addWidget(hint_);
    protocol_ = new ProtocolPanel(splitter_);
    protocol_->setObjectName(QStringLiteral("ProtocolPanel"));
    protocol_->setFrameStyle(QFrame::Box);
    checks_ = new ProtocolController(db_, description_, folder_, protocol_, splitter_, this);
    // Activating a line of the protocol jumps to its cell, the same path compareWithOutputFile
    // uses.
    QObject::connect(checks_, &ProtocolController::violationActivated, this, &MainWindow::goToViolation);
    // Settings and the parent institution are passed as lambdas so each command reads them at the
    // moment it runs.
    outputs_ = new OutputCommands(
        OutputCommands::Context{db_, folder_, [this] { return settingsNow(); }, *checks_,
                                [this] { return currentParent(); }, this},
        this);
    // The first callback flushes pending totals before closing the connection, because they are
    // written through it, and ends the undo history; the second reopens through dbActivate.
    backups_ = new BackupCommands(BackupCommands::Context{db_, folder_, settings_, this,
                                                          [this] {
                                                              pages_->flushPendingTotals();
                                                              entry_->cut(QStringLiteral("восстановлена резервная копия"));
                                                              db_.close();
                                                          },
                                                          [this] { dbActivate(); }},
                                  this);
    // Set after backups_ exists, since outputs_ is built first.
    outputs_->setBackupWriter([this](const std::filesystem::path& p) { return backups_->makeBackup(p); });
    splitter_->addWidget(entryPane);
    splitter_->addWidget(protocol_);
    // Extra height goes to the pages; the protocol keeps its size when the window grows.
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 0);
    splitter_->setSizes({600, 192});
    // F1 in every window, the page keys and the wheel, across the program.
    events_ = new ProgramEventFilter(this, folder_, pages_, protocol_, this);
    qApp->installEventFilter(events_);
    layout->addWidget(splitter_, 1);
    setCentralWidget(central);

    // The status bar: the institution being edited, when a value was last
    // written, and the violations the marks show.
    editedLabel_ = plainLabel(new QLabel(this));
    editedLabel_->setObjectName(QStringLiteral("EditedInstitution"));
    savedLabel_ = new QLabel(this);
    savedLabel_->setObjectName(QStringLiteral("SavedLabel"));
    violationsButton_ = new QToolButton(this);
    violationsButton_->setObjectName(QStringLiteral("ViolationsButton"));
    violationsButton_->setAutoRaise(true);
    violationsButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    violationsButton_->setToolTip(QStringLiteral("Показать протокол контроля (F9)"));
    violationsButton_->hide();
    // The stretch of 1 pushes the violations button and the saved label to the right edge.
    statusBar()->addPermanentWidget(editedLabel_, 1);
    statusBar()->addPermanentWidget(violationsButton_);
    statusBar()->addPermanentWidget(savedLabel_);
    // The button runs the same Control command as F9.
    QObject::connect(violationsButton_, &QToolButton::clicked, this, [this] { command(QStringLiteral("Control"))->trigger(); });
    QObject::connect(entry_, &DataEntry::written, this, [this] {
        showSaved();
        // Once the grid has taken the mark off the cell written.
        QMetaObject::invokeMethod(this, &MainWindow::forgetCorrectedRefusal, Qt::QueuedConnection);
        liveCheck_->schedule(currentInstitution());
    });
    // Undo and Redo are enabled and captioned from the history each time it changes.
    QObject::connect(entry_, &DataEntry::historyChanged, this, &MainWindow::updateUndoCommands);
    // What the status bar says of the figures is the truth: nothing while a
    // value is typed, what became of the last one once its editor closed.
    QObject::connect(pages_, &SectionPages::valuePending, savedLabel_, &QLabel::clear);
    QObject::connect(pages_, &SectionPages::editorClosed, this, [this] { savedLabel_->setText(savedText_); });
    // Refusals never stop the typing: they are said under the grid, and the
    // cell stays marked.
    QObject::connect(pages_, &SectionPages::refused, this, [this](const QString& message) {
        hint_->showRefusal(message);
        savedText_ = QStringLiteral("Не записано");
        savedLabel_->setText(savedText_);
    });
    // A refused paste shows the hint but leaves the saved label as it is; a refused key gets its
    // own hint.
    QObject::connect(pages_, &SectionPages::pasteRefused, hint_, &EntryHint::showRefusal);
    QObject::connect(pages_, &SectionPages::keyRefused, hint_, &EntryHint::showKeyHint);
    QObject::connect(pages_, &SectionPages::totalsRebuilt, this,
                     [this] { liveCheck_->schedule(currentInstitution()); });
    QObject::connect(liveCheck_, &LiveCheck::marksChanged, this, [this](const std::shared_ptr<const ViolationMarks>& marks) {
        pages_->setMarks(marks);
        showMarks();
    });
    // Sets the commands for the empty history before any signal arrives.
    updateUndoCommands();

    // Closing the selector's list calls the pages' pageChange.
    QObject::connect(selector_, &InstitutionSelector::closedUp, pages_, &SectionPages::pageChange);
    QObject::connect(pages_, &SectionPages::infoChanged, this, [this](const QString& text, const QColor& color) {
        infoPanel_->setText(text);
        QPalette pal = infoPanel_->palette();
        pal.setColor(QPalette::WindowText, color);
        infoPanel_->setPalette(pal);
        // A page change follows every change of the institution: its
        // figures are checked for the marks.
        showEditedInstitution();
        forgetCorrectedRefusal();
        // Scheduled only when the live check last worked on another institution, so a change of
        // page within the same one does not run it again.
        if (liveCheck_->institution() != currentInstitution()) liveCheck_->schedule(currentInstitution());
    });
    // Database errors met by the pages are shown to the user as an error dialog.
    QObject::connect(pages_, &SectionPages::databaseError, this, &MainWindow::showMessage);
}

// Base-class and QObject child destruction run after the members db_ and description_ are
// destroyed, so the central widget is deleted here explicitly while they still exist.
MainWindow::~MainWindow() {
    qApp->removeEventFilter(events_);
    // The pages go first, while the connection and the form description they
    // draw on still exist, and without calling back into a window that is
    // going away.
    for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
    delete takeCentralWidget();
}

// Builds the bar from three tables: the menus, the commands, and the order of the bar's items.
// Shown::HeadOnly and Shown::BranchOnly follow the database type passed to setDatabaseType in
// openDatabase.
void MainWindow::buildCommandBar() {
    using Operation = OutputCommands::Operation;
    // Commands whose windows are not part of the program yet have no handler
    // and stay disabled.
    const std::vector<Menu> menus = {
        {QStringLiteral("OutputMenu"), QStringLiteral("&Выходной файл"), QStyle::SP_DialogSaveButton, Shown::HeadOnly},
        {QStringLiteral("ServiceMenu"), QStringLiteral("&Сервис"), QStyle::SP_FileDialogListView, Shown::Always},
        {QStringLiteral("PrintMenu"), QStringLiteral("&Печатные формы"), QStyle::SP_FileIcon, Shown::Always},
        {QStringLiteral("ControlMenu"), QStringLiteral("&Контроль"), QStyle::SP_DialogApplyButton, Shown::Always},
        {QStringLiteral("HelpMenu"), QStringLiteral("Спр&авка"), QStyle::SP_DialogHelpButton, Shown::Always},
    };
    // Each entry gives an id, caption, the menu it sits in (empty for the bar itself), icon, the
    // database type it is shown for, its handler and its keys. MakeXML and MakeForMainInst share
    // Ctrl+E and are shown for opposite database types. LiveCheck's trailing true makes it a
    // toggle whose handler reads its checked state.
    const std::vector<Command> commands = {
        {QStringLiteral("Details"), QStringLiteral("&Реквизиты"), {}, QStyle::SP_FileDialogDetailedView, Shown::Always,
         [this] { openDetails(); }, {QKeySequence(Qt::CTRL | Qt::Key_R)}},
        {QStringLiteral("Undo"), QStringLiteral("&Отменить"), {}, QStyle::SP_ArrowBack, Shown::Always,
         [this] { undoStep(false); }, {QKeySequence(Qt::CTRL | Qt::Key_Z)}},
        {QStringLiteral("Redo"), QStringLiteral("Пов&торить"), {}, QStyle::SP_ArrowForward, Shown::Always,
         [this] { undoStep(true); }, {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}},
        {QStringLiteral("LiveCheck"), QStringLiteral("Проверка при &вводе"), QStringLiteral("ControlMenu"),
         QStyle::SP_CustomBase, Shown::Always,
         [this] { liveCheck_->setEnabled(command(QStringLiteral("LiveCheck"))->isChecked()); }, {}, true},
        {QStringLiteral("MakeXML"), QStringLiteral("Сформировать &выходной файл"), QStringLiteral("OutputMenu"),
         QStyle::SP_CustomBase, Shown::HeadOnly, [this] { outputs_->OperationINOUT(Operation::FederalFile); },
         {QKeySequence(Qt::CTRL | Qt::Key_E)}},
        {QStringLiteral("MakeXMLAndSend"), QStringLiteral("Сформировать &копию выходного файла и отправить на сервер"),
         QStringLiteral("OutputMenu"), QStyle::SP_CustomBase, Shown::HeadOnly,
         [this] { outputs_->OperationINOUT(Operation::SendCopy); }},
        {QStringLiteral("MakeForMainInst"), QStringLiteral("Сформировать данные для &головного ОУ"),
         QStringLiteral("ServiceMenu"), QStyle::SP_CustomBase, Shown::BranchOnly,
         [this] { outputs_->OperationINOUT(Operation::HeadFile); }, {QKeySequence(Qt::CTRL | Qt::Key_E)}},
        {QStringLiteral("LoadDataFil"), QStringLiteral("Загрузить данные &филиала"), QStringLiteral("ServiceMenu"),
         QStyle::SP_CustomBase, Shown::HeadOnly, [this] { openMerge(); }},
        {QStringLiteral("MakeBackup"), QStringLiteral("Создать &резервную копию БД"), QStringLiteral("ServiceMenu"),
         QStyle::SP_CustomBase, Shown::Always, [this] { outputs_->OperationINOUT(Operation::Backup); }},
        {QStringLiteral("LoadFromBackup"), QStringLiteral("&Восстановить резервную копию БД"),
         QStringLiteral("ServiceMenu"), QStyle::SP_CustomBase, Shown::Always, [this] { backups_->loadFromBackup(); }},
        {QStringLiteral("LoadInstitutionList"), QStringLiteral("Загрузить список &учреждений…"),
         QStringLiteral("ServiceMenu"), QStyle::SP_CustomBase, Shown::HeadOnly,
         [this] {
             // When the list is not loaded nothing changes; otherwise the undo history is cut and
             // the database reactivated so the selector shows the new list.
             if (!loadInstitutionList(this, db_, folder_)) return;
             entry_->cut(QStringLiteral("загружен список учреждений"));
             dbActivate();
         }},
        {QStringLiteral("Report"), QStringLiteral("&Отчет"), QStringLiteral("PrintMenu"), QStyle::SP_CustomBase,
         Shown::Always,
         [this] {
             // Modal; the last argument tells the reports whether this is a branch database.
             ReportsWindow window(db_, description_, folder_, currentInstitution(), currentParent(),
                                  dbType_ == db::DatabaseType::Branch, this);
             window.exec();
         },
         {QKeySequence(Qt::CTRL | Qt::Key_P)}},
        {QStringLiteral("Control"), QStringLiteral("&Протокол контроля"), QStringLiteral("ControlMenu"),
         QStyle::SP_CustomBase, Shown::Always, [this] { checks_->runForInstitution(currentInstitution()); },
         {QKeySequence(Qt::Key_F9)}},
        {QStringLiteral("CompareWithOutputFile"), QStringLiteral("&Сравнить с выходным файлом"),
         QStringLiteral("ControlMenu"), QStyle::SP_CustomBase, Shown::Always, [this] { compareWithOutputFile(); }},
        {QStringLiteral("Help"), QStringLiteral("&Содержание F1"), QStringLiteral("HelpMenu"), QStyle::SP_CustomBase,
         Shown::Always, [this] { showHelp(this, folder_, helpTopic()); }},
        {QStringLiteral("About"), QStringLiteral("&О Программе"), QStringLiteral("HelpMenu"), QStyle::SP_CustomBase,
         Shown::Always,
         [this] {
             AboutBox box(settings_, QString::fromStdString(toUtf8(folder_.dir)), this);
             box.exec();
         }},
        {QStringLiteral("Exit"), QStringLiteral("В&ыйти"), {}, QStyle::SP_DialogCloseButton, Shown::Always,
         [this] { close(); }},
    };
    // The bar's order by menu id or command id; the empty entries mark the breaks between groups.
    const std::vector<BarEntry> layout = {
        {{}, QStringLiteral("Details")},     {},
        {{}, QStringLiteral("Undo")},        {{}, QStringLiteral("Redo")},        {},
        {QStringLiteral("OutputMenu"), {}},  {QStringLiteral("ServiceMenu"), {}}, {},
        {QStringLiteral("PrintMenu"), {}},   {QStringLiteral("ControlMenu"), {}}, {},
        {QStringLiteral("HelpMenu"), {}},    {},
        {{}, QStringLiteral("Exit")},
    };
    bar_ = new CommandBar(menus, commands, layout, [this] { checkBrowse(); }, this);
    addToolBar(Qt::TopToolBarArea, bar_);
    // Matches the toggle to the state the settings gave the live check.
    bar_->action(QStringLiteral("LiveCheck"))->setChecked(liveCheck_->isEnabled());
    // F6 and Shift+F6: the keyboard to the next or the previous part of the
    // window, as in the platform's other programs; F8: to the list of
    // violations of the protocol (the check runs first when none is shown).
    QObject::connect(new QShortcut(QKeySequence(Qt::Key_F6), this), &QShortcut::activated, this, [this] { focusPane(1); });
    QObject::connect(new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6), this), &QShortcut::activated, this,
                     [this] { focusPane(-1); });
    // The second visibility test is separate from the first because the check run just above may
    // or may not have shown the panel; focus moves only if it did.
    QObject::connect(new QShortcut(QKeySequence(Qt::Key_F8), this), &QShortcut::activated, this, [this] {
        checkBrowse();
        if (!protocol_->isVisible()) checks_->runForInstitution(currentInstitution());
        if (protocol_->isVisible()) protocol_->violations()->setFocus(Qt::ShortcutFocusReason);
    });
    // F1: the guide at the page for what the user is doing.
    auto* helpKey = new QShortcut(QKeySequence(Qt::Key_F1), this);
    // Pending edits are posted first, so the topic follows the state after them.
    QObject::connect(helpKey, &QShortcut::activated, this, [this] {
        checkBrowse();
        showHelp(this, folder_, helpTopic());
    });
}

// Callers use the result without a null test, so id must be one from the table in buildCommandBar.
QAction* MainWindow::command(const QString& id) const { return bar_->action(id); }

// Order of the panes: the bar's first button, the selector, the tab bar, the checked visible radio
// button of the active page, its visible grids, then the protocol list when shown; the bar counts
// as one pane however many buttons it has.
std::vector<QWidget*> MainWindow::panes() const {
    std::vector<QWidget*> list;
    const auto buttons = bar_->buttons();
    if (!buttons.isEmpty()) list.push_back(buttons.front());
    list.push_back(selector_);
    list.push_back(pages_->tabBar());
    if (auto* page = activePage()) {
        // The form of study picked, then the grids of the page.
        for (auto* radio : page->findChildren<QRadioButton*>())
            if (radio->isChecked() && radio->isVisible()) list.push_back(radio);
        for (FormGrid* grid : page->grids())
            if (grid != nullptr && grid->isVisible()) list.push_back(grid->view());
    }
    if (protocol_->isVisible()) list.push_back(protocol_->violations());
    return list;
}

void MainWindow::focusPane(int step) {
    checkBrowse();
    const auto list = panes();
    if (list.empty()) return;
    // The pane that holds the keyboard now (a grid's editor is its grid's).
    const QWidget* focus = QApplication::focusWidget();
    int at = -1;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const QWidget* pane = list[i];
        const bool bar = i == 0 && focus != nullptr && bar_->isAncestorOf(focus);
        if (bar || focus == pane || (focus != nullptr && pane->isAncestorOf(focus))) at = static_cast<int>(i);
    }
    const int n = static_cast<int>(list.size());
    // Wraps both ways: with 5 panes, at 4 and step 1 gives 0, and at 0 and step -1 gives (-1 % 5 +
    // 5) % 5 = 4. With no match, forward starts at the first pane and backward at the last.
    const int next = at < 0 ? (step > 0 ? 0 : n - 1) : ((at + step) % n + n) % n;
    QWidget* pane = list[static_cast<std::size_t>(next)];
    // A grid is entered on a cell: its cursor, else its first that takes typing.
    if (auto* view = qobject_cast<FormGridView*>(pane); view != nullptr && !view->currentIndex().isValid() &&
                                                        view->model() != nullptr && view->model()->rowCount() > 0) {
        // The first cell if it is editable, else the next editable one after it; if there is none,
        // the first cell anyway.
        const QModelIndex first = view->model()->index(0, 0);
        const QModelIndex cell = (view->model()->flags(first) & Qt::ItemIsEditable) ? first : view->nextEditable(first, true);
        view->setCurrentIndex(cell.isValid() ? cell : first);
    }
    pane->setFocus(Qt::ShortcutFocusReason);
}

// Focus inside the visible protocol gives the control topic; else the active page's section; else
// the contents.
QString MainWindow::helpTopic() const {
    const QWidget* focus = QApplication::focusWidget();
    if (focus != nullptr && protocol_->isVisible() && protocol_->isAncestorOf(focus)) return kControlTopic;
    if (const auto* page = activePage()) return sectionTopic(page->sectionId());
    return kContentsTopic;
}

// formShow runs only on the first show; showing the window again, for instance after a minimize,
// opens nothing.
void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!shown_) {
        shown_ = true;
        formShow();
    }
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // A laptop's screen at 125 or 150 %: the bar and the pages make room
    // for the grids' rows.
    const bool compact = height() < kCompactHeight;
    if (compact == compact_) return;
    compact_ = compact;
    bar_->setCompact(compact);
    pages_->setCompact(compact);
    // The panel says what the page's tab and its form of study say.
    infoPanel_->setVisible(!compact);
}

// The protocol stays hidden until a check shows it; an already open connection is kept.
void MainWindow::formShow() {
    protocol_->hide();
    openDatabase(false);
    showEditedInstitution();
}

// Always reconnects, unlike the first open; returns whether the connection succeeded.
bool MainWindow::dbActivate() {
    const bool ok = openDatabase(true);
    // The pages show the database as it now is: without a connection, no
    // figures at all (the old ones would look as if they could be typed into).
    pages_->pageChange();
    if (!ok) {
        savedLabel_->clear();
        showEditedInstitution();
    }
    // The figures may have changed underneath: the marks are checked again.
    liveCheck_->schedule(currentInstitution());
    return ok;
}

// Returns guarded's result: true when the body ran without error. reopen forces a fresh
// connection; otherwise one is made only when none is open.
bool MainWindow::openDatabase(bool reopen) {
    return guarded(
        [&] {
            // The old connection is closed before the new handle replaces it.
            if (reopen || !db_.isOpen()) {
                db_.close();
                db_ = db::Database::open(folder_.database(), settings_.databasePassword, {settings_.databaseWait()});
            }
            dbType_ = db::databaseType(db_);
            // 1 for a branch database, 0 for every other type.
            bar_->setDatabaseType(dbType_ == db::DatabaseType::Branch ? 1 : 0);
            selector_->setInstitutions(db::listInstitutions(db_));
            if (std::filesystem::exists(folder_.lastInstitutionFile()))
                selector_->locate(readLastInstitution(folder_.lastInstitutionFile()).value_or(-1));
            else
                selector_->locate(1);
            // The pages are built once, from the first database that opens; they
            // hold on to the description, which a later reconnection keeps.
            if (pages_->count() == 0) {
                // Loaded only here, before the first build, so the pages and helpers given
                // description_ in the constructor find it filled. build returns the fields of the
                // description that the data table lacks, listed one per line in the warning.
                description_ = form::FormDescription::load(db_, form::kFormId);
                const QStringList unknown = pages_->build();
                if (!unknown.isEmpty())
                    showError(this,
                              QStringLiteral("В описании формы указаны поля, которых нет в таблице данных; эти "
                                             "столбцы не показаны:\r\n") +
                                  unknown.join(QStringLiteral("\r\n")),
                              UserDialogs::Icon::Warning);
            }
        },
        [this](const Message& why) {
            // On failure the selector is emptied, so no institution is current and
            // currentInstitution returns -1.
            db_.close();
            selector_->setInstitutions({});
            showConnectionError(this, why);
        });
}

void MainWindow::showMessage(const QString& text) { showError(this, text); }

// Ends the undo history only when run changed data, judged by SQLite's total_changes(), the count
// of rows changed on this connection. Example: 120 before and 123 after cuts with why; with the
// connection closed both reads give -1 and nothing is cut.
template <typename Run>
void MainWindow::changingData(const QString& why, Run&& run) {
    auto changes = [this] { return db_.isOpen() ? db_.scalarInt("SELECT total_changes()", 0) : -1; };
    const auto before = changes();
    run();
    if (changes() != before) entry_->cut(why);
}

// Reactivates the database after the window closes, whether or not anything changed, so the
// selector and pages reflect the edited details. The window's callback remembers the current
// institution.
void MainWindow::openDetails() {
    changingData(QStringLiteral("изменены реквизиты"), [this] {
        DetailsWindow window(DetailsWindow::Context{db_, folder_,
                                                    [this] {
                                                        if (const auto* inst = selector_->current())
                                                            rememberInstitution(inst->id);
                                                    }},
                             this);
        window.exec();
    });
    dbActivate();
}

// Same pattern as openDetails: the history is cut only if rows changed, and the database is
// reactivated either way.
void MainWindow::openMerge() {
    changingData(QStringLiteral("загружены данные филиала"), [this] {
        MergeWindow window(
            MergeWindow::Context{db_, folder_, [this] { return settingsNow(); }, [this] { return currentParent(); }},
            this);
        window.exec();
    });
    dbActivate();
}

// redo picks the direction; a closed database or a failure inside guarded does nothing more.
void MainWindow::undoStep(bool redo) {
    if (!db_.isOpen()) return;
    const int institution = currentInstitution();
    entry::UndoResult result;
    if (!guarded(this, [&] { result = redo ? entry_->redo(institution) : entry_->undo(institution); })) return;
    switch (result.status) {
    // Done shows the cell that changed; Nothing goes to the status bar for five seconds; every
    // other status is a warning dialog.
    case entry::UndoStatus::Done: pages_->showStep(*result.step); break;
    case entry::UndoStatus::Nothing:
        statusBar()->showMessage(redo ? QStringLiteral("Нечего повторять.") : QStringLiteral("Нечего отменять."), 5000);
        break;
    default:
        showNotice(this, QString::fromStdString(result.message), UserDialogs::Icon::Warning);
        // Another copy of the program changed the figures: the page shows
        // what the database now holds, with its marks.
        if (result.status == entry::UndoStatus::Changed) {
            pages_->pageChange();
            liveCheck_->schedule(currentInstitution());
        }
        break;
    }
}

// Each tooltip is the caption, then ": " and the step's own description when there is one, then
// the key in brackets.
void MainWindow::updateUndoCommands() {
    const auto& history = entry_->history();
    auto set = [this](const QString& id, const QString& caption, bool enabled, const entry::EditStep* step,
                      const QString& key) {
        QAction* action = command(id);
        action->setEnabled(enabled);
        action->setToolTip(caption + (step != nullptr ? QStringLiteral(": ") + QString::fromStdString(step->what()) : QString()) +
                           QStringLiteral(" (") + key + QStringLiteral(")"));
    };
    set(QStringLiteral("Undo"), QStringLiteral("&Отменить"), history.canUndo(), history.nextUndo(), QStringLiteral("Ctrl+Z"));
    set(QStringLiteral("Redo"), QStringLiteral("Пов&торить"), history.canRedo(), history.nextRedo(), QStringLiteral("Ctrl+Y"));
}

// savedText_ keeps the text so the label can be restored after an edit clears it.
void MainWindow::showSaved() {
    savedText_ = QStringLiteral("Сохранено ") + QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    savedLabel_->setText(savedText_);
}

// The hint stays while the active page still marks a refused cell; it is cleared once none is
// marked or no page is active.
void MainWindow::forgetCorrectedRefusal() {
    const auto* page = activePage();
    if (hint_->showsRefusal() && (page == nullptr || !page->showsRefusedCells())) hint_->clearRefusal();
}

// The button shows only while the live check is on and its marks belong to an institution (id 0 or
// above); the icon appears only when there is at least one violation.
void MainWindow::showMarks() {
    const auto& marks = liveCheck_->marks();
    const bool shown = liveCheck_->isEnabled() && marks != nullptr && marks->institution() >= 0;
    violationsButton_->setVisible(shown);
    if (!shown) return;
    violationsButton_->setText(QStringLiteral("&Нарушений: %1").arg(marks->count()));
    violationsButton_->setIcon(marks->count() > 0 ? violationIcon() : QIcon());
}

// Three texts: the institution's name, none chosen, or no connection to the database.
void MainWindow::showEditedInstitution() {
    const auto* inst = selector_->current();
    if (inst != nullptr)
        editedLabel_->setText(QStringLiteral("ОУ: ") + QString::fromStdString(inst->name));
    else
        editedLabel_->setText(db_.isOpen() ? QStringLiteral("ОУ не выбрано")
                                           : QStringLiteral("ОУ не открыто: нет подключения к базе данных"));
}

// Branch databases start the file dialog in the submit folder, others in the output folder.
// Nothing happens without a chosen institution or an open connection.
void MainWindow::compareWithOutputFile() {
    const auto* institution = selector_->current();
    if (institution == nullptr || !db_.isOpen()) return;
    const auto start =
        dbType_ == db::DatabaseType::Branch ? folder_.submitDataFolder() : folder_.outputDataFolder();
    Settings settings;
    if (!guarded(this, [&] { settings = settingsNow(); })) return;
    // The archive made last, else the one the user names.
    const auto last = exchange::lastOutputArchive(folder_, settings.archivePassword);
    if (!last.sameTime.empty()) app::showMessage(this, exchange::sameTimeArchivesMessage(last));
    auto archive = last.archive;
    if (!archive) {
        const QString path = dialogs().openFile(this, QStringLiteral("Выходной файл для сравнения"),
                                                QString::fromStdString(toUtf8(start)), QStringLiteral("Выходной файл (*.zip)"));
        if (path.isEmpty()) return;
        archive = fromUtf8(path.toStdString());
    }
    std::optional<exchange::CellChange> chosen;
    {
        // The window lives in its own block so it is closed and gone before the jump to the chosen
        // cell.
        FileChangesWindow window(FileChangesWindow::Context{db_, description_, settings.archivePassword, institution->id,
                                                            QString::fromStdString(institution->name), start},
                                 this);
        window.compare(*archive);
        window.exec();
        chosen = window.chosen();
    }
    if (!chosen) return;
    // The chosen change is dressed as a protocol record so goToViolation handles it exactly like a
    // line of the protocol.
    checks::ProtocolRecord cell;
    cell.id = institution->id;
    cell.formId = form::kFormId;
    cell.vo = chosen->vo;
    cell.section = chosen->section;
    cell.strk = chosen->row;
    cell.dicVal = chosen->dicVal;
    cell.cell = {chosen->section, chosen->row, chosen->column};
    goToViolation(cell);
}

SectionPage* MainWindow::page(int sectionId) const { return pages_->page(sectionId); }

SectionPage* MainWindow::activePage() const { return pages_->activePage(); }

// -1 when no institution is chosen; currentParent below does the same.
int MainWindow::currentInstitution() const {
    const auto* c = selector_->current();
    return c != nullptr ? c->id : -1;
}

int MainWindow::currentParent() const {
    const auto* c = selector_->current();
    return c != nullptr ? c->parentId : -1;
}

int MainWindow::currentVo() const { return pages_->studyForm(); }

void MainWindow::checkBrowse() { pages_->checkBrowse(); }

// Pending edits are posted first; the selector moves only when the record belongs to another
// institution, and room is made only if showCell found a grid.
void MainWindow::goToViolation(const checks::ProtocolRecord& record) {
    checkBrowse();
    if (record.id != currentInstitution()) selector_->locate(record.id);
    if (FormGrid* grid = pages_->showCell(record)) makeRoomFor(grid);
}

// Grows the grid through the vertical splitters above it until the current cell's row and its
// neighbours fit, taking height from the other panes down to their minimum.
void MainWindow::makeRoomFor(FormGrid* grid) {
    FormGridView* view = grid->view();
    const QModelIndex cell = view->currentIndex();
    if (!cell.isValid()) return;
    // The page just shown is laid out before it is measured.
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The height the grid needs: its titles, the cell's row and its two
    // neighbours, a scroll bar and the footer.
    const int rows = view->model()->rowCount();
    int needed = view->horizontalHeader()->sizeHint().height() + 2 * view->frameWidth() +
                 view->horizontalScrollBar()->sizeHint().height();
    for (int r = std::max(0, cell.row() - 1); r <= std::min(rows - 1, cell.row() + 1); ++r) needed += view->rowHeight(r);
    // The footer's height is the part of the grid not taken by its view.
    if (grid->isFooterVisible()) needed += grid->height() - view->height();
    // The splitters between the grid and the window, nearest first; a
    // splitter that grows may share its gain with the grid's neighbours, so
    // the walk is repeated while it gains.
    for (int pass = 0; pass < 3 && grid->height() < needed; ++pass) {
        // At most three passes, and a pass that gains nothing stops the walk.
        const int before = grid->height();
        for (QWidget* w = grid; w != nullptr && w != this && grid->height() < needed; w = w->parentWidget()) {
            auto* splitter = qobject_cast<QSplitter*>(w->parentWidget());
            if (splitter == nullptr || splitter->orientation() != Qt::Vertical) continue;
            const int index = splitter->indexOf(w);
            QList<int> sizes = splitter->sizes();
            int left = needed - grid->height();
            // Panes are taken from the last one back, skipping the grid's own and collapsed ones.
            // Example: the grid needs 50 more and the protocol has 192 with a least of 120, so it
            // gives min(72, 50) = 50.
            for (int i = static_cast<int>(sizes.size()) - 1; i >= 0 && left > 0; --i) {
                if (i == index || sizes[i] == 0) continue;
                QWidget* other = splitter->widget(i);
                int least = other->minimumSizeHint().height();
                if (other == protocol_) least = std::max(least, protocolLeastHeight());
                const int give = std::clamp(sizes[i] - least, 0, left);
                sizes[i] -= give;
                sizes[index] += give;
                left -= give;
            }
            // Each splitter is applied and laid out at once, so the next level up measures the
            // grid's new height.
            splitter->setSizes(sizes);
            QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        }
        if (grid->height() == before) break;
    }
    view->scrollTo(cell);
}

int MainWindow::protocolLeastHeight() const {
    // Its tool bar and the header and three lines of its list of violations.
    const auto* list = protocol_->violations();
    // Example: with a font 16 high a line is 20; with 60 taken by the panel outside the list's
    // viewport the least height is 60 + 3 × 20 = 120.
    const int line = list->fontMetrics().height() + 4;
    return protocol_->height() - list->viewport()->height() + 3 * line;
}

// The error handler is empty, so a failed write leaves the window as it is.
void MainWindow::rememberInstitution(int id) {
    // Which institution comes first next time is a convenience: a file that
    // cannot be written is in the event log, and the work goes on.
    guarded([&] { writeLastInstitution(folder_.lastInstitutionFile(), id); }, [](const Message&) {});
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Nothing typed is lost: post a pending edit, rebuild the totals.
    checkBrowse();
    // Totals are flushed and the institution remembered before the connection closes, since both
    // need it; the event stays accepted and the window closes.
    pages_->flushPendingTotals();
    if (const auto* inst = selector_->current()) rememberInstitution(inst->id);
    db_.close();
    QMainWindow::closeEvent(event);
}

}  // namespace kmt3::app
