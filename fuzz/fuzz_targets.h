#pragma once

// The fuzz targets: each takes one input of bytes from outside and must
// neither crash nor break its rule, whatever the bytes. The same functions
// are run by the fuzzers (make fuzz) and, on their seeds and on every crash
// the fuzzers ever found, by the tests (tests/fixtures/fuzz/<name>/).

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kmt3::fuzz {

// The institution list: imported into a fresh head database, or refused with
// a message and nothing stored.
int institutionImport(const std::uint8_t* data, std::size_t size);
// Value entry: the first byte picks the display mask and the section (for
// the key filter), the rest is the typed text. An accepted value is a finite
// figure that is not negative.
int valueEntry(const std::uint8_t* data, std::size_t size);
// Clipboard blocks: the text parsed and pasted into a grid of section 2.2;
// every cell is written or refused, and what a copy writes reads back the
// same.
int pasteBlock(const std::uint8_t* data, std::size_t size);

// A branch's file for its head institution: read into the two tables with
// every field within its column's size and every key present, or refused
// with a message and nothing loaded.
int branchFile(const std::uint8_t* data, std::size_t size);
// The collection server's answer: a result code 0 … 9 and its message, or
// a failure with a message; never anything else.
int serverAnswer(const std::uint8_t* data, std::size_t size);

// The settings file: read whole, every value one line of UTF-8 without a
// NUL byte, or refused with a message; never read in part.
int settingsFile(const std::uint8_t* data, std::size_t size);
// An output document as read, diff and the merge read it, against the
// form: every row kept is one of the form, no institution has more rows
// than the form holds; or refused with a message.
int outputDocument(const std::uint8_t* data, std::size_t size);
// The log: entries of any bytes written into a log file of a small bound;
// the files hold whole lines only, one an entry, four fields each.
int logWriter(const std::uint8_t* data, std::size_t size);
// The two readers of documents from outside fed the same bytes (the first
// byte picks the size of the pieces they come in): the program's own
// reader of plain XML and libxml2's report the same nodes, and the first
// takes no document the second refuses (reader_comparison.h).
int xmlReaders(const std::uint8_t* data, std::size_t size);

struct Target {
    std::string_view name;
    int (*run)(const std::uint8_t*, std::size_t);
};

// Every target, by the name of its folder of inputs.
inline constexpr Target kTargets[] = {
    {"institution_import", institutionImport},
    {"value_entry", valueEntry},
    {"paste_block", pasteBlock},
    {"branch_file", branchFile},
    {"server_answer", serverAnswer},
    {"settings_file", settingsFile},
    {"output_document", outputDocument},
    {"log_writer", logWriter},
    {"xml_readers", xmlReaders},
};

}  // namespace kmt3::fuzz
