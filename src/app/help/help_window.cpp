/*
 * A help window that shows the HTML pages of the help folder in a text browser, with back, forward
 * and contents. showTopic takes "page#anchor", falls back to the contents page when the page is
 * missing, and brings the anchor's heading to the top. fitEndRoom gives the document a bottom
 * margin one viewport high while an anchor is set, so that a heading near the end can still scroll
 * up to the top. showHelp reuses the window that is a direct child of the caller's top-level
 * window, helpTopicOf picks the topic from the nearest "helpTopic" property, and installHelpKey
 * ties both to F1.
 */
#include "app/help/help_window.h"

#include "app/ui/plain_text.h"
#include "core/platform/paths.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QShortcut>
#include <QStyle>
#include <QTextBrowser>
#include <QTextFrame>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace kmt3::app {

// Qt::Window gives the window its own frame. WA_DeleteOnClose frees it when it closes, so showHelp
// finds none next time and builds a new one.
HelpWindow::HelpWindow(const QString& helpDir, const QString& dataFolder, QWidget* parent)
    : QDialog(parent, Qt::Window), dir_(helpDir) {
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Справка — Форма № КМТ-3 (2012)"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(900, 700);

    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("HelpBrowser"));
    // Links stay inside the browser; the search path resolves relative links against dir_.
    browser_->setOpenExternalLinks(false);
    browser_->setSearchPaths({dir_});

    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto* back = bar->addAction(style()->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("Назад"));
    back->setObjectName(QStringLiteral("HelpBack"));
    auto* forward = bar->addAction(style()->standardIcon(QStyle::SP_ArrowForward), QStringLiteral("Вперёд"));
    forward->setObjectName(QStringLiteral("HelpForward"));
    auto* contents = bar->addAction(style()->standardIcon(QStyle::SP_DirHomeIcon), QStringLiteral("Содержание"));
    contents->setObjectName(QStringLiteral("HelpContents"));
    connect(back, &QAction::triggered, browser_, &QTextBrowser::backward);
    connect(forward, &QAction::triggered, browser_, &QTextBrowser::forward);
    connect(contents, &QAction::triggered, this, [this] { showTopic(kContentsTopic); });
    // Links and back/forward change the source: the new fragment becomes the anchor to bring up.
    connect(browser_, &QTextBrowser::sourceChanged, this, [this](const QUrl& url) {
        anchor_ = url.fragment();
        headingToTop();
    });
    // The buttons follow the browser's history.
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    back->setEnabled(false);
    forward->setEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(browser_, 1);
    auto* where = plainLabel(new QLabel(QStringLiteral("Папка данных программы (база данных, выходные файлы, резервные "
                                                       "копии): ") + dataFolder, this));
    where->setObjectName(QStringLiteral("DataFolder"));
    where->setTextInteractionFlags(Qt::TextSelectableByMouse);
    where->setWordWrap(true);
    where->setContentsMargins(6, 3, 6, 3);
    layout->addWidget(where);
}

// "sections.html#section-3" gives page "sections.html" and fragment "section-3". A page not found
// in dir_ loads the contents page, but it keeps the fragment.
void HelpWindow::showTopic(const QString& topic) {
    const auto hash = topic.indexOf(QLatin1Char('#'));
    const QString page = hash < 0 ? topic : topic.left(hash);
    QUrl url = QUrl::fromLocalFile(dir_ + QLatin1Char('/') + (QFileInfo::exists(dir_ + QLatin1Char('/') + page) ? page : kContentsTopic));
    if (hash >= 0) url.setFragment(topic.mid(hash + 1));
    browser_->setSource(url);
    // The same page again changes no source: its heading is brought up here.
    anchor_ = url.fragment();
    headingToTop();
}

// With no anchor the margin is 0. It is set only when it differs from the height wanted, so the
// document is not laid out again for nothing.
void HelpWindow::fitEndRoom() {
    QTextFrame* root = browser_->document()->rootFrame();
    QTextFrameFormat format = root->frameFormat();
    const int room = anchor_.isEmpty() ? 0 : browser_->viewport()->height();
    if (qRound(format.bottomMargin()) == room) return;
    format.setBottomMargin(room);
    root->setFrameFormat(format);
}

void HelpWindow::headingToTop() {
    fitEndRoom();
    if (!anchor_.isEmpty()) browser_->scrollToAnchor(anchor_);
}

// Deferred to the event loop, the scroll runs once the viewport has its shown height.
void HelpWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The page is laid out anew at the window's size once it is shown.
    QTimer::singleShot(0, this, &HelpWindow::headingToTop);
}

// The margin follows the viewport's new height.
void HelpWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    fitEndRoom();
}

// The file name plus "#fragment" when there is one, in the form showTopic takes.
QString HelpWindow::topic() const {
    const QUrl source = browser_->source();
    QString t = source.fileName();
    if (source.hasFragment()) t += QLatin1Char('#') + source.fragment();
    return t;
}

QString helpDir(const ProgramFolder& folder) { return QString::fromStdString(toUtf8(folder.helpFolder())); }

// Null when the help folder has no contents page. The window is owned by the caller's top-level
// window, so each top-level window keeps at most one that is reused.
HelpWindow* showHelp(QWidget* from, const ProgramFolder& folder, const QString& topic) {
    const QString dir = helpDir(folder);
    if (!QFileInfo::exists(dir + QLatin1Char('/') + kContentsTopic)) return nullptr;
    QWidget* owner = from != nullptr ? from->window() : nullptr;
    HelpWindow* window = owner != nullptr ? owner->findChild<HelpWindow*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (window == nullptr) window = new HelpWindow(dir, QString::fromStdString(toUtf8(folder.dir)), owner);
    window->showTopic(topic);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

// It starts from the focused widget when that widget is in this window, else from the window
// itself. It walks up to the window and no further, so a dialog never takes the topic of the
// window behind it.
QString helpTopicOf(const QWidget* window) {
    if (window == nullptr) return kContentsTopic;
    const QWidget* w = QApplication::focusWidget();
    if (w == nullptr || w->window() != window) w = window;
    for (; w != nullptr; w = w->parentWidget()) {
        const QVariant topic = w->property("helpTopic");
        if (topic.isValid()) return topic.toString();
        if (w == window) break;
    }
    return kContentsTopic;
}

// sectionTopic(3) gives "sections.html#section-3".
QString sectionTopic(int sectionId) { return QStringLiteral("sections.html#section-%1").arg(sectionId); }

// The shortcut belongs to the window; folder is captured by value, so it outlives the caller's
// copy.
void installHelpKey(QWidget* window, const ProgramFolder& folder) {
    auto* key = new QShortcut(QKeySequence(Qt::Key_F1), window);
    QObject::connect(key, &QShortcut::activated, window,
                     [window, folder] { showHelp(window, folder, helpTopicOf(window)); });
}

}  // namespace kmt3::app
