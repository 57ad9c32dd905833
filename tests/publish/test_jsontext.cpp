/*
 * Checks JsonObjectText, the JSON text writer. Members are ordered by UTF-16 code units, a
 * repeated key keeps its last value, and there are compact and indented forms. Integers print as
 * exact decimals, and quoted() escapes only quotes, backslashes and control characters.
 */
#include "publish/jsontext.h"

#include <gtest/gtest.h>

namespace {

TEST(JsonText, membersAreSortedByUtf16CodeUnitsWhateverTheOrderTheyWereSet)
{
    JsonObjectText object;
    object.setString(QStringLiteral("version"), QStringLiteral("1"))
        .setBool(QStringLiteral("enable"), true)
        .setInteger(QStringLiteral("Iot2Bean"), 1)
        .setInteger(QStringLiteral("camera_num"), 2)
        .setInteger(QStringLiteral("Zeta"), 3);
    // Ordering by code unit puts uppercase before lowercase. 'I' (0x49) and 'Z' (0x5A) precede 'c'
    // (0x63), 'e' and 'v', so Iot2Bean and Zeta come before camera_num, whatever order the setters
    // ran in.
    EXPECT_EQ(object.compact(), R"({"Iot2Bean":1,"Zeta":3,"camera_num":2,"enable":true,"version":"1"})");
}

TEST(JsonText, aSecondSetOfAKeyReplacesTheFirst)
{
    JsonObjectText object;
    object.setBool(QStringLiteral("enable"), true).setBool(QStringLiteral("enable"), false);
    EXPECT_EQ(object.compact(), R"({"enable":false})");
}

TEST(JsonText, indentedFormHasFourSpacesPerLevelAndALineFeedAtTheEnd)
{
    JsonObjectText inner;
    inner.setBool(QStringLiteral("enable"), false).setInteger(QStringLiteral("camera_count"), 0);
    JsonObjectText root;
    root.setObject(QStringLiteral("ViewWatchBean"), inner).setString(QStringLiteral("version"), QStringLiteral("1.0.0"));
    EXPECT_EQ(root.indented(), "{\n"
                               "    \"ViewWatchBean\": {\n"
                               "        \"camera_count\": 0,\n"
                               "        \"enable\": false\n"
                               "    },\n"
                               "    \"version\": \"1.0.0\"\n"
                               "}\n");
}

TEST(JsonText, integersArePlainDecimalsAcrossTheWholeRange)
{
    JsonObjectText object;
    object.setInteger(QStringLiteral("a"), 1718000000123LL)
        .setInteger(QStringLiteral("b"), -1)
        .setInteger(QStringLiteral("c"), 9007199254740993LL);
    // 9007199254740993 is 2^53 + 1, which a double rounds to ...992. An exact match therefore
    // shows the value is written as an integer throughout.
    EXPECT_EQ(object.compact(), R"({"a":1718000000123,"b":-1,"c":9007199254740993})");
}

struct EscapeCase {
    const char16_t *text;
    const char *written;
};

TEST(JsonText, onlyQuotesBackslashesAndControlCharactersAreEscaped)
{
    const EscapeCase cases[] = {
        {u"a\"b", R"("a\"b")"},
        {u"C:\\dir/file", R"("C:\\dir/file")"},
        {u"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {u"\x01\x1f", R"("\u0001\u001f")"},
        {u"\x7f", "\"\x7f\""},
        {u"高级用户", "\"\xe9\xab\x98\xe7\xba\xa7\xe7\x94\xa8\xe6\x88\xb7\""},
        {u"\U0001F600", "\"\xf0\x9f\x98\x80\""},
    };
    for (const EscapeCase &c : cases)
        EXPECT_EQ(JsonObjectText::quoted(QString::fromUtf16(c.text)), QByteArray(c.written)) << c.written;
}

TEST(JsonText, anEmptyObjectIsTwoBraces)
{
    EXPECT_EQ(JsonObjectText().compact(), "{}");
    EXPECT_EQ(JsonObjectText().indented(), "{}\n");
}

}  // namespace
