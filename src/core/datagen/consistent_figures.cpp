/*
 * Generates random figures for every section of the form that pass the ratio checks by
 * construction, and writes each row through the RowSink callback. Most rows are lists of units,
 * bit masks whose set bits mark the columns a unit counts in, so a total is the union of its
 * parts' lists, a part is a subset or a partition of them, and count turns a list into column
 * values. Institution::build runs the branches, then each study form in form::kStudyForms, then
 * the staff, all drawing on one shared mt19937, so the figures depend on the seed and on that
 * order. Within a study form, 2.3, 2.6–2.10 and 2.2 are derived from the totals of 2.1.1–2.1.3,
 * which are computed first.
 */
#include "core/datagen/consistent_figures.h"

#include "core/form/codes.h"

#include <algorithm>
#include <bit>
#include <string>
#include <utility>

namespace kmt3::datagen {

namespace {

// A counted unit (a student, an applicant, a graduate, a member of staff):
// bit n set when it counts in column GRn of its row. A row is the list of its
// units, and a cell is the number of units with its bit. Sums of rows are
// unions, parts are subsets: whatever holds for every unit holds for the row.
using Mask = std::uint32_t;
using Units = std::vector<Mask>;

constexpr Mask bit(int column) { return Mask{1} << column; }

// Adds one to each column whose bit is set in a unit. countr_zero finds the lowest set bit and m
// &= m - 1 clears it, so bit(4) | bit(5) adds to column 4, then to column 5. A bit below
// form::kFirstValueColumn would give a negative index, so units set only value columns.
Values count(const Units& units) {
    Values v{};
    for (Mask m : units)
        while (m != 0) {
            const int c = std::countr_zero(m);
            v[static_cast<std::size_t>(c - form::kFirstValueColumn)] += 1;
            m &= m - 1;
        }
    return v;
}

// valueIndex maps a form column to its slot in Values; whole truncates the stored double toward
// zero.
double& at(Values& v, int column) { return v[form::valueIndex(column)]; }
double at(const Values& v, int column) { return v[form::valueIndex(column)]; }
int whole(const Values& v, int column) { return static_cast<int>(at(v, column)); }

// a is taken by value, so callers can move an accumulating list in and get it back with b
// appended, without copying it at each step.
Units concat(Units a, const Units& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A row of section 2.3: whole numbers in columns 3 … 8.
using Counts = std::map<int, int>;

// Holds a reference to the caller's engine, so every draw advances the same sequence as
// Institution::rng_, and the engine must outlive this object.
class Random {
public:
    explicit Random(std::mt19937& rng) : rng_(rng) {}

    // An empty or inverted range returns lo instead of building an invalid distribution. scaled
    // relies on this when truncation collapses a range: at scale 0.15, scaled(5, 25) becomes
    // uniform(0, 3) and scaled(1, 8) becomes uniform(0, 1).
    int uniform(int lo, int hi) { return hi <= lo ? lo : std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }
    // One of the columns, with the given weights.
    int pick(const std::vector<std::pair<int, double>>& choices) {
        std::vector<double> w;
        for (const auto& c : choices) w.push_back(c.second);
        // The index drawn by discrete_distribution selects a pair, and its column is returned.
        // Callers use column 0 to mean none, and the if-with-initializer pattern then skips it.
        return choices[static_cast<std::size_t>(std::discrete_distribution<int>(w.begin(), w.end())(rng_))].first;
    }
    Mask flag(int column, double p) { return chance(p) ? bit(column) : 0; }

    // Each unit to one of the parts, by weight.
    std::vector<Units> partition(const Units& units, const std::vector<double>& weights) {
        // Each unit is drawn independently, so a part can be empty. Together the parts hold every
        // unit exactly once, and there is one part per weight.
        std::vector<Units> parts(weights.size());
        std::discrete_distribution<int> d(weights.begin(), weights.end());
        for (const Mask m : units) parts[static_cast<std::size_t>(d(rng_))].push_back(m);
        return parts;
    }
    // The units shuffled and cut into parts of these sizes (adding up to all).
    std::vector<Units> partitionSizes(Units units, const std::vector<int>& sizes) {
        // Slices are taken in order from the shuffled copy. The sizes must add up to at most the
        // number of units.
        std::shuffle(units.begin(), units.end(), rng_);
        std::vector<Units> parts;
        std::size_t from = 0;
        for (const int n : sizes) {
            parts.emplace_back(units.begin() + static_cast<std::ptrdiff_t>(from),
                               units.begin() + static_cast<std::ptrdiff_t>(from + static_cast<std::size_t>(n)));
            from += static_cast<std::size_t>(n);
        }
        return parts;
    }
    // Some of the units: each kept with probability `share`.
    Units sample(const Units& units, double share) {
        // Each unit is kept independently, so the sample is a subset and each of its columns is at
        // most the source's column.
        Units part;
        for (const Mask m : units)
            if (chance(share)) part.push_back(m);
        return part;
    }
    // A whole number split into parts by weight.
    std::vector<int> split(int n, const std::vector<double>& weights) {
        // Draws n times, so the parts always sum to n. For example, n = 10 with weights {0.5, 0.3,
        // 0.05, 0.15} could give {5, 3, 0, 2}.
        std::vector<int> parts(weights.size(), 0);
        std::discrete_distribution<int> d(weights.begin(), weights.end());
        for (int i = 0; i < n; ++i) ++parts[static_cast<std::size_t>(d(rng_))];
        return parts;
    }
    std::vector<double> weights(std::size_t n) {
        std::vector<double> w;
        // Each weight lies in [0.2, 1.2), so every part stays possible and no weight exceeds
        // another by more than six to one.
        for (std::size_t i = 0; i < n; ++i) w.push_back(0.2 + std::uniform_real_distribution<double>(0, 1)(rng_));
        return w;
    }
    std::vector<int> entries(const std::vector<int>& dictionary, int n) {
        // Picks up to n distinct entries of the dictionary, in ascending order. A negative n gives
        // none, and an empty dictionary gives an empty list.
        std::vector<int> picked = dictionary;
        std::shuffle(picked.begin(), picked.end(), rng_);
        picked.resize(std::min<std::size_t>(picked.size(), static_cast<std::size_t>(std::max(n, 0))));
        std::sort(picked.begin(), picked.end());
        return picked;
    }

private:
    std::mt19937& rng_;
};

// For n ≤ 0 the loop does not run and the list is empty. make is called once per unit, so each
// unit gets its own random draws.
Units repeat(int n, const std::function<Mask()>& make) {
    Units u;
    for (int i = 0; i < n; ++i) u.push_back(make());
    return u;
}

// Repeats one fixed mask. A negative n is clamped to zero, so callers that subtract one count from
// another get an empty list rather than an error.
Units repeat(int n, Mask m) { return Units(static_cast<std::size_t>(std::max(n, 0)), m); }

// Speciality rows of one row of the form: (dictionary entry, units).
struct SpecialityRows {
    std::vector<std::pair<int, Units>> rows;
    // Concatenates the units of every speciality in row order, which gives the units of the total
    // row.
    Units all() const {
        Units u;
        for (const auto& r : rows) u = concat(std::move(u), r.second);
        return u;
    }
};

// Holds references to the dictionaries, the engine and the sink, so it is valid only while
// generateConsistentFigures runs. scale_ is per-study-form state, set at the start of studyForm.
class Institution {
public:
    Institution(const Dictionaries& dictionaries, int specialities, std::mt19937& rng, const RowSink& write)
        : dictionaries_(dictionaries), specialities_(specialities), rng_(rng), random_(rng), write_(write) {}

    // Every step draws from the same engine, so reordering these calls changes all the figures.
    // studyForm sets scale_ before any of its own scaled calls.
    void build() {
        branchesAndOffices();
        for (const int vo : form::kStudyForms) studyForm(vo);
        staff();
    }

private:
    const std::vector<int>& dictionary(const char* query) const {
        // An unknown query maps to this static empty list, so specialityRows then yields no
        // speciality rows instead of failing.
        static const std::vector<int> none;
        const auto it = dictionaries_.find(query);
        return it == dictionaries_.end() ? none : it->second;
    }

    // Plain rows are written with dictionary entry 0. The Units overload counts the units first.
    void emit(int vo, int section, int row, const Values& v) { write_(vo, section, row, 0, v); }
    void emit(int vo, int section, int row, const Units& u) { write_(vo, section, row, 0, count(u)); }
    // Writes each speciality row with its dictionary entry and returns their column-wise sum.
    // Callers write that sum again as the row's total.
    Values emitSpecialities(int vo, int section, int row, const SpecialityRows& s) {
        Values total{};
        for (const auto& [dic, units] : s.rows) {
            const Values v = count(units);
            write_(vo, section, row, dic, v);
            for (std::size_t i = 0; i < v.size(); ++i) total[i] += v[i];
        }
        return total;
    }

    SpecialityRows specialityRows(const char* dictionaryQuery, const std::function<Units()>& make) {
        SpecialityRows s;
        for (const int dic : random_.entries(dictionary(dictionaryQuery), specialities_))
            s.rows.emplace_back(dic, make());
        return s;
    }

    // Scales both bounds by scale_ and truncates them. For example, at vo 3 (scale 0.4),
    // scaled(10, 70) draws from 4 to 28.
    int scaled(int lo, int hi) { return random_.uniform(static_cast<int>(lo * scale_), static_cast<int>(hi * scale_)); }

    // Section 1.2: branches and representative offices.
    void branchesAndOffices() {
        // Each office counts in GR3 and in exactly one of GR4 and GR5, with GR6 only alongside
        // GR5. So every row keeps GR3 = GR4 + GR5 and GR6 ≤ GR5, and row 2 is a sample of row 1.
        const Units row1 = repeat(random_.uniform(1, 6), [&] {
            return bit(3) | (random_.chance(0.5) ? bit(4) : bit(5) | random_.flag(6, 0.5));
        });
        emit(0, 2, 1, row1);
        emit(0, 2, 2, random_.sample(row1, 0.5));
        emit(0, 2, 3, repeat(random_.uniform(0, 3), [&] { return bit(3) | bit(random_.chance(0.5) ? 4 : 5); }));
    }

    void studyForm(int vo) {
        // vo 1 keeps the full size; vo 3, vo 5 and any other value shrink the ranges passed to
        // scaled.
        scale_ = vo == 1 ? 1.0 : vo == 3 ? 0.4 : vo == 5 ? 0.6 : 0.15;

        // 2.1.1: applicants (GR4); the admitted (GR5) by two splits, GR6/GR7 and GR8 … GR11.
        SpecialityRows admission[3];
        // Index 0 is unused, so array indices match row numbers. Each admitted unit has GR4 and
        // GR5, one of GR6/GR7 and one of GR8–GR11; the extra applicants have GR4 only. This gives
        // GR5 = GR6 + GR7 = GR8 + … + GR11 and GR5 ≤ GR4, the rules of group 3.
        for (int r = 1; r <= 2; ++r)
            admission[r] = specialityRows("Q_DIC_FGOS", [&] {
                const int admitted = scaled(5, r == 1 ? 40 : 25);
                Units u = repeat(admitted, [&] {
                    return bit(4) | bit(5) | bit(random_.pick({{6, 0.6}, {7, 0.4}})) |
                           bit(random_.pick({{8, 0.55}, {9, 0.2}, {10, 0.05}, {11, 0.2}}));
                });
                return concat(std::move(u), repeat(random_.uniform(0, admitted), bit(4)));
            });
        Values t3[4]{};
        for (int r = 1; r <= 2; ++r) t3[r] = emitSpecialities(vo, 3, r, admission[r]);
        // Row 3 counts the union of both rows' units, so each of its columns equals the sum of
        // rows 1 and 2.
        const Units admitted3 = concat(admission[1].all(), admission[2].all());
        t3[3] = count(admitted3);
        for (int r = 1; r <= 3; ++r) emit(vo, 3, r, t3[r]);

        // 2.1.2: students of the first two courses.
        SpecialityRows junior[3];
        // Each student has GR6, one of GR4/GR5, one of GR7/GR8 and optional flags. This gives GR6
        // = GR4 + GR5 = GR7 + GR8 and GR9, GR10, GR11 ≤ GR6, the rules of group 4. Row 4 is a
        // sample of row 3.
        for (int r = 1; r <= 2; ++r)
            junior[r] = specialityRows("Q_DIC_FGOS", [&] {
                return repeat(scaled(10, 70), [&] {
                    return bit(6) | bit(random_.pick({{4, 0.5}, {5, 0.5}})) | bit(random_.pick({{7, 0.7}, {8, 0.3}})) |
                           random_.flag(9, 0.2) | random_.flag(10, 0.1) | random_.flag(11, 0.1);
                });
            });
        Values t4[5]{};
        for (int r = 1; r <= 2; ++r) t4[r] = emitSpecialities(vo, 4, r, junior[r]);
        const Units junior3 = concat(junior[1].all(), junior[2].all());
        t4[3] = count(junior3);
        t4[4] = count(random_.sample(junior3, 0.3));
        for (int r = 1; r <= 4; ++r) emit(vo, 4, r, t4[r]);

        // 2.1.3: students of courses 3–6 (GR8), graduates (GR17) and GR20.
        SpecialityRows senior[3];
        // Students carry GR8 with one of GR4–GR7 and one of GR9/GR10. Graduates carry GR17 with
        // one of GR15/GR16 and optional GR18 and GR19. The last units carry GR20 with one of
        // GR21–GR24. Together these satisfy each equality of group 5 and its ≤ ratios against GR8
        // and GR17.
        for (int r = 1; r <= 2; ++r)
            senior[r] = specialityRows("Q_DIC_OKSO", [&] {
                const int students = scaled(10, 90);
                Units u = repeat(students, [&] {
                    return bit(8) | bit(14) | bit(random_.pick({{4, 0.3}, {5, 0.3}, {6, 0.3}, {7, 0.1}})) |
                           bit(random_.pick({{9, 0.55}, {10, 0.45}})) | random_.flag(11, 0.1) |
                           random_.flag(12, 0.1) | random_.flag(13, 0.05);
                });
                u = concat(std::move(u), repeat(random_.uniform(0, students / 2), [&] {
                               return bit(17) | bit(random_.pick({{15, 0.6}, {16, 0.4}})) | random_.flag(18, 0.3) |
                                      random_.flag(19, 0.2);
                           }));
                return concat(std::move(u), repeat(random_.uniform(0, students / 3), [&] {
                                  return bit(20) | bit(random_.pick({{21, 0.4}, {22, 0.3}, {23, 0.2}, {24, 0.1}}));
                              }));
            });
        Values t5[9]{};
        for (int r = 1; r <= 2; ++r) t5[r] = emitSpecialities(vo, 5, r, senior[r]);
        const Units senior3 = concat(senior[1].all(), senior[2].all());
        t5[3] = count(senior3);
        t5[4] = count(random_.sample(senior3, 0.3));
        // The contingent: own courses 3–6 plus courses 1–2 of 2.1.2.
        for (int r = 1; r <= 4; ++r) at(t5[r], 14) = at(t5[r], 8) + at(t4[r], 6);
        // Rows 5–8 carry only GR4: row 5 holds up to a tenth of all admitted, and rows 6–8 each
        // hold up to a quarter of all graduates.
        at(t5[5], 4) = random_.uniform(0, whole(t3[3], 5) / 10);
        for (int r = 6; r <= 8; ++r) at(t5[r], 4) = random_.uniform(0, whole(t5[3], 17) / 4);
        for (int r = 1; r <= 8; ++r) emit(vo, 5, r, t5[r]);

        // These read t3, t4 and t5 only after the values are final, including the GR14 overwrite.
        // financing also needs the senior speciality rows for 2.8.
        financing(vo, t3, t5, senior);
        admissionResults(vo, t3);
        citizenship(vo, t3, t4, t5);
        ageAndSex(vo, t3, t4, t5);
        movement(vo, t3, t5);
        // 2.4 and 2.5 are filled only for study form 1.
        if (vo == 1) allowances();
    }

    // 2.3 by sources of financing, and 2.8 (full-time graduates at budget
    // expense) that ties to it.
    void financing(int vo, const Values* t3, const Values* t5, const SpecialityRows* senior) {
        // Indexed by row, 1–14. Each map holds only the columns that are set, and emit writes 0
        // for the rest. Row 1 takes the admitted GR5, and rows 2–5 take GR8–GR11 of the same 2.1.1
        // row, so rows 2–5 add up to row 1.
        Counts s7[15];
        // Columns 3 and 6: the admitted of rows 1 and 2 of 2.1.1 by source (GR8 … GR11).
        for (int r = 1; r <= 2; ++r) {
            const int col = r == 1 ? 3 : 6;
            s7[1][col] = whole(t3[r], 5);
            for (int k = 0; k < 4; ++k) s7[2 + k][col] = whole(t3[r], 8 + k);
        }
        // Columns 4 and 7: the contingent of rows 1 and 2 of 2.1.3; 5 and 8 its
        // graduates, those of row 5 (by contract) being GR19.
        for (int r = 1; r <= 2; ++r) {
            const int contingent = r == 1 ? 4 : 7, graduates = r == 1 ? 5 : 8;
            s7[1][contingent] = whole(t5[r], 14);
            // The contingent is split over rows 2–5, so they add up to row 1. The budget rows 2–4
            // share what row 5 (GR19) leaves: 20 graduates with 6 in GR19 leave 14 for rows 2–4.
            const auto parts = random_.split(s7[1][contingent], {0.5, 0.3, 0.05, 0.15});
            for (int k = 0; k < 4; ++k) s7[2 + k][contingent] = parts[static_cast<std::size_t>(k)];
            s7[1][graduates] = whole(t5[r], 17);
            s7[5][graduates] = whole(t5[r], 19);
            const auto budget = random_.split(s7[1][graduates] - s7[5][graduates], {0.6, 0.35, 0.05});
            for (int k = 0; k < 3; ++k) s7[2 + k][graduates] = budget[static_cast<std::size_t>(k)];
        }
        for (int c = 3; c <= 8; ++c) {
            // Rows 6–8 split row 5 of each column exactly.
            const auto parts = random_.split(s7[5][c], {0.6, 0.3, 0.1});
            for (int k = 0; k < 3; ++k) s7[6 + k][c] = parts[static_cast<std::size_t>(k)];
        }

        int budgetGraduatesRow3Col6 = -1;  // 2.8 row 3 GR6, when 2.8 is filled in
        // Must run after columns 5 and 8 of rows 2–4 are set, because graduatesAtBudgetExpense
        // reads them with at(). It must also run before row 9 is finished, because its result sets
        // row 9 in columns 5 and 8.
        if (vo == 1) budgetGraduatesRow3Col6 = graduatesAtBudgetExpense(s7, senior);

        for (int c = 3; c <= 8; ++c) {
            const int budget = s7[2][c] + s7[3][c] + s7[4][c];
            // Row 9 is at most a third of rows 2–4. For vo 1, columns 5 and 8 are replaced below.
            s7[9][c] = random_.uniform(0, budget / 3);
        }
        if (budgetGraduatesRow3Col6 >= 0) {
            // 2.8 row 3 GR6 = 2.3 row 9 GR5 + GR8, each within rows 2–4.
            const int cap5 = s7[2][5] + s7[3][5] + s7[4][5];
            // Column 5 takes as many as its rows 2–4 allow, and column 8 takes the rest. The GR6
            // units of 2.8 are some of the cap5 plus column-8 rows 2–4 graduates, so the rest fits
            // within column 8.
            s7[9][5] = std::min(budgetGraduatesRow3Col6, cap5);
            s7[9][8] = budgetGraduatesRow3Col6 - s7[9][5];
        }
        for (int c = 3; c <= 8; ++c) {
            // This keeps row 10 ≤ row 9, row 11 ≤ row 10 and row 14 ≤ row 13, and caps rows 12 and
            // 13 at a fifth of row 1 each.
            s7[10][c] = random_.uniform(0, s7[9][c]);
            s7[11][c] = random_.uniform(0, s7[10][c]);
            s7[12][c] = random_.uniform(0, s7[1][c] / 5);
            s7[13][c] = random_.uniform(0, s7[1][c] / 5);
            s7[14][c] = random_.uniform(0, s7[13][c]);
        }
        for (int r = 1; r <= 14; ++r) {
            Values v{};
            for (const auto& [c, n] : s7[r]) at(v, c) = n;
            emit(vo, 7, r, v);
        }
    }

    // 2.8: the full-time graduates of each speciality of 2.1.3 who did not
    // study by contract, by where they went. Returns row 3 GR6.
    int graduatesAtBudgetExpense(const Counts* s7, const SpecialityRows* senior) {
        SpecialityRows rows[3];
        for (int r = 1; r <= 2; ++r)
            for (const auto& [dic, units] : senior[r].rows) {
                int n = 0;
                // Per speciality, counts the graduates (GR17) without GR19. Specialities with none
                // get no row in 2.8.
                for (const Mask m : units) n += (m & bit(17)) != 0 && (m & bit(19)) == 0;
                if (n == 0) continue;
                rows[r].rows.emplace_back(dic, repeat(n, [&] {
                    // Each unit takes one combination. Each combination holds exactly one of GR7,
                    // GR9, GR12, GR14 and GR15, plus sub-columns only beside their parent. So GR4
                    // equals the sum of those five, GR8 ≤ GR7, GR10 and GR11 ≤ GR9, and GR13 ≤
                    // GR12, the rules of group 12.
                    static const std::vector<std::pair<Mask, double>> destinations = {
                        {bit(7), 0.25}, {bit(7) | bit(8), 0.1}, {bit(9), 0.15}, {bit(9) | bit(10), 0.1},
                        {bit(9) | bit(11), 0.05}, {bit(9) | bit(10) | bit(11), 0.05}, {bit(12), 0.1},
                        {bit(12) | bit(13), 0.1}, {bit(14), 0.05}, {bit(15), 0.05}};
                    std::vector<std::pair<int, double>> choice;
                    for (std::size_t i = 0; i < destinations.size(); ++i)
                        choice.emplace_back(static_cast<int>(i), destinations[i].second);
                    return bit(4) | destinations[static_cast<std::size_t>(random_.pick(choice))].first |
                           random_.flag(5, 0.3) | random_.flag(6, 0.25);
                }));
            }
        Values total[7]{};
        for (int r = 1; r <= 2; ++r) total[r] = emitSpecialities(1, 12, r, rows[r]);
        const Units all = concat(rows[1].all(), rows[2].all());
        total[3] = count(all);
        // Rows 4–6 by budget level: as many as 2.3 rows 2–4 count in GR5 + GR8.
        const auto levels = random_.partitionSizes(
            all, {s7[2].at(5) + s7[2].at(8), s7[3].at(5) + s7[3].at(8), s7[4].at(5) + s7[4].at(8)});
        for (int k = 0; k < 3; ++k) total[4 + k] = count(levels[static_cast<std::size_t>(k)]);
        for (int r = 1; r <= 6; ++r) emit(1, 12, r, total[r]);
        // Returns how many units of row 3 drew the GR6 flag.
        return whole(total[3], 6);
    }

    // The applicants of 2.1.1 (GR4 ≥ GR5 ≥ GR11 for rows 1 and 2) as units of
    // 2.6 and 2.7: columns 3–5 for row 1, 6–8 for row 2.
    static Units applicants(const Values* t3) {
        // Example for a row with GR4 = 10, GR5 = 7 and GR11 = 3: 3 units in column c, 4 in c and c
        // + 1, and 3 in all three columns. That gives 10, 7 and 3, each column a subset of the one
        // before it.
        Units u;
        for (int r = 1; r <= 2; ++r) {
            const int c = r == 1 ? 3 : 6;
            u = concat(std::move(u), repeat(whole(t3[r], 4) - whole(t3[r], 5), bit(c)));
            u = concat(std::move(u), repeat(whole(t3[r], 5) - whole(t3[r], 11), bit(c) | bit(c + 1)));
            u = concat(std::move(u), repeat(whole(t3[r], 11), bit(c) | bit(c + 1) | bit(c + 2)));
        }
        return u;
    }

    // 2.6 by level of education and 2.7 by category of applicant.
    void admissionResults(int vo, const Values* t3) {
        const Units all = applicants(t3);
        {
            Units rows[15];
            rows[1] = all;
            // Rows 2, 7, 9, 11 and 13 partition row 1. Rows 4 and 6 partition row 3, which is a
            // sample of row 2. Rows 5, 8, 10, 12 and 14 are samples of their parents. Units keep
            // their nested columns, so every row has c ≥ c + 1 ≥ c + 2.
            const auto parts = random_.partition(all, {0.1, 0.5, 0.2, 0.15, 0.05});  // rows 2, 7, 9, 11, 13
            const int at[] = {2, 7, 9, 11, 13};
            for (int k = 0; k < 5; ++k) rows[at[k]] = parts[static_cast<std::size_t>(k)];
            const Units row3 = random_.sample(rows[2], 0.6);
            const auto row3Parts = random_.partition(row3, {0.7, 0.3});
            rows[3] = row3;
            rows[4] = row3Parts[0];
            rows[6] = row3Parts[1];
            rows[5] = random_.sample(rows[4], 0.5);
            rows[8] = random_.sample(rows[7], 0.3);
            rows[10] = random_.sample(rows[9], 0.3);
            rows[12] = random_.sample(rows[11], 0.3);
            rows[14] = random_.sample(all, 0.05);
            for (int r = 1; r <= 14; ++r) emit(vo, 10, r, rows[r]);
        }
        {
            Units rows[19];
            rows[1] = all;
            // Rows 2 and 17 split row 1. Rows 3–7, and separately rows 9, 10 and 12–16, are two
            // independent partitions of row 2, so each set adds up to row 2.
            const auto top = random_.partition(all, {0.9, 0.1});
            rows[2] = top[0];
            rows[17] = top[1];
            const auto byCategory = random_.partition(rows[2], {0.5, 0.2, 0.1, 0.1, 0.1});  // rows 3–7
            for (int k = 0; k < 5; ++k) rows[3 + k] = byCategory[static_cast<std::size_t>(k)];
            const auto byCondition = random_.partition(rows[2], random_.weights(7));  // rows 9, 10, 12–16
            const int at[] = {9, 10, 12, 13, 14, 15, 16};
            for (int k = 0; k < 7; ++k) rows[at[k]] = byCondition[static_cast<std::size_t>(k)];
            rows[8] = random_.sample(rows[7], 0.4);
            rows[11] = random_.sample(rows[10], 0.4);
            rows[18] = random_.sample(rows[17], 0.4);
            for (int r = 1; r <= 18; ++r) emit(vo, 11, r, rows[r]);
        }
    }

    // 2.9 by citizenship: row 1 is everyone; row 2 (by state) and row 3 share it.
    void citizenship(int vo, const Values* t3, const Values* t4, const Values* t5) {
        // Row 1 is built from totals. GR4 is the admitted, with GR5 for the GR11 count. GR6 is the
        // contingent, with GR7 for disabled. GR8 is the graduates, with GR9 for the GR19 count.
        // This keeps GR5 ≤ GR4, GR7 ≤ GR6 and GR9 ≤ GR8, the rules of group 13.
        const int contingent = whole(t5[3], 14);
        const int disabled = whole(t4[3], 10) + whole(t5[3], 12);
        Units all = repeat(whole(t3[3], 11), bit(4) | bit(5));
        all = concat(std::move(all), repeat(whole(t3[3], 5) - whole(t3[3], 11), bit(4)));
        all = concat(std::move(all), repeat(disabled, bit(6) | bit(7)));
        all = concat(std::move(all), repeat(contingent - disabled, bit(6)));
        all = concat(std::move(all), repeat(whole(t5[3], 19), bit(8) | bit(9)));
        all = concat(std::move(all), repeat(whole(t5[3], 17) - whole(t5[3], 19), bit(8)));

        // One of GR4, GR6 and GR8, with the following column as a flag, so rows 4–6 keep the
        // ratios of group 13.
        auto stateUnit = [&] {
            const int c = random_.pick({{4, 0.3}, {6, 0.5}, {8, 0.2}});
            return bit(c) | random_.flag(c + 1, 0.3);
        };
        const std::vector<int> states2 = random_.entries(dictionary("Q_Republic_Str_2"), specialities_);
        Units row2, row3 = all;
        // When row 2 has no entries, every unit stays in row 3. Otherwise about 8% go to row 2,
        // and rows 2 and 3 add up to row 1.
        if (!states2.empty()) {
            const auto parts = random_.partition(all, {0.08, 0.92});
            row2 = parts[0];
            row3 = parts[1];
        }
        SpecialityRows byState;
        // A minimum of one weight keeps the distribution valid when states2 is empty. States whose
        // part is empty get no row.
        const auto perState = random_.partition(row2, random_.weights(std::max<std::size_t>(states2.size(), 1)));
        for (std::size_t i = 0; i < states2.size(); ++i)
            if (!perState[i].empty()) byState.rows.emplace_back(states2[i], perState[i]);
        emit(vo, 13, 1, all);
        // emitSpecialities writes the state rows and returns their sum, which is then written as
        // total row 2. Rows 4 and 5 work the same way but are drawn fresh, not taken from row 1.
        emit(vo, 13, 2, emitSpecialities(vo, 13, 2, byState));
        emit(vo, 13, 3, row3);
        emit(vo, 13, 4, emitSpecialities(vo, 13, 4, specialityRows("Q_Republic_Str_4", [&] {
                                             return repeat(scaled(1, 12), stateUnit);
                                         })));
        emit(vo, 13, 5, emitSpecialities(vo, 13, 5, specialityRows("Q_Republic_Str_5", [&] {
                                             return repeat(scaled(1, 8), stateUnit);
                                         })));
        emit(vo, 13, 6, repeat(scaled(0, 10), stateUnit));
    }

    // 2.10 by age and sex: row 1 is everyone, rows 2–22 the age groups.
    void ageAndSex(int vo, const Values* t3, const Values* t4, const Values* t5) {
        Units all = repeat(whole(t3[3], 5), [&] { return bit(3) | random_.flag(4, 0.55) | random_.flag(5, 0.3); });
        const int n = whole(t5[3], 14);
        const int a = whole(t4[3], 10) + whole(t5[3], 12), b = whole(t4[3], 11) + whole(t5[3], 13);
        // Splits the GR7 and GR8 counts within n contingent units, with their overlap kept as
        // small as possible. For n = 10, a = 6, b = 7: both = 3, so there are 3 units with both, 3
        // with GR7 only, 4 with GR8 only and none with neither. That gives GR6 = 10, GR7 = 6, GR8
        // = 7.
        const int both = std::max(0, a + b - n);
        all = concat(std::move(all), repeat(both, bit(6) | bit(7) | bit(8)));
        all = concat(std::move(all), repeat(a - both, bit(6) | bit(7)));
        all = concat(std::move(all), repeat(b - both, bit(6) | bit(8)));
        all = concat(std::move(all), repeat(n - a - b + both, bit(6)));
        all = concat(std::move(all),
                     repeat(whole(t5[3], 19), [&] { return bit(9) | bit(10) | random_.flag(11, 0.5); }));
        all = concat(std::move(all), repeat(whole(t5[3], 17) - whole(t5[3], 19),
                                            [&] { return bit(9) | random_.flag(11, 0.5); }));
        emit(vo, 14, 1, all);
        std::vector<double> ages;
        // Rows 2–8 weigh 1 and rows 9–22 weigh 0.2. The partition makes rows 2–22 add up to row 1.
        for (int r = 2; r <= 22; ++r) ages.push_back(r <= 8 ? 1.0 : 0.2);
        const auto byAge = random_.partition(all, ages);
        for (int r = 2; r <= 22; ++r) emit(vo, 14, r, byAge[static_cast<std::size_t>(r - 2)]);
    }

    // 2.2, the movement of students over the year: at its start (row 17),
    // arrivals (row 1), departures (row 7), admission and graduation end in
    // the contingent of 2.1.3.
    void movement(int vo, const Values* t3, const Values* t5) {
        const int end = whole(t5[3], 14), admitted = whole(t3[3], 5), graduated = whole(t5[3], 17);
        const int arrived = random_.uniform(0, end / 40);
        int departed = random_.uniform(0, end / 15);
        // Solves end = start + admitted + arrived − departed − graduated for start. If start is
        // negative, departures grow by the shortfall and start becomes 0, which keeps the balance.
        // Example: end 100, arrived 2, departed 5, admitted 120, graduated 10 gives start −7.
        // departed then becomes 12, and 0 + 120 + 2 − 12 − 10 = 100.
        int start = end - arrived + departed - admitted + graduated;
        if (start < 0) {
            departed -= start;
            start = 0;
        }
        // GR3 with exactly one of GR4 and GR5, so every row keeps GR3 = GR4 + GR5.
        auto student = [&] { return bit(3) | bit(random_.pick({{4, 0.7}, {5, 0.3}})); };
        Units rows[18];
        rows[1] = repeat(arrived, student);
        // Rows 2–6 partition row 1, and rows 8–12, 15 and 16 partition row 7. Row 13 is a sample
        // of row 12, and row 14 a sample of row 13.
        const auto arrivals = random_.partition(rows[1], random_.weights(5));  // rows 2–6
        for (int k = 0; k < 5; ++k) rows[2 + k] = arrivals[static_cast<std::size_t>(k)];
        rows[7] = repeat(departed, student);
        const auto departures = random_.partition(rows[7], random_.weights(7));  // rows 8–12, 15, 16
        const int at[] = {8, 9, 10, 11, 12, 15, 16};
        for (int k = 0; k < 7; ++k) rows[at[k]] = departures[static_cast<std::size_t>(k)];
        rows[13] = random_.sample(rows[12], 0.5);
        rows[14] = random_.sample(rows[13], 0.5);
        rows[17] = repeat(start, student);
        for (int r = 1; r <= 17; ++r) emit(vo, 6, r, rows[r]);
    }

    // 2.4 and 2.5, full-time only.
    void allowances() {
        auto student = [&] { return bit(3) | bit(random_.pick({{4, 0.6}, {5, 0.4}})); };
        // Section 8 row 3 is a sample of row 2, and row 1 is drawn separately. Each unit of
        // section 9 has GR4, with GR5 as a flag.
        const Units row2 = repeat(random_.uniform(10, 120), student);
        emit(1, 8, 1, repeat(random_.uniform(20, 200), student));
        emit(1, 8, 2, row2);
        emit(1, 8, 3, random_.sample(row2, 0.4));
        for (int r = 1; r <= 3; ++r)
            emit(1, 9, r, repeat(random_.uniform(0, 30), [&] { return bit(4) | random_.flag(5, 0.3); }));
    }

    // One member of staff as counted in 3.1.1/3.1.2, in 3.2 and in 3.3.
    struct Person {
        // One unit each for 3.1.1/3.1.2, 3.2 and 3.3, so the same person appears consistently in
        // all three sections.
        Mask education;
        Mask experience;
        Mask ageAndSex;
    };

    // GR4, and the at-most-one picks among GR6/GR7 and GR8/GR9, occur only inside the 0.75 branch,
    // so GR4 ≥ GR6 + GR7, GR4 ≥ GR8 + GR9 and GR5 ≤ GR4. At most one of GR12/GR13 and one of
    // GR14–GR16 beside GR3 keep the GR3 ratios. A pick of 0 adds nothing.
    Person person() {
        Mask e = bit(3);
        if (random_.chance(0.75)) {
            e |= bit(4) | random_.flag(5, 0.3);
            if (const int c = random_.pick({{6, 0.3}, {7, 0.2}, {0, 0.5}})) e |= bit(c);
            if (const int c = random_.pick({{8, 0.2}, {9, 0.1}, {0, 0.7}})) e |= bit(c);
        }
        if (const int c = random_.pick({{12, 0.1}, {13, 0.2}, {0, 0.7}})) e |= bit(c);
        if (const int c = random_.pick({{14, 0.3}, {15, 0.2}, {16, 0.1}, {0, 0.4}})) e |= bit(c);
        e |= random_.flag(10, 0.1) | random_.flag(11, 0.1) | random_.flag(17, 0.15) | random_.flag(18, 0.1);
        // GR3 with one of GR4–GR9, and optionally GR10 with one of GR11–GR16. This gives GR3 = GR4
        // + … + GR9, GR10 = GR11 + … + GR16 and GR10 ≤ GR3.
        Mask x = bit(3) | bit(random_.uniform(4, 9));
        if (random_.chance(0.8)) x |= bit(10) | bit(random_.uniform(11, 16));
        // An even column from 4 to 22, with the following odd column as a flag. So GR3 is the sum
        // of the even columns, and each odd column is at most the column before it.
        const int age = 4 + 2 * random_.uniform(0, 9);
        const Mask s = bit(3) | bit(age) | random_.flag(age + 1, 0.6);
        return {e, x, s};
    }

    static Units education(const std::vector<Person>& people) {
        Units u;
        for (const auto& p : people) u.push_back(p.education);
        return u;
    }

    // Sections 3.1.1 to 3.3, without a split by form of study.
    void staff() {
        std::vector<Person> main(static_cast<std::size_t>(random_.uniform(40, 200)));
        for (auto& p : main) p = person();
        // 3.1.1: row 1 = rows 2, 6, 17, 18; row 6 = rows 7–16; rows 3–5 within row 2.
        std::vector<std::vector<Person>> rows(20);
        rows[1] = main;
        std::shuffle(main.begin(), main.end(), rng_);
        const auto sizes = random_.split(static_cast<int>(main.size()), {0.55, 0.35, 0.05, 0.05});
        std::size_t from = 0;
        const int top[] = {2, 6, 17, 18};
        for (int k = 0; k < 4; ++k) {
            const std::size_t n = static_cast<std::size_t>(sizes[static_cast<std::size_t>(k)]);
            rows[static_cast<std::size_t>(top[k])].assign(main.begin() + static_cast<std::ptrdiff_t>(from),
                                                           main.begin() + static_cast<std::ptrdiff_t>(from + n));
            from += n;
        }
        // Each person of row 6 lands in exactly one of rows 7–16, so row 6 is their sum. Each
        // person of row 2 joins at most one of rows 3–5, so rows 3–5 stay within row 2.
        for (const auto& p : rows[6]) rows[static_cast<std::size_t>(7 + random_.uniform(0, 9))].push_back(p);
        for (const auto& p : rows[2])
            if (const int r = random_.pick({{3, 0.2}, {4, 0.1}, {5, 0.1}, {0, 0.6}}))
                rows[static_cast<std::size_t>(r)].push_back(p);
        // Row 19 holds separate people, not counted in row 1.
        rows[19].resize(static_cast<std::size_t>(random_.uniform(0, 10)));
        for (auto& p : rows[19]) p = person();
        for (int r = 1; r <= 19; ++r) emit(0, 15, r, education(rows[static_cast<std::size_t>(r)]));

        // 3.1.2: row 1 ≥ rows 2 + 5, row 2 ≥ rows 3 + 4.
        std::vector<std::vector<Person>> external(6);
        external[1].resize(static_cast<std::size_t>(random_.uniform(5, 40)));
        // Each person joins at most one of rows 2 and 5, and each person of row 2 at most one of
        // rows 3 and 4. This gives row 1 ≥ rows 2 + 5 and row 2 ≥ rows 3 + 4.
        for (auto& p : external[1]) {
            p = person();
            if (const int r = random_.pick({{2, 0.6}, {5, 0.2}, {0, 0.2}}))
                external[static_cast<std::size_t>(r)].push_back(p);
        }
        for (const auto& p : external[2])
            if (const int r = random_.pick({{3, 0.3}, {4, 0.3}, {0, 0.4}}))
                external[static_cast<std::size_t>(r)].push_back(p);
        for (int r = 1; r <= 5; ++r) emit(0, 16, r, education(external[static_cast<std::size_t>(r)]));

        // 3.2 and 3.3 count the same people: rows 1–6 are rows 2, 3, 4, 5, 7, 8
        // of 3.1.1, row 7 is row 2 of 3.1.2.
        const std::vector<const std::vector<Person>*> same = {&rows[2], &rows[3], &rows[4], &rows[5],
                                                               &rows[7], &rows[8], &external[2]};
        // The pointers stay valid because neither vector is resized after they are taken. Rows 3–5
        // of 3.1.1 are disjoint subsets of row 2, so rows 2–4 here stay within row 1 in both
        // sections.
        for (std::size_t i = 0; i < same.size(); ++i) {
            Units experience, ageAndSex;
            for (const auto& p : *same[i]) {
                experience.push_back(p.experience);
                ageAndSex.push_back(p.ageAndSex);
            }
            emit(0, 17, static_cast<int>(i + 1), experience);
            emit(0, 18, static_cast<int>(i + 1), ageAndSex);
        }
    }

    const Dictionaries& dictionaries_;
    int specialities_;
    std::mt19937& rng_;
    Random random_;
    const RowSink& write_;
    // Set per study form by studyForm; until then it is 1.0, and branchesAndOffices does not use
    // it.
    double scale_ = 1.0;
};

}  // namespace

// Builds a temporary Institution and runs it. Every row goes through write before this returns,
// and the caller's engine is left advanced.
void generateConsistentFigures(const Dictionaries& dictionaries, int specialities, std::mt19937& rng,
                               const RowSink& write) {
    Institution(dictionaries, specialities, rng, write).build();
}

}  // namespace kmt3::datagen
