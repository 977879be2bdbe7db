#pragma once

#include "core/db/database.h"
#include "core/form/codes.h"
#include "core/platform/message.h"
#include "core/platform/program_folder.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kmt3::exchange {

// A cell whose figure is not what an output file holds.
struct CellChange {
    int vo = 0;
    int section = 0;
    int row = 0;
    int dicVal = 0;  // 0: a total row
    int column = 0;  // GR3 … GR28 by number
    std::optional<double> inFile;  // none: the file has no such row, or no value in it
    std::optional<double> now;     // none: the database has no such row, or no value in it
};

struct FileChanges {
    bool institutionInFile = false;  // the file has an `Institution` of that ID
    // In the order of form of study, section, row, DIC_VAL and column.
    std::vector<CellChange> changes;
};

// What changed in an institution's figures since an output archive was made:
// every cell of its rows, in the file or in the database, whose figure as
// the form writes it ("12,5") is not the same. A row or a value one side
// does not have counts as 0, the value the database gives a column nobody
// typed into. The archive is read with the password as a stream, keeping
// only that institution's rows. Throws a Failure (the archive, its
// document, the database).
FileChanges compareWithOutputArchive(const db::Database& db, int institutionId, const std::filesystem::path& archive,
                                     const std::string& password, int formId = form::kFormId);

// The output archive made last, of the ".zip" files in the folders the
// output files go to by default ("Outputdata", "SubmitData", "SendData"): the
// one whose document was written last, by the time it says it was
// (`Service/Date`), not by the file's time, which a copy or an unpacking
// changes. Archives that hold no output document readable with the password
// are passed over. Two or more written at that same time are all named and
// none is taken: which of them is meant only the user can say.
struct LastOutputArchive {
    std::optional<std::filesystem::path> archive;  // none: no output archive, or several of one time
    std::string written;                           // the time its document says it was written
    std::vector<std::filesystem::path> sameTime;   // two or more of the newest time, in name order
};
LastOutputArchive lastOutputArchive(const ProgramFolder& folder, const std::string& password);

// "Сравнить с выходным файлом" found nothing changed ("Сообщение",
// information), or the file has no institution of that ID ("Сообщение",
// warning); no archive in the default folders ("Сообщение", information:
// the user picks one).
Message unchangedMessage(const std::filesystem::path& archive);
Message notInFileMessage(const std::filesystem::path& archive);
Message noOutputArchiveMessage();
// Several archives written at the same newest time ("Сообщение",
// information: the user picks one).
Message sameTimeArchivesMessage(const LastOutputArchive& found);

}  // namespace kmt3::exchange
