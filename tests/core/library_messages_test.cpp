// No English reaches a user from a library: the HTTP client, the XML parser,
// the database engine, the archiver and the file system each fail in their
// own words, and core says it in Russian with the code for support. Every
// code each library has, and every way core meets them in real failures.

#include "core/db/database.h"
#include "core/db/engine_error.h"
#include "core/db/sqlite.h"
#include "core/exchange/archive.h"
#include "core/exchange/backup.h"
#include "core/exchange/branch_merge.h"
#include "core/exchange/output_files.h"
#include "core/exchange/output_reader.h"
#include "core/exchange/upload.h"
#include "core/form/fields.h"
#include "core/platform/private_files.h"
#include "core/platform/system_messages.h"
#include "core/platform/xml_input.h"
#include "core/startup/institution_import.h"
#include "fixtures/collection_server.h"
#include "fixtures/data_rows.h"
#include "fixtures/english_words.h"
#include "fixtures/test_support.h"

#include <curl/curl.h>
#include <libxml/xmlerror.h>
#include <zip.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

using namespace kmt3;
using namespace kmt3::test;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace fs = std::filesystem;

namespace {

constexpr const char* kArchivePassword = "qmvtalro,sekgnuzpw586";

// Runs f and returns the message of any std::exception it throws. When f returns normally the
// result is the English marker "no error", which contains none of the expected Russian phrases, so
// a case that should fail but does not shows up as a HasSubstr mismatch instead of passing.
std::string failure(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

}  // namespace

// Every code of every library gives a Russian phrase with its number.
TEST(LibraryMessages, EveryCodeOfEveryLibraryIsSaidInRussian) {
    // One library's codes, from first to last inclusive, and the function that turns a code into
    // the text a user sees; the loop below tries every code in that range.
    struct Library {
        const char* name;
        int first, last;
        std::function<std::string(int)> text;
    };
    // Errno values 1 to 133 go in twice, once as a plain errno and once as a std::error_code in
    // generic_category, so both forms of systemErrorText are covered. libcurl stops at CURL_LAST -
    // 1 because CURL_LAST is the end marker, not a code. The EXDEV row covers the libzip codes
    // that carry a system error beside them. The engine row passes a null handle, so only the
    // result code shapes its text.
    const std::vector<Library> libraries = {
        {"the system (errno)", 1, 133, [](int e) { return systemErrorText(e); }},
        {"the file system library", 1, 133, [](int e) { return systemErrorText(std::error_code(e, std::generic_category())); }},
        {"libcurl", 1, CURL_LAST - 1, [](int c) { return exchange::transferErrorText(c); }},
        {"libzip", 1, ZIP_ER_CANCELLED, [](int c) { return exchange::archiveErrorText(c); }},
        {"libzip with the system's error", ZIP_ER_RENAME, ZIP_ER_WRITE, [](int c) { return exchange::archiveErrorText(c, EXDEV); }},
        {"libxml2", 1, 120, [](int c) { return xmlErrorText(c); }},
        {"the database engine", 1, 28, [](int rc) { return std::string(db::engineError(nullptr, rc).what()); }},
    };
    for (const auto& library : libraries) {
        for (int code = library.first; code <= library.last; ++code) {
            // The trace names the library and the code, for example "libcurl 28", so a failure
            // points at a single code.
            SCOPED_TRACE(std::string(library.name) + " " + std::to_string(code));
            const std::string text = library.text(code);
            EXPECT_THAT(englishWords(text), IsEmpty()) << text;
            // Every text carries its number as "(код N)", for example "(код 7)" for code 7.
            EXPECT_THAT(text, HasSubstr("(код " + std::to_string(code) + ")")) << text;
        }
    }
    // What a user meets most, word for word.
    EXPECT_EQ(systemErrorText(EOPNOTSUPP),
              "операция не поддерживается файловой системой (код " + std::to_string(EOPNOTSUPP) + ")");
    // A number the system has no name for still gets a Russian phrase with its number, never the
    // system's English text.
    EXPECT_EQ(systemErrorText(99999), "системная ошибка (код 99999)");  // "Unknown error 99999"
    // CURLE_COULDNT_CONNECT is code 7 in libcurl, which is why the text ends in "(код 7)".
    EXPECT_EQ(exchange::transferErrorText(CURLE_COULDNT_CONNECT),
              "не удалось подключиться к серверу: он не отвечает или не принимает соединения (код 7)");
    // XML_ERR_DOCUMENT_EMPTY is libxml2's code 4.
    EXPECT_EQ(xmlErrorText(XML_ERR_DOCUMENT_EMPTY), "нет начального тега документа («<» не найден) (код 4)");
    // Only the phrase is checked here; the code suffix is already covered by the loop above.
    EXPECT_THAT(std::string(db::engineError(nullptr, SQLITE_NOTADB).what()),
                HasSubstr("не является базой данных программы или зашифрован другим паролем"));
}

// Real failures of each library, met the way the program meets them: the
// message names the place and says what happened in Russian.
TEST(LibraryMessages, RealFailuresReachTheUserInRussian) {
    // Every file the cases need is prepared before the case list is built, because each case is a
    // lambda that runs later, inside the loop at the end.
    TestFolder f;
    const fs::path dir = f.dir.path();
    // A regular file that several cases then treat as if it were a folder.
    writeText(dir / "plain.txt", "not a folder");
    // A path through a file: POSIX says a part of it is no folder, Windows
    // that the path is not there.
#ifdef _WIN32
    const char* const kUnderAFile = "файл или папка не найдены";
#else
    const char* const kUnderAFile = "часть пути не является папкой";
#endif
    // 8192 bytes of 'x', which the engine must refuse to open as a database.
    writeText(dir / "garbage.mdb", std::string(8192, 'x'));
    // The file starts with "PK" but holds no archive structure behind it.
    writeText(dir / "notzip.zip", "PK and nothing else");
    {
        // This block is scoped so the connection is closed before the database file is copied
        // below.
        auto db = f.open();
        addInstitution(db, 1, 1, "Колледж", "02512345");
        addRow(db, 1, 1, 6, 1, 0, {{3, 1.0}});
    }
    // A database whose T_DATA lacks a value column the output file needs.
    const fs::path narrow = dir / "narrow.mdb";
    // The copy is reshaped below, and f's own database is left unchanged.
    fs::copy_file(f.folder.database(), narrow);
    {
        auto db = db::Database::open(narrow, kPassword);
        // Rebuilds T_DATA keeping value fields only up to 27, with foreign keys off while the old
        // table is dropped. Making the output file then needs GR28, and the engine reports that
        // column as missing.
        db.execScript("PRAGMA foreign_keys = OFF; ALTER TABLE T_DATA RENAME TO T_DATA_OLD; "
                      "CREATE TABLE T_DATA AS SELECT ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, " +
                      form::valueFieldList({.last = 27}) + " FROM T_DATA_OLD; DROP TABLE T_DATA_OLD;");
    }
    // The same password protects the silent server and the upload archive, and it is also passed
    // to createOutputXml.
    CollectionServer silent(kArchivePassword);
    // The server stays silent, so the upload with a one-second timeout ends in libcurl's code 28.
    silent.silent();
    // One archive is written here and reused by every upload case.
    exchange::writeArchiveEntry(dir / "upload.zip", "x.xml", "<x/>", kArchivePassword);
    // Upload failures come back in the result's message rather than as an exception, so these
    // cases return the text directly and need no failure() wrapper.
    const auto upload = [&](const std::string& url, int timeout) {
        exchange::UploadRequest r;
        r.url = url;
        r.archive = dir / "upload.zip";
        r.timeoutSeconds = timeout;
        return exchange::uploadArchive(r).message.text;
    };

    struct Case {
        const char* name;
        std::function<std::string()> message;
        // A substring, not the whole message, so a message may add the place or the code around
        // it.
        std::string russian;  // what it must say
    };
    const std::vector<Case> cases = {
        {"libcurl: nothing listens on the port",
         [&] { return upload("http://127.0.0.1:" + std::to_string(refusedPort()) + "/up.php", 10); },
         "не удалось подключиться к серверу"},
        {"libcurl: the server does not answer in time", [&] { return upload(silent.url(), 1); },
         "сервер не ответил за отведённое время (код 28)"},
        {"libcurl: an address that is none", [&] { return upload("http://[::1/up.php", 10); },
         "адрес сервера записан неверно (код 3)"},
        {"libxml2: no XML at all", [] { return failure([] { exchange::readOutputDocument("Report"); }); },
         "нет начального тега документа"},
        {"libxml2: a document cut short",
         [] { return failure([] { exchange::readOutputDocument("<Report><Institutions><Institution><ID>1</ID>"); }); },
         "документ оборван"},
        {"libxml2: tags that do not match",
         [] { return failure([] { exchange::readOutputDocument("<Report><Institutions></Data></Report>"); }); },
         "закрывающий тег </Data> не соответствует открывающему <Institutions> из строки 1 (код 76)"},
        {"libxml2: the institution list",
         [&] {
             return failure([&] {
                 auto db = f.open();
                 // "<L><I>" is cut off after its opening tags; only "строка 1" is expected, so the
                 // test checks that the line number reaches the user.
                 startup::importInstitutionList(db, "<L><I>", "InfoScriptGenerate.xml");
             });
         },
         "строка 1"},
        {"the engine: a file that is no database",
         [&] { return failure([&] { db::Database::open(dir / "garbage.mdb", kPassword); }); },
         "не является базой данных программы или зашифрован другим паролем (код 26)"},
        {"the engine: a column the database lacks",
         [&] {
             return failure([&] {
                 fs::create_directory(dir / "out");
                 auto db = db::Database::open(narrow, kPassword);
                 // createOutputXml works on the narrowed copy, whose T_DATA lacks GR28.
                 exchange::createOutputXml(db, dir / "out", 1, false, kArchivePassword);
             });
         },
         "В базе данных нет столбца GR28"},
        {"the engine: a row that is there already",
         [&] {
             return failure([&] {
                 auto db = f.open();
                 // Institution 1 was already added during setup, so adding it again meets a row
                 // that exists.
                 addInstitution(db, 1, 1, "Ещё раз");
             });
         },
         "Такая запись уже есть в базе данных"},
        {"the file system: a folder under a file",
         [&] { return failure([&] { createPrivateFolders(dir / "plain.txt" / "SendData"); }); },
         "Не удалось создать папку"},
        {"libzip: a file that is no archive",
         [&] { return failure([&] { exchange::archiveEntryNames(dir / "notzip.zip"); }); },
         "файл не является архивом ZIP"},
        {"libzip: no such archive", [&] { return failure([&] { exchange::archiveEntryNames(dir / "none.zip"); }); },
         "файл не найден"},
        {"an archive into a folder that is a file",
         [&] {
             // The target's parent is plain.txt, a file, so the archive cannot be created; the
             // expected phrase differs between POSIX and Windows.
             return failure(
                 [&] { exchange::writeArchiveEntry(dir / "plain.txt" / "a.zip", "a.xml", "<a/>", kArchivePassword); });
         },
         kUnderAFile},
        {"a backup into a folder that is a file",
         [&] {
             return failure([&] {
                 auto db = f.open();
                 // plain.txt is given as the backup folder even though it is a file.
                 exchange::makeBackup(db, dir / "plain.txt", kPassword);
             });
         },
         kUnderAFile},
        {"a restore of an archive that is none",
         [&] { return failure([&] { exchange::restoreBackup(f.folder.database(), dir / "notzip.zip", kPassword); }); },
         "файл не является архивом ZIP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each lambda runs only now, in list order, so the cases that open f's database never hold
        // it at the same time.
        const std::string message = c.message();
        EXPECT_THAT(message, HasSubstr(c.russian));
        // The folder path and the server URL may contain Latin letters and may appear in a
        // message, so englishWords ignores them.
        EXPECT_THAT(englishWords(message, {dir.string(), silent.url()}), IsEmpty()) << message;
    }
}
