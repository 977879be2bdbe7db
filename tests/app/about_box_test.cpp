// "О программе" opened from the command bar: the lines of the web address
// and of the support e-mail are there only when the settings give them; an
// address nobody set is never shown.

#include "app/main/main_window.h"
#include "app/reports/about_box.h"
#include "app_fixture.h"

#include <QLabel>
#include <QTest>

using namespace kmt3;
using test::AppFixture;
using test::whenShown;

class AboutBoxTest : public QObject {
    Q_OBJECT
private slots:
    // Covers each address set alone, both set, neither set, and both given only blanks, which must
    // count as unset.
    void addressLinesFollowTheSettings_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("email");
        QTest::newRow("both") << "https://college.example/kmt3" << "help@college.example";
        QTest::newRow("web address only") << "https://college.example/kmt3" << "";
        QTest::newRow("e-mail only") << "" << "help@college.example";
        QTest::newRow("neither (the defaults)") << "" << "";
        QTest::newRow("blanks only") << "  " << " ";
    }
    void addressLinesFollowTheSettings() {
        QFETCH(QString, url);
        QFETCH(QString, email);
        // No branches are needed here, only the head institution.
        AppFixture f(0);
        Settings settings;
        settings.aboutUrl = url.toStdString();
        settings.aboutEmail = email.toStdString();
        auto w = f.openWindow(settings);
        // Text that is only blanks counts as unset, as the last data row expects.
        const bool hasUrl = !url.trimmed().isEmpty();
        const bool hasEmail = !email.trimmed().isEmpty();

        QStringList texts;
        bool shown = false;
        // The handler is registered before the click. whenShown polls for the box, so these checks
        // run while the box is still up, inside the click.
        whenShown<app::AboutBox>([&](app::AboutBox* box) {
            shown = true;
            for (const auto* l : box->findChildren<QLabel*>())
                if (l->isVisible()) texts << l->text();
            auto* link = box->findChild<app::LinkLabel*>(QStringLiteral("lblURL"));
            auto* mail = box->findChild<app::LinkLabel*>(QStringLiteral("lblEMail"));
            QCOMPARE(link != nullptr, hasUrl);
            QCOMPARE(mail != nullptr, hasEmail);
            // Each click reaches the fixture's recording dialogs, which is checked at the end
            // through f.dialogs->opened.
            if (link != nullptr) QTest::mouseClick(link, Qt::LeftButton);
            if (mail != nullptr) QTest::mouseClick(mail, Qt::LeftButton);
            box->close();
        });
        test::clickCommand(*w, QStringLiteral("About"));
        QVERIFY(shown);

        QVERIFY(texts.contains(QStringLiteral("Программное обеспечение КМТ-3")));
        QVERIFY(texts.contains(QStringLiteral("Версия:")));
        // Where the user's data is.
        QVERIFY(texts.contains(QStringLiteral("Папка данных:")));
        // The data folder shown must be the fixture's own temporary folder.
        QVERIFY(texts.contains(QString::fromStdString(f.folder.dir.path().string())));
        QCOMPARE(texts.contains(QStringLiteral("Internet:")), hasUrl);
        QCOMPARE(texts.contains(QStringLiteral("E-mail:")), hasEmail);
        if (hasUrl) QVERIFY(texts.contains(url));
        if (hasEmail) QVERIFY(texts.contains(email));
        // Whatever the settings, no visible label may contain this domain, which none of the data
        // rows use.
        for (const QString& t : texts) QVERIFY2(!t.contains(QLatin1String("example.org")), qPrintable(t));

        std::vector<QUrl> expected;
        if (hasUrl) expected.emplace_back(url);
        if (hasEmail) expected.emplace_back(QStringLiteral("mailto:") + email);
        // The URLs must be opened in click order, web address first, then the mailto link; none at
        // all when neither is set.
        QCOMPARE(f.dialogs->opened, expected);
    }
};

QTEST_MAIN(AboutBoxTest)
#include "about_box_test.moc"
