/*
 * Holds one institution's check rows and answers keyed lookups on them. The constructor puts each
 * total row whose key lies in a small fixed range into a flat table of positions; every other key
 * goes into a sorted index. It also sorts the speciality rows so that one section's rows lie
 * together. The destructor gives the row vectors' memory to a thread-local pool, which
 * `rowStorage` hands out again.
 */
#include "core/checks/check_data.h"

#include <algorithm>
#include <tuple>

namespace kmt3::checks {

namespace {

auto specialityOrder(const CheckRow& r) { return std::tie(r.vo, r.section, r.row, r.dicVal); }

// The pool is thread-local, so it needs no locking. `kSpareRows` caps the kept capacity, counted
// in rows.
constexpr std::size_t kSpareVectors = 2;
constexpr std::size_t kSpareRows = 4096;
thread_local std::vector<std::vector<CheckRow>> spare;

// A vector with no capacity has nothing to reuse. Clearing it makes `rowStorage` return an empty
// vector.
void keep(std::vector<CheckRow>&& rows) {
    if (rows.capacity() == 0 || rows.capacity() > kSpareRows || spare.size() >= kSpareVectors) return;
    rows.clear();
    spare.push_back(std::move(rows));
}

}  // namespace

CheckData::CheckData(std::vector<CheckRow> totalRows, std::vector<CheckRow> specialityRows)
    : totals_(std::move(totalRows)),
      specialities_(std::move(specialityRows)),
      table_(static_cast<std::size_t>(kTableVos * kTableSections * kTableRows), 0) {
    // Of two rows with one key the first read is found.
    for (std::size_t i = 0; i < totals_.size(); ++i) {
        const CheckRow& r = totals_[i];
        if (inTable(r.vo, r.section, r.row)) {
            std::uint32_t& position = table_[slot(r.vo, r.section, r.row)];
            // The table stores the position plus one, so 0 means empty. For rows 0 and 5 with one
            // key, the slot holds 1 and row 5 is never found.
            if (position == 0) position = static_cast<std::uint32_t>(i + 1);
        } else {
            // Duplicate keys are all appended here. The stable sort keeps them in read order, so
            // `lower_bound` in `find` reaches the first one read.
            index_.push_back({r.vo, r.section, r.row, static_cast<std::uint32_t>(i)});
        }
    }
    std::stable_sort(index_.begin(), index_.end(), [](const IndexEntry& a, const IndexEntry& b) {
        return std::tie(a.vo, a.section, a.row) < std::tie(b.vo, b.section, b.row);
    });
    // Rows read in key order are in order already.
    const auto inOrder = [](const CheckRow& a, const CheckRow& b) { return specialityOrder(a) < specialityOrder(b); };
    // The check skips the sort in the common case where rows are already in order.
    if (!std::is_sorted(specialities_.begin(), specialities_.end(), inOrder))
        std::stable_sort(specialities_.begin(), specialities_.end(), inOrder);
}

CheckData::~CheckData() {
    keep(std::move(totals_));
    keep(std::move(specialities_));
}

std::vector<CheckRow> CheckData::rowStorage() {
    if (spare.empty()) return {};
    std::vector<CheckRow> rows = std::move(spare.back());
    spare.pop_back();
    return rows;
}

const CheckRow* CheckData::find(int vo, int section, int row) const {
    if (inTable(vo, section, row)) {
        const std::uint32_t position = table_[slot(vo, section, row)];
        return position == 0 ? nullptr : &totals_[position - 1];
    }
    const auto k = std::tie(vo, section, row);
    const auto it = std::lower_bound(index_.begin(), index_.end(), k, [](const IndexEntry& e, const auto& value) {
        return std::tie(e.vo, e.section, e.row) < value;
    });
    // `lower_bound` gives the first key not less than the one sought, so the key must also be
    // checked for equality.
    if (it == index_.end() || std::tie(it->vo, it->section, it->row) != k) return nullptr;
    return &totals_[it->position];
}

// This relies on the constructor's sort. `lower_bound` finds the start of the (vo, section) group,
// and the scan stops at the first row outside it.
std::span<const CheckRow> CheckData::specialityRows(int vo, int section) const {
    const auto lo = std::lower_bound(specialities_.begin(), specialities_.end(), std::pair{vo, section},
                                     [](const CheckRow& r, const std::pair<int, int>& k) {
                                         return std::tie(r.vo, r.section) < std::tie(k.first, k.second);
                                     });
    auto hi = lo;
    while (hi != specialities_.end() && hi->vo == vo && hi->section == section) ++hi;
    return {lo, hi};
}

bool anyValue(const std::vector<CheckRow>& rows) {
    for (const CheckRow& r : rows) {
        // Only a positive sum counts: a row with values 5 and -5 sums to 0 and does not count.
        double sum = 0;
        for (const double v : r.values) sum += v;
        if (sum > 0) return true;
    }
    return false;
}

}  // namespace kmt3::checks
