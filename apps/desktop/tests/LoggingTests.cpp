#include "Support/LogCapture.hpp"

#include "Models/Logging.hpp"

#include <gtest/gtest.h>

namespace korvane::desktop {
namespace {

using testing::LogCapture;

struct Area {
    const QLoggingCategory& category;
    const char* name;
};

std::vector<Area> areas()
{
    return {{scanLog(), "korvane.scan"},   {cleanupLog(), "korvane.cleanup"}, {trashLog(), "korvane.trash"},
            {toolsLog(), "korvane.tools"}, {diskLog(), "korvane.disk"},       {careLog(), "korvane.care"},
            {settingsLog(), "korvane.settings"}};
}

// Without rules a bug report gets info and above, not the debug chatter; the usual rules (the
// ones QT_LOGGING_RULES carries) turn an area up or down.
TEST(Logging, EachAreaLogsInfoAndAboveAndDebugOnlyWhenARuleAsks)
{
    for (const auto& area : areas()) {
        SCOPED_TRACE(area.name);
        EXPECT_STREQ(area.category.categoryName(), area.name);
        EXPECT_FALSE(area.category.isDebugEnabled());
        EXPECT_TRUE(area.category.isInfoEnabled());
        EXPECT_TRUE(area.category.isWarningEnabled());
    }
    {
        LogCapture log;
        qCDebug(scanLog, "not to be seen");
        qCInfo(scanLog, "seen");
        EXPECT_EQ(log.lines("korvane.scan"), std::vector<std::string>{"seen"});
    }

    QLoggingCategory::setFilterRules(QStringLiteral("korvane.scan.debug=true\nkorvane.trash.info=false"));
    EXPECT_TRUE(scanLog().isDebugEnabled());
    EXPECT_FALSE(trashLog().isInfoEnabled());
    EXPECT_FALSE(cleanupLog().isDebugEnabled()) << "a rule names its own area only";
    {
        LogCapture log;
        qCDebug(scanLog, "now seen");
        qCInfo(trashLog, "now hidden");
        EXPECT_EQ(log.lines("korvane.scan"), std::vector<std::string>{"now seen"});
        EXPECT_TRUE(log.lines("korvane.trash").empty());
    }
    QLoggingCategory::setFilterRules(QString());
    EXPECT_FALSE(scanLog().isDebugEnabled());
    EXPECT_TRUE(trashLog().isInfoEnabled());
}

// The journal gets "area: level: message", without colour, and a folder named with a line break or
// a terminal code can neither split a message nor forge another line.
TEST(Logging, AJournalLineIsOnePlainLine)
{
    const struct {
        QString message;
        QString line;
    } cases[]{
        {QStringLiteral("scan started: /home/ada/code"), QStringLiteral("scan started: /home/ada/code")},
        {QStringLiteral("left /home/ada/a\nkorvane.trash: info: deleted"),
         QStringLiteral("left /home/ada/a\\nkorvane.trash: info: deleted")},
        {QStringLiteral("x\r\t\x1b[31mred\x7f"), QStringLiteral("x\\r\\t\\x{1b}[31mred\\x{7f}")},
        {QStringLiteral("back\\slash and caf\u00e9"), QStringLiteral("back\\\\slash and caf\u00e9")},
        {QString(QChar(0x2028)) + QChar(0x85), QStringLiteral("\\x{2028}\\x{85}")},
        // Bidirectional marks and overrides would show the name in another order than it is.
        {QStringLiteral("invoice\u202Efdp.exe"), QStringLiteral("invoice\\x{202e}fdp.exe")},
        {QString(QChar(0x202A)) + QChar(0x202B) + QChar(0x202C) + QChar(0x202D) + QChar(0x2066) + QChar(0x2067) +
             QChar(0x2068) + QChar(0x2069) + QChar(0x200E) + QChar(0x200F) + QChar(0x061C),
         QStringLiteral("\\x{202a}\\x{202b}\\x{202c}\\x{202d}\\x{2066}\\x{2067}\\x{2068}\\x{2069}\\x{200e}\\x{200f}"
                        "\\x{61c}")},
        // Letters of right-to-left scripts are text, not controls.
        {QStringLiteral("\u05e9\u05dc\u05d5\u05dd"), QStringLiteral("\u05e9\u05dc\u05d5\u05dd")},
    };
    for (const auto& c : cases) EXPECT_EQ(oneLine(c.message), c.line) << c.message.toStdString();

    qSetMessagePattern(QString::fromLatin1(journalMessagePattern));
    QMessageLogContext context(nullptr, 0, nullptr, "korvane.tools");
    EXPECT_EQ(qFormatLogMessage(QtWarningMsg, context, QStringLiteral("npm exited with code 1")),
              QStringLiteral("korvane.tools: warning: npm exited with code 1"));
    EXPECT_EQ(qFormatLogMessage(QtInfoMsg, context, QStringLiteral("done")), QStringLiteral("korvane.tools: info: done"));
    // Qt's own default, for the tests after this one.
    qSetMessagePattern(QStringLiteral("%{if-category}%{category}: %{endif}%{message}"));
}

} // namespace
} // namespace korvane::desktop
