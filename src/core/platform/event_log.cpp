#include "core/platform/event_log.h"

#include "core/platform/paths.h"

#include <fstream>
#include <mutex>

namespace kmt3::eventlog {

namespace {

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
    return {};
}

void setSink(Sink sink) {
    std::lock_guard lock(sinkMutex());
    currentSink() = std::move(sink);
}

void record(Event event, const std::filesystem::path& file, std::string outcome) {
    std::lock_guard lock(sinkMutex());
    if (!currentSink()) return;
    try {
        currentSink()(Entry{event, file, std::move(outcome)});
    } catch (...) {
        // The log is for support; the operation's own result stands.
    }
}

std::string formatLine(const Entry& entry, std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%d.%m.%Y %H:%M:%S", &local);
    std::string line = std::string(stamp) + "\t" + std::string(eventName(entry.event)) + "\t" + toUtf8(entry.file) +
                       "\t" + entry.outcome;
    for (char& c : line)
        if (c == '\r' || c == '\n') c = ' ';
    return line;
}

std::filesystem::path LogFile::olderPath() const {
    auto older = path_;
    older += ".1";
    return older;
}

bool LogFile::append(std::string_view line) const {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path_, ec);
    if (!ec && size > 0 && size + line.size() + 1 > maxBytes_) {
        std::filesystem::rename(path_, olderPath(), ec);
        if (ec) return false;
    }
    std::ofstream out(path_, std::ios::binary | std::ios::app);
    out << line << '\n';
    out.flush();
    return static_cast<bool>(out);
}

}  // namespace kmt3::eventlog
