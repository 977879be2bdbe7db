// kmt3-cli export, read, send and hash, run as the real program on a
// temporary program folder.

#include "cli/cli_runner.h"
#include "core/exchange/archive.h"
#include "core/exchange/digest.h"
#include "core/exchange/output_reader.h"
#include "fixtures/collection_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>

using namespace kmt3;
using kmt3::test::CollectionServer;
using kmt3::test::runCli;
using kmt3::test::TestFolder;
using ::testing::HasSubstr;

namespace {

// The password the program's output archives are encrypted with; tests read exported archives with
// it, hand the fake server it to open uploads, and encrypt hand-made archives with it so that read
// accepts them.
constexpr const char* kArchivePassword = "qmvtalro,sekgnuzpw586";
// No proxy of the machine running the tests gets in the way.
constexpr const char* kNoProxy = "env -u http_proxy -u HTTP_PROXY -u KMT3_PROXY";

// Export prints the archive's path on its first line. With no newline, find gives npos and substr
// keeps the whole text.
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// A head with three branches and consistent figures, and fractions in
// section 1.1, which no ratio reads.
void generate(const TestFolder& f) {
    // Three branches give four institutions, IDs 1 to 4, which the tests below count on.
    // "--consistent" makes the figures pass the checks that export runs.
    auto run = runCli(f, "gen --branches 3 --specialities 2 --consistent");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    auto db = f.open();
    // Fractions of different sizes (a half, a quarter past a thousand, a thousandth) check that
    // export and read carry figures that are not whole. Institution 3 gets the thousandth in every
    // row of section 1.
    db.execScript("UPDATE T_DATA SET GR3 = 0.5 WHERE ID = 1 AND ID_SECTION = 1 AND ID_ROW = 1;"
                  "UPDATE T_DATA SET GR3 = 1234.25 WHERE ID = 2 AND ID_SECTION = 1 AND ID_ROW = 2;"
                  "UPDATE T_DATA SET GR3 = 0.001 WHERE ID = 3 AND ID_SECTION = 1;");
}

using Key = std::tuple<int, int, int, int, int>;
using Rows = std::map<Key, std::map<int, double>>;

// The database's rows, the columns the output file carries.
Rows databaseRows(const TestFolder& f) {
    auto db = f.open();
    std::map<int, std::vector<std::string>> fields;
    // Field names per section of the columns the output file carries. A name like "GR3" later
    // becomes column number 3 through substr(2).
    auto c = db.prepare("SELECT ID_SECTION, Field FROM T_Form_Col WHERE ID_FORM = 22 AND ID_Type_Col = 2");
    while (c.step()) fields[c.getInt(0)].push_back(c.getText(1));
    Rows rows;
    // Columns are read by position: 0, 2, 3, 4 and 5 make the key, and position 1 is left out of
    // it.
    auto st = db.prepare("SELECT * FROM T_DATA");
    while (st.step()) {
        auto& values = rows[{st.getInt(0), st.getInt(2), st.getInt(3), st.getInt(4), st.getInt(5)}];
        // operator[] gives a section with no carried columns an empty list, so its row is still a
        // key with no figures. fileRows must produce the same key for the maps to compare equal.
        for (const auto& field : fields[st.getInt(3)])
            values[std::stoi(field.substr(2))] = st.getDouble(st.columnIndex(field));
    }
    return rows;
}

// Builds the same shape from the file, so one equality checks both keys and figures.
Rows fileRows(const exchange::OutputFileTables& t) {
    Rows rows;
    // values[i] is column i + 3, so values[0] is GR3. Only positions flagged in inFile are taken.
    // A flagged position with no value shows as -1 rather than being left out.
    for (const auto& r : t.MemTable_DATA_FROM_XML) {
        auto& values = rows[{r.id, r.idVo, r.idSection, r.idRow, r.dicVal}];
        for (std::size_t i = 0; i < r.values.size(); ++i)
            if (r.inFile.test(i)) values[static_cast<int>(i) + 3] = r.values[i].value_or(-1);
    }
    return rows;
}

// A document made by hand as the program writes one (windows-1251, the
// form's template), its institutions given whole, each with a row of
// section 1.1.
std::string documentOf(const std::string& institutions, const std::vector<int>& ids, const std::string& after = {}) {
    // One section-1 row per listed id, GR3 = 1, so each institution has one row of figures. An
    // institution not in ids has none and is listed with 0 rows.
    std::string data;
    for (const int id : ids)
        data += "<Sections INSTITUTION_ID=\"" + std::to_string(id) +
                "\"><Section ID=\"1\"><Row ID=\"1\" VO=\"0\" DIC_VAL=\"0\"><Column Field=\"GR3\">1</Column></Row>"
                "</Section></Sections>";
    // The header names windows-1251, so 8-bit bytes in names are read as that code page. `after`
    // goes between Institutions and Data, where the read test puts an empty List_Filials.
    return "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<Report><Service><CodeTemplate>0609517_2012_P"
           "</CodeTemplate><Type_DB>1</Type_DB></Service><Institutions>" +
           institutions + "</Institutions>" + after + "<Data>" + data + "</Data></Report>";
}

// A branch's document of one institution of that name.
std::string branchDocument(const std::string& name) {
    // PARENT_ID 0 and one institution make the document look like a branch's file for its head,
    // which read lists without a HASH column.
    return documentOf("<Institution><ID>9999</ID><PARENT_ID>0</PARENT_ID><NAME>" + name + "</NAME></Institution>", {9999});
}

}  // namespace

TEST(ExportCommand, TheFederalArchiveReadsBackToTheSameRows) {
    TestFolder f;
    generate(f);
    auto run = runCli(f, "export --federal");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::string archive = firstLine(run.out);
    // The archive goes into Outputdata under a fixed pattern with eight digits in the middle.
    // Either slash is accepted so the pattern holds on any platform.
    EXPECT_THAT(archive, test::MatchesWhole(R"(.*[/\\]Outputdata[/\\]02512345_0609517_[0-9]{8}_2012\.zip)"));

    run = runCli(f, "read '" + archive + "'");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_THAT(run.out, HasSubstr("итоговый файл для федерального органа, 4 учреждения"));
    EXPECT_THAT(run.out, HasSubstr("ID\tPARENT_ID\tNAME\tСТРОК\tHASH\n1\t1\tГБОУ СПО Колледж (образец)\t"));
    EXPECT_THAT(run.out, HasSubstr("\n4\t1\tФилиал № 3\t"));
    // Six lines: the file line, the headings, and the four institutions.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 6) << run.out;
    // No institution's line ends with a mark of a digest mismatch or of no rows.
    EXPECT_EQ(run.out.find("\tотличается\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("\tпусто\n"), std::string::npos) << run.out;

    // AnyOutputFile lets the federal file be read, and every row and carried figure must match the
    // database exactly.
    const auto tables = exchange::readOutputArchive(archive, kArchivePassword, exchange::ReadMode::AnyOutputFile);
    EXPECT_EQ(fileRows(tables), databaseRows(f));
    // The file lists institutions in ID order, so entry id - 1 is institution id. The hash command
    // must print the digest stored for it.
    for (const int id : {1, 2, 3, 4}) {
        run = runCli(f, "hash --institution " + std::to_string(id));
        EXPECT_EQ(run.out, *tables.MemTable_OU_FROM_XML[static_cast<std::size_t>(id - 1)].hash + "\n");
    }
}

TEST(ExportCommand, TheHeadsArchiveOfABranchDatabase) {
    TestFolder f(true);
    {
        auto db = f.open();
        // The institution is inserted before gen, so gen writes its figures under ID 9999.
        db.exec("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (9999, 0, 'Филиал в г. Торжок')");
    }
    ASSERT_EQ(runCli(f, "gen --specialities 2 --consistent").exitCode, 0);
    const auto out = f.dir / "Для головного" / "2013";
    // --out chooses the folder, while the archive's name stays dbkmt3f.zip.
    auto run = runCli(f, "export --head --out '" + out.string() + "'");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.out, (out / "dbkmt3f.zip").string() + "\n");

    run = runCli(f, "read '" + (out / "dbkmt3f.zip").string() + "'");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("dbkmt3f.xml: файл для головного учреждения, 1 учреждение"));
    // A head's file has no HASH column, unlike the federal one.
    EXPECT_THAT(run.out, HasSubstr("ID\tPARENT_ID\tNAME\tСТРОК\n9999\t0\tФилиал в г. Торжок\t"));
    const auto tables = exchange::readOutputArchive(out / "dbkmt3f.zip", kArchivePassword);
    EXPECT_EQ(fileRows(tables), databaseRows(f));

    // Without --out the archive goes to SubmitData.
    run = runCli(f, "export --head");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, (f.dir / "SubmitData" / "dbkmt3f.zip").string() + "\n");
}

// An output archive holds its own document and nothing else, its user's
// alone: nothing of what stood at its name is kept (another archive's
// entries, a damaged file), and a symbolic link there is refused rather
// than written through.
TEST(ExportCommand, WhatStoodAtTheArchivesNameIsNeitherKeptNorWrittenThrough) {
    TestFolder f(true);
    {
        auto db = f.open();
        db.exec("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (9999, 0, 'Филиал')");
    }
    ASSERT_EQ(runCli(f, "gen --specialities 1 --consistent").exitCode, 0);
    const auto submit = f.dir / "SubmitData";
    const auto archive = submit / "dbkmt3f.zip";
    std::filesystem::create_directories(submit);
    const auto other = f.dir / "other.zip";
    // An empty password writes an unencrypted archive, used only as bytes that must end up neither
    // kept nor overwritten.
    exchange::writeArchiveEntry(other, "other.txt", "another's", "");
    // 0644 differs from the 0600 checked below, so a copy that kept its mode would fail.
    std::filesystem::permissions(other, std::filesystem::perms(0644));
    const std::string otherBytes = test::readText(other);

    // The symbolic link is refused with exit 2, and both the link and its target stay as they
    // were.
    std::filesystem::create_symlink(other, archive);
    auto run = runCli(f, "export --head");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_THAT(run.err, HasSubstr("Не удалось записать архив «" + archive.string() + "»: на его месте стоит "
                                   "символическая ссылка"));
    EXPECT_TRUE(std::filesystem::is_symlink(archive));
    EXPECT_EQ(test::readText(other), otherBytes);

    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "a damaged file" : "another archive");
        // On the first pass this removes the link, not its target; on the second it removes the
        // archive the first pass wrote.
        std::filesystem::remove(archive);
        // Half an archive has no readable central directory; export must replace it rather than
        // add to it.
        if (damaged)
            test::writeText(archive, otherBytes.substr(0, otherBytes.size() / 2));
        else
            std::filesystem::copy_file(other, archive);
        run = runCli(f, "export --head");
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // Only the program's own entry remains, and the file is readable by its owner alone,
        // whatever mode the old file had.
        EXPECT_EQ(exchange::archiveEntryNames(archive), std::vector<std::string>{"dbkmt3f.xml"});
        EXPECT_EQ(std::filesystem::status(archive).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms(0600));
    }
}

TEST(ExportCommand, RefusedByTheChecks) {
    TestFolder f;
    // Figures without "--consistent" break the ratios, so the checks refuse export with exit 1.
    ASSERT_EQ(runCli(f, "gen --branches 1").exitCode, 0);  // random figures break the ratios
    auto run = runCli(f, "export --federal");
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_THAT(run.out, HasSubstr("Вывод отклонён.\nДанные для Центрстат не формируются.\nНаличие ошибок в протоколе "
                                   "контроля.\n"));
    // More than seven tabs means the check protocol's lines are printed after the refusal.
    EXPECT_GT(std::count(run.out.begin(), run.out.end(), '\t'), 7);
    // A refused export creates no output folder at all.
    EXPECT_FALSE(std::filesystem::exists(f.dir / "Outputdata"));

    TestFolder branch(true);
    // A folder with no figures generated is refused for its missing branch figures, and SubmitData
    // is not created.
    run = runCli(branch, "export --head");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "Вывод отклонён.\nДанные для головного образовательного учреждения не формируются.\n"
                       "Отсутствуют данные по филиалу(ам).\n");
    EXPECT_FALSE(std::filesystem::exists(branch.dir / "SubmitData"));
}

TEST(ReadCommand, AFileThatIsNoArchiveOrAWrongPassword) {
    TestFolder f;
    generate(f);
    const std::string archive = firstLine(runCli(f, "export --federal").out);
    // KMT3_ARCHIVE_PASSWORD overrides the password, so the program's own archive no longer opens.
    // The error must mention the password.
    auto run = runCli(f.dir.path(), "read '" + archive + "'", "KMT3_ARCHIVE_PASSWORD=другой");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_THAT(run.err, HasSubstr("пароль"));
    test::writeText(f.dir / "broken.zip", "not a zip");
    run = runCli(f, "read '" + (f.dir / "broken.zip").string() + "'");
    EXPECT_EQ(run.exitCode, 2);
    // The error names the file that is not an archive.
    EXPECT_THAT(run.err, HasSubstr("broken.zip"));
}

// A name from a file is printed as one field of its line: a control
// character in it (a tab, DEL, the terminal's CSI U+009B) shows as "�".
TEST(ReadCommand, ANameIsPrintedWithoutTheControlCharactersItHolds) {
    TestFolder f;
    const auto archive = f.dir / "dbkmt3f.zip";
    // The character references put control characters into the name after the XML is parsed: a
    // CSI, a tab, DEL and U+0085.
    exchange::writeArchiveEntry(archive, "dbkmt3f.xml", branchDocument("A&#155;[2J&#9;B&#127;C&#133;D"), kArchivePassword);
    const auto run = runCli(f, "read '" + archive.string() + "'");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Each control character becomes U+FFFD (bytes EF BF BD), while "[2J" stays as text. The
    // literal is split before B, C and D because a hex escape would otherwise swallow those
    // letters. The trailing 1 is the row count.
    EXPECT_THAT(run.out, HasSubstr("\n9999\t0\tA\xEF\xBF\xBD[2J\xEF\xBF\xBD" "B\xEF\xBF\xBD" "C\xEF\xBF\xBD" "D\t1\n"));
}

// The program's output archives are encrypted with the archive password:
// one that is not was made or changed by someone who did not know it, and
// read, diff and the merge refuse it, saying why.
TEST(ReadCommand, AnArchiveNotEncryptedIsRefusedByReadDiffAndTheMerge) {
    TestFolder f;
    // A head institution already in the database lets a refused merge be checked by count: still
    // one institution at the end.
    f.open().exec("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (1, 1, 'Колледж')");
    const auto plain = f.dir / "dbkmt3f.zip";
    exchange::writeArchiveEntry(plain, "dbkmt3f.xml", branchDocument("Filial"), "");
    for (const std::string command : {"read", "diff", "merge", "merge --add"}) {
        SCOPED_TRACE(command);
        // "merge" and "merge --add" put the path right after "merge": substr(5) keeps "" or "
        // --add" for after it.
        const std::string arguments = command.starts_with("merge") ? "merge '" + plain.string() + "'" +
                                                                         command.substr(5)
                                                                   : command + " '" + plain.string() + "'";
        const auto run = runCli(f, arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_THAT(run.err, HasSubstr("Файл dbkmt3f.xml архива «" + plain.string() + "» не зашифрован"));
    }
    // No command added the archive's institution 9999.
    EXPECT_EQ(f.open().scalarInt("SELECT count(*) FROM T_INSTITUTION", -1), 1);
}

// read keeps of each institution what it prints: full names of 64 K
// characters in a thousand institutions (some 130 MB held whole) are read
// within the memory the form's own files take.
TEST(ReadCommand, LongFullNamesOfManyInstitutionsAreReadInTheMemoryOfTheForm) {
    TestFolder f;
    // Each byte becomes two bytes in UTF-8, so one name is 130 000 bytes. A thousand names come to
    // about 130 MB.
    const std::string fullName(65000, '\xC6');  // "Ж" in windows-1251
    std::string institutions;
    for (int i = 1; i <= 1000; ++i)
        institutions += "<Institution><ID>" + std::to_string(i) + "</ID><PARENT_ID>1</PARENT_ID><NAME>N" +
                        std::to_string(i) + "</NAME><NAME_FULL>" + fullName + "</NAME_FULL><Hash/></Institution>";
    const auto archive = f.dir / "names.zip";
    // Only institution 1 has data, so the other 999 are listed with no rows.
    exchange::writeArchiveEntry(archive, "names.xml", documentOf(institutions, {1}, "<List_Filials/>"),
                                kArchivePassword);
    // At most 128 MB of data: the names held whole would take more.
    const auto run = runCli(f.dir.path(), "read '" + archive.string() + "'", "ulimit -d 131072;");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("names.xml: итоговый файл для федерального органа, 1000 учреждений"));
    // The last institution has no rows, hence 0 and the mark for an empty one.
    EXPECT_THAT(run.out, HasSubstr("\n1000\t1\tN1000\t0\tпусто\n"));
}

TEST(SendCommand, WritesIntoSendDataAndPrintsTheServersMessage) {
    TestFolder f;
    generate(f);
    CollectionServer server(kArchivePassword);
    // The proxy variables of the machine are unset, so requests go straight to the local server.
    const std::string env = std::string(kNoProxy) + " KMT3_SERVER_URL=" + server.url();

    // A branch selected sends its head's whole file: four institutions, ID "1".
    auto run = runCli(f.dir.path(), "send --institution 3", env);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "Копия выходного файла сформирована и отправлена на сервер.\n");
    ASSERT_TRUE(server.last());
    EXPECT_EQ(server.last()->id, "1");  // the head of the selected branch
    EXPECT_EQ(server.last()->institutions, 4) << server.last()->readError;
    const auto sent = f.dir / "SendData" / server.last()->fileName;
    // What the server received is byte for byte the copy left in SendData.
    EXPECT_EQ(server.last()->archive, test::readText(sent));

    // The answer "3" maps to a fixed message and exit 1.
    server.answer("3");
    run = runCli(f.dir.path(), "send", env);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "Ошибка при отправке копии выходного файла на сервер.\nСбор информации по форме завершен.\n");

    // An answer the program has no message for is printed as it came, with exit 1.
    server.answer("Приём форм закрыт до 2014 года. 8");
    run = runCli(f.dir.path(), "send", env);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "Приём форм закрыт до 2014 года. 8\n");

    // An HTTP error is a failure, exit 2, with nothing on standard output.
    server.answer("Internal error", 500);
    run = runCli(f.dir.path(), "send", env);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_THAT(run.err, HasSubstr("HTTP 500"));
}

TEST(SendCommand, TheServerFromKmt3IniAndTheProxyFromTheEnvironment) {
    TestFolder f;
    generate(f);
    CollectionServer proxy(kArchivePassword);
    // The ".invalid" host never resolves, so success proves the request went through the proxy.
    test::writeText(f.folder.settingsFile(), "[server]\nurl=http://collector.invalid/up.php\n");
    const auto run = runCli(f.dir.path(), "send",
                            "env -u HTTP_PROXY -u KMT3_SERVER_URL -u KMT3_PROXY http_proxy=http://127.0.0.1:" +
                                std::to_string(proxy.port()) + "/");
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    ASSERT_TRUE(proxy.last());
    // Through a proxy the request line carries the full address, which the proxy records as the
    // path.
    EXPECT_EQ(proxy.last()->path, "http://collector.invalid/up.php");
}

TEST(SendCommand, NothingIsSentWithoutAnAddressOrAServer) {
    TestFolder f;
    generate(f);
    // With no address set, the error names the setting and which kmt3.ini it was looked for in.
    // Nothing is written to SendData.
    auto run = runCli(f.dir.path(), "send", std::string(kNoProxy) + " -u KMT3_SERVER_URL");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_THAT(run.err, HasSubstr("url раздела [server] файла kmt3.ini"));
    EXPECT_THAT(run.err, HasSubstr((f.dir / "kmt3.ini").string()));  // which one
    EXPECT_FALSE(std::filesystem::exists(f.dir / "SendData"));

    // A port that refuses connections gives the connection-failure message.
    run = runCli(f.dir.path(), "send",
                 std::string(kNoProxy) + " KMT3_SERVER_URL=http://127.0.0.1:" + std::to_string(test::refusedPort()) +
                     "/up.php");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_THAT(run.err, HasSubstr("Сбой соединения с сервером"));

    CollectionServer silent(kArchivePassword);
    // A server that never answers, with a one-second timeout, gives the timeout message instead of
    // hanging.
    silent.silent();
    run = runCli(f.dir.path(), "send",
                 std::string(kNoProxy) + " KMT3_SERVER_TIMEOUT=1 KMT3_SERVER_URL=" + silent.url());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_THAT(run.err, HasSubstr("сервер не ответил за отведённое время"));
}

TEST(HashCommand, PrintsTheDigestOfTheInstitutionOrOfTheSummary) {
    TestFolder f;
    generate(f);
    auto db = f.open();
    auto run = runCli(f, "hash");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Without options, institution 1's own digest; with --summary, the digest of its group's
    // summary, which differs.
    EXPECT_EQ(run.out, exchange::md5(exchange::getHash(db, 1, false)) + "\n");
    run = runCli(f, "hash --summary");
    EXPECT_EQ(run.out, exchange::md5(exchange::getHash(db, 1, true)) + "\n");
    EXPECT_NE(run.out, runCli(f, "hash").out);
    // A branch given: the summary of its head's group, as "Свод" prints it.
    run = runCli(f, "hash --institution 2 --summary");
    EXPECT_EQ(run.out, exchange::md5(exchange::getHash(db, 1, true)) + "\n");
}

// The proxy setting: an address like http_proxy's is taken, one without a
// port is refused before anything is written or sent.
TEST(SendCommand, AProxySettingAsAnAddressIsTakenAndOneWithoutAPortIsRefused) {
    TestFolder f;
    generate(f);
    CollectionServer proxy(kArchivePassword);
    const std::string env = "env -u http_proxy -u HTTP_PROXY -u KMT3_PROXY KMT3_SERVER_URL=http://collector.invalid/up.php";
    // The proxy is given as a URL with a scheme, a port and a trailing slash, as http_proxy would
    // be.
    test::writeText(f.folder.settingsFile(),
                    "[proxy]\nserver=http://127.0.0.1:" + std::to_string(proxy.port()) + "/\n");
    auto run = runCli(f.dir.path(), "send", env);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    ASSERT_TRUE(proxy.last());
    EXPECT_EQ(proxy.last()->path, "http://collector.invalid/up.php");

    // SendData is removed so the check below shows the refused run wrote nothing.
    std::filesystem::remove_all(f.dir / "SendData");
    // A host with no port is refused before any writing or sending, and the server counts one
    // upload only.
    test::writeText(f.folder.settingsFile(), "[proxy]\nserver=127.0.0.1\n");
    run = runCli(f.dir.path(), "send", env);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "Не указан порт прокси-сервера в параметре server раздела [proxy] файла kmt3.ini (или в "
                       "переменной окружения KMT3_PROXY): «127.0.0.1». Укажите его после двоеточия: 127.0.0.1:порт.\n");
    EXPECT_FALSE(std::filesystem::exists(f.dir / "SendData"));
    EXPECT_EQ(proxy.uploads(), 1);
}

// An answer holding escape sequences reaches the terminal with them written
// as codes: nothing is retitled, cleared or moved.
TEST(SendCommand, TheServersAnswerReachesTheTerminalWithoutControlCharacters) {
    TestFolder f;
    generate(f);
    CollectionServer server(kArchivePassword);
    const std::string env = std::string(kNoProxy) + " KMT3_SERVER_URL=" + server.url();
    // An answer with a title-setting sequence and a screen-clearing one; ESC and BEL come out as
    // \x1B and \x07.
    server.answer("\x1b]0;Взлом\x07\x1b[2JПриём закрыт 7");
    auto run = runCli(f.dir.path(), "send", env);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "\\x1B]0;Взлом\\x07\\x1B[2JПриём закрыт 7\n");
    // Here the answer is reported on standard error with exit 2, and again no ESC byte gets
    // through.
    server.answer("\x1b[31mОшибка");
    run = runCli(f.dir.path(), "send", env);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
    EXPECT_THAT(run.err, HasSubstr("\\x1B[31mОшибка"));
}
