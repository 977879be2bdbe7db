/*
 * Keeps one process-wide sink for log entries behind a mutex, turns entries into tab-separated
 * lines, and appends lines to a size-bounded file. record hands each entry to whatever sink
 * setSink last installed, under the same lock, so the sink sees entries one at a time and never
 * runs beside a sink that replaces it. formatLine and LogFile::append are the pieces for putting
 * entries on disk. LogFile moves the file to its ".1" name once a line would push it past
 * maxBytes.
 */
#include "core/platform/event_log.h"

#include "core/platform/append_only_file.h"
#include "core/platform/date_text.h"
#include "core/platform/paths.h"

#include <mutex>

namespace kmt3::eventlog {

namespace {

// Function-local statics are built on first use, so the mutex and the sink exist before any caller
// reaches them.
std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}

Sink& currentSink() {
    static Sink sink;
    return sink;
}

}  // namespace

std::string_view eventName(Event event) {
    switch (event) {
    case Event::Upload: return "Отправка копии выходного файла на сервер";
    case Event::Merge: return "Загрузка данных филиала";
    case Event::Backup: return "Создание резервной копии БД";
    case Event::Restore: return "Восстановление резервной копии БД";
    case Event::RefusedWrite: return "Файл не записан";
    }
    // Reached only for a value outside the enumerators, which gets an empty name.
    return {};
}

void setSink(Sink sink) {
    std::lock_guard lock(sinkMutex());
    currentSink() = std::move(sink);
}

void record(Event event, const std::filesystem::path& file, std::string outcome) {
    std::lock_guard lock(sinkMutex());
    // The lock is held across the sink call, so a slow sink holds up every other thread that
    // records or sets a sink.
    if (!currentSink()) return;
    try {
        currentSink()(Entry{event, file, std::move(outcome)});
    } catch (...) {
        // The log is for support; the operation's own result stands.
    }
}

std::string formatLine(const Entry& entry, std::time_t when) {
    const std::tm local = localTime(when);
    char stamp[32];
    // The stamp is 19 characters, well inside the 32-byte buffer.
    std::strftime(stamp, sizeof stamp, "%d.%m.%Y %H:%M:%S", &local);
    // A field is one piece of text: its line breaks and tabs (a file's name
    // may hold them) would make one entry look like two, or shift the fields.
    const auto field = [](std::string text) {
        for (char& c : text)
            if (c == '\r' || c == '\n' || c == '\t') c = ' ';
        return text;
    };
    return std::string(stamp) + "\t" + std::string(eventName(entry.event)) + "\t" + field(toUtf8(entry.file)) + "\t" +
           field(entry.outcome);
}

std::filesystem::path LogFile::olderPath() const {
    auto older = path_;
    older += ".1";
    return older;
}

bool LogFile::append(std::string_view line) const {
    const std::string record = std::string(line) + "\n";
    auto file = AppendOnlyFile::open(path_);
    if (!file) return false;
    // Rotation needs a non-empty file, so one line longer than maxBytes still goes into an empty
    // file instead of rotating again. With maxBytes 100, a 90-byte file and a 20-byte record, 110
    // > 100, so the file becomes ".1" and the record starts a new one.
    if (file->size() > 0 && file->size() + record.size() > maxBytes_) {
        std::error_code ec;
        // When the rename fails, the line is dropped and false returned.
        std::filesystem::rename(path_, olderPath(), ec);
        if (ec) return false;
        // Opening the path again makes a new, empty log; the handle it replaces belonged to the
        // file now named ".1".
        file = AppendOnlyFile::open(path_);
        if (!file) return false;
    }
    return file->appendWhole(record);
}

}  // namespace kmt3::eventlog
