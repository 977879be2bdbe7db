#include "app/entry/classifier_window.h"

#include "app/main/user_dialogs.h"
#include "core/db/db_error.h"
#include "core/entry/speciality_rows.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace kmt3::app {

ClassifierWindow::ClassifierWindow(const db::Database& db, const entry::ClassifierPage* page, int institution, int vo,
                                   QWidget* parent)
    : QDialog(parent), db_(db), page_(page), institution_(institution), vo_(vo) {
    setObjectName(QStringLiteral("TfrmClassifier"));
    setWindowTitle(QStringLiteral("Классификатор"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(478, 371);

    model_ = new QStandardItemModel(0, 2, this);
    model_->setHorizontalHeaderLabels({QStringLiteral("Код"), QString()});
    DBGrid_Classifier = new QTableView(this);
    DBGrid_Classifier->setObjectName(QStringLiteral("DBGrid_Classifier"));
    DBGrid_Classifier->setModel(model_);
    DBGrid_Classifier->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid_Classifier->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid_Classifier->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid_Classifier->setWordWrap(true);
    DBGrid_Classifier->verticalHeader()->setDefaultSectionSize(DBGrid_Classifier->fontMetrics().height() + 6);
    DBGrid_Classifier->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    DBGrid_Classifier->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    DBGrid_Classifier->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    DBGrid_Classifier->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    DBGrid_Classifier->horizontalHeader()->setSortIndicatorShown(true);
    DBGrid_Classifier->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    DBGrid_Classifier->setColumnWidth(0, 83);
    connect(DBGrid_Classifier->horizontalHeader(), &QHeaderView::sectionClicked, this, &ClassifierWindow::titleClick);
    connect(DBGrid_Classifier, &QTableView::doubleClicked, this, &ClassifierWindow::btnAddRecClick);

    find_ = new QLineEdit(this);
    find_->setPlaceholderText(QStringLiteral("Найти: код или наименование, Enter — следующая запись, Esc — закрыть"));
    find_->hide();
    connect(find_, &QLineEdit::textEdited, this, [this](const QString& text) {
        DBGrid_Classifier->setCurrentIndex(QModelIndex());
        findNext(text);
    });
    connect(find_, &QLineEdit::returnPressed, this, [this] { findNext(find_->text()); });
    auto* findKey = new QShortcut(QKeySequence::Find, this);
    connect(findKey, &QShortcut::activated, this, [this] {
        find_->show();
        find_->setFocus();
        find_->selectAll();
    });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), find_, nullptr, nullptr, Qt::WidgetShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        find_->hide();
        DBGrid_Classifier->setFocus();
    });

    auto* hint = new QLabel(QStringLiteral("Для поиска записи в таблице нажмите [Ctrl]+[F] "), this);
    auto* btnAddRec = new QPushButton(QStringLiteral("Добавить"), this);
    btnAddRec->setObjectName(QStringLiteral("btnAddRec"));
    auto* btnClose = new QPushButton(QStringLiteral("Закрыть"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnAddRec, &QPushButton::clicked, this, &ClassifierWindow::btnAddRecClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(hint, 1);
    bottom->addWidget(btnAddRec);
    bottom->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid_Classifier, 1);
    layout->addWidget(find_);
    layout->addLayout(bottom);

    // Opened by the page and inner page it was called from.
    if (page_ != nullptr) {
        setWindowTitle(QString::fromUtf8(page_->windowCaption.data(), static_cast<qsizetype>(page_->windowCaption.size())));
        model_->setHorizontalHeaderItem(
            1, new QStandardItem(QString::fromUtf8(page_->nameTitle.data(), static_cast<qsizetype>(page_->nameTitle.size()))));
        entries_ = entry::loadDictionary(db_, page_->dictionary);
    }
    fill();
    if (parent != nullptr) move(parent->window()->geometry().center() - rect().center());
}

void ClassifierWindow::fill() {
    const int previous = selected() != nullptr ? selected()->idDic : -1;
    model_->removeRows(0, model_->rowCount());
    int select = entries_.empty() ? -1 : 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const auto& e = entries_[i];
        model_->appendRow({new QStandardItem(QString::fromStdString(e.kod)), new QStandardItem(QString::fromStdString(e.name))});
        if (e.idDic == previous) select = static_cast<int>(i);
    }
    if (select >= 0) selectRow(select);
}

const entry::DictionaryEntry* ClassifierWindow::selected() const {
    const QModelIndex current = DBGrid_Classifier->currentIndex();
    if (!current.isValid() || current.row() >= static_cast<int>(entries_.size())) return nullptr;
    return &entries_[static_cast<std::size_t>(current.row())];
}

void ClassifierWindow::selectRow(int row) {
    DBGrid_Classifier->setCurrentIndex(model_->index(row, 0));
    DBGrid_Classifier->selectRow(row);
    DBGrid_Classifier->scrollTo(model_->index(row, 0));
}

void ClassifierWindow::titleClick(int column) {
    const auto order = sort_.titleClick(column);
    if (!order) return;
    entry::sortDictionary(entries_, *order);
    DBGrid_Classifier->horizontalHeader()->setSortIndicator(column, order->descending ? Qt::DescendingOrder
                                                                                       : Qt::AscendingOrder);
    fill();
}

bool ClassifierWindow::findNext(const QString& text) {
    if (text.isEmpty() || entries_.empty()) return false;
    const int n = static_cast<int>(entries_.size());
    const QModelIndex current = DBGrid_Classifier->currentIndex();
    const int start = current.isValid() ? current.row() + 1 : 0;
    for (int k = 0; k < n; ++k) {
        const int i = (start + k) % n;
        const auto& e = entries_[static_cast<std::size_t>(i)];
        if (QString::fromStdString(e.kod).contains(text, Qt::CaseInsensitive) ||
            QString::fromStdString(e.name).contains(text, Qt::CaseInsensitive)) {
            selectRow(i);
            return true;
        }
    }
    return false;
}

void ClassifierWindow::btnAddRecClick() {
    if (entries_.empty()) {
        close();
        return;
    }
    const auto* entry = selected();
    if (entry == nullptr || page_ == nullptr) return;
    try {
        entry::addSpeciality(db_, institution_, vo_, page_->section, page_->row, entry->idDic);
    } catch (const entry::DuplicateSpecialityError& e) {
        dialogs().message(this, QString::fromUtf8(e.what()), QStringLiteral("Сообщение"), UserDialogs::Icon::Warning);
        return;
    } catch (const std::exception& e) {
        dialogs().message(this, QString::fromUtf8(e.what()), QStringLiteral("Ошибка"), UserDialogs::Icon::Error);
        return;
    }
    emit added();
}

}  // namespace kmt3::app
