#pragma once

#include "core/checks/protocol_record.h"
#include "core/db/database.h"
#include "core/db/database_type.h"
#include "core/form/form_description.h"
#include "core/platform/program_folder.h"
#include "core/platform/settings.h"

#include <QMainWindow>

#include <memory>
#include <vector>

class QAction;
class QLabel;
class QSplitter;
class QToolButton;

namespace kmt3::app {

class BackupCommands;
class CommandBar;
class DataEntry;
class EntryHint;
class LiveCheck;
class FormGrid;
class InstitutionSelector;
class OutputCommands;
class ProgramEventFilter;
class ProtocolController;
class ProtocolPanel;
class SectionPage;
class SectionPages;
struct PageEnv;

// The main window. It arranges: the command bar, the institution selector,
// the information panel, the section pages and, at the bottom, the control
// protocol; the work is done by those parts.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // `db` is the connection start-up opened (it may be closed: the window
    // then opens the database itself).
    MainWindow(ProgramFolder folder, Settings settings, db::Database db, QWidget* parent = nullptr);
    ~MainWindow() override;
    // How the settings a command uses are read when it runs (kmt3.ini read
    // again); without it, those given at start.
    void readSettingsWith(SettingsReader read) { readSettings_ = std::move(read); }

    // Reconnects to the database and reopens the institution list, as the
    // windows that change the database ask when they close; false after
    // showing the connection warning.
    bool dbActivate();
    // Posts a pending edit and, on a page of speciality rows, recomputes the
    // totals. Every command runs it first.
    void checkBrowse();
    // Remembers the institution in "Temp.txt".
    void rememberInstitution(int id);

    db::Database& database() { return db_; }
    const form::FormDescription& description() const { return description_; }
    const ProgramFolder& folder() const { return folder_; }
    db::DatabaseType databaseType() const { return dbType_; }
    // The selected institution's id and its head's id; -1 when there is none.
    int currentInstitution() const;
    int currentParent() const;
    int currentVo() const;

    InstitutionSelector* selector() const { return selector_; }
    SectionPages* pages() const { return pages_; }
    QLabel* infoPanel() const { return infoPanel_; }
    ProtocolPanel* protocol() const { return protocol_; }
    ProtocolController* checks() const { return checks_; }
    OutputCommands* outputs() const { return outputs_; }
    DataEntry* dataEntry() const { return entry_; }
    LiveCheck* liveCheck() const { return liveCheck_; }
    // The status bar's parts: the institution being edited, when a value was
    // last written ("Сохранено 12:03:41"), the violations of the marks
    // ("Нарушений: 3", a click shows the protocol).
    QLabel* editedLabel() const { return editedLabel_; }
    QLabel* savedLabel() const { return savedLabel_; }
    // The line under the pages that says why a key or a value was refused.
    EntryHint* entryHint() const { return hint_; }
    QToolButton* violationsButton() const { return violationsButton_; }
    SectionPage* page(int sectionId) const;
    SectionPage* activePage() const;
    QAction* command(const QString& id) const;
    // The parts of the window F6 and Shift+F6 move the keyboard between, in
    // order: the command bar, the institution selector, the page tabs, the
    // form of study, the grids of the page, the protocol's violations.
    std::vector<QWidget*> panes() const;
    // Selects the institution of a violation and shows its cell.
    void goToViolation(const checks::ProtocolRecord& record);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void formShow();
    // Opens the database (unless start-up handed it over) and reads what the
    // window keeps of it.
    bool openDatabase(bool reopen);
    // The page of the guide for what the user is doing: the section page
    // shown, or the control protocol when it has the focus.
    QString helpTopic() const;
    void buildCommandBar();
    void focusPane(int step);
    void showMessage(const QString& text);
    // The windows that change the database; the main window reconnects and
    // shows the page again when they close.
    void openDetails();
    void openMerge();
    // Runs a window that may change the database; when it did, the steps
    // made before cannot be taken back (`why` says what replaced them).
    template <typename Run>
    void changingData(const QString& why, Run&& run);
    // "Отменить" and "Повторить".
    void undoStep(bool redo);
    void updateUndoCommands();
    void showSaved();
    // The refusal under the grid goes once the page shows no refused cell.
    void forgetCorrectedRefusal();
    void showMarks();
    void showEditedInstitution();
    // "Сравнить с выходным файлом": the selected institution's figures that
    // differ from the output archive made last (or one the user names); a
    // cell chosen there is shown.
    void compareWithOutputFile();
    // Gives the grid's view the height of a few rows around its current cell
    // and scrolls the cell into view: the splitters of its page give way
    // first, then the protocol, down to what it needs to show its list.
    void makeRoomFor(FormGrid* grid);
    int protocolLeastHeight() const;

    ProgramFolder folder_;
    Settings settings_;
    SettingsReader readSettings_;
    // The settings as a command is to use them now.
    Settings settingsNow() const { return readSettings_ ? readSettings_() : settings_; }
    db::Database db_;
    form::FormDescription description_;
    std::unique_ptr<PageEnv> env_;
    db::DatabaseType dbType_ = db::DatabaseType::Head;
    bool shown_ = false;
    bool compact_ = false;

    CommandBar* bar_ = nullptr;
    InstitutionSelector* selector_ = nullptr;
    QLabel* infoPanel_ = nullptr;
    QSplitter* splitter_ = nullptr;
    SectionPages* pages_ = nullptr;
    ProtocolPanel* protocol_ = nullptr;
    ProtocolController* checks_ = nullptr;
    OutputCommands* outputs_ = nullptr;
    BackupCommands* backups_ = nullptr;
    DataEntry* entry_ = nullptr;
    LiveCheck* liveCheck_ = nullptr;
    ProgramEventFilter* events_ = nullptr;
    QLabel* editedLabel_ = nullptr;
    QLabel* savedLabel_ = nullptr;
    // What the saved label says once no value is being typed.
    QString savedText_;
    EntryHint* hint_ = nullptr;
    QToolButton* violationsButton_ = nullptr;
};

}  // namespace kmt3::app
