// The pure pieces of the HTTP client: address splitting, response lines, the line
// buffer, Location resolution and request texts.
#include "net/HttpLineBuffer.h"
#include "net/HttpLocation.h"
#include "net/HttpRequestText.h"
#include "net/HttpResponseLine.h"
#include "net/HttpUrl.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace pw::net;

namespace {
HttpUrlParts Parts(QString scheme, QString user, QString password, QString host, QString port, QString path)
{
    return {std::move(scheme), std::move(user), std::move(password),
            std::move(host),   std::move(port), std::move(path)};
}
} // namespace

TEST(SplitUrl, FullAddressWithCredentialsPortAndQuery)
{
    EXPECT_EQ(SplitUrl("http://joe:s3cr:et@example.com:8080/a/b.gif?x=1/2"),
              Parts("http", "joe", "s3cr:et", "example.com", "8080", "/a/b.gif?x=1/2"));
    EXPECT_EQ(SplitUrl("http://joe@example.com/"), Parts("http", "joe", "", "example.com", "", "/"));
    EXPECT_EQ(SplitUrl("ftp://host"), Parts("ftp", "", "", "host", "", ""));
}

TEST(SplitUrl, ProxyFormsAndSchemelessText)
{
    EXPECT_EQ(SplitUrl("proxy.local:3128"), Parts("", "", "", "proxy.local", "3128", ""));
    EXPECT_EQ(SplitUrl("proxy.local"), Parts("", "", "", "proxy.local", "", ""));
    EXPECT_EQ(SplitUrl("10.0.0.1:81/x"), Parts("", "", "", "10.0.0.1", "81", "/x"));
    EXPECT_EQ(SplitUrl(""), HttpUrlParts{});
}

TEST(SplitUrl, PathOnlyAndSchemePrefixes)
{
    EXPECT_EQ(SplitUrl("/strips/today.gif"), Parts("http", "", "", "", "", "/strips/today.gif"));
    EXPECT_EQ(SplitUrl("//cdn.example/x.gif"), Parts("http", "", "", "cdn.example", "", "/x.gif"));
    EXPECT_EQ(SplitUrl("HTTP:page.htm"), Parts("http", "", "", "", "", "page.htm"));
    EXPECT_EQ(SplitUrl("http:/page.htm"), Parts("http", "", "", "", "", "/page.htm"));
    EXPECT_EQ(SplitUrl("mailto:joe@example.com"), Parts("mailto", "joe", "", "example.com", "", ""));
}

TEST(ResponseLine, StatusLinesOfBothVersionsOnly)
{
    auto l = ParseResponseLine("HTTP/1.1 302 Moved Temporarily");
    EXPECT_EQ(l.kind, HttpResponseLine::Kind::Status);
    EXPECT_EQ(l.Status, 302);
    EXPECT_EQ(l.Reason, "Moved Temporarily");
    l = ParseResponseLine("HTTP/1.0 404 Not Found");
    EXPECT_EQ(l.Status, 404);
    EXPECT_EQ(l.Reason, "Not Found");
    // Exact case and version: anything else is an ordinary line.
    EXPECT_EQ(ParseResponseLine("http/1.0 200 OK").kind, HttpResponseLine::Kind::Other);
    EXPECT_EQ(ParseResponseLine("HTTP/2 200 OK").kind, HttpResponseLine::Kind::Other);
}

TEST(ResponseLine, TruncatedOrGarbledStatusLinesGiveZeroWithoutReadingPastTheEnd)
{
    for (const char* text :
         {"HTTP/1.0", "HTTP/1.0 ", "HTTP/1.0 2", "HTTP/1.0 20", "HTTP/1.0 abc OK", "HTTP/1.0 2x0 OK"}) {
        const auto l = ParseResponseLine(QByteArrayView(text, std::strlen(text)));
        EXPECT_EQ(l.kind, HttpResponseLine::Kind::Status) << text;
        EXPECT_EQ(l.Status, 0) << text;
    }
    EXPECT_EQ(ParseResponseLine("HTTP/1.0 200").Status, 200);
    EXPECT_EQ(ParseResponseLine("HTTP/1.0 200").Reason, "");
}

TEST(ResponseLine, FieldNamesInAnyCaseValuesWithoutLeadingBlanks)
{
    auto l = ParseResponseLine("CONTENT-Length: \t 42");
    EXPECT_EQ(l.kind, HttpResponseLine::Kind::Field);
    EXPECT_EQ(l.Name, "content-length");
    EXPECT_EQ(l.Value, "42");
    l = ParseResponseLine("Location:http://x/y:z");
    EXPECT_EQ(l.Name, "location");
    EXPECT_EQ(l.Value, "http://x/y:z");
    l = ParseResponseLine("X-Empty:");
    EXPECT_EQ(l.kind, HttpResponseLine::Kind::Field);
    EXPECT_EQ(l.Value, "");
    EXPECT_EQ(ParseResponseLine("no colon here").kind, HttpResponseLine::Kind::Other);
    EXPECT_EQ(ParseResponseLine("").kind, HttpResponseLine::Kind::Empty);
}

TEST(ResponseLine, HtmlWithoutHeaderIsRecognisedInAnyCase)
{
    EXPECT_EQ(ParseResponseLine("<html><body>").kind, HttpResponseLine::Kind::Html);
    EXPECT_EQ(ParseResponseLine("<HTML>").kind, HttpResponseLine::Kind::Html);
    EXPECT_NE(ParseResponseLine("<HTM").kind, HttpResponseLine::Kind::Html);
    EXPECT_NE(ParseResponseLine(" <HTML>").kind, HttpResponseLine::Kind::Html);
}

TEST(ResponseLine, ContentLengthAcceptsOnlyPlainNumbers)
{
    EXPECT_EQ(ParseContentLength(u"0"), 0);
    EXPECT_EQ(ParseContentLength(u" 52428800 "), 52428800);
    EXPECT_EQ(ParseContentLength(u"-1"), -1);
    EXPECT_EQ(ParseContentLength(u"12abc"), -1);
    EXPECT_EQ(ParseContentLength(u""), -1);
    EXPECT_EQ(ParseContentLength(u"99999999999999999999999"), -1);
}

TEST(ResponseLine, ContentRangeParts)
{
    auto r = ParseContentRange(u"bytes 100-199/1000");
    EXPECT_EQ(r.Begin, "100");
    EXPECT_EQ(r.End, "199");
    r = ParseContentRange(u"bytes 5-");
    EXPECT_EQ(r.Begin, "5");
    EXPECT_EQ(r.End, "");
    r = ParseContentRange(u"bytes");
    EXPECT_TRUE(r.Begin.isEmpty() && r.End.isEmpty());
}

TEST(LineBuffer, SplitsCrLfAndLfLinesAndKeepsThePartialRest)
{
    HttpLineBuffer buffer(64);
    const char input[] = "one\r\ntwo\nthr";
    std::memcpy(buffer.FreeSpace(), input, sizeof input - 1);
    buffer.Commit(sizeof input - 1);
    QByteArrayView line;
    QByteArrayView raw;
    ASSERT_TRUE(buffer.TakeLine(line, raw));
    EXPECT_EQ(line, "one");
    EXPECT_EQ(raw, "one\r\n");
    ASSERT_TRUE(buffer.TakeLine(line, raw));
    EXPECT_EQ(line, "two");
    EXPECT_EQ(raw, "two\n");
    EXPECT_FALSE(buffer.TakeLine(line, raw));
    EXPECT_EQ(buffer.Pending(), "thr");
    EXPECT_EQ(buffer.FreeSize(), 61); // the rest moved to the front
    std::memcpy(buffer.FreeSpace(), "ee\r", 3);
    buffer.Commit(3);
    EXPECT_FALSE(buffer.TakeLine(line, raw)); // CR alone does not end a line
    std::memcpy(buffer.FreeSpace(), "\n", 1);
    buffer.Commit(1);
    ASSERT_TRUE(buffer.TakeLine(line, raw));
    EXPECT_EQ(line, "three");
    EXPECT_TRUE(buffer.Pending().isEmpty());
}

TEST(LineBuffer, FullOnlyWhenOneUnfinishedLineFillsIt)
{
    HttpLineBuffer buffer(8);
    std::memcpy(buffer.FreeSpace(), "ab\ncdefg", 8);
    buffer.Commit(8);
    QByteArrayView line;
    QByteArrayView raw;
    ASSERT_TRUE(buffer.TakeLine(line, raw));
    EXPECT_FALSE(buffer.TakeLine(line, raw));
    EXPECT_FALSE(buffer.Full());
    EXPECT_EQ(buffer.FreeSize(), 3);
    std::memcpy(buffer.FreeSpace(), "hij", 3);
    buffer.Commit(3);
    EXPECT_FALSE(buffer.TakeLine(line, raw));
    EXPECT_TRUE(buffer.Full());
    buffer.Clear();
    EXPECT_FALSE(buffer.Full());
    EXPECT_EQ(buffer.FreeSize(), 8);
}

TEST(Location, AbsoluteValuesReplaceTheTargetAndDefaultThePort)
{
    const HttpTarget current{"http", "site.example", "8080", "/comics/today.html"};
    EXPECT_EQ(ResolveLocation(current, "http://other.example:81/x.gif"),
              (HttpTarget{"http", "other.example", "81", "/x.gif"}));
    // No port in an absolute value means the default port, not the old one.
    EXPECT_EQ(ResolveLocation(current, "http://other.example"),
              (HttpTarget{"http", "other.example", "", "/"}));
    EXPECT_EQ(ResolveLocation(current, "//cdn.example/s.gif"),
              (HttpTarget{"http", "cdn.example", "", "/s.gif"}));
}

TEST(Location, RelativeValuesKeepHostAndPort)
{
    const HttpTarget current{"http", "site.example", "8080", "/comics/today.html?day=3"};
    EXPECT_EQ(ResolveLocation(current, "/new/path"),
              (HttpTarget{"http", "site.example", "8080", "/new/path"}));
    EXPECT_EQ(ResolveLocation(current, "strip.gif"),
              (HttpTarget{"http", "site.example", "8080", "/comics/strip.gif"}));
    EXPECT_EQ(ResolveLocation(current, "sub/strip.gif"),
              (HttpTarget{"http", "site.example", "8080", "/comics/sub/strip.gif"}));
    EXPECT_EQ(ResolveLocation(current, "?day=4"),
              (HttpTarget{"http", "site.example", "8080", "/comics/today.html?day=4"}));
    EXPECT_EQ(ResolveLocation(current, "http:other.html"),
              (HttpTarget{"http", "site.example", "8080", "/comics/other.html"}));
    EXPECT_EQ(ResolveLocation(current, "  "), current);
    EXPECT_EQ(AbsoluteAddress(current), "http://site.example:8080/comics/today.html?day=3");
    EXPECT_EQ(AbsoluteAddress(HttpTarget{"http", "h", "", "/"}), "http://h/");
}

TEST(RequestText, DocumentNames)
{
    EXPECT_EQ(DocumentNameFromPath(""), "document.htm");
    EXPECT_EQ(DocumentNameFromPath("/"), "document.htm");
    EXPECT_EQ(DocumentNameFromPath("/strips/2000/today.gif"), "today.gif");
    EXPECT_EQ(DocumentNameFromPath("/strips/archive/"), "archive");
    EXPECT_EQ(DocumentNameFromPath("/view.cgi?id=7"), "view.cgi");
    EXPECT_EQ(DocumentNameFromPath("/" + QString(300, 'n')).size(), 255);
}

TEST(RequestText, IfModifiedSinceDateUsesTheValueAsGiven)
{
    EXPECT_EQ(FormatHttpDate(QDateTime(QDate(2000, 3, 7), QTime(9, 15, 2))), "Tue, 07 Mar 2000 09:15:02 GMT");
    EXPECT_EQ(FormatHttpDate(QDateTime(QDate(2026, 12, 27), QTime(23, 0, 59))),
              "Sun, 27 Dec 2026 23:00:59 GMT");
    EXPECT_EQ(FormatHttpDate(QDateTime()), "");
}

TEST(RequestText, BasicAuthorizationIsStandardBase64WithPadding)
{
    EXPECT_EQ(BasicAuthorization("Aladdin", "open sesame"), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
    EXPECT_EQ(BasicAuthorization("a", ""), "Basic YTo=");
}

TEST(RequestText, HeaderHoldsEveryGivenFieldInOrder)
{
    HttpRequestFields f;
    f.Method = "POST";
    f.Target = "http://site.example:81/form";
    f.Sender = "me@example.com";
    f.Accept = "*/*";
    f.Reference = "http://site.example/";
    f.ContentType = "application/x-www-form-urlencoded";
    f.Agent = "Mozilla/3.0 (compatible)";
    f.Host = "site.example";
    f.NoCache = true;
    f.ContentLength = 11;
    f.ModifiedSince = QDateTime(QDate(2000, 3, 7), QTime(9, 15, 2));
    f.Username = "Aladdin";
    f.Password = "open sesame";
    f.ProxyUsername = "p";
    f.ProxyPassword = "q";
    f.Cookie = "id=1";
    f.RangeBegin = "100";
    EXPECT_EQ(BuildRequestHeader(f), "POST http://site.example:81/form HTTP/1.0\r\n"
                                     "From: me@example.com\r\n"
                                     "Accept: */*\r\n"
                                     "Referer: http://site.example/\r\n"
                                     "Content-Type: application/x-www-form-urlencoded\r\n"
                                     "User-Agent: Mozilla/3.0 (compatible)\r\n"
                                     "Host: site.example\r\n"
                                     "Pragma: no-cache\r\n"
                                     "Content-Length: 11\r\n"
                                     "If-Modified-Since: Tue, 07 Mar 2000 09:15:02 GMT\r\n"
                                     "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n"
                                     "Proxy-Authorization: Basic cDpx\r\n"
                                     "Cookie: id=1\r\n"
                                     "Range: bytes=100-\r\n");
}

TEST(RequestText, MinimalHeaderAndCommandsThatChangeOrEmptyLines)
{
    HttpRequestFields f;
    f.Method = "GET";
    f.Target = "/";
    f.Host = "h";
    EXPECT_EQ(BuildRequestHeader(f), "GET / HTTP/1.0\r\nHost: h\r\n");
    f.Agent = "A";
    const QByteArray header = BuildRequestHeader(f, [](QByteArray& line) {
        if (line.startsWith("User-Agent"))
            line.clear();
        else if (line.startsWith("Host"))
            line += ":8080";
    });
    EXPECT_EQ(header, "GET / HTTP/1.0\r\n\r\nHost: h:8080\r\n");
}
