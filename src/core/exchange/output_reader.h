#pragma once

#include "core/exchange/digest.h"
#include "core/form/codes.h"
#include "core/platform/failure.h"

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kmt3::exchange {

// A record of `MemTable_OU_FROM_XML`: one `Institution` of the file. Fields
// the file leaves empty stay empty; a text is no longer than its column of
// T_INSTITUTION (db::kInstitutionColumns).
struct InstitutionFromXml {
    std::optional<int> id;
    std::optional<int> parentId;
    std::optional<std::string> name;
    std::optional<std::string> okpo;
    std::optional<std::string> ter;
    std::optional<std::string> okin;
    std::optional<std::string> post;
    std::optional<std::string> leaderFio;
    std::optional<std::string> leaderTel;
    std::optional<std::string> responsiblePosition;
    std::optional<std::string> responsibleFio;
    std::optional<std::string> responsibleTel;
    std::optional<std::string> data;  // the date, stored form "YYYY-MM-DD HH:MM:SS"
    std::optional<int> typeOu;
    // Read only from a file for the federal body (ReadMode::AnyOutputFile).
    std::optional<std::string> nameFull;
    std::optional<std::string> hash;
};

// A record of `MemTable_DATA_FROM_XML`: one `Row` of the file.
struct DataFromXml {
    int id = 0;  // INSTITUTION_ID of its `Sections`
    int idForm = form::kFormId;
    int idVo = 0;
    int idSection = 0;
    int idRow = 0;
    int dicVal = 0;
    form::RowValues values;                              // GR3 … GR28; empty when the element is empty or absent
    std::bitset<form::kValueColumnCount> inFile;   // the columns the row carries a `Column` for
};

struct OutputFileTables {
    std::vector<InstitutionFromXml> MemTable_OU_FROM_XML;
    std::vector<DataFromXml> MemTable_DATA_FROM_XML;
    bool federal = false;  // the document has `List_Filials`: a file for the federal body
    std::filesystem::path source;  // the archive it was read from
    // `Service/Type_DB`: the type of the database the file was made in (1 a
    // branch's); none when the file does not say or says no number.
    std::optional<int> typeDb;
};

enum class ReadMode {
    // The merge of a branch's file: an institution column the branch file
    // does not have (the federal file's NAME_FULL, a non-empty Hash) is an error.
    BranchFile,
    // Any output file: the federal file's NAME_FULL and Hash are read too.
    AnyOutputFile,
};

// The largest output document: the writer refuses to make a larger one and
// the reader takes any it makes. Read as a stream, a document costs the
// memory of its largest institution, not its size.
inline constexpr std::size_t kMaxDocumentBytes = std::size_t{1024} * 1024 * 1024;

// The largest branch document taken (and written). A branch's file holds one institution:
// its total rows and at most one speciality row per dictionary entry, some
// 7,800 rows and 4.4 MB when every entry is filled in. The bound is about
// twice that; it also bounds the memory a document takes while it is read.
inline constexpr std::size_t kMaxBranchDocumentBytes = 8 * 1024 * 1024;

// The most institutions a document may list: far more than a head
// institution has branches; the bound keeps what reading a document
// holds within memory whatever the document claims.
inline constexpr std::size_t kMaxDocumentInstitutions = 100000;

// What `Service/CodeTemplate` says of the documents of this form and year.
inline constexpr std::string_view kCodeTemplate = "0609517_2012_P";

// What a document says of itself.
struct OutputDocumentInfo {
    bool federal = false;
    std::optional<int> typeDb;
    std::optional<std::string> codeTemplate;  // `Service/CodeTemplate`
    std::optional<std::string> date;          // `Service/Date`, as the document writes it
};

class FormShape;

// What the stream hands on, as it comes: each `Institution` (in the order
// of the document), and each `Sections` block with its rows; the rows of a
// block are let go when the call returns. `where` names the block's
// element for messages.
struct OutputDocumentHandler {
    std::function<void(InstitutionFromXml&&)> institution = [](InstitutionFromXml&&) {};
    std::function<void(int institutionId, std::vector<DataFromXml>&& rows, const std::string& where)> sections =
        [](int, std::vector<DataFromXml>&&, const std::string&) {};
};

// The bytes of a document from its start: each call opens them again and
// answers a function that fills a buffer and returns 0 at the end (what it
// throws ends the reading).
using DocumentBytes = std::function<std::function<std::size_t(char*, std::size_t)>()>;

// The bytes of an archive's entry, at most maxBytes of them (ArchiveEntryReader),
// inflated ahead on a thread of their own while what came before is parsed.
DocumentBytes archiveEntryBytes(const std::filesystem::path& archive, const std::string& entry,
                                const std::string& password, std::uintmax_t maxBytes);

// Reads an output document as a stream: an `Institution` or a `Row` at a
// time is parsed whole and let go, so the memory is that of one
// institution whatever the document's size. A document as the program
// writes it is read by a reader of its own; any other by libxml2's stream
// reader, from the start again when the first found it is not (what was
// handed on then is not handed on twice). The same checks and messages as
// readOutputDocument.
//
// Read against the form (`shape`), a document must say it is one of this
// form and year (kCodeTemplate); each row is checked against the form
// before it is kept, and a data block with more rows than one institution
// can have is refused as soon as it has them. A document of another form
// or year is refused with or without the shape; so is one listing more than
// kMaxDocumentInstitutions institutions, and an element far larger than the
// form writes one (an institution, a row: the parser would hold it whole).
OutputDocumentInfo readOutputStream(const DocumentBytes& open, ReadMode mode, const std::string& name,
                                    const OutputDocumentHandler& handler, const FormShape* shape = nullptr);

// Reads an output document into the two tables. Below `Institutions` and
// `Data` elements are taken by position, not by name. A document with a
// document type declaration (refused before the parser sees it), one larger
// than kMaxDocumentBytes, a text
// longer than its column, a missing or non-numeric key, a value that is not
// a number, an unknown field: Failure naming the element and the
// value. Nothing is returned then: a reading that fails loads nothing.
// `name` names the document in messages.
OutputFileTables readOutputDocument(std::string_view bytes, ReadMode mode = ReadMode::BranchFile,
                                    const std::string& name = "dbkmt3f.xml");

// The output document of an archive: the entry named as the archive with
// ".xml", else its only ".xml" entry; read with the password (an empty one
// is refused), as a stream, never onto the disk.
OutputFileTables readOutputArchive(const std::filesystem::path& archive, const std::string& password,
                                   ReadMode mode = ReadMode::BranchFile);

// The output document's entry name in an archive (see readOutputArchive).
std::string outputEntryName(const std::filesystem::path& archive);

// The entry `entry` of an archive read into the two tables as a stream,
// at most maxBytes of it, against the form when `shape` is given.
OutputFileTables readOutputEntry(const std::filesystem::path& archive, const std::string& entry,
                                 const std::string& password, std::uintmax_t maxBytes, ReadMode mode,
                                 const FormShape* shape = nullptr);

// What an output archive's document says of itself (`Service`), read from
// its start and no further.
OutputDocumentInfo readOutputInfo(const std::filesystem::path& archive, const std::string& password);

// The reader's refusal of an element of the document, `where` as
// "/Report/Data/Sections[2]": "Ошибка чтения выходного файла: элемент …: …".
Failure elementError(const std::string& where, const std::string& problem);

}  // namespace kmt3::exchange
