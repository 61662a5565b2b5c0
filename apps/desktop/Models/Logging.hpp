#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>

#include <string>
#include <string_view>

namespace korvane::desktop {

// One category per area, each named korvane.<area>. Info and above are on, debug is off; the usual
// QT_LOGGING_RULES (say "korvane.scan.debug=true") turn any of them up or down.
// A line names what was decided and why, with paths and counts; never what a file holds, what a
// tool wrote, or a value from the environment.
// Declared in this layer because Put Back runs from here; every layer above logs through them.
Q_DECLARE_LOGGING_CATEGORY(scanLog)
Q_DECLARE_LOGGING_CATEGORY(cleanupLog)
Q_DECLARE_LOGGING_CATEGORY(trashLog)
Q_DECLARE_LOGGING_CATEGORY(toolsLog)
Q_DECLARE_LOGGING_CATEGORY(diskLog)
Q_DECLARE_LOGGING_CATEGORY(careLog)
Q_DECLARE_LOGGING_CATEGORY(settingsLog)

// A text for a log line: UTF-8 as given, for `%s`.
inline QByteArray logText(std::string_view text) { return QByteArray(text.data(), static_cast<qsizetype>(text.size())); }

// The journal's shape of a message: the default pattern when QT_MESSAGE_PATTERN sets none.
inline constexpr const char* journalMessagePattern = "%{category}: %{type}: %{message}";

// `message` with every control character (a line break in a folder's name, a terminal colour code)
// and every bidirectional mark or override written as an escape, so one message stays one line of
// the journal, reads in the order it was written, and cannot forge another.
QString oneLine(const QString& message);

// Sets the journal's pattern (unless QT_MESSAGE_PATTERN is set) and writes each message to stderr
// as one line. For the application's start; tests keep Qt's own output.
void installJournalOutput();

} // namespace korvane::desktop
