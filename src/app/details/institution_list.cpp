/*
 * Asks for an XML list of institutions, offering InfoScriptGenerate.xml in the documents folder,
 * and replaces the head institution's details from it inside guarded. Only when guarded reports
 * success is the result message shown as a notice and true returned.
 */
#include "app/details/institution_list.h"

#include "app/ui/user_dialogs.h"
#include "core/platform/paths.h"
#include "core/startup/institution_import.h"

#include <QDir>

namespace kmt3::app {

bool loadInstitutionList(QWidget* window, db::Database& db, const ProgramFolder& folder) {
    const QString chosen = dialogs().openFile(window, QStringLiteral("Список образовательных учреждений"),
                                              QDir(documentsFolder()).filePath(QStringLiteral("InfoScriptGenerate.xml")),
                                              QStringLiteral("Список учреждений (*.xml)"));
    // A cancelled file dialog gives an empty path: nothing is read and false is returned.
    if (chosen.isEmpty()) return false;
    const auto file = fromUtf8(chosen.toStdString());
    startup::HeadFromList done;
    // When guarded reports failure, no notice follows and the caller is told the details are
    // unchanged.
    if (!guarded(window, [&] { done = startup::replaceHeadDetailsFromList(db, file, folder.institutionList()); }))
        return false;
    showNotice(window, QString::fromStdString(startup::headFromListMessage(done, file)));
    return true;
}

}  // namespace kmt3::app
