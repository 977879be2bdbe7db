/*
 * Asked before the first database exists: is the program for a head institution or a branch, and,
 * for a head, which list of institutions to load. The head option enables or disables the list
 * block through its toggled signal. Choosing a file stores its path in chosen_, shows it and hides
 * the sample warning. The buttons only accept or reject; choice() reads the radio buttons and the
 * path once the dialog has closed.
 */
#include "app/main/first_start_dialog.h"

#include "app/ui/plain_text.h"
#include "app/ui/user_dialogs.h"
#include "core/platform/paths.h"
#include "core/startup/institution_import.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kmt3::app {

FirstStartDialog::FirstStartDialog(const ProgramFolder& folder, QWidget* parent) : QDialog(parent), folder_(folder) {
    setObjectName(QStringLiteral("FirstStartDialog"));
    setWindowTitle(QStringLiteral("Первый запуск программы"));
    auto* layout = new QVBoxLayout(this);
    // The intro names the folder where the database will be made, taken from folder.dir as UTF-8.
    auto* intro = plainLabel(new QLabel(QStringLiteral("Программа запущена впервые: в папке «%1» будет создана база данных. "
                                                       "Для кого программа будет вести форму?")
                                            .arg(QString::fromStdString(toUtf8(folder.dir))),
                                        this));
    intro->setWordWrap(true);
    layout->addWidget(intro);

    head_ = new QRadioButton(QStringLiteral("Для головного образовательного учреждения"), this);
    head_->setObjectName(QStringLiteral("Head"));
    branch_ = new QRadioButton(QStringLiteral("Для филиала (наименование филиала программа спросит следом)"), this);
    branch_->setObjectName(QStringLiteral("Branch"));
    // The group keeps exactly one option checked; the head option is checked at first.
    auto* group = new QButtonGroup(this);
    group->addButton(head_);
    group->addButton(branch_);
    head_->setChecked(true);
    // The list block sits between the two options, so it reads as part of the head choice.
    layout->addWidget(head_);

    auto* listBox = new QWidget(this);
    auto* listLayout = new QGridLayout(listBox);
    // The left margin of 24 indents the block under the head option.
    listLayout->setContentsMargins(24, 0, 0, 0);
    listLayout->addWidget(new QLabel(QStringLiteral("Список образовательных учреждений:"), listBox), 0, 0, 1, 2);
    list_ = new QLineEdit(listBox);
    list_->setObjectName(QStringLiteral("InstitutionList"));
    // Read-only: the path can only come from the file dialog in chooseList.
    list_->setReadOnly(true);
    list_->setText(QStringLiteral("образец из поставки программы (только пример)"));
    auto* browse = new QPushButton(QStringLiteral("Выбрать файл…"), listBox);
    browse->setObjectName(QStringLiteral("ChooseList"));
    listLayout->addWidget(list_, 1, 0);
    listLayout->addWidget(browse, 1, 1);
    auto* hint = plainLabel(new QLabel(QStringLiteral("Выберите файл InfoScriptGenerate.xml, полученный вместе с программой: "
                                                      "наименование и коды учреждения берутся только из этого списка и "
                                                      "попадают в выходной файл и на титульный лист; в программе "
                                                      "наименование головного учреждения не меняется."),
                                       listBox));
    hint->setObjectName(QStringLiteral("ListHint"));
    hint->setWordWrap(true);
    listLayout->addWidget(hint, 2, 0, 1, 2);
    // What the sample gives, said before the clerk clicks through with it.
    const auto sampleName = startup::listHeadName(folder.institutionList());
    const QString named = sampleName ? QStringLiteral("«%1»").arg(QString::fromStdString(*sampleName))
                                     : QStringLiteral("так, как в образце");
    sampleWarning_ = plainLabel(new QLabel(
        QStringLiteral("Образец — только пример, а не список вашего учреждения: с ним учреждение будет называться "
                       "%1, и это наименование встанет на титульный лист и в выходной файл. Если списка пока нет, "
                       "его можно загрузить позже: «Сервис» → «Загрузить список учреждений…»; введённые цифры "
                       "сохранятся.")
            .arg(named),
        listBox));
    sampleWarning_->setObjectName(QStringLiteral("SampleWarning"));
    sampleWarning_->setWordWrap(true);
    QFont bold = sampleWarning_->font();
    bold.setBold(true);
    sampleWarning_->setFont(bold);
    listLayout->addWidget(sampleWarning_, 3, 0, 1, 2);
    layout->addWidget(listBox);
    layout->addWidget(branch_);

    auto* buttons = new QDialogButtonBox(this);
    auto* create = buttons->addButton(QStringLiteral("Создать базу данных"), QDialogButtonBox::AcceptRole);
    create->setObjectName(QStringLiteral("Create"));
    create->setDefault(true);
    auto* cancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("Cancel"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(browse, &QPushButton::clicked, this, &FirstStartDialog::chooseList);
    // Checking the branch option unchecks the head option, so toggled(false) disables the block.
    // The head option was already checked before this connect, so the block starts enabled.
    connect(head_, &QRadioButton::toggled, listBox, &QWidget::setEnabled);
    // The width is fixed at 560; the height fits the wrapped labels.
    resize(560, sizeHint().height());
}

void FirstStartDialog::chooseList() {
    // The dialog opens in the documents folder with the expected file name proposed.
    const QString file = dialogs().openFile(this, QStringLiteral("Список образовательных учреждений"),
                                            QDir(documentsFolder()).filePath(QStringLiteral("InfoScriptGenerate.xml")),
                                            QStringLiteral("Список учреждений (*.xml)"));
    // A cancelled dialog keeps the previous choice, the sample or an earlier file.
    if (file.isEmpty()) return;
    chosen_ = fromUtf8(file.toStdString());
    list_->setText(file);
    sampleWarning_->hide();
    // Hiding the warning frees its height, so the dialog shrinks to the new size hint.
    resize(width(), sizeHint().height());
}

front::FirstDatabase FirstStartDialog::choice() const {
    front::FirstDatabase first;
    first.type = branch_->isChecked() ? db::DatabaseType::Branch : db::DatabaseType::Head;
    // Only a head carries a list. A file chosen before switching to the branch option is dropped,
    // and with no file chosen chosen_ stays an empty path.
    if (head_->isChecked()) first.institutionList = chosen_;
    return first;
}

}  // namespace kmt3::app
