/*
 * Checks the text layer of the kit on strings alone, with no server or socket: decoding of URLs,
 * forms and cookies, the multipart and request parsers, the response head and the translation of
 * pages to Lua. The two parsers keep state between calls of feed, so their tests cut the same
 * bytes at many places and expect the same result. A parser takes its input piece by piece and is
 * then asked whether it is complete, broken or refusing.
 */
#include "kit/Multipart.h"
#include "kit/RequestParser.h"
#include "kit/ServerPage.h"

#include <gmock/gmock.h>

namespace qd::kit {
namespace {

using testing::HasSubstr;

TEST(Url, FormsAndCookiesAreDecoded)
{
    // The text is split before it is decoded, so %26 ends up as an ampersand inside a value. The
    // empty piece between two ampersands gives no field, only the first equals sign divides name
    // from value, and an escape that is not two hex digits stays as written.
    EXPECT_EQ(parseForm("a=1+2%26&&b&Register=0.0.4=x~y&c=%zz%4"),
              (Fields{{"a", "1 2&"}, {"b", ""}, {"Register", "0.0.4=x~y"}, {"c", "%zz%4"}}));
    // Unlike in a form, a plus sign in a cookie stays a plus.
    EXPECT_EQ(parseCookies("uname=a%3Bb+c; sessionId=7"), (Fields{{"uname", "a;b+c"}, {"sessionId", "7"}}));
    // The semicolon within the quotes does not end the file name, so the name=no inside it is not
    // taken for a parameter.
    EXPECT_EQ(headerParameter(R"(form-data; filename="x; name=no"; NAME=yes ; z)", "name"), "yes");
}

TEST(Url, ARequestValueIsFoundWithItsFirstLetterInEitherCase)
{
    // Only the first letter may differ in case. A name without a value is found as an empty text,
    // which is not the same as nullopt for a name that is absent.
    const struct {
        const char* form;
        std::optional<std::string_view> fileName;
    } cases[] = {
        {"fileName=a", "a"},
        {"FileName=a", "a"},
        {"FileName=a&fileName=b", "a"}, // the first of either spelling, for the page and the host alike
        {"x=1&fileName=b&FileName=a", "b"},
        {"filename=a&FILENAME=b&fileName", ""},
        {"filename=a&fileNamE=b&ileName=c&fileName2=d", std::nullopt},
    };
    for (const auto& [form, fileName] : cases)
        EXPECT_EQ(findRequestValue(parseForm(form), "fileName"), fileName) << form;
    EXPECT_EQ(findRequestValue(parseForm("=a"), ""), "a");
    EXPECT_EQ(findRequestValue(parseForm("kind=0"), "Kind"), "0");
}

TEST(Url, APathHasOneSpellingAndStaysBelowTheRoot)
{
    EXPECT_EQ(canonicalUrlPath("/"), "/");
    // Escapes are decoded and the backslash counts as a slash before dots are resolved: b is
    // entered, then left again by the decoded dots, which leaves /a/C.lsp.
    EXPECT_EQ(canonicalUrlPath("//a/./b/%2e%2E\\%43.lsp"), "/a/C.lsp");
    EXPECT_EQ(canonicalUrlPath("/a//"), "/a/");
    // Decoding happens once. A second pass would turn %2e%2e into a step upwards.
    EXPECT_EQ(canonicalUrlPath("/%252e%252e/a"), "/%2e%2e/a");
    for (const char* refused : {"", "a", "/..", "/a/..%5c..%2fb", "/a.lsp%00.txt", "/c*", "/a.lsp::$DATA"})
        EXPECT_EQ(canonicalUrlPath(refused), std::nullopt) << refused;
}

struct Parsed {
    std::string log;
    bool complete, broken;
};

Parsed parseInPieces(std::string_view body, size_t pieceSize,
                     std::string_view type = "multipart/form-data; boundary=XY")
{
    // Declared before the parser, whose callbacks append to it by reference.
    std::string log;
    // Data is logged without marks between calls, so the log does not depend on how the parser
    // divides it.
    MultipartParser parser(type,
                           {[&](const auto& part) { log += "[" + part.name + "|" + part.fileName.value_or("-") + "]"; },
                            [&](std::string_view data) { log += data; }});
    for (size_t at = 0; at < body.size(); at += pieceSize)
        parser.feed(body.substr(at, pieceSize));
    return {log, parser.isComplete(), parser.isBroken()};
}

TEST(Multipart, GivesTheSamePartsWhereverThePiecesAreCut)
{
    // The first part is empty, since the line break before a boundary belongs to the boundary. In
    // the second, "--X" only starts like one and "--XY" after "two" does not begin a line, so both
    // are data.
    const std::string_view body =
        "--XY\r\nContent-Disposition: form-data; name=\"note\"\r\n\r\n\r\n"
        "--XY \r\nContent-Type: a/b\r\ncontent-disposition: form-data; name=f; filename=\"p.zip\"\r\n\r\n"
        "one\r\n--X\r\n-two--XY\r\n--XY--\r\nepilogue";
    for (size_t size = 1; size <= body.size(); ++size) {
        const Parsed parsed = parseInPieces(body, size);
        EXPECT_EQ(parsed.log, "[note|-][f|p.zip]one\r\n--X\r\n-two--XY") << size;
        EXPECT_TRUE(parsed.complete);
    }
}

TEST(Multipart, BrokenBodiesAreNeverComplete)
{
    EXPECT_TRUE(parseInPieces("--XY--", 9, "multipart/form-data").broken);
    EXPECT_TRUE(parseInPieces("--XYZ\r\n", 9).broken);
    EXPECT_TRUE(parseInPieces("--XY\r\n\r\nno disposition\r\n--XY--", 9).broken);
    EXPECT_TRUE(parseInPieces("--XY\r\n" + std::string(5000, 'h'), 9).broken);
    // A body that merely stops early is told by isComplete staying false.
    EXPECT_FALSE(parseInPieces("--XY\r\nContent-Disposition: form-data; name=f\r\n\r\ncut sho", 9).complete);
}

TEST(RequestParser, TakesPipelinedAndChunkedRequestsByteByByte)
{
    RequestParser parser(256);
    // The second request arrives while the first is still complete and unread, so the parser has
    // to hold those bytes until startNext, which parses them without another feed.
    for (const char c : std::string_view("POST /a/../b?x=1 HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
                                         "3\r\nabc\r\n1\r\nd\r\n0\r\nCookie: late=1\r\n\r\nGET /c HTTP/1.0\r\n\r\n"))
        parser.feed({&c, 1});
    ASSERT_TRUE(parser.isComplete());
    EXPECT_EQ(parser.request().path, "/b");
    EXPECT_EQ(parser.request().data, (Fields{{"x", "1"}}));
    // A field after the last chunk does not become a header of the request.
    EXPECT_EQ(parser.request().header("cookie"), "");
    EXPECT_EQ(parser.body(), "abcd");
    EXPECT_TRUE(parser.request().keepAlive);

    parser.startNext();
    ASSERT_TRUE(parser.isComplete());
    EXPECT_EQ(parser.request().path, "/c");
    EXPECT_FALSE(parser.request().keepAlive);
}

// As a connection feeds it: each read into one block that the next read overwrites, a request mostly whole in one,
// the next one's start behind it. Each request keeps its own path, query and body, and a path that is spelt
// another way is worked out again.
TEST(RequestParser, KeepsNothingOfABlockThatIsReadAgainAndWorksOutEachSpellingOfAPath)
{
    const std::string_view reads[] = {
        "GET /ok.lsp?a=1 HTTP/1.1\r\n\r\nGET /ok.l",
        "sp HTTP/1.1\r\n\r\n",
        "POST /ok.lsp?b=2 HTTP/1.1\r\nContent-Length: 3\r\n\r\nxyz",
        "GET /%4fK.lsp HTTP/1.1\r\n\r\nGET /a/./b/ HTTP/1.1\r\n\r\nPOST /a/b",
        "/ HTTP/1.1\r\nContent-Length: 4\r\n\r\nab",
        "cd",
    };
    RequestParser parser(256);
    std::array<char, 128> block{};
    std::vector<std::string> seen;
    for (const std::string_view bytes : reads) {
        std::ranges::copy(bytes, block.begin());
        parser.feed({block.data(), bytes.size()});
        // Overwrites what was just fed, so a view kept into the block would show up as # signs
        // below.
        block.fill('#');
        for (; parser.isComplete(); parser.startNext()) {
            std::string text = parser.request().path + ' ';
            for (const auto& [name, value] : parser.request().data)
                text += name + '=' + value;
            seen.push_back(text + ' ' + parser.body());
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"/ok.lsp a=1 ", "/ok.lsp  ", "/ok.lsp b=2 xyz", "/OK.lsp  ", "/a/b/  ",
                                              "/a/b/  abcd"}));
    parser.feed("GET /a/../../b HTTP/1.1\r\n\r\n");
    EXPECT_EQ(parser.refusal(), Status::BadRequest);
}

TEST(RequestParser, RefusesWhatIsMalformedAmbiguousOrEndless)
{
    const std::string post = "POST / HTTP/1.1\r\n";
    // Two lengths that disagree, or a length beside chunked, leave the end of the body in doubt.
    // The last two heads, 320 and 379 bytes, exceed the 256 given to the parser, one by a single
    // line and one by many short ones.
    const std::pair<std::string, Status> cases[] = {
        {"\x16\x03\x01 hello\r\n\r\n", Status::BadRequest},
        {"GET /../x HTTP/1.1\r\n\r\n", Status::BadRequest},
        {post + "Content-Length: 1\r\nContent-Length: 2\r\n\r\n", Status::BadRequest},
        {post + "Content-Length: 1\r\nTransfer-Encoding: chunked\r\n\r\n", Status::BadRequest},
        {post + "Transfer-Encoding: gzip\r\n\r\n", Status::NotImplemented},
        {post + "Transfer-Encoding: chunked\r\n\r\n1;" + std::string(300, 'e'), Status::BadRequest},
        {post + "X: " + std::string(300, 'x'), Status::HeadTooLarge},
        {post + replaceAll(std::string(60, '#'), "#", "a: b\r\n") + "\r\n", Status::HeadTooLarge},
    };
    for (const auto& [text, status] : cases) {
        RequestParser parser(256);
        // Feeding goes on after a refusal, which must therefore outlast later bytes.
        for (size_t at = 0; at < text.size(); at += 7)
            parser.feed(std::string_view(text).substr(at, 7));
        EXPECT_EQ(parser.refusal(), status) << text;
    }
}

TEST(Response, NoTextBreaksTheHeadAndNoLogShowsACookie)
{
    Response response;
    // A header value with a line break throws, whereas a cookie value is escaped instead.
    EXPECT_THROW(response.setHeader("Location", "/\r\nSet-Cookie: a=b"), std::invalid_argument);
    response.setCookie({.name = "uname", .value = "secret;\r\n", .domain = "device", .isSecure = true});
    const std::string head = response.head(true, 1705305600);
    EXPECT_THAT(head, HasSubstr("\r\nDate: Mon, 15 Jan 2024 08:00:00 GMT\r\n"));
    EXPECT_THAT(head, HasSubstr("\r\nSet-Cookie: uname=secret%3B%0D%0A; Path=/; Domain=device; Secure\r\n"));
    EXPECT_THAT(withoutCookieValues(head), HasSubstr("\r\nSet-Cookie: uname=; Path=/;"));
}

TEST(ServerPage, KeepsItsLineNumbers)
{
    EXPECT_EQ(translateServerPage("a\"\n<?lsp x = 1 ?>\n<?lsp= x ?>."),
              "response:write(\"a\\\"\\\n\"); x = 1  \nresponse:write( x );response:write(\".\"); ");
}

} // namespace
} // namespace qd::kit
