// Text as the program tells it: bytes that are no UTF-8 named with the
// bytes written out, the system's UTF-16 (names on Windows) kept whole or
// told to be no text, and control characters shown where a line of a
// terminal prints text from a file.

#include "core/platform/utf8_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kmt3;

// A surrogate out of its pair is no character: turned into U+FFFD it would
// name another file, so it is kept as its bytes, which are no UTF-8.
TEST(Utf8Text, Utf16IsKeptWholeAndASurrogateOutOfItsPairIsNoText) {
    struct Case {
        std::u16string units;
        std::string utf8;
        bool text;
    };
    const std::vector<Case> cases = {
        {u"Колледж № 1", "Колледж № 1", true},
        {u"\U0001F600", "\xF0\x9F\x98\x80", true},
        {u"a\xD800" "b", "a\xED\xA0\x80" "b", false},
        {u"\xDC00", "\xED\xB0\x80", false},
        {u"\xDC00\xD800", "\xED\xB0\x80\xED\xA0\x80", false},
        {u"", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(utf8OfUtf16(c.units), c.utf8);
        EXPECT_EQ(isUtf8(utf8OfUtf16(c.units)), c.text);
    }
}

TEST(Utf8Text, BytesThatAreNoTextAreNamedWithTheBytesWrittenOut) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"db\xFF.mdb", "db\\xFF.mdb"},
        {"Ж\xD0", "Ж\\xD0"},                        // a sequence cut short
        {"\xC0\x80", "\\xC0\\x80"},                 // an overlong NUL
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},        // a surrogate
        {"Колледж", "Колледж"},
    };
    for (const auto& [bytes, named] : cases) EXPECT_EQ(escapedNonUtf8(bytes), named) << named;
}

TEST(Utf8Text, ControlCharactersAreShownAsTheReplacementCharacter) {
    EXPECT_EQ(withoutControlCharacters("a\tb\r\nc\x1B[2Jd\x7F" "e\xC2\x9B" "f\xC2\xA0g"),
              "a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD" "c\xEF\xBF\xBD[2Jd\xEF\xBF\xBD" "e\xEF\xBF\xBD" "f\xC2\xA0g");
    EXPECT_EQ(withoutControlCharacters("Колледж № 1"), "Колледж № 1");
}
