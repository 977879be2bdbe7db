#pragma once

#include "core/db/database.h"
#include "core/form/form_description.h"
#include "core/platform/program_folder.h"
#include "core/platform/settings.h"

#include <QMainWindow>
#include <QStyle>

#include <map>
#include <optional>
#include <utility>
#include <memory>

class QAction;
class QLabel;
class QSplitter;
class QTabWidget;
class QToolBar;
class QToolButton;

namespace kmt3::app {

class InstitutionSelector;
class SectionPage;
struct PageEnv;

// The main window: command bar, institution selector, information panel,
// the section pages and, at the bottom, the control protocol.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(ProgramFolder folder, Settings settings, QWidget* parent = nullptr);
    ~MainWindow() override;

    // (Re)connects to the database and reopens the institution list;
    // false after showing the connection warning.
    bool dbActivate();
    // The page change: works out the form of study and rebinds the active page.
    void pageChange();
    // Posts a pending edit and, on a page of speciality rows, recomputes the
    // totals. Every command runs it first.
    void checkBrowse();
    // Remembers the institution in "Temp.txt".
    void currentInst(int id);

    const db::Database& database() const { return db_; }
    const form::FormDescription& description() const { return description_; }
    const ProgramFolder& folder() const { return folder_; }
    int databaseType() const { return dbType_; }
    // The selected institution's id and its head's id; -1 when there is none.
    int currentInstitution() const;
    int currentParent() const;
    int currentVo() const { return vo_; }

    InstitutionSelector* selector() const { return List_Inst; }
    QTabWidget* pageControl() const { return cxPageControl1; }
    QLabel* infoPanel() const { return PanelInfo; }
    QWidget* protocolPanel() const { return Panel_ReportVerification; }
    SectionPage* page(int sectionId) const;
    SectionPage* activePage() const;
    QAction* command(const QString& objectName) const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void formShow();
    void buildCommandBar();
    void buildPages();  // the designed pages, then DataGrid
    void dataGrid();
    QAction* addCommand(QToolBar* bar, const QString& name, const QString& caption, QStyle::StandardPixmap icon,
                        bool enabled);
    QAction* addMenu(QToolBar* bar, const QString& name, const QString& caption, QStyle::StandardPixmap icon,
                         const std::vector<QAction*>& items);
    QAction* menuCommand(const QString& name, const QString& caption, bool enabled);
    void connectPage(SectionPage* page);
    void showMessage(const QString& text);
    void showDatabaseError(const QString& text);
    void recomputeTotals(int institution, int vo);

    ProgramFolder folder_;
    Settings settings_;
    db::Database db_;
    form::FormDescription description_;
    std::unique_ptr<PageEnv> env_;
    int dbType_ = 0;
    int vo_ = 0;
    bool shown_ = false;
    bool inPageChange_ = false;
    // The institution and form of study of a speciality page last bound.
    std::optional<std::pair<int, int>> pendingTotals_;

    QToolBar* bar_ = nullptr;
    std::map<QString, QAction*> commands_;
    std::map<QString, QAction*> menus_;  // the bar entries of the sub-menus
    InstitutionSelector* List_Inst = nullptr;
    QLabel* PanelInfo = nullptr;
    QSplitter* cxSplitter1 = nullptr;
    QTabWidget* cxPageControl1 = nullptr;
    QWidget* Panel_ReportVerification = nullptr;
};

}  // namespace kmt3::app
