#include "core/exchange/archive.h"

#include "core/exchange/exchange_error.h"
#include "core/platform/paths.h"

#include <zip.h>

#include <memory>

namespace kmt3::exchange {

namespace fs = std::filesystem;

namespace {

std::string zipErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// Discards every change unless the archive was closed.
struct ZipDiscard {
    void operator()(zip_t* z) const { zip_discard(z); }
};
using Zip = std::unique_ptr<zip_t, ZipDiscard>;

Zip openZip(const fs::path& archive, int flags) {
    int code = 0;
    zip_t* z = zip_open(toUtf8(archive).c_str(), flags, &code);
    if (z == nullptr)
        throw ExchangeError("Не удалось открыть архив " + toUtf8(archive) + ": " + zipErrorText(code));
    return Zip(z);
}

}  // namespace

namespace {

void writeEntry(const fs::path& archive, const std::string& entryName, std::string_view data,
                const std::string& password, zip_int32_t method, const std::function<void()>& beforeClose) {
    Zip zip = openZip(archive, ZIP_CREATE);
    auto fail = [&](const std::string& what) {
        throw ExchangeError("Не удалось записать архив " + toUtf8(archive) + ": " + what + ": " +
                            zip_strerror(zip.get()));
    };
    zip_source_t* source = zip_source_buffer(zip.get(), data.data(), data.size(), 0);
    if (source == nullptr) fail(entryName);
    const zip_int64_t index = zip_file_add(zip.get(), entryName.c_str(), source, ZIP_FL_OVERWRITE);
    if (index < 0) {
        zip_source_free(source);
        fail(entryName);
    }
    const auto entry = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(zip.get(), entry, method, 0) != 0) fail(entryName);
    if (zip_file_set_encryption(zip.get(), entry, ZIP_EM_TRAD_PKWARE, password.c_str()) != 0) fail(entryName);
    if (beforeClose) beforeClose();
    if (zip_close(zip.get()) != 0) fail("запись на диск");
    zip.release();
}

// Whether the entry came out larger deflated than its bytes would be stored.
bool deflatedLarger(const fs::path& archive, const std::string& entryName) {
    Zip zip = openZip(archive, ZIP_RDONLY);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(zip.get(), entryName.c_str(), 0, &st) != 0) return false;
    constexpr zip_uint64_t kEncryptionHeader = 12;
    return (st.valid & ZIP_STAT_COMP_SIZE) != 0 && (st.valid & ZIP_STAT_SIZE) != 0 &&
           st.comp_method != ZIP_CM_STORE && st.comp_size > st.size + kEncryptionHeader;
}

}  // namespace

void detail::writeArchiveEntry(const fs::path& archive, const std::string& entryName, std::string_view data,
                               const std::string& password, const std::function<void()>& beforeClose) {
    writeEntry(archive, entryName, data, password, ZIP_CM_DEFLATE, beforeClose);
    // Data that deflate makes larger (already compressed) is stored instead;
    // the second write replaces the archive as atomically as the first.
    if (deflatedLarger(archive, entryName)) writeEntry(archive, entryName, data, password, ZIP_CM_STORE, {});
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

std::string readArchiveEntry(const fs::path& archive, const std::string& entryName, const std::string& password,
                             std::size_t maxBytes) {
    Zip zip = openZip(archive, ZIP_RDONLY);
    const std::string where = "файл " + entryName + " архива " + toUtf8(archive);
    const zip_int64_t index = zip_name_locate(zip.get(), entryName.c_str(), ZIP_FL_NOCASE);
    if (index < 0) throw ExchangeError("В архиве " + toUtf8(archive) + " нет файла " + entryName + ".");
    const auto entry = static_cast<zip_uint64_t>(index);
    const std::string tooLarge = "Размер " + where + " превышает допустимый предел " +
                                 std::to_string(maxBytes / (1024 * 1024)) + " МБ.";
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip.get(), entry, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) != 0 && st.size > maxBytes)
        throw ExchangeError(tooLarge);

    struct FileClose {
        void operator()(zip_file_t* f) const { zip_fclose(f); }
    };
    std::unique_ptr<zip_file_t, FileClose> file(zip_fopen_index_encrypted(zip.get(), entry, 0, password.c_str()));
    if (!file) {
        const int code = zip_error_code_zip(zip_get_error(zip.get()));
        if (code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_NOPASSWD)
            throw ExchangeError("Неверный пароль архива " + toUtf8(archive) + ".");
        throw ExchangeError("Не удалось прочитать " + where + ": " + zip_strerror(zip.get()));
    }
    // The size in the directory may lie: the bound holds for what is read.
    std::string bytes;
    char buffer[64 * 1024];
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), buffer, sizeof buffer);
        if (n < 0) {
            const int code = zip_error_code_zip(zip_file_get_error(file.get()));
            if (code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_CRC || code == ZIP_ER_ZLIB)
                throw ExchangeError("Не удалось прочитать " + where +
                                    ": неверный пароль архива или повреждённые данные (" +
                                    zip_file_strerror(file.get()) + ").");
            throw ExchangeError("Не удалось прочитать " + where + ": " + zip_file_strerror(file.get()));
        }
        if (n == 0) break;
        if (bytes.size() + static_cast<std::size_t>(n) > maxBytes) throw ExchangeError(tooLarge);
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

}  // namespace kmt3::exchange
