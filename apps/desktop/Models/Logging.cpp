/*
 * Defines the log categories and the handler that prints Qt's messages to stderr. Once installed,
 * the handler receives each message, escapes its text with oneLine, applies the message pattern
 * and writes the result. The install call affects the whole process, so it also covers messages
 * logged outside these categories.
 */
#include "Models/Logging.hpp"

#include <cstdio>

namespace korvane::desktop {

Q_LOGGING_CATEGORY(scanLog, "korvane.scan", QtInfoMsg)
Q_LOGGING_CATEGORY(cleanupLog, "korvane.cleanup", QtInfoMsg)
Q_LOGGING_CATEGORY(trashLog, "korvane.trash", QtInfoMsg)
Q_LOGGING_CATEGORY(toolsLog, "korvane.tools", QtInfoMsg)
Q_LOGGING_CATEGORY(diskLog, "korvane.disk", QtInfoMsg)
Q_LOGGING_CATEGORY(careLog, "korvane.care", QtInfoMsg)
Q_LOGGING_CATEGORY(settingsLog, "korvane.settings", QtInfoMsg)

namespace {

// Marks and overrides that reorder what follows on the terminal, so that a name could show
// another text than it holds ("txt.exe" as "exe.txt").
bool isDirectionControl(char16_t code)
{
    return code == 0x061c || code == 0x200e || code == 0x200f || (code >= 0x202a && code <= 0x202e) ||
           (code >= 0x2066 && code <= 0x2069);
}

} // namespace

QString oneLine(const QString& message)
{
    QString line;
    line.reserve(message.size());
    for (const QChar character : message) {
        // This is one UTF-16 unit. Halves of a surrogate pair match none of the tests and are
        // copied unchanged, so characters such as emoji survive.
        const auto code = character.unicode();
        // Doubling the backslash keeps escapes distinct from text that merely looks like one.
        // Other controls become hex in braces, so 0x1b turns into \x{1b} and a digit after it
        // cannot be misread as part of the code.
        if (code == '\\') line += QStringLiteral("\\\\");
        else if (code == '\n') line += QStringLiteral("\\n");
        else if (code == '\r') line += QStringLiteral("\\r");
        else if (code == '\t') line += QStringLiteral("\\t");
        else if (code < 0x20 || code == 0x7f || (code >= 0x80 && code < 0xa0) || code == 0x2028 || code == 0x2029 ||
                 isDirectionControl(code))
            line += QStringLiteral("\\x{%1}").arg(code, 0, 16);
        else line += character;
    }
    return line;
}

namespace {

void writeJournalLine(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Escaping comes before formatting, so the pattern's own characters are left as they are.
    const QString line = qFormatLogMessage(type, context, oneLine(message));
    if (line.isEmpty()) return;
    const QByteArray bytes = line.toUtf8();
    std::fprintf(stderr, "%s\n", bytes.constData());
    // Flushing now gets the line out even if the process aborts right after a fatal message.
    std::fflush(stderr);
}

} // namespace

void installJournalOutput()
{
    if (!qEnvironmentVariableIsSet("QT_MESSAGE_PATTERN")) qSetMessagePattern(QString::fromLatin1(journalMessagePattern));
    qInstallMessageHandler(writeJournalLine);
}

} // namespace korvane::desktop
