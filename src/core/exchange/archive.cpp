#include "core/exchange/archive.h"

#include "core/platform/disk_files.h"
#include "core/platform/event_log.h"
#include "core/platform/failure.h"
#include "core/platform/paths.h"
#include "core/platform/private_files.h"
#include "core/platform/private_folder.h"
#include "core/platform/system_messages.h"
#include "core/platform/utf8_text.h"

#include <zip.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include <sys/stat.h>

namespace kmt3::exchange {

namespace fs = std::filesystem;

namespace {

const char* zipPhrase(int code) {
    switch (code) {
    case ZIP_ER_MULTIDISK: return "многотомные архивы не поддерживаются";
    case ZIP_ER_RENAME: return "не удалось переименовать временный файл";
    case ZIP_ER_CLOSE: return "не удалось закрыть файл";
    case ZIP_ER_SEEK:
    case ZIP_ER_TELL: return "ошибка позиционирования в файле";
    case ZIP_ER_READ: return "ошибка чтения файла";
    case ZIP_ER_WRITE: return "ошибка записи файла";
    case ZIP_ER_CRC: return "контрольная сумма не совпадает: данные повреждены";
    case ZIP_ER_ZIPCLOSED: return "архив уже закрыт";
    case ZIP_ER_NOENT: return "файл не найден";
    case ZIP_ER_EXISTS: return "файл уже существует";
    case ZIP_ER_OPEN: return "файл не открывается";
    case ZIP_ER_TMPOPEN: return "не удалось создать временный файл";
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA: return "сжатые данные повреждены";
    case ZIP_ER_MEMORY: return "недостаточно памяти";
    case ZIP_ER_CHANGED: return "файл архива изменён";
    case ZIP_ER_COMPNOTSUPP: return "метод сжатия не поддерживается";
    case ZIP_ER_EOF: return "архив оборван";
    case ZIP_ER_INVAL: return "недопустимое значение";
    case ZIP_ER_NOZIP: return "файл не является архивом ZIP";
    case ZIP_ER_INCONS: return "архив повреждён";
    case ZIP_ER_REMOVE: return "не удалось удалить файл";
    case ZIP_ER_DELETED: return "файл архива удалён";
    case ZIP_ER_ENCRNOTSUPP: return "метод шифрования не поддерживается";
    case ZIP_ER_RDONLY: return "архив открыт только для чтения";
    case ZIP_ER_NOPASSWD: return "не задан пароль архива";
    case ZIP_ER_WRONGPASSWD: return "неверный пароль архива";
    case ZIP_ER_OPNOTSUPP: return "операция не поддерживается";
    case ZIP_ER_INUSE: return "файл архива ещё используется";
    case ZIP_ER_CANCELLED: return "операция отменена";
    default: return nullptr;
    }
}

// The archiver's failure in the user's words: what went wrong, then what the
// system said when it was the system, with the numbers for support.
std::string zipErrorText(const zip_error_t* error) {
    const int code = zip_error_code_zip(error);
    const char* text = zipPhrase(code);
    std::string out = text != nullptr ? text : "ошибка архиватора";
    out += " (код " + std::to_string(code) + ")";
    if (zip_error_system_type(error) == ZIP_ET_SYS && zip_error_code_system(error) != 0)
        out += ": " + systemErrorText(zip_error_code_system(error));
    return out;
}

std::string zipErrorText(zip_t* zip) { return zipErrorText(zip_get_error(zip)); }

}  // namespace

std::string archiveErrorText(int zipCode, int systemError) {
    zip_error_t error;
    zip_error_init(&error);
    zip_error_set(&error, zipCode, systemError);
    std::string text = zipErrorText(&error);
    zip_error_fini(&error);
    return text;
}

namespace {

// Discards every change unless the archive was closed.
struct ZipDiscard {
    void operator()(zip_t* z) const { zip_discard(z); }
};
using Zip = std::unique_ptr<zip_t, ZipDiscard>;

// The archive at `file`, named in a message as `shownAs` (the archive the
// user knows, not the copy of it that is being changed).
Zip openZip(const fs::path& file, int flags, const fs::path& shownAs) {
    int code = 0;
    zip_t* z = zip_open(toUtf8(file).c_str(), flags, &code);
    if (z == nullptr) {
        zip_error_t error;
        zip_error_init(&error);
        zip_error_set(&error, code, errno);
        const std::string text = zipErrorText(&error);
        zip_error_fini(&error);
        throw Failure(FailureKind::Exchange, "Не удалось открыть архив " + quotedPath(shownAs) + ": " + text);
    }
    return Zip(z);
}

Zip openZip(const fs::path& archive, int flags) { return openZip(archive, flags, archive); }

// The one entry a name stands for (without regard to case, and to the
// folders it is stored under with ZIP_FL_NODIR), -1 when none does. Two
// entries of that name are refused: which of them is the document is not
// told (this archiver would read the first, other tools read the last).
zip_int64_t locateEntry(zip_t* zip, const std::string& entryName, zip_flags_t flags, const fs::path& archive) {
    zip_int64_t found = -1;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* stored = zip_get_name(zip, static_cast<zip_uint64_t>(i), 0);
        if (stored == nullptr) continue;
        std::string_view name(stored);
        if ((flags & ZIP_FL_NODIR) != 0 && name.find_last_of('/') != std::string_view::npos)
            name.remove_prefix(name.find_last_of('/') + 1);
        if (!equalsNoCase(name, entryName)) continue;
        if (found >= 0)
            throw Failure(FailureKind::Exchange, "В архиве " + quotedPath(archive) + " несколько файлов " + entryName +
                                                     ": неясно, какой из них читать. Архив повреждён или составлен "
                                                     "не программой.");
        found = i;
    }
    return found;
}

}  // namespace

void requireArchivePassword(const std::string& password) {
    if (password.empty()) throw Failure(FailureKind::Exchange, std::string(kEmptyArchivePasswordMessage));
    if (password.find('\0') != std::string::npos)
        throw Failure(FailureKind::Exchange, std::string(kNulArchivePasswordMessage));
}

namespace {

// An entry extracted anywhere is a plain file its owner may write and others
// read: rw-r--r--.
constexpr zip_uint32_t kEntryAttributes = (S_IFREG | 0644u) << 16;

// The temporary folders of archives being written, beside the archive:
// "<archive>.tmp-XXXXXX", removed by the next write when a killed one left it.
constexpr const char* kWorkTag = ".tmp-";

using Fail = std::function<void(const std::string& what)>;

// What becomes of a file that stands at the archive's name.
enum class Existing {
    Replaced,  // the archive is made anew: nothing of that file is read
    AddedTo,   // its entries are kept, when it is an archive that can be read
};

// Changes the archive as a whole: a copy of it (or nothing, when there is no
// archive yet or it is made anew) is changed in a private folder beside it,
// closed there (the archiver's own temporary file lands in that folder too)
// and renamed over the archive in one step. A failure or a kill leaves the
// archive as it was. A symbolic link at the name is refused, as the log
// refuses one: what is written goes to the name, never through it.
void updateArchiveOnce(const fs::path& archive, Existing existing,
                       const std::function<void(zip_t*, const Fail&)>& change,
                       const std::function<void(zip_t*, const Fail&)>& again) {
    const std::string refused = "Не удалось записать архив " + quotedPath(archive) + ": ";
    std::error_code ec;
    const auto status = fs::symlink_status(archive, ec);
    if (fs::is_symlink(status))
        throw Failure(FailureKind::Exchange, refused + "на его месте стоит символическая ссылка, а архивы "
                                                       "записываются только в обычный файл. Удалите ссылку или "
                                                       "выберите другую папку.");
    if (fs::exists(status) && !fs::is_regular_file(status))
        throw Failure(FailureKind::Exchange, refused + "это не обычный файл.");
    const auto work = [&] {
        try {
            return std::make_unique<PrivateFolder>(archive, kWorkTag);
        } catch (const Failure& e) {
            throw Failure(FailureKind::Exchange, refused + e.what());
        }
    }();
    const fs::path inner = work->path() / archive.filename();
    bool kept = existing == Existing::AddedTo && fs::exists(status);
    if (kept) {
        fs::create_hard_link(archive, inner, ec);
        if (ec) {
            ec.clear();
            fs::copy_file(archive, inner, ec);
            if (ec) throw Failure(FailureKind::Exchange, refused + systemErrorText(ec) + ".");
        }
        // A file there that is no archive this reads (empty, cut short,
        // damaged, another kind of file) has no entries to keep: the archive
        // is made anew in its place, or no backup could ever be made there.
        int code = 0;
        if (zip_t* z = zip_open(toUtf8(inner).c_str(), 0, &code)) {
            zip_discard(z);
        } else {
            fs::remove(inner, ec);
            kept = false;
        }
    }
    for (const auto* step : {&change, &again}) {
        if (!*step) continue;
        Zip zip = openZip(inner, ZIP_CREATE, archive);
        const Fail fail = [&](const std::string& what) {
            throw Failure(FailureKind::Exchange, refused + what + ": " + zipErrorText(zip.get()) + ".");
        };
        (*step)(zip.get(), fail);
        if (zip_close(zip.get()) != 0) fail("запись на диск");
        zip.release();
    }
    // A new archive is its user's alone, as the database it comes from; one
    // added to keeps the permissions it had.
    if (!kept) {
        fs::permissions(inner, kPrivateFilePerms, fs::perm_options::replace, ec);
        if (ec) throw Failure(FailureKind::Exchange, refused + systemErrorText(ec) + ".");
    }
    fs::rename(inner, archive, ec);
    if (ec) throw Failure(FailureKind::Exchange, refused + systemErrorText(ec) + ".");
}

void updateArchive(const fs::path& archive, Existing existing, const std::function<void(zip_t*, const Fail&)>& change,
                   const std::function<void(zip_t*, const Fail&)>& again) {
    try {
        updateArchiveOnce(archive, existing, change, again);
    } catch (const Failure& e) {
        eventlog::record(eventlog::Event::RefusedWrite, archive, e.what());
        throw;
    }
}

// Adds the source as the entry, replacing one of the same name.
zip_uint64_t addEntry(zip_t* zip, const std::string& entryName, zip_source_t* source, const Fail& fail) {
    if (source == nullptr) fail(entryName);
    const zip_int64_t index = zip_file_add(zip, entryName.c_str(), source, ZIP_FL_OVERWRITE);
    if (index < 0) {
        zip_source_free(source);
        fail(entryName);
    }
    const auto entry = static_cast<zip_uint64_t>(index);
    if (zip_file_set_external_attributes(zip, entry, 0, ZIP_OPSYS_UNIX, kEntryAttributes) != 0) fail(entryName);
    return entry;
}

void addBufferEntry(zip_t* zip, const std::string& entryName, std::string_view data, const std::string& password,
                    zip_int32_t method, const Fail& fail) {
    const auto entry = addEntry(zip, entryName, zip_source_buffer(zip, data.data(), data.size(), 0), fail);
    if (zip_set_file_compression(zip, entry, method, 0) != 0) fail(entryName);
    if (!password.empty() && zip_file_set_encryption(zip, entry, ZIP_EM_TRAD_PKWARE, password.c_str()) != 0)
        fail(entryName);
}

// Whether the entry came out larger deflated than its bytes would be stored.
bool deflatedLarger(zip_t* zip, const std::string& entryName) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(zip, entryName.c_str(), 0, &st) != 0) return false;
    constexpr zip_uint64_t kEncryptionHeader = 12;
    return (st.valid & ZIP_STAT_COMP_SIZE) != 0 && (st.valid & ZIP_STAT_SIZE) != 0 &&
           st.comp_method != ZIP_CM_STORE && st.comp_size > st.size + kEncryptionHeader;
}

}  // namespace

void detail::writeArchiveEntry(const fs::path& archive, const std::string& entryName, std::string_view data,
                               const std::string& password, const std::function<void()>& beforeClose) {
    updateArchive(
        archive, Existing::Replaced,
        [&](zip_t* zip, const Fail& fail) {
            addBufferEntry(zip, entryName, data, password, ZIP_CM_DEFLATE, fail);
            if (beforeClose) beforeClose();
        },
        // Data that deflate makes larger (already compressed) is stored
        // instead, before the archive takes its place.
        [&](zip_t* zip, const Fail& fail) {
            if (deflatedLarger(zip, entryName)) addBufferEntry(zip, entryName, data, password, ZIP_CM_STORE, fail);
        });
}

void writeArchiveEntry(const fs::path& archive, const std::string& entryName, std::string_view data,
                       const std::string& password) {
    detail::writeArchiveEntry(archive, entryName, data, password, {});
}

std::vector<std::string> archiveEntryNames(const fs::path& archive) {
    Zip zip = openZip(archive, ZIP_RDONLY);
    std::vector<std::string> names;
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i)
        if (const char* name = zip_get_name(zip.get(), static_cast<zip_uint64_t>(i), 0)) names.emplace_back(name);
    return names;
}

std::uintmax_t archiveEntrySize(const fs::path& archive, const std::string& entryName) {
    Zip zip = openZip(archive, ZIP_RDONLY);
    const zip_int64_t index = locateEntry(zip.get(), entryName, ZIP_FL_NODIR, archive);
    if (index < 0)
        throw Failure(FailureKind::Exchange, "В архиве " + quotedPath(archive) + " нет файла " + entryName + ".");
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip.get(), static_cast<zip_uint64_t>(index), 0, &st) != 0 || (st.valid & ZIP_STAT_SIZE) == 0)
        throw Failure(FailureKind::Exchange,
                      "Не удалось прочитать архив " + quotedPath(archive) + ": " + zipErrorText(zip.get()) + ".");
    return st.size;
}

struct ArchiveEntryReader::State {
    Zip zip;
    struct FileClose {
        void operator()(zip_file_t* f) const { zip_fclose(f); }
    };
    std::unique_ptr<zip_file_t, FileClose> file;
    std::string where;
    std::string tooLarge;
    std::uintmax_t maxBytes = 0;
    std::uintmax_t total = 0;
};

ArchiveEntryReader::ArchiveEntryReader(const fs::path& archive, const std::string& entryName,
                                       const std::string& password, std::uintmax_t maxBytes, bool ignoreFolders)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.zip = openZip(archive, ZIP_RDONLY);
    s.maxBytes = maxBytes;
    s.where = "файл " + entryName + " архива " + quotedPath(archive);
    const zip_int64_t index = locateEntry(s.zip.get(), entryName, ignoreFolders ? ZIP_FL_NODIR : 0, archive);
    if (index < 0)
        throw Failure(FailureKind::Exchange, "В архиве " + quotedPath(archive) + " нет файла " + entryName + ".");
    const auto entry = static_cast<zip_uint64_t>(index);
    s.tooLarge = "Размер файла " + entryName + " архива " + quotedPath(archive) + " превышает допустимый предел " +
                 std::to_string(maxBytes / (1024 * 1024)) + " МБ.";
    zip_stat_t st;
    zip_stat_init(&st);
    const bool stated = zip_stat_index(s.zip.get(), entry, 0, &st) == 0;
    if (stated && (st.valid & ZIP_STAT_SIZE) != 0 && st.size > maxBytes) throw Failure(FailureKind::Exchange, s.tooLarge);
    // What the program writes with a password is encrypted with it: an entry
    // that is not was made or changed by someone else, who did not know it.
    if (!password.empty() && stated && (st.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 &&
        st.encryption_method == ZIP_EM_NONE)
        throw Failure(FailureKind::Exchange, "Файл " + entryName + " архива " + quotedPath(archive) +
                                                 " не зашифрован, а выходные файлы программы всегда зашифрованы "
                                                 "паролем архивов: архив составлен не программой или изменён "
                                                 "после неё.");
    s.file.reset(zip_fopen_index_encrypted(s.zip.get(), entry, 0, password.empty() ? nullptr : password.c_str()));
    if (!s.file) {
        const int code = zip_error_code_zip(zip_get_error(s.zip.get()));
        if (code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_NOPASSWD)
            throw Failure(FailureKind::Exchange, "Неверный пароль архива " + quotedPath(archive) + ".");
        throw Failure(FailureKind::Exchange,
                      "Не удалось прочитать " + s.where + ": " + zipErrorText(s.zip.get()) + ".");
    }
}

ArchiveEntryReader::~ArchiveEntryReader() = default;

std::size_t ArchiveEntryReader::read(char* buffer, std::size_t size) {
    State& s = *state_;
    const zip_int64_t n = zip_fread(s.file.get(), buffer, size);
    if (n < 0) {
        const int code = zip_error_code_zip(zip_file_get_error(s.file.get()));
        if (code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_CRC || code == ZIP_ER_ZLIB)
            throw Failure(FailureKind::Exchange, "Не удалось прочитать " + s.where +
                                                     ": неверный пароль архива или повреждённые данные (" +
                                                     zipErrorText(zip_file_get_error(s.file.get())) + ").");
        throw Failure(FailureKind::Exchange,
                      "Не удалось прочитать " + s.where + ": " + zipErrorText(zip_file_get_error(s.file.get())) + ".");
    }
    // The size in the directory may lie: the bound holds for what is read.
    s.total += static_cast<std::uintmax_t>(n);
    if (s.total > s.maxBytes) throw Failure(FailureKind::Exchange, s.tooLarge);
    return static_cast<std::size_t>(n);
}

namespace {

// Reads the entry chunk by chunk into `sink`.
void readEntry(const fs::path& archive, const std::string& entryName, const std::string& password,
               std::uintmax_t maxBytes, bool ignoreFolders, const std::function<void(const char*, std::size_t)>& sink) {
    ArchiveEntryReader reader(archive, entryName, password, maxBytes, ignoreFolders);
    std::vector<char> buffer(256 * 1024);
    while (const std::size_t n = reader.read(buffer.data(), buffer.size())) sink(buffer.data(), n);
}

}  // namespace

std::string readArchiveEntry(const fs::path& archive, const std::string& entryName, const std::string& password,
                             std::size_t maxBytes) {
    std::string bytes;
    readEntry(archive, entryName, password, maxBytes, false,
              [&](const char* data, std::size_t n) { bytes.append(data, n); });
    return bytes;
}

void extractArchiveEntry(const fs::path& archive, const std::string& entryName, const std::string& password,
                         const fs::path& target, std::uintmax_t maxBytes) {
    // A new file only: nothing that is there already is written over.
    std::error_code error;
    NewFile file = NewFile::create(target, error);
    if (!file.valid())
        throw Failure(FailureKind::Exchange,
                      "Не удалось создать файл " + quotedPath(target) + ": " + systemErrorText(error));
    readEntry(archive, entryName, password, maxBytes, true, [&](const char* data, std::size_t n) {
        if (!file.write(data, n, error))
            throw Failure(FailureKind::Exchange,
                          "Не удалось записать файл " + quotedPath(target) + ": " + systemErrorText(error));
    });
    if (!file.sync(error))
        throw Failure(FailureKind::Exchange,
                      "Не удалось записать файл " + quotedPath(target) + ": " + systemErrorText(error));
}

void writeArchiveFileEntry(const fs::path& archive, const std::string& entryName, const fs::path& source) {
    updateArchive(
        archive, Existing::AddedTo,
        [&](zip_t* zip, const Fail& fail) {
            const auto entry = addEntry(zip, entryName, zip_source_file(zip, toUtf8(source).c_str(), 0, -1), fail);
            if (zip_set_file_compression(zip, entry, ZIP_CM_DEFLATE, 0) != 0) fail(entryName);
        },
        {});
}

}  // namespace kmt3::exchange
