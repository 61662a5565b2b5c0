#pragma once

#include "Models/KVColor.hpp"

#include <QFont>
#include <QList>
#include <QString>
#include <QTextLayout>
#include <QWidget>

namespace korvane::desktop {

// Text in a design font and colour token: one line elided at `elideMode`, optionally
// with fixed-width digits, or wrapped onto as many lines as it needs.
class KVText : public QWidget {
    Q_OBJECT

public:
    KVText(const QString& text, const QFont& font, const KVDynamicColor& color, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(const QString& text);
    void setTabularDigits(bool tabular);
    void setElideMode(Qt::TextElideMode mode);
    void setWordWrap(bool wrap);
    void setAlignment(Qt::Alignment alignment);
    void setColor(const KVDynamicColor& color);
    bool wordWrap() const { return wrap_; }
    Qt::TextElideMode elideMode() const { return elideMode_; }
    // Reads backticks as the marks of a command (see CommandMarks): the command shows in the code
    // font and the marks do not show. Only for texts written for the screens, never for names or paths.
    void setMarksCommands(bool marks);
    // What a reader sees at the current width, without the marks where they are read: the whole
    // text when it wraps, else the line as elided.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return wrap_; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void changed();
    void readMarks();
    // The shown text with its commands in `layout`, broken at `width` when wrapping; its height.
    qreal layOut(QTextLayout& layout, qreal width, bool wrap) const;
    void paintWithCommands(QPainter& painter, const QRectF& bounds, const QColor& color) const;

    QString text_;
    QString shown_;
    QList<QTextLayout::FormatRange> commands_;
    bool marksCommands_ = false;
    QFont font_;
    KVDynamicColor color_;
    bool tabular_ = false;
    bool wrap_ = false;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    Qt::TextElideMode elideMode_ = Qt::ElideRight;
};

// A file path: the fixed-width path font, one line, elided in the middle.
KVText* kvPath(const QString& path, QWidget* parent = nullptr);

// One line whose backticks mark commands, as KVText draws it with its marks read: the commands
// in the code font, without the marks, cut at the end when too long. Painted lists use it.
void kvDrawMarkedLine(QPainter& painter, const QRectF& bounds, const QString& marked, const QFont& font, const QColor& color,
                      Qt::Alignment alignment = Qt::AlignLeft);
// The width such a line takes uncut.
qreal kvMarkedLineWidth(const QString& marked, const QFont& font);

} // namespace korvane::desktop
