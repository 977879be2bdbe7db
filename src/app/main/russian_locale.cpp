/*
 * Sets Russian as the default locale on every call, but loads and installs Qt's Russian
 * translation only once.
 */
#include "app/main/russian_locale.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kmt3::app {

bool installRussianLocale() {
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    QLocale::setDefault(russian);
    static QTranslator* qtTexts = nullptr;
    // The static keeps the installed translator, so a second call installs no duplicate, while a
    // failed load leaves it null and a later call tries again.
    if (qtTexts != nullptr) return true;
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(russian, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    qtTexts = translator;
    return true;
}

}  // namespace kmt3::app
