/*
 * Builds the about box. versionText normalises the application version to four numbers. LinkLabel
 * shows an address and opens it on a left click. AboutBox lays out the picture, the name, the
 * version and up to three optional link rows on a white panel, then fixes its size to the size
 * hint once every row is in.
 */
#include "app/reports/about_box.h"

#include "app/ui/user_dialogs.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace kmt3::app {

QString versionText(const QString& version) {
    QStringList parts = version.split(QLatin1Char('.'));
    QStringList numbers;
    for (const auto& p : parts) {
        bool ok = false;
        const uint n = p.trimmed().toUInt(&ok);
        if (!ok) return QStringLiteral("0.0.0.0");
        numbers << QString::number(n);
    }
    if (numbers.size() > 4) return QStringLiteral("0.0.0.0");
    while (numbers.size() < 4) numbers << QStringLiteral("0");
    return numbers.join(QLatin1Char('.'));
}

LinkLabel::LinkLabel(const QString& text, QUrl url, QWidget* parent) : QLabel(text, parent), url_(std::move(url)) {
    // The address comes from the settings: shown as written.
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Qt::blue);
    setPalette(p);
}

void LinkLabel::setBold(bool bold) {
    QFont f = font();
    f.setBold(bold);
    setFont(f);
}

void LinkLabel::enterEvent(QEnterEvent* event) {
    setBold(true);
    QLabel::enterEvent(event);
}

void LinkLabel::leaveEvent(QEvent* event) {
    setBold(false);
    QLabel::leaveEvent(event);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    // The address opens only when the button is released inside the label, so pressing and
    // dragging out of it cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) openWithDesktop(window(), url_);
    QLabel::mouseReleaseEvent(event);
}

// Title bar, system menu and close button only, with a fixed-size hint, so the box has no minimise
// or maximise button.
AboutBox::AboutBox(const Settings& settings, const QString& dataFolder, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("TfrmLogo"));
    setWindowTitle(QStringLiteral("О программе"));
    // ProgramEventFilter reads this property to open the guide at this page on F1.
    setProperty("helpTopic", QStringLiteral("index.html"));

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("TopPanel"));
    panel->setAutoFillBackground(true);
    QPalette white = panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    panel->setPalette(white);

    auto* picture = new QLabel(panel);
    picture->setObjectName(QStringLiteral("Picture"));
    // The picture is scaled down to fit 96×96 with its proportions kept.
    picture->setPixmap(QPixmap(QStringLiteral(":/images/kmt3.png")).scaled(96, 96, Qt::KeepAspectRatio,
                                                                            Qt::SmoothTransformation));

    auto* name = new QLabel(QStringLiteral("Программное обеспечение КМТ-3"), panel);
    name->setObjectName(QStringLiteral("ProgramName"));
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    auto* version = new QLabel(versionText(QCoreApplication::applicationVersion()), panel);
    version->setObjectName(QStringLiteral("Label3"));
    auto* details = new QGridLayout;
    details->addWidget(name, 0, 0, 1, 2);
    details->addWidget(new QLabel(QStringLiteral("Версия:"), panel), 1, 0);
    details->addWidget(version, 1, 1);
    // An address the settings do not give is not made up: its line is left out.
    const QString url = QString::fromStdString(settings.aboutUrl).trimmed();
    const QString email = QString::fromStdString(settings.aboutEmail).trimmed();
    // Rows 0 and 1 hold the name and the version. Each link that is present takes the next row, so
    // without a web address the e-mail moves up to row 2.
    int row = 2;
    if (!url.isEmpty()) {
        // fromUserInput gives an address typed without a scheme a usable one, while the label
        // still shows the text as written.
        auto* urlLabel = new LinkLabel(url, QUrl::fromUserInput(url), panel);
        urlLabel->setObjectName(QStringLiteral("lblURL"));
        details->addWidget(new QLabel(QStringLiteral("Internet:"), panel), row, 0);
        details->addWidget(urlLabel, row++, 1);
    }
    if (!email.isEmpty()) {
        // The mailto: scheme makes the desktop open a mail program addressed to the support
        // e-mail.
        auto* emailLabel = new LinkLabel(email, QUrl(QStringLiteral("mailto:") + email), panel);
        emailLabel->setObjectName(QStringLiteral("lblEMail"));
        details->addWidget(new QLabel(QStringLiteral("E-mail:"), panel), row, 0);
        details->addWidget(emailLabel, row++, 1);
    }
    if (!dataFolder.isEmpty()) {
        // A local-file URL makes the desktop open the folder in its file manager.
        auto* folderLabel = new LinkLabel(dataFolder, QUrl::fromLocalFile(dataFolder), panel);
        folderLabel->setObjectName(QStringLiteral("DataFolder"));
        folderLabel->setToolTip(QStringLiteral("База данных, выходные файлы и резервные копии. Щелчок открывает папку."));
        details->addWidget(new QLabel(QStringLiteral("Папка данных:"), panel), row, 0);
        details->addWidget(folderLabel, row++, 1);
    }
    // Only the value column stretches, so the captions stay narrow and long addresses get the
    // spare width.
    details->setColumnStretch(1, 1);
    details->setVerticalSpacing(6);

    auto* top = new QHBoxLayout(panel);
    top->setContentsMargins(16, 16, 24, 16);
    top->setSpacing(16);
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addLayout(details, 1);

    // The box is closed with the window's close button: its "OK" is neither
    // shown nor usable.
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("Button1"));
    ok->setEnabled(false);
    ok->hide();
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    layout->addWidget(ok);
    // The size is fixed from the size hint only after every row and the layout exist, so the box
    // fits whichever optional lines it actually has.
    setFixedSize(sizeHint());
}

}  // namespace kmt3::app
