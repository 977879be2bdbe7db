#pragma once

namespace kmt3::form {

// The sections that rules of the program name (ID_SECTION). Everything else
// about a section comes from the form description.
inline constexpr int kSection1_1 = 1;    // licence and accreditation: cells take 0 or 1
inline constexpr int kSection1_2 = 2;    // branches: a page of the head institution only
inline constexpr int kSection2_1_1 = 3;  // admission by speciality
inline constexpr int kSection2_1_2 = 4;  // students of years 1-2 by speciality
inline constexpr int kSection2_1_3 = 5;  // students of years 3-6 and graduates by speciality
inline constexpr int kSection2_8 = 12;   // graduates' placement by speciality
inline constexpr int kSection2_9 = 13;   // students by citizenship

}  // namespace kmt3::form
