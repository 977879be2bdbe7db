/*
 * Edits one institution's details in a dialog. The selector picks the institution, load reads its
 * details into loaded_ and shows each field in its editor, and each changed field is saved on its
 * own when its editor is left. changed_ holds the fields edited since they were last shown or
 * saved. leave saves only those fields, compares them with loaded_ first, and rereads the stored
 * value afterwards. showing_ keeps text set in code from marking the post memo as changed, and
 * saving_ stops leave from running again during a save. postEdits runs before another institution
 * is loaded and before the dialog closes or a branch is added or deleted, so pending edits are
 * saved first.
 */
#include "app/details/details_window.h"

#include "app/ui/one_line_memo.h"
#include "app/ui/user_dialogs.h"
#include "app/widgets/branch_name_dialog.h"
#include "app/widgets/date_edit.h"
#include "app/widgets/institution_selector.h"
#include "app/widgets/wheel_passes_on.h"
#include "core/db/institutions.h"
#include "core/details/branches.h"
#include "core/details/reference_lists.h"
#include "core/platform/failure.h"
#include "core/platform/last_institution.h"
#include "core/startup/startup.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QValidator>
#include <QVBoxLayout>

namespace kmt3::app {

namespace {

using details::Field;

QString qs(const std::string& s) { return QString::fromStdString(s); }

// The key filter of the OKPO and the telephones: a text with a character
// the field does not take is not let in, typed or pasted.
class KeyFilterValidator : public QValidator {
public:
    KeyFilterValidator(Field field, QObject* parent) : QValidator(parent), field_(field) {}
    // Every code point must pass the field's key filter; one bad character makes the whole input
    // Invalid, so a paste holding it is refused entirely. An empty text is Acceptable.
    State validate(QString& input, int&) const override {
        for (const char32_t c : input.toUcs4())
            if (!details::keyAllowed(field_, c)) return Invalid;
        return Acceptable;
    }

private:
    Field field_;
};

QLabel* captionOf(Field field, QWidget* parent) {
    return new QLabel(QString::fromUtf8(details::info(field).caption.data(),
                                        static_cast<qsizetype>(details::info(field).caption.size())),
                      parent);
}

}  // namespace

DetailsWindow::DetailsWindow(Context context, QWidget* parent) : QDialog(parent), ctx_(std::move(context)) {
    setProperty("helpTopic", QStringLiteral("details.html"));
    setObjectName(QStringLiteral("DetailsWindow"));
    setWindowTitle(QStringLiteral("Реквизиты"));

    bar_ = new QToolBar(this);
    bar_->setObjectName(QStringLiteral("DetailsCommandBar"));
    bar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar_->setIconSize(QSize(32, 32));
    addFil_ = bar_->addAction(style()->standardIcon(QStyle::SP_FileDialogNewFolder), QStringLiteral("Добавить филиал"));
    addFil_->setObjectName(QStringLiteral("AddFIL"));
    deleteFil_ = bar_->addAction(style()->standardIcon(QStyle::SP_TrashIcon), QStringLiteral("Удалить филиал"));
    deleteFil_->setObjectName(QStringLiteral("DeleteFIL"));
    bar_->addSeparator();
    QAction* close = bar_->addAction(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Выйти"));
    close->setObjectName(QStringLiteral("Close"));
    // The two branch commands are shown by the database's type.
    addFil_->setVisible(false);
    deleteFil_->setVisible(false);
    connect(addFil_, &QAction::triggered, this, &DetailsWindow::addBranch);
    connect(deleteFil_, &QAction::triggered, this, &DetailsWindow::deleteBranch);
    connect(close, &QAction::triggered, this, &QDialog::close);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(bar_);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Выбрать ОУ"), this));
    selector_ = new InstitutionSelector(this);
    selector_->setObjectName(QStringLiteral("InstitutionSelector"));
    top->addWidget(selector_, 1);
    layout->addLayout(top);
    auto* area = new QWidget(this);
    buildEditors(area);
    layout->addWidget(area, 1);
    // The selection is handled when the selector closes up, not on each change of its current
    // item.
    connect(selector_, &InstitutionSelector::closedUp, this, &DetailsWindow::selectionChanged);
    resize(760, 560);
    // formShow runs last, after every editor it fills exists.
    formShow();
}

void DetailsWindow::buildEditors(QWidget* area) {
    auto* grid = new QGridLayout(area);
    // Line editors take their length limit from the field's info and a key filter only for
    // digitsAnd fields. textEdited fires for user edits only, not for setText, so shown values
    // never mark a field changed.
    auto line = [&](Field field, QWidget* parent) {
        auto* edit = new QLineEdit(parent);
        edit->setMaxLength(static_cast<int>(details::info(field).maxLength));
        if (details::info(field).digitsAnd) edit->setValidator(new KeyFilterValidator(field, edit));
        connect(edit, &QLineEdit::textEdited, this, [this, field] { changed_.insert(field); });
        editors_.push_back({field, edit});
        return edit;
    };
    int row = 0;
    // The caption goes on `row` and the editor on the row below it, so the caller moves `row` on
    // by 2.
    auto place = [&](Field field, QWidget* editor, int column, int span = 1) {
        grid->addWidget(captionOf(field, area), row, column, 1, span);
        grid->addWidget(editor, row + 1, column, 1, span);
    };

    name_ = line(Field::Name, area);
    place(Field::Name, name_, 0, 2);
    row += 2;
    post_ = new OneLineMemo(area);
    post_->setMaxLength(static_cast<int>(details::info(Field::Post).maxLength));
    post_->setTabChangesFocus(true);
    // The post memo is three text lines high plus 10 pixels.
    post_->setFixedHeight(post_->fontMetrics().lineSpacing() * 3 + 10);
    editors_.push_back({Field::Post, post_});
    place(Field::Post, post_, 0, 2);
    row += 2;
    place(Field::Okpo, line(Field::Okpo, area), 0);
    region_ = new QComboBox(area);
    wheelPassesOn(region_);
    editors_.push_back({Field::Ter, region_});
    place(Field::Ter, region_, 1);
    row += 2;
    place(Field::LeaderFio, line(Field::LeaderFio, area), 0);
    place(Field::LeaderTel, line(Field::LeaderTel, area), 1);
    row += 2;
    grid->addWidget(new QLabel(QStringLiteral("(Ф.И.О)"), area), row, 0);
    row += 1;

    auto* group = new QGroupBox(QStringLiteral("Должностное лицо, ответственное за составление формы"), area);
    auto* groupGrid = new QGridLayout(group);
    int groupColumn = 0;
    for (const Field f : {Field::ResponsiblePosition, Field::ResponsibleFio, Field::ResponsibleTel}) {
        auto* edit = line(f, group);
        groupGrid->addWidget(captionOf(f, group), 0, groupColumn);
        groupGrid->addWidget(edit, 1, groupColumn);
        ++groupColumn;
    }
    grid->addWidget(group, row, 0, 1, 2);
    row += 1;

    date_ = new DateEdit(area);
    editors_.push_back({Field::Data, date_});
    place(Field::Data, date_, 0);
    type_ = new QComboBox(area);
    wheelPassesOn(type_);
    editors_.push_back({Field::TypeOu, type_});
    place(Field::TypeOu, type_, 1);
    row += 2;
    // The empty last row takes any spare height, keeping the editors at the top.
    grid->setRowStretch(row, 1);

    for (const Editor& e : editors_) {
        // Each editor is named after its field's column.
        e.widget->setObjectName(QString::fromLatin1(details::info(e.field).column.data(),
                                                    static_cast<qsizetype>(details::info(e.field).column.size())));
        // The lists save as they are chosen, the date as it is taken.
        if (e.field != Field::Ter && e.field != Field::TypeOu && e.field != Field::Data)
            e.widget->installEventFilter(this);
    }
    // textChanged also fires for setPlainText, which is why text shown by showValue is filtered
    // out through showing_.
    connect(post_, &QPlainTextEdit::textChanged, this, [this] {
        if (!showing_) changed_.insert(Field::Post);
    });
    // A date is marked changed and saved as soon as it is edited.
    connect(date_, &DateEdit::dateEdited, this, [this] {
        changed_.insert(Field::Data);
        leave(Field::Data);
    });
    // A typed text that names no date: the rule's message; the editor shows
    // the date it had.
    connect(date_, &DateEdit::refused, this, [this](const QString& typed) {
        // This message stands unless checkValue throws; a rule's own message then replaces it.
        Message message{QStringLiteral("«%1» не дата (ожидается дд.мм.гггг).").arg(typed).toStdString(),
                        std::string(kErrorCaption), MessageIcon::Error};
        guarded([&] { details::checkValue(ctx_.db, Field::Data, typed.toStdString()); },
                [&](const Message& why) { message = why; });
        showMessage(this, message);
    });
    // The two lists save the choice as it is made.
    for (const auto& [box, field] : {std::pair{region_, Field::Ter}, std::pair{type_, Field::TypeOu}})
        connect(box, &QComboBox::activated, this, [this, field = field] {
            changed_.insert(field);
            leave(field);
        });
}

QAction* DetailsWindow::command(const QString& id) const { return findChild<QAction*>(id); }

// Returns nullptr for a field that has no editor.
QWidget* DetailsWindow::editor(Field field) const {
    for (const Editor& e : editors_)
        if (e.field == field) return e.widget;
    return nullptr;
}

void DetailsWindow::formShow() {
    setWindowTitle(QStringLiteral("Реквизиты"));
    guarded(
        [&] {
            // storedType_ is kept for showButtonsFor, which only acts for type 0.
            storedType_ = details::storedDatabaseType(ctx_.db);
            const bool shown = details::branchCommandsShown(storedType_);
            addFil_->setVisible(shown);
            deleteFil_->setVisible(shown);
            if (ctx_.rememberSelected) ctx_.rememberSelected();

            region_->clear();
            // The item data hold the region code and the type id as text, which showValue finds
            // again with findData.
            for (const auto& r : details::listRegions(ctx_.db)) region_->addItem(qs(r.name), qs(r.ter));
            type_->clear();
            for (const auto& t : details::listInstitutionTypes(ctx_.db))
                type_->addItem(qs(t.name), QString::number(t.id));

            // With loaded_ cleared, the postEdits in selectionChanged saves nothing, and the
            // institution is always loaded again, even the same one.
            loaded_.reset();
            {
                // Blocking the selector's signals keeps setInstitutions and locate from triggering
                // selectionChanged; it is called once, just below.
                const QSignalBlocker block(selector_);
                selector_->setInstitutions(db::listInstitutions(ctx_.db));
                const auto remembered = readLastInstitution(ctx_.folder.lastInstitutionFile());
                // When the last-institution file exists, its id is located, or -1 when it holds
                // none; without the file, 1 is located.
                selector_->locate(std::filesystem::exists(ctx_.folder.lastInstitutionFile()) ? remembered.value_or(-1)
                                                                                             : 1);
            }
            selectionChanged();
        },
        [this](const Message& why) { showConnectionError(this, why); });
}

void DetailsWindow::selectionChanged() {
    const auto* current = selector_->current();
    // With nothing selected the editors keep their texts, but with loaded_ empty leave saves none
    // of them.
    if (current == nullptr) {
        loaded_.reset();
        return;
    }
    // Selecting the institution already loaded reloads nothing, so its pending edits stay in
    // place.
    if (loaded_ && loaded_->id == current->id) return;
    postEdits();
    load(current->id);
}

void DetailsWindow::load(int id) {
    // A failed read leaves loaded_ empty and the editors unchanged.
    if (!guarded(this, [&] { loaded_ = details::readDetails(ctx_.db, id); })) {
        loaded_.reset();
        return;
    }
    for (const Editor& e : editors_) showValue(e.field, (*loaded_)[e.field]);
    showButtonsFor(id, loaded_->parentId);
}

void DetailsWindow::showButtonsFor(int id, std::optional<int> parentId) {
    // Only a head institution's database protects its head: its name is
    // fixed and it cannot be deleted.
    if (storedType_ != 0) return;
    // A missing parentId never equals the id, so such an institution counts as a branch.
    const bool head = parentId == id;
    deleteFil_->setVisible(!head);
    name_->setEnabled(!head);
}

std::optional<std::string> DetailsWindow::editorValue(Field field) const {
    QString text;
    if (field == Field::Data) {
        // A date is stored as "yyyy-MM-dd 00:00:00"; an invalid date gives no value.
        if (!date_->date().isValid()) return std::nullopt;
        return date_->date().toString(QStringLiteral("yyyy-MM-dd")).toStdString() + " 00:00:00";
    }
    if (field == Field::Ter || field == Field::TypeOu) {
        const auto* box = field == Field::Ter ? region_ : type_;
        if (box->currentIndex() < 0) return std::nullopt;
        text = box->currentData().toString();
    } else if (field == Field::Post) {
        text = post_->toPlainText();
    } else {
        text = static_cast<QLineEdit*>(editor(field))->text();
    }
    // An empty editor gives no value, except the name, which gives an empty string.
    if (text.isEmpty() && field != Field::Name) return std::nullopt;
    return text.toStdString();
}

void DetailsWindow::showValue(Field field, const std::optional<std::string>& value) {
    const QString text = value ? qs(*value) : QString();
    showing_ = true;
    // Shown values are not edits, so the field leaves changed_ while showing_ is set.
    changed_.erase(field);
    switch (field) {
    case Field::Data: {
        // The first ten characters are read as yyyy-MM-dd: "2012-09-01 08:30:00" shows 1 September
        // 2012, and text that does not parse shows an invalid date.
        const QDate date = value ? QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd")) : QDate();
        date_->setDate(date);
        break;
    }
    case Field::Ter:
    case Field::TypeOu: {
        auto* box = field == Field::Ter ? region_ : type_;
        // A code not found in the list gives index -1, showing no choice.
        box->setCurrentIndex(value ? box->findData(text) : -1);
        break;
    }
    case Field::Post: post_->setPlainText(text); break;
    // Every other field was made by `line`, so its editor is a QLineEdit.
    default: static_cast<QLineEdit*>(editor(field))->setText(text); break;
    }
    showing_ = false;
}

void DetailsWindow::leave(Field field) {
    // Nothing loaded, a save in progress, or an unchanged field: nothing to do.
    if (!loaded_ || saving_ || changed_.count(field) == 0) return;
    const auto value = editorValue(field);
    auto stored = (*loaded_)[field];
    // A date keeps its stored time when the day is the same.
    if ((field == Field::Data && stored && value && stored->substr(0, 10) == value->substr(0, 10)) ||
        value == stored || (!stored && value && value->empty())) {
        changed_.erase(field);
        return;
    }
    // saving_ is set before the save, so a focus change caused by a message during it does not
    // start another save.
    saving_ = true;
    // A name the details do not take is not kept: the previous one comes
    // back (a name typed when the database failed stays to be saved again).
    bool refused = false;
    guarded(
        [&] {
            try {
                details::saveDetails(ctx_.db, loaded_->id, {{field, value}});
            } catch (const Failure& e) {
                refused = e.kind() == FailureKind::Details;
                // The failure is passed on so guarded shows it; `refused` only records whether it
                // was a rejection by the details rules.
                throw;
            }
            (*loaded_)[field] = details::readDetails(ctx_.db, loaded_->id)[field];
            changed_.erase(field);
            if (field == Field::Name) {
                // The selector shows the new name.
                const QSignalBlocker block(selector_);
                const int id = loaded_->id;
                // With the selector's signals blocked, the refreshed list and the located id do
                // not trigger selectionChanged.
                selector_->setInstitutions(db::listInstitutions(ctx_.db));
                selector_->locate(id);
            }
        },
        [&](const Message& why) {
            showMessage(this, why);
            // A refused name is replaced by the stored one, and showValue also clears its changed
            // mark. Any other failure keeps the typed value and its mark, so the next leave tries
            // again.
            if (refused && field == Field::Name) showValue(field, stored);
        });
    saving_ = false;
}

void DetailsWindow::postEdits() {
    // A date still being typed is taken first.
    date_->commit();
    // Fields without edits return from leave at once.
    for (const Editor& e : editors_) leave(e.field);
}

bool DetailsWindow::eventFilter(QObject* watched, QEvent* event) {
    // Only editors given the event filter, the line editors and the post memo, save when focus
    // leaves them.
    if (event->type() == QEvent::FocusOut) {
        for (const Editor& e : editors_)
            if (e.widget == watched) leave(e.field);
    }
    // The event is not consumed; the editor still handles its focus change.
    return QDialog::eventFilter(watched, event);
}

void DetailsWindow::reject() {
    // Closing with Escape or the window button saves pending edits first.
    postEdits();
    QDialog::reject();
}

void DetailsWindow::addBranch() {
    postEdits();
    const auto* current = selector_->current();
    // The new branch takes the selected institution's parentId, or 0 when nothing is selected.
    const int parent = current != nullptr ? current->parentId : 0;
    BranchNameDialog dialog(
        [this, parent](const std::string& name) { return details::addBranch(ctx_.db, name, parent).has_value(); },
        this);
    if (dialog.exec() == QDialog::Accepted) formShow();
}

void DetailsWindow::deleteBranch() {
    postEdits();
    if (!loaded_) return;
    // An institution without a stored name is asked about with an empty one.
    const std::string name = (*loaded_)[Field::Name].value_or("");
    if (!askUser(this, qs(details::deleteQuestion(name)), UserDialogs::Icon::Question, UserDialogs::Buttons::YesNo))
        return;
    bool deleted = false;
    if (!guarded(this, [&] { deleted = details::deleteBranch(ctx_.db, loaded_->id); })) return;
    // A refused deletion shows the fixed notice and reloads nothing.
    if (!deleted) {
        showNotice(this, QString::fromUtf8(details::kDeleteForbiddenMessage), UserDialogs::Icon::Error);
        return;
    }
    // After a deletion the form is read again, and loaded_ is cleared there before the next
    // selection loads.
    formShow();
}

}  // namespace kmt3::app
