/*
 * Pins how file URLs are written, parsed, standardized and compared. The trailing slash that marks
 * a folder is part of a URL's identity, and dots are resolved only when standardized is called.
 */
#include "korvane/records/FileURL.hpp"

#include <gtest/gtest.h>

using korvane::records::FileURL;

TEST(FileURL, AbsoluteStringPercentEncodesAndMarksFolders)
{
    struct Case {
        FileURL url;
        const char* text;
    } cases[] = {
        {FileURL::path("/Users/me/My Project"), "file:///Users/me/My%20Project"},
        {FileURL::directory("/Users/me/app"), "file:///Users/me/app/"},
        {FileURL::path("/tmp/caf\xC3\xA9#1?%"), "file:///tmp/caf%C3%A9%231%3F%25"},
        {FileURL::path("/tmp/raw\xFF"), "file:///tmp/raw%FF"},
        {FileURL::path("/"), "file:///"},
        {FileURL::path("/a//b/"), "file:///a/b/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.url.absoluteString(), c.text);
        // The text must parse back to an equal URL, even for a byte that is not valid UTF-8.
        auto back = FileURL::parse(c.text);
        // Stops here on failure, because the next line dereferences the result.
        ASSERT_TRUE(back) << c.text;
        EXPECT_EQ(*back, c.url) << c.text;
    }
}

TEST(FileURL, ParseRejectsWhatIsNotAnAbsoluteFileURL)
{
    // Covers a plain path, another scheme, a foreign host, broken or cut-short escapes, an encoded
    // NUL and a relative URL.
    for (const char* text : {"", "/tmp/x", "http://host/x", "file://other-host/x", "file:///bad%zz", "file:///nul%00",
                             "file:///trunc%4", "file:relative"})
        EXPECT_FALSE(FileURL::parse(text)) << text;
    EXPECT_EQ(FileURL::parse("file://localhost/tmp/x")->path(), "/tmp/x");
}

TEST(FileURL, StandardizeResolvesDotsLexically)
{
    EXPECT_EQ(FileURL::path("/usr/../System").standardized().path(), "/System");
    EXPECT_EQ(FileURL::path("/a/./b/../c").standardized().path(), "/a/c");
    // The root has no parent, so the extra step up is dropped.
    EXPECT_EQ(FileURL::path("/..").standardized().path(), "/");
    EXPECT_EQ(FileURL::directory("/a/b/..").standardized(), FileURL::directory("/a"));
}

TEST(FileURL, EqualityIsByURLText)
{
    EXPECT_NE(FileURL::path("/a/b"), FileURL::directory("/a/b"));
    // Equality does not standardize, so callers that want one place to compare equal must
    // standardize both sides first.
    EXPECT_NE(FileURL::path("/a/./b"), FileURL::path("/a/b"));
    EXPECT_EQ(FileURL::path("/a/b").appending("c/d"), FileURL::path("/a/b/c/d"));
    EXPECT_EQ(FileURL::path("/a/b/c").deletingLastPathComponent(), FileURL::directory("/a/b"));
    EXPECT_EQ(FileURL::path("/a/b/c").lastPathComponent(), "c");
    EXPECT_EQ(FileURL::path("/a/b").pathComponents(), (std::vector<std::string>{"/", "a", "b"}));
}
