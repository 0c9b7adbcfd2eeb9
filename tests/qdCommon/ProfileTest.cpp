/*
 * Drives the reading and rewriting of INI files with text put on disk and compared byte for byte
 * afterwards. Lookups ignore case, a rewrite ends its lines in CR LF and keeps comments, and input
 * that would read back differently is refused. Writing no value deletes the key, and writing no
 * key deletes the section.
 */
#include "qdCommon/Profile.h"

#include "WithFiles.h"

namespace qd {
namespace {

using namespace std::string_literals;
using Profile = test::WithFiles;
constexpr std::string_view ini = ".\\web\\UserSettings.ini";

TEST_F(Profile, ReadsValuesWithoutQuotesAndComments)
{
    // The blank behind [Bad] keeps it from counting as a section, and the lone quote reads as no
    // value.
    put(ini, "[Bad] \nkey=1\n[Ann]\r\n  Theme = \"dark\" ;note=1\nempty=\nquote=\"\n[Bob]\nsize=2");
    EXPECT_EQ(readProfileString("ANN", "theme", ini), "dark");
    EXPECT_EQ(readProfileString("Bob", "size", ini), "2");
    EXPECT_EQ(readProfileString("Bad", "key", ini), std::nullopt);
    for (const char* key : {"empty", "quote", "size", "note"})
        EXPECT_EQ(GetPrivateProfileString("Ann", key, "default", ini), "default") << key;
    // Keys without a usable value are still listed, in the order and spelling of the file.
    EXPECT_THAT(readProfileKeys("Ann", ini), testing::ElementsAre("Theme", "empty", "quote"));
}

TEST_F(Profile, AnEmptySectionNameNamesNoSection)
{
    put(ini, "[]\r\nk=1\r\n");
    EXPECT_EQ(readProfileString("", "k", ini), std::nullopt);
    EXPECT_TRUE(readProfileKeys("", ini).empty());
    EXPECT_TRUE(WritePrivateProfileString("", "k", "2", ini));
    EXPECT_TRUE(WritePrivateProfileString("", std::nullopt, std::nullopt, ini));
    // Both writes report success yet leave the file as it was.
    EXPECT_EQ(get(ini), "[]\r\nk=1\r\n");
}

TEST_F(Profile, RewritesOnlyWhatWasAskedFor)
{
    put(ini, "[Ann]\n  a=1;note\nb=2\n[Bob]\nc=3\n");
    EXPECT_TRUE(WritePrivateProfileString("ann", "A", "9", ini));
    WritePrivateProfileString("Ann", "new", "4", ini);
    WritePrivateProfileString("Ann", "b", std::nullopt, ini);
    // The new line takes the caller's spelling of the key, and the comment behind the old value
    // moves to a line of its own.
    EXPECT_EQ(get(ini), "[Ann]\r\nA=9\r\n;note\r\nnew=4\r\n[Bob]\r\nc=3\r\n");
    WritePrivateProfileString("Ann", std::nullopt, std::nullopt, ini);
    EXPECT_EQ(get(ini), ";note\r\n[Bob]\r\nc=3\r\n");

    const std::string longValue(511, 'v');
    WritePrivateProfileString("S", "k", longValue, "bare.ini");
    EXPECT_EQ(get("\\windows\\bare.ini"), "[S]\r\nk=" + longValue + "\r\n");
}

TEST_F(Profile, AUtf16FileKeepsItsEncodingAndItsCharacters)
{
    // The s suffix keeps the zero bytes; a plain literal would end at the first. The letter after
    // the semicolon is U+03A9, which Latin-1 text cannot hold.
    const std::string omegaComment = "\xFF\xFE;\0\xA9\x03\r\0\n\0"s;
    put(ini, omegaComment);
    WritePrivateProfileString("S", "k", "v", ini);
    EXPECT_EQ(get(ini), omegaComment + "[\0S\0]\0\r\0\n\0k\0=\0v\0\r\0\n\0"s);
    EXPECT_EQ(readProfileString("S", "k", ini), "v");
}

TEST_F(Profile, RefusesForgedEntriesAndReportsAFailedWrite)
{
    put(ini, "[Ann]\r\n");
    // Each of these would forge a line or a section, or read back changed, so none may reach the
    // file.
    EXPECT_FALSE(WritePrivateProfileString("Ann", "k", "v\n[Bob]", ini));
    EXPECT_FALSE(WritePrivateProfileString("Ann", "[Bob];", "v", ini));
    EXPECT_FALSE(WritePrivateProfileString("Ann]\r[Bob", "k", "v", ini));
    EXPECT_FALSE(WritePrivateProfileString("Ann", "k", "before;after", ini)) << "read back, it would end at the ';'";
    fileSystem().faults().setDiskFull(true);
    EXPECT_FALSE(WritePrivateProfileString("Ann", "k", "v", ini));
    EXPECT_EQ(get(ini), "[Ann]\r\n");
}

} // namespace
} // namespace qd
