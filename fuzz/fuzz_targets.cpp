/*
 * Fuzz targets that each take raw bytes, pass them to one parser, writer or entry routine of the
 * program, and check rules on what comes back. A broken rule calls require, which aborts. A thrown
 * Failure counts as a proper refusal only if its message is not empty. Targets that touch data
 * share one head database, built on first use, and wrap their work in a transaction. Several
 * targets spend the first input byte on a setting (a mask, a section, a piece size or a log size)
 * and treat the rest as the input proper.
 */
#include "fuzz_targets.h"
#include "reader_comparison.h"

#include "core/db/database.h"
#include "core/db/db_builder.h"
#include "core/db/institution_columns.h"
#include "core/db/transaction.h"
#include "core/entry/add_record.h"
#include "core/entry/clipboard_block.h"
#include "core/entry/key_filter.h"
#include "core/entry/paste_block.h"
#include "core/entry/value_entry.h"
#include "core/exchange/form_shape.h"
#include "core/exchange/output_reader.h"
#include "core/exchange/upload.h"
#include "core/platform/event_log.h"
#include "core/platform/failure.h"
#include "core/platform/ini_file.h"
#include "core/platform/utf8_text.h"
#include "core/platform/xml_input.h"
#include "core/startup/institution_import.h"
#include "core/startup/startup.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace kmt3::fuzz {

namespace {

// A rule broken: the fuzzer keeps the input that did it.
void require(bool rule) {
    // std::abort raises SIGABRT, which the fuzzer reports as a crash.
    if (!rule) std::abort();
}

// One head database for the whole process, built once; every input works in
// a transaction that is rolled back, so each sees it fresh.
db::Database& database() {
    static db::Database db = [] {
        // The process id in the directory name keeps parallel fuzzer processes from sharing one
        // database file.
        const auto dir = std::filesystem::temp_directory_path() / ("kmt3-fuzz-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        db::createDatabase(dir / "DBKMT3.mdb", "tovak", KMT3_DATA_DIR, db::DatabaseType::Head);
        auto opened = db::Database::open(dir / "DBKMT3.mdb", "tovak");
        // Institution 1 is the one that the paste target's row keys point to.
        opened.exec("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (1, 1, 'Колледж')");
        entry::addRecord(opened, 1, 22, 6, 1);
        return opened;
    }();
    return db;
}

// Picked by a byte modulo 4: the empty mask, or masks with zero, one or two decimals.
constexpr std::array<std::string_view, 4> kMasks = {"", "0", "0.0", "0.00"};

}  // namespace

int institutionImport(const std::uint8_t* data, std::size_t size) {
    auto& db = database();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    db::Transaction outer(db);
    // With no institution left, the database counts as a first run, so after a refused import
    // isFirstRun can prove that nothing was stored.
    db.exec("DELETE FROM T_INSTITUTION");
    try {
        startup::importInstitutionList(db, bytes, "list.xml");
    } catch (const Failure& e) {
        require(*e.what() != '\0');
        require(startup::isFirstRun(db));  // refused: nothing stored
    }
    return 0;
}

int valueEntry(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The low two bits choose the mask and the upper six the section. For example, byte 0x2B (43)
    // gives mask 43 % 4 = 3, "0.00", and section 1 + (43 >> 2) % 18 = 11.
    const std::string_view mask = kMasks[data[0] % kMasks.size()];
    const int section = 1 + (data[0] >> 2) % 18;
    const std::string_view typed(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto result = entry::parseEntry(typed, mask);
    if (result.accepted()) {
        require(std::isfinite(result.value) && result.value >= 0);
        // The limit is counted in characters, not bytes, so multi-byte text can pass it even when
        // its byte length is larger.
        require(characterCount(typed) <= static_cast<std::size_t>(entry::kMaxEntryLength));
    } else {
        require(!result.message().empty());
    }
    // filterKey's answer is not checked; each byte is run through it only to expose a crash.
    for (const char c : typed) entry::filterKey(static_cast<unsigned char>(c), section);
    return 0;
}

int pasteBlock(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto block = entry::parseClipboardBlock(text);
    // A copy of the parsed cells reads back cell for cell.
    std::vector<std::vector<entry::CopiedCell>> copied;
    for (const auto& row : block) {
        std::vector<entry::CopiedCell> cells;
        for (const auto& cell : row) cells.emplace_back(cell);
        copied.push_back(std::move(cells));
    }
    require(entry::parseClipboardBlock(entry::formatClipboardBlock(copied)) == block);

    auto& db = database();
    db::Transaction outer(db);
    // Section 2.2, full-time: rows 1 … of the grid, value columns GR3 … GR8;
    // column 2 of the block is locked.
    const entry::PasteTarget target = [](int row, int column) -> std::optional<entry::PasteCell> {
        if (row > 40 || column > 5) return std::nullopt;
        entry::PasteCell cell;
        cell.key = entry::RowKey{1, 22, 1, 6, row + 1, 0};
        cell.column = 3 + column;
        cell.mask = kMasks[static_cast<std::size_t>(row + column) % kMasks.size()];
        cell.locked = column == 2;
        return cell;
    };
    std::size_t cells = 0;
    for (const auto& row : block) cells += row.size();
    const auto result = entry::pasteBlock(db, block, target);
    // Each parsed cell must be either written or refused, so a cell that falls outside the target
    // or on a locked column must still appear among the refusals.
    require(static_cast<std::size_t>(result.written) + result.refusals.size() == cells);
    // The fallback -1 makes the check fail if the count query yields nothing.
    require(db.scalarInt("SELECT count(*) FROM T_DATA WHERE GR3 < 0 OR GR4 < 0 OR GR5 < 0 OR GR6 < 0 OR GR7 < 0 "
                         "OR GR8 < 0",
                         -1) == 0);
    return 0;
}

int branchFile(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        // BranchFile mode: the document must be a branch's file, and the code below holds accepted
        // text to the widths of the database columns.
        const auto tables = exchange::readOutputDocument(bytes, exchange::ReadMode::BranchFile);
        // Accepted: every text within its column, no column of a federal file.
        auto within = [](const std::optional<std::string>& text, std::string_view column) {
            return !text || characterCount(*text) <= db::maxCharsOf(column);
        };
        for (const auto& i : tables.MemTable_OU_FROM_XML) {
            require(within(i.name, "NAME") && within(i.okpo, "OKPO") && within(i.ter, "TER") &&
                    within(i.okin, "OKIN"));
            require(within(i.post, "POST") && within(i.leaderFio, "Leader_Fio") && within(i.leaderTel, "Leader_Tel"));
            require(within(i.responsiblePosition, "Responsible_Position") &&
                    within(i.responsibleFio, "Responsible_Fio") && within(i.responsibleTel, "Responsible_Tel"));
            require(!i.nameFull && !i.hash);
        }
        for (const auto& r : tables.MemTable_DATA_FROM_XML)
            for (const auto& v : r.values) require(!v || std::isfinite(*v));
    } catch (const Failure& e) {
        require(*e.what() != '\0');
    }
    return 0;
}

int serverAnswer(const std::uint8_t* data, std::size_t size) {
    const std::string answer(reinterpret_cast<const char*>(data), size);
    const auto r = exchange::interpretAnswer(answer);
    if (r.status == exchange::UploadStatus::Answered) {
        // An answered reply carries a single digit, and that digit is the last character of the
        // answer. The message is plain exactly when the code is 4 or above.
        require(r.code >= 0 && r.code <= 9 && r.code == answer.back() - '0');
        require(r.plainMessage == (r.code >= 4));
    } else {
        require(r.status == exchange::UploadStatus::Failed && !r.message.text.empty());
    }
    return 0;
}

int settingsFile(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const IniFile ini = IniFile::parse(text);
        // A successful parse is allowed only for UTF-8 text with no NUL byte.
        require(isUtf8(text) && text.find('\0') == std::string_view::npos);
        for (const char* key : {"database/password", "archive/password", "server/url", "proxy/server"}) {
            const auto value = ini.value(key);
            // These values end up as single settings, so none may carry a line break from the
            // file.
            require(!value || (value->find('\n') == std::string::npos && value->find('\r') == std::string::npos));
        }
    } catch (const Failure& e) {
        require(*e.what() != '\0');
    }
    return 0;
}

int outputDocument(const std::uint8_t* data, std::size_t size) {
    // Loaded once from the shared database; rows are checked against it, and the reader also
    // receives it.
    static const exchange::FormShape shape = exchange::FormShape::load(database());
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::size_t institutions = 0;
    exchange::OutputDocumentHandler handler;
    handler.institution = [&](exchange::InstitutionFromXml&&) { ++institutions; };
    handler.sections = [&](int id, std::vector<exchange::DataFromXml>&& rows, const std::string&) {
        require(rows.size() <= shape.maxRowsPerInstitution());
        for (const auto& r : rows) require(r.id == id && !shape.rowProblem(r));
    };
    try {
        exchange::readOutputStream(
            [&] {
                // Each call of the factory returns a reader over the whole input, with its own
                // copy of the view. The reader hands out at most want bytes per call and 0 once
                // the input is used up.
                return [rest = bytes](char* buffer, std::size_t want) mutable {
                    const std::size_t n = std::min(want, rest.size());
                    std::copy_n(rest.data(), n, buffer);
                    rest.remove_prefix(n);
                    return n;
                };
            },
            exchange::ReadMode::AnyOutputFile, "fuzz.xml", handler, &shape);
        require(institutions <= exchange::kMaxDocumentInstitutions);
    } catch (const Failure& e) {
        require(*e.what() != '\0');
    }
    return 0;
}

int logWriter(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const auto dir = [] {
        const auto d = std::filesystem::temp_directory_path() / ("kmt3-fuzz-log-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    const auto path = dir / "kmt3.log";
    std::error_code ec;
    // Both the log and its older file are removed so each input starts with no log. The error_code
    // overload keeps a missing file from throwing.
    std::filesystem::remove(path, ec);
    std::filesystem::remove(dir / "kmt3.log.1", ec);
    // The second argument runs from 64 (first byte 0) to 64 + 255 * 8 = 2104 (byte 255).
    const eventlog::LogFile log(path, 64 + data[0] * 8u);
    // Entries separated by a byte 0x01: the event, the file, the outcome.
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::size_t entries = 0;
    // The <= bound yields an entry even for empty text and after a trailing 0x01. For example,
    // "a\x01" gives the entries "a" and "".
    for (std::size_t start = 0; start <= text.size();) {
        const auto end = std::min(text.find('\x01', start), text.size());
        const std::string_view piece = text.substr(start, end - start);
        const auto split = piece.find('\x02');
        eventlog::Entry e;
        // The event cycles through five values, and each entry's time is 86399 seconds after the
        // last one.
        e.event = static_cast<eventlog::Event>(entries % 5);
        e.file = std::string(piece.substr(0, split));
        e.outcome = split == std::string_view::npos ? std::string() : std::string(piece.substr(split + 1));
        // Every append must report success, whatever the file and outcome contain.
        require(log.append(eventlog::formatLine(e, static_cast<std::time_t>(entries) * 86399)));
        ++entries;
        start = end + 1;
    }
    // Whole lines only, four fields each.
    for (const auto& file : {log.path(), log.olderPath()}) {
        std::ifstream in(file, std::ios::binary);
        const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        require(content.empty() || content.back() == '\n');
        // Because non-empty content ends in '\n', find always lands inside the content.
        for (std::size_t at = 0; at < content.size();) {
            const auto end = content.find('\n', at);
            const std::string_view line(content.data() + at, end - at);
            require(std::count(line.begin(), line.end(), '\t') == 3 && line.find('\r') == std::string_view::npos);
            at = end + 1;
        }
    }
    return 0;
}

int xmlReaders(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // Whole, or in pieces of 1 to 16 bytes: a token cut anywhere.
    const std::size_t piece = data[0] < 0xF0 ? std::size_t{1} << 20 : std::size_t{data[0] - 0xF0u + 1};
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    // The comparison of the two readers over the same bytes and piece size must report no
    // disagreement.
    require(disagreement(readBoth(bytes, piece)).empty());
    return 0;
}

}  // namespace kmt3::fuzz
