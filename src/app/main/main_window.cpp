#include "app/main/main_window.h"

#include "app/checks/protocol_panel.h"
#include "app/checks/protocol_source.h"
#include "app/entry/built_page.h"
#include "app/entry/data_rows_model.h"
#include "app/entry/fixed_page.h"
#include "app/main/institution_selector.h"
#include "app/main/user_dialogs.h"
#include "app/widgets/form_grid.h"
#include "app/widgets/form_grid_delegate.h"
#include "core/checks/check_messages.h"
#include "core/checks/check_run.h"
#include "core/db/db_error.h"
#include "core/entry/classifier_pages.h"
#include "core/platform/paths.h"
#include "reports/report_preview.h"
#include "reports/report_renderer.h"
#include "core/db/institutions.h"
#include "core/db/startup.h"
#include "core/entry/totals_recomputation.h"
#include "core/form/codes.h"
#include "core/platform/last_institution.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QWheelEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kmt3::app {

namespace {

const QString kCaption = QStringLiteral("Форма № КМТ-3 (2012)");
const QString kError = QStringLiteral("Ошибка");

QColor voColor(int vo) {
    switch (vo) {
    case 1: return QColor(0x00, 0x00, 0xFF);  // blue
    case 3: return QColor(0x00, 0x80, 0x80);  // teal
    case 5: return QColor(0x80, 0x00, 0x80);  // purple
    case 7: return QColor(0x00, 0x80, 0x00);  // green
    default: return QColor(0x80, 0x00, 0x00);  // maroon
    }
}

}  // namespace

MainWindow::MainWindow(ProgramFolder folder, Settings settings, QWidget* parent)
    : QMainWindow(parent), folder_(std::move(folder)), settings_(std::move(settings)) {
    setObjectName(QStringLiteral("TfrmData"));
    setWindowTitle(kCaption);
    env_ = std::make_unique<PageEnv>(PageEnv{db_, description_});
    buildCommandBar();

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Выбрать ОУ"), central));
    List_Inst = new InstitutionSelector(central);
    List_Inst->setObjectName(QStringLiteral("List_Inst"));
    top->addWidget(List_Inst, 1);
    layout->addLayout(top);
    PanelInfo = new QLabel(central);
    PanelInfo->setObjectName(QStringLiteral("PanelInfo"));
    QFont bold = PanelInfo->font();
    bold.setBold(true);
    PanelInfo->setFont(bold);
    PanelInfo->setFrameShape(QFrame::StyledPanel);
    PanelInfo->setMinimumHeight(22);
    layout->addWidget(PanelInfo);

    cxSplitter1 = new QSplitter(Qt::Vertical, central);
    cxSplitter1->setObjectName(QStringLiteral("cxSplitter1"));
    cxSplitter1->setChildrenCollapsible(false);
    cxPageControl1 = new QTabWidget(cxSplitter1);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    cxPageControl1->setUsesScrollButtons(true);
    protocol_ = new ProtocolPanel(cxSplitter1);
    Panel_ReportVerification = protocol_;
    Panel_ReportVerification->setObjectName(QStringLiteral("Panel_ReportVerification"));
    protocol_->setFrameStyle(QFrame::Box);
    connect(protocol_, &ProtocolPanel::closeRequested, this, &MainWindow::hideProtocol);
    connect(protocol_, &ProtocolPanel::violationActivated, this, &MainWindow::goToViolation);
    cxSplitter1->addWidget(cxPageControl1);
    cxSplitter1->addWidget(Panel_ReportVerification);
    cxSplitter1->setStretchFactor(0, 1);
    cxSplitter1->setStretchFactor(1, 0);
    cxSplitter1->setSizes({600, 192});
    qApp->installEventFilter(this);
    layout->addWidget(cxSplitter1, 1);
    setCentralWidget(central);

    connect(List_Inst, &InstitutionSelector::closedUp, this, &MainWindow::pageChange);
    connect(cxPageControl1, &QTabWidget::currentChanged, this, [this] {
        if (!inPageChange_) pageChange();
    });
}

MainWindow::~MainWindow() {
    qApp->removeEventFilter(this);
    // The pages go first, while the connection and the form description they
    // draw on still exist, and without calling back into a window that is
    // going away.
    for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
    delete takeCentralWidget();
}

QAction* MainWindow::addCommand(QToolBar* bar, const QString& name, const QString& caption,
                                QStyle::StandardPixmap icon, bool enabled) {
    auto* action = bar->addAction(style()->standardIcon(icon), caption);
    action->setObjectName(name);
    action->setToolTip(caption);
    action->setEnabled(enabled);
    commands_[name] = action;
    return action;
}

QAction* MainWindow::menuCommand(const QString& name, const QString& caption, bool enabled) {
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    action->setToolTip(caption);
    action->setEnabled(enabled);
    commands_[name] = action;
    return action;
}

QAction* MainWindow::addMenu(QToolBar* bar, const QString& name, const QString& caption,
                             QStyle::StandardPixmap icon, const std::vector<QAction*>& items) {
    auto* button = new QToolButton(bar);
    button->setObjectName(name);
    button->setText(caption);
    button->setToolTip(caption);
    button->setIcon(style()->standardIcon(icon));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(button);
    menu->setToolTipsVisible(true);
    for (auto* a : items) menu->addAction(a);
    button->setMenu(menu);
    auto* entry = bar->addWidget(button);
    entry->setObjectName(name + QStringLiteral("_entry"));
    menus_[name] = entry;
    return entry;
}

void MainWindow::buildCommandBar() {
    bar_ = new QToolBar(this);
    bar_->setObjectName(QStringLiteral("dxBarManager1Bar1"));
    bar_->setMovable(false);
    bar_->setFloatable(false);
    bar_->setContextMenuPolicy(Qt::PreventContextMenu);
    bar_->setIconSize(QSize(32, 32));
    bar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    addToolBar(Qt::TopToolBarArea, bar_);

    // Commands whose windows are not part of the program yet stay disabled.
    addCommand(bar_, QStringLiteral("dxBarButtonInfo"), QStringLiteral("Реквизиты"), QStyle::SP_FileDialogDetailedView, false);
    bar_->addSeparator();
    addMenu(bar_, QStringLiteral("dxBarSubItem5"), QStringLiteral("Выходной файл"), QStyle::SP_DialogSaveButton,
            {menuCommand(QStringLiteral("dxBarButtonMakeXML"), QStringLiteral("Сформировать выходной файл"), false),
             menuCommand(QStringLiteral("dxBarButtonMakeXMLAndSend"),
                         QStringLiteral("Сформировать копию выходного файла и отправить на сервер"), false)});
    addMenu(bar_, QStringLiteral("dxBarSubItem1"), QStringLiteral("Сервис"), QStyle::SP_FileDialogListView,
            {menuCommand(QStringLiteral("dxBarButtonMakeForMainInst"), QStringLiteral("Сформировать данные для головного ОУ"), false),
             menuCommand(QStringLiteral("dxBarButtonLoadDataFil"), QStringLiteral("Загрузить данные филиала"), false),
             menuCommand(QStringLiteral("dxBarButton_MakeBackup"), QStringLiteral("Создать резервную копию БД"), false),
             menuCommand(QStringLiteral("dxBarButtonLoadFromBackup"), QStringLiteral("Восстановить резервную копию БД"), false)});
    bar_->addSeparator();
    addMenu(bar_, QStringLiteral("dxBarSubItem2"), QStringLiteral("Печатные формы"), QStyle::SP_FileIcon,
            {menuCommand(QStringLiteral("dxBarButtonReport"), QStringLiteral("Отчет"), false)});
    addMenu(bar_, QStringLiteral("dxBarSubItem3"), QStringLiteral("Контроль"), QStyle::SP_DialogApplyButton,
            {menuCommand(QStringLiteral("dxBarButtonControl"), QStringLiteral("Протокол контроля"), true)});
    connect(commands_[QStringLiteral("dxBarButtonControl")], &QAction::triggered, this,
            &MainWindow::dxBarButtonControlClick);
    bar_->addSeparator();
    addMenu(bar_, QStringLiteral("dxBarSubItem4"), QStringLiteral("Справка"), QStyle::SP_DialogHelpButton,
            {menuCommand(QStringLiteral("dxBarButtonHelp"), QStringLiteral("Содержание F1"), false),
             menuCommand(QStringLiteral("dxBarButtonAbout"), QStringLiteral("О Программе"), false)});
    bar_->addSeparator();
    auto* exit = addCommand(bar_, QStringLiteral("dxBarLargeButton9"), QStringLiteral("Выйти"),
                            QStyle::SP_DialogCloseButton, true);
    connect(exit, &QAction::triggered, this, [this] {
        checkBrowse();
        close();
    });
}

QAction* MainWindow::command(const QString& objectName) const {
    if (const auto it = commands_.find(objectName); it != commands_.end()) return it->second;
    if (const auto it = menus_.find(objectName); it != menus_.end()) return it->second;
    return nullptr;
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!shown_) {
        shown_ = true;
        formShow();
    }
}

void MainWindow::formShow() {
    Panel_ReportVerification->hide();
    dbActivate();
    const bool branch = dbType_ == 1;
    menus_[QStringLiteral("dxBarSubItem5")]->setVisible(!branch);
    commands_[QStringLiteral("dxBarButtonLoadDataFil")]->setVisible(!branch);
    commands_[QStringLiteral("dxBarButtonMakeForMainInst")]->setVisible(branch);
    buildPages();
}

bool MainWindow::dbActivate() {
    try {
        db_.close();
        db_ = db::Database::open(folder_.database(), settings_.databasePassword);
        dbType_ = db::databaseType(db_);
        description_ = form::FormDescription::load(db_, form::kFormId);
        List_Inst->setInstitutions(db::listInstitutions(db_));
        const auto remembered = readLastInstitution(folder_.lastInstitutionFile());
        if (std::filesystem::exists(folder_.lastInstitutionFile()))
            List_Inst->locate(remembered.value_or(-1));
        else
            List_Inst->locate(1);
        return true;
    } catch (const std::exception& e) {
        db_.close();
        List_Inst->setInstitutions({});
        dialogs().message(this, QString::fromUtf8(db::kConnectErrorPrefix) + QString::fromUtf8(e.what()), kError,
                          UserDialogs::Icon::Warning);
        return false;
    }
}

void MainWindow::buildPages() {
    inPageChange_ = true;
    for (int s : {3, 4, 5, 12, 13}) {
        auto* page = new FixedPage(*env_, *fixedPageDesign(s), cxPageControl1);
        page->setObjectName(QStringLiteral("TS_%1").arg(QString::fromLatin1(form::sectionNumber(s).data()).replace(QLatin1Char('.'), QLatin1Char('_'))));
        cxPageControl1->addTab(page, page->caption());
        connectPage(page);
    }
    dataGrid();
    cxPageControl1->setCurrentIndex(0);
    inPageChange_ = false;
    pageChange();
}

void MainWindow::dataGrid() {
    QStringList unknown;
    for (const auto& section : description_.sections()) {
        if (section.type != 2 || isFixedSection(section.id)) continue;
        auto* page = new BuiltPage(*env_, section, cxPageControl1);
        const int at = std::min(section.id - 1, cxPageControl1->count());
        cxPageControl1->insertTab(at, page, page->caption());
        connectPage(page);
        for (const auto& u : page->unknownFields())
            unknown << QStringLiteral("Раздел %1: %2").arg(QString::fromUtf8(form::sectionNumber(section.id).data()), u);
    }
    if (!unknown.isEmpty())
        dialogs().message(this,
                          QStringLiteral("В описании формы указаны поля, которых нет в таблице данных; эти столбцы "
                                         "не показаны:\r\n") + unknown.join(QStringLiteral("\r\n")),
                          kError, UserDialogs::Icon::Warning);
}

void MainWindow::connectPage(SectionPage* page) {
    connect(page, &SectionPage::pageChanged, this, &MainWindow::pageChange);
    connect(page, &SectionPage::gridLeft, this, &MainWindow::checkBrowse);
    connect(page, &SectionPage::refused, this, &MainWindow::showMessage);
    connect(page, &SectionPage::databaseError, this, &MainWindow::showDatabaseError);
    connect(page, &SectionPage::pasteRefused, this, [this](const QString& text) {
        dialogs().message(this, text, QStringLiteral("Сообщение"), UserDialogs::Icon::Warning);
    });
    if (auto* fixed = qobject_cast<FixedPage*>(page)) {
        connect(fixed, &FixedPage::specialityRowsChanged, this, [this] {
            checkBrowse();
            pageChange();
        });
    }
}

void MainWindow::showMessage(const QString& text) { dialogs().message(this, text, kError, UserDialogs::Icon::Error); }

void MainWindow::showDatabaseError(const QString& text) {
    dialogs().message(this, text, kError, UserDialogs::Icon::Error);
}

SectionPage* MainWindow::page(int sectionId) const {
    for (int i = 0; i < cxPageControl1->count(); ++i)
        if (auto* p = qobject_cast<SectionPage*>(cxPageControl1->widget(i)); p != nullptr && p->sectionId() == sectionId)
            return p;
    return nullptr;
}

SectionPage* MainWindow::activePage() const { return qobject_cast<SectionPage*>(cxPageControl1->currentWidget()); }

int MainWindow::currentInstitution() const {
    const auto* c = List_Inst->current();
    return c != nullptr ? c->id : -1;
}

int MainWindow::currentParent() const {
    const auto* c = List_Inst->current();
    return c != nullptr ? c->parentId : -1;
}

void MainWindow::pageChange() {
    if (inPageChange_) return;
    inPageChange_ = true;
    const auto* inst = List_Inst->current();
    // Section 1.2 (the branches) only for the head institution.
    cxPageControl1->setTabEnabled(1, inst != nullptr && inst->isHead());
    SectionPage* page = activePage();
    if (page == nullptr) {
        inPageChange_ = false;
        return;
    }
    // Leaving a page of speciality rows rebuilds the totals it fed, whatever
    // took the user away (another page, form of study or institution).
    if (pendingTotals_) {
        recomputeTotals(pendingTotals_->first, pendingTotals_->second);
        pendingTotals_.reset();
    }
    page->setUpdatesEnabled(false);
    const int tag = page->sectionId();
    if (tag == 1 || tag == 2 || (tag >= 15 && tag <= 18)) {
        vo_ = 0;
    } else if (const int picked = page->studyForm(); picked > 0) {
        vo_ = picked;
    }
    PanelInfo->setText(page->caption() + QString::fromUtf8(form::voLabel(vo_).data()));
    QPalette pal = PanelInfo->palette();
    pal.setColor(QPalette::WindowText, voColor(vo_));
    PanelInfo->setPalette(pal);
    try {
        if (inst != nullptr && db_.isOpen()) {
            page->bind(inst->id, vo_);
            if (page->onSpecialityPage()) pendingTotals_ = std::make_pair(inst->id, vo_);
        } else
            page->clear();
    } catch (const std::exception& e) {
        page->clear();
        showDatabaseError(QString::fromUtf8(e.what()));
    }
    page->setUpdatesEnabled(true);
    inPageChange_ = false;
}

void MainWindow::checkBrowse() {
    SectionPage* page = activePage();
    if (page == nullptr) return;
    // End a pending edit: post what was typed.
    for (auto* grid : page->grids())
        if (grid != nullptr) grid->view()->endEdit();
    if (page->onSpecialityPage()) recomputeTotals(currentInstitution(), vo_);
}

void MainWindow::recomputeTotals(int institution, int vo) {
    if (institution < 0 || !db_.isOpen()) return;
    try {
        entry::updateDataR(db_, institution, vo);
    } catch (const std::exception& e) {
        showDatabaseError(QString::fromUtf8(e.what()));
    }
}

void MainWindow::hideProtocol() {
    protocol_->hide();
    protocol_->clear();
}

namespace {

UserDialogs::Icon iconOf(checks::MessageIcon icon) {
    switch (icon) {
    case checks::MessageIcon::Information: return UserDialogs::Icon::Information;
    case checks::MessageIcon::Warning: return UserDialogs::Icon::Warning;
    case checks::MessageIcon::Error: return UserDialogs::Icon::Error;
    }
    return UserDialogs::Icon::None;
}

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

void MainWindow::dxBarButtonControlClick() {
    checkBrowse();
    const int inst = currentInstitution();
    if (inst < 0 || !db_.isOpen()) return;
    checks::CheckRunResult result;
    try {
        result = checks::runChecksForInstitution(db_, inst);
    } catch (const std::exception& e) {
        showDatabaseError(QString::fromUtf8(e.what()));
        return;
    }
    switch (result.outcome) {
    case checks::CheckOutcome::NoData:
        // The protocol view stays as it was.
        if (result.message)
            dialogs().message(this, qs(result.message->text), qs(result.message->caption), iconOf(result.message->icon));
        return;
    case checks::CheckOutcome::Clean:
    case checks::CheckOutcome::Violations: reportErr(false, std::move(result.records)); return;
    }
}

bool MainWindow::reportErr(bool allInstitutions, std::vector<checks::ProtocolRecord> records) {
    reports::Dataset data;
    try {
        data = loadProtocol(db_, currentInstitution(), allInstitutions);
    } catch (const std::exception& e) {
        showDatabaseError(QString::fromUtf8(e.what()));
        return false;
    }
    if (data.rows.empty()) {
        if (!allInstitutions) {
            dialogs().message(this, qs(checks::kNoErrorsMessage), qs(checks::kMessageCaption),
                              UserDialogs::Icon::Information);
            if (protocol_->isVisible()) hideProtocol();
        }
        return false;
    }
    QString error;
    const auto tpl = reports::loadTemplate(QString::fromStdString(toUtf8(folder_.protocolTemplate())), &error);
    if (!tpl) {
        dialogs().message(this, error, kError, UserDialogs::Icon::Error);
        return false;
    }
    QStringList names;
    if (allInstitutions) {
        const auto institutions = db::listInstitutions(db_);
        for (const auto& r : records) {
            QString name;
            for (const auto& e : institutions)
                if (e.id == r.id) name = QString::fromStdString(e.name);
            names << name;
        }
    }
    QMap<QString, QString> variables;
    variables.insert(QStringLiteral("FORM"), kCaption);
    protocol_->showProtocol(reports::renderReport(*tpl, data, variables), std::move(records), names);
    if (!protocol_->isVisible()) {
        protocol_->show();
        // The protocol opens 192 pixels high; the user may drag the splitter.
        const int total = cxSplitter1->height();
        cxSplitter1->setSizes({std::max(0, total - 192 - cxSplitter1->handleWidth()), 192});
    }
    return true;
}

bool MainWindow::checkOutputXMLforFIL() {
    checks::GateResult gate;
    try {
        gate = checks::checkOutputXmlForFil(db_);
    } catch (const std::exception& e) {
        showDatabaseError(QString::fromUtf8(e.what()));
        return false;
    }
    if (gate.message)
        dialogs().message(this, qs(gate.message->text), qs(gate.message->caption), iconOf(gate.message->icon));
    if (gate.showProtocolOfAll) reportErr(true, std::move(gate.records));
    return gate.pass;
}

bool MainWindow::checkOutputXML() {
    checks::GateResult gate;
    try {
        gate = checks::checkOutputXml(db_, currentParent());
    } catch (const std::exception& e) {
        showDatabaseError(QString::fromUtf8(e.what()));
        return false;
    }
    headWithoutData_ = gate.headWithoutData;
    if (gate.message)
        dialogs().message(this, qs(gate.message->text), qs(gate.message->caption), iconOf(gate.message->icon));
    if (gate.showProtocolOfAll) reportErr(true, std::move(gate.records));
    return gate.pass;
}

void MainWindow::goToViolation(const checks::ProtocolRecord& record) {
    checkBrowse();
    // The cell the rule names first: "Раздел 2.3 Графа 3 строка 01 …",
    // "Строка 02 графа 3 …", "Графа 5 строка 04 …".
    const QString rule = QString::fromStdString(record.name);
    int section = record.section;
    static const QRegularExpression sectionText(QStringLiteral("Раздел (\\d+(?:\\.\\d+)*)"));
    if (const auto m = sectionText.match(rule); section == 0 && m.hasMatch())
        for (int s = 1; s <= form::kSectionCount; ++s)
            if (qs(form::sectionNumber(s)) == m.captured(1)) section = s;
    static const QRegularExpression columnText(QStringLiteral("[Гг]рафа (\\d+)"));
    static const QRegularExpression rowText(QStringLiteral("[Сс\\x{0063}]трок[аи] (\\d+)"));
    const auto columnMatch = columnText.match(rule);
    const auto rowMatch = rowText.match(rule);
    const int column = columnMatch.hasMatch() ? columnMatch.captured(1).toInt() : 0;
    const int row = record.strk > 0 ? record.strk : rowMatch.hasMatch() ? rowMatch.captured(1).toInt() : 0;

    SectionPage* page = this->page(section);
    if (page == nullptr) return;
    if (record.id != currentInstitution()) List_Inst->locate(record.id);
    cxPageControl1->setCurrentWidget(page);
    if (record.vo > 0) page->setStudyForm(record.vo);
    auto* fixed = qobject_cast<FixedPage*>(page);
    if (fixed != nullptr) {
        const auto* classifier = record.dicVal != 0 ? entry::classifierPageForRow(section, row) : nullptr;
        fixed->setInnerIndex(classifier != nullptr ? classifier->innerPage : fixed->totalsIndex());
    }
    pageChange();
    // The grid and the cell.
    for (auto* grid : page->grids()) {
        auto* model = qobject_cast<DataRowsModel*>(grid != nullptr ? grid->model() : nullptr);
        if (model == nullptr) continue;
        const int r = model->rowOf(row, record.dicVal);
        if (r < 0) continue;
        int c = 0;
        for (std::size_t i = 0; i < model->columns().size(); ++i)
            if (model->columns()[i].kind == GridColumn::Kind::Value && model->columns()[i].valueColumn == column)
                c = static_cast<int>(i);
        if (c == 0)
            for (std::size_t i = 0; i < model->columns().size(); ++i)
                if (model->columns()[i].kind == GridColumn::Kind::Value) {
                    c = static_cast<int>(i);
                    break;
                }
        grid->view()->setFocus();
        grid->view()->setCurrentIndex(model->index(r, c));
        grid->view()->scrollTo(model->index(r, c));
        return;
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // Every turn of the wheel over the window also scrolls the protocol.
    // An event passed on to the parents is counted once.
    if (event->type() == QEvent::Wheel && protocol_->isVisible()) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        const bool seen = wheel == lastWheel_ && wheel->timestamp() == lastWheelTime_;
        if (!seen && widget != nullptr && widget->window() == this && !protocol_->preview()->isAncestorOf(widget)) {
            lastWheel_ = wheel;
            lastWheelTime_ = wheel->timestamp();
            protocol_->preview()->scrollBy(wheel->angleDelta().y());
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::currentInst(int id) { writeLastInstitution(folder_.lastInstitutionFile(), id); }

void MainWindow::closeEvent(QCloseEvent* event) {
    // Nothing typed is lost: post a pending edit, rebuild the totals.
    checkBrowse();
    if (pendingTotals_) recomputeTotals(pendingTotals_->first, pendingTotals_->second);
    if (const auto* inst = List_Inst->current()) currentInst(inst->id);
    db_.close();
    QMainWindow::closeEvent(event);
}

}  // namespace kmt3::app
