#pragma once

// Small in-memory figures for the control checks: total rows and speciality
// rows of one institution, built a few cells at a time.

#include "core/checks/check_data.h"
#include "core/checks/evaluator.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace kmt3::checks {

inline void PrintTo(const ProtocolRecord& r, std::ostream* os) {
    *os << "{ID " << r.id << ", Form " << r.formId << ", VO " << r.vo << ", Section " << r.section << ", STRK "
        << r.strk << ", DIC " << r.dicVal << ", Name \"" << r.name << "\", ERR \"" << r.err << "\"}";
}

}  // namespace kmt3::checks

namespace kmt3::test {

using Values = std::map<int, double>;  // column → value; other columns 0

struct TotalRow {
    int vo, section, row;
    Values values;
};

struct SpecRow {
    int vo, section, row, dic;
    Values values;
};

inline checks::CheckRow makeRow(int vo, int section, int row, int dic, const Values& values) {
    checks::CheckRow r;
    r.vo = vo;
    r.section = section;
    r.row = row;
    r.dicVal = dic;
    for (const auto& [c, v] : values) r.set(c, v);
    return r;
}

inline checks::CheckData makeData(const std::vector<TotalRow>& totals, const std::vector<SpecRow>& specs = {}) {
    std::vector<checks::CheckRow> t, s;
    for (const auto& r : totals) t.push_back(makeRow(r.vo, r.section, r.row, 0, r.values));
    for (const auto& r : specs) s.push_back(makeRow(r.vo, r.section, r.row, r.dic, r.values));
    return checks::CheckData(std::move(t), std::move(s));
}

inline constexpr int kInstitution = 7;
inline constexpr int kForm = 22;

// The records one check group appends.
inline checks::Protocol runGroup(const checks::CheckData& data, int group) {
    checks::Protocol out;
    checks::evaluateGroup(data, kInstitution, kForm, group, out);
    return out;
}

inline checks::Protocol runSpecialityGroup(const checks::CheckData& data, int group) {
    checks::Protocol out;
    checks::evaluateSpecialityGroup(data, kInstitution, kForm, group, out);
    return out;
}

// A record as a test expects it.
inline checks::ProtocolRecord rec(int vo, int section, int strk, std::string name, std::string err, int dic = 0) {
    return {kInstitution, kForm, vo, section, strk, dic, std::move(name), std::move(err), {}};
}

// The records whose rule text begins with `prefix`.
inline checks::Protocol withName(const checks::Protocol& all, const std::string& prefix) {
    checks::Protocol out;
    for (const auto& r : all)
        if (r.name.rfind(prefix, 0) == 0) out.push_back(r);
    return out;
}

inline std::vector<std::string> names(const checks::Protocol& all) {
    std::vector<std::string> out;
    for (const auto& r : all) out.push_back(r.name);
    return out;
}

}  // namespace kmt3::test
