// The output archive as the receiving side opens it: Info-ZIP's unzip and
// Python's zipfile with the password, xmllint on the document inside.

#include "core/exchange/archive.h"
#include "core/exchange/digest.h"
#include "core/exchange/output_files.h"
#include "exchange_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

using namespace kmt3;
using namespace kmt3::exchange;
using namespace kmt3::test;

namespace {

constexpr const char* kArchivePassword = "qmvtalro,sekgnuzpw586";

// Runs a shell command and returns its exit status, or -1 when it did not exit normally (for
// instance when killed by a signal), so tests compare plain exit codes.
int run(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Single quotes keep the shell from splitting or expanding the temporary paths.
std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// What Python's zipfile sees: per entry its name, method and encryption
// flag, and the MD5 of its content read with the password.
constexpr const char* kZipInfoScript = R"(
import hashlib, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    for i in z.infolist():
        data = z.read(i.filename, pwd=sys.argv[2].encode())
        print(i.filename, i.compress_type, i.flag_bits & 1, hashlib.md5(data).hexdigest().upper())
)";

}  // namespace

TEST(ArchiveInterop, UnzipPythonAndXmllintOpenTheFederalArchive) {
    TestFolder f;
    auto db = f.open();
    addInstitution(db, 1, 1, "Колледж им. Ломоносова", "02512345");
    addRow(db, 1, 1, 8, 1, 0, {{3, 5}, {4, 2.5}});
    const auto out = f.dir / "Outputdata";
    std::filesystem::create_directories(out);
    const std::string base = createOutputXml(db, out, 1, false, kArchivePassword);
    const auto zip = outputArchivePath(out, base);
    const std::string entry = base + ".xml";
    // The document is read back through the program's own reader, so the external tools are
    // checked against the very bytes it stored.
    const std::string document = readArchiveEntry(zip, entry, kArchivePassword, 1 << 20);

    // Info-ZIP
    const auto extracted = f.dir / "extracted.xml";
    ASSERT_EQ(run("unzip -qq -P '" + std::string(kArchivePassword) + "' -p " + quoted(zip) + " " + entry + " > " +
                  quoted(extracted)),
              0);
    const std::string bytes = readText(extracted);
    EXPECT_EQ(bytes, document);
    // The document must begin with this declaration followed by CRLF; rfind from position 0 tests
    // the prefix.
    EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n", 0), 0u);
    // "Ломоносова" in windows-1251.
    EXPECT_NE(bytes.find("\xCB\xEE\xEC\xEE\xED\xEE\xF1\xEE\xE2\xE0"), std::string::npos);
    EXPECT_EQ(run("xmllint --noout --nonet " + quoted(extracted)), 0);
    EXPECT_EQ(XmlDocument(bytes).one("//Institution/NAME"), "Колледж им. Ломоносова");
    // Info-ZIP unzip exits with 82 when no entry could be decrypted with the given password, which
    // shows the entry really is encrypted.
    EXPECT_EQ(run("unzip -qq -P wrong -p " + quoted(zip) + " > /dev/null 2>&1"), 82) << "not encrypted?";

    // Python: deflated, encrypted, the same bytes.
    const auto script = f.dir / "zipinfo.py";
    writeText(script, kZipInfoScript);
    const auto listing = f.dir / "listing.txt";
    ASSERT_EQ(run("python3 " + quoted(script) + " " + quoted(zip) + " '" + kArchivePassword + "' > " + quoted(listing)), 0);
    // The expected line is the entry name, method 8 (deflated), encryption flag 1, and a digest
    // equal to md5 of the stored document.
    EXPECT_EQ(readText(listing), entry + " 8 1 " + md5(document) + "\n");
}

TEST(ArchiveInterop, IncompressibleDataIsStored) {
    TempDir dir;
    // A fixed seed makes the noise the same on every run. Random bytes do not shrink under
    // deflate, unlike 20000 copies of one letter.
    std::mt19937 rng(3);
    std::string noise(20000, '\0');
    for (char& c : noise) c = static_cast<char>(rng());
    writeArchiveEntry(dir / "noise.zip", "noise.bin", noise, kArchivePassword);
    writeArchiveEntry(dir / "text.zip", "text.xml", std::string(20000, 'a'), kArchivePassword);
    const auto script = dir / "zipinfo.py";
    writeText(script, kZipInfoScript);
    const auto listing = dir / "listing.txt";
    std::string text;
    // The listing file is overwritten for each archive, so its text is collected before the next
    // run.
    for (const char* zip : {"noise.zip", "text.zip"}) {
        ASSERT_EQ(run("python3 " + quoted(script) + " " + quoted(dir / zip) + " '" + kArchivePassword + "' > " +
                      quoted(listing)),
                  0);
        text += readText(listing);
    }
    // Method 0 means stored: the noise is kept as is, while the repeated letter is deflated. Both
    // entries stay encrypted.
    EXPECT_NE(text.find("noise.bin 0 1 "), std::string::npos) << text;
    EXPECT_NE(text.find("text.xml 8 1 "), std::string::npos) << text;
}
