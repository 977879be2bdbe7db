/*
 * Builds the text an institution's digest is computed over and hashes it with MD5 into upper-case
 * hex. getHash reads either one institution's rows of a form, or the per-row sums over every
 * institution whose parent is the given one. It then appends each row's keys and figures through
 * appendDigestRow. Only rows whose value columns sum above zero take part.
 */
#include "core/exchange/digest.h"

#include "core/platform/failure.h"
#include "core/platform/number_text.h"

#include <openssl/evp.h>

namespace kmt3::exchange {

namespace {

// Ordered by all key columns, so the same data always gives the same text. A row with a NULL in
// any value column fails the sum test, because the sum becomes NULL.
constexpr const char* kOneInstitutionSql =
    "SELECT d.ID_VO, d.ID_SECTION, d.GR3, d.GR4, d.GR5, d.GR6, d.GR7, d.GR8, d.GR9, d.GR10, d.GR11, d.GR12, "
    "d.GR13, d.GR14, d.GR15, d.GR16, d.GR17, d.GR18, d.GR19, d.GR20, d.GR21, d.GR22, d.GR23, d.GR24, d.GR25, "
    "d.GR26, d.GR27, d.GR28 "
    "FROM T_DATA d INNER JOIN T_INSTITUTION i ON i.ID = d.ID "
    "WHERE i.ID = ?1 AND d.ID_FORM = ?2 AND (d.GR3+d.GR4+d.GR5+d.GR6+d.GR7+d.GR8+d.GR9+d.GR10+d.GR11+d.GR12"
    "+d.GR13+d.GR14+d.GR15+d.GR16+d.GR17+d.GR18+d.GR19+d.GR20+d.GR21+d.GR22+d.GR23+d.GR24+d.GR25+d.GR26+d.GR27"
    "+d.GR28) > 0 "
    "ORDER BY d.ID, d.ID_FORM, d.ID_VO, d.ID_SECTION, d.ID_ROW, d.DIC_VAL";

// The head institution is its own parent, so its rows are summed with its
// branches'.
constexpr const char* kSummarySql =
    "SELECT d.ID_VO, d.ID_SECTION, Sum(d.GR3) AS GR3, Sum(d.GR4) AS GR4, Sum(d.GR5) AS GR5, Sum(d.GR6) AS GR6, "
    "Sum(d.GR7) AS GR7, Sum(d.GR8) AS GR8, Sum(d.GR9) AS GR9, Sum(d.GR10) AS GR10, Sum(d.GR11) AS GR11, "
    "Sum(d.GR12) AS GR12, Sum(d.GR13) AS GR13, Sum(d.GR14) AS GR14, Sum(d.GR15) AS GR15, Sum(d.GR16) AS GR16, "
    "Sum(d.GR17) AS GR17, Sum(d.GR18) AS GR18, Sum(d.GR19) AS GR19, Sum(d.GR20) AS GR20, Sum(d.GR21) AS GR21, "
    "Sum(d.GR22) AS GR22, Sum(d.GR23) AS GR23, Sum(d.GR24) AS GR24, Sum(d.GR25) AS GR25, Sum(d.GR26) AS GR26, "
    "Sum(d.GR27) AS GR27, Sum(d.GR28) AS GR28 "
    "FROM T_INSTITUTION i INNER JOIN T_DATA d ON i.ID = d.ID INNER JOIN T_INSTITUTION p ON p.ID = i.PARENT_ID "
    "WHERE p.ID = ?1 AND d.ID_FORM = ?2 AND (d.GR3+d.GR4+d.GR5+d.GR6+d.GR7+d.GR8+d.GR9+d.GR10+d.GR11+d.GR12"
    "+d.GR13+d.GR14+d.GR15+d.GR16+d.GR17+d.GR18+d.GR19+d.GR20+d.GR21+d.GR22+d.GR23+d.GR24+d.GR25+d.GR26+d.GR27"
    "+d.GR28) > 0 "
    "GROUP BY d.ID_VO, d.ID_SECTION, p.ID, d.ID_FORM, d.ID_ROW, d.DIC_VAL "
    "ORDER BY p.ID, d.ID_FORM, d.ID_VO, d.ID_SECTION, d.ID_ROW, d.DIC_VAL";

}  // namespace

// A value missing in any column from the first up to lastColumn makes the row not count, as a NULL
// does in the SQL sum. Values 0 and 2 count; 0 and 0 do not.
bool rowSumPositive(const form::RowValues& values, int lastColumn) {
    double sum = 0;
    for (int c = form::kFirstValueColumn; c <= lastColumn; ++c) {
        const auto& v = values[form::valueIndex(c)];
        if (!v) return false;
        sum += *v;
    }
    return sum > 0;
}

// Keys and figures are run together with no separator. VO 1, section 2 and values 3 and 5 give
// "1235" if formatValue writes those numbers as digits alone. Absent values add nothing.
void appendDigestRow(std::string& text, int vo, int section, const form::RowValues& values) {
    text += std::to_string(vo);
    text += std::to_string(section);
    for (const auto& v : values)
        if (v) text += formatValue(*v);
}

void appendCountedDigestRow(std::string& text, int vo, int section, const form::RowValues& values) {
    if (rowSumPositive(values)) appendDigestRow(text, vo, section, values);
}

std::string getHash(const db::Database& db, int institutionId, bool summary, int formId) {
    // summary picks the grouped query, whose rows are sums per key. Both queries put the values
    // from column 2 on, in the order of `values`.
    db::Statement st = db.prepare(summary ? kSummarySql : kOneInstitutionSql);
    st.bindAll(institutionId, formId);
    std::string text;
    form::RowValues values;
    while (st.step()) {
        for (std::size_t i = 0; i < values.size(); ++i) values[i] = st.getOptionalDouble(static_cast<int>(2 + i));
        appendDigestRow(text, st.getInt(0), st.getInt(1), values);
    }
    return text;
}

std::string md5(std::string_view text) {
    // EVP_MAX_MD_SIZE bounds any digest. MD5 fills 16 bytes of it, which gives 32 hex characters.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr) != 1)
        throw Failure(FailureKind::Exchange, "Не удалось вычислить контрольную сумму MD5.");
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(size * 2);
    for (unsigned int i = 0; i < size; ++i) {
        // High nibble first: the byte 0xAB becomes "AB".
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0x0F];
    }
    return hex;
}

}  // namespace kmt3::exchange
