/*
 * Lays out a single row showing a count, a byte total with its word, and a spinner with text for
 * work being prepared. Data arrives through setLine, which fills the child widgets; text then
 * reads the line back from those widgets, so no copy of it is kept here. The constructor builds
 * the children first and ends by setting an empty line, so the bar starts in a defined state.
 */
#include "Views/Worktrees/WorktreesStatusBar.hpp"

#include "Models/KVColor.hpp"
#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVType.hpp"
#include "Views/DesignSystem/SizeLabel.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>

namespace korvane::desktop {

WorktreesStatusBar::WorktreesStatusBar(QWidget* parent)
    : QWidget(parent), count_(new QLabel(this)), bytes_(new SizeLabel(0, SizeLabel::Role::reclaimable, this)),
      preparing_(new QLabel(this)), spinner_(new QProgressBar(this))
{
    setObjectName("worktrees-status-bar");
    setFixedHeight(28);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->setSpacing(12);
    auto* dot = new QLabel(QString::fromUtf8("\u00B7"), this);
    auto* word = new QLabel(WorktreeScreenTexts::recoverableWord, this);
    for (auto* label : {count_, dot, word, preparing_}) {
        label->setFont(KVType::meta());
        label->setTextFormat(Qt::PlainText);
        kvSetColor(label, label == dot ? KVSystemColor::tertiaryLabel : KVSystemColor::secondaryLabel);
    }
    count_->setObjectName("worktrees-status-count");
    preparing_->setObjectName("worktrees-status-preparing");
    // An equal minimum and maximum puts QProgressBar in its busy mode, which shows movement
    // without a percentage.
    spinner_->setRange(0, 0);
    spinner_->setFixedSize(16, 16);
    spinner_->setTextVisible(false);
    layout->addWidget(count_);
    layout->addWidget(dot);
    layout->addWidget(bytes_);
    layout->addWidget(word);
    layout->addStretch(1);
    layout->addWidget(spinner_);
    layout->addWidget(preparing_);
    setLine({});
}

void WorktreesStatusBar::setLine(const WorktreeScreenTexts::StatusLine& line)
{
    count_->setText(QString::fromStdString(line.count));
    bytes_->setBytes(line.bytes);
    preparing_->setText(QString::fromStdString(line.preparing));
    preparing_->setVisible(line.isPreparing);
    spinner_->setVisible(line.isPreparing);
    // Comes last because text() reads the labels and the preparing label's hidden flag set just
    // above.
    setAccessibleName(text());
}

QString WorktreesStatusBar::text() const
{
    QString text = count_->text() + QString::fromUtf8(" \u00B7 ") + bytes_->text() + " " + QString(WorktreeScreenTexts::recoverableWord);
    // isHidden() reports the label's own flag, while isVisible() would also be false whenever the
    // bar or its window isn't on screen, dropping this part too early.
    if (!preparing_->isHidden()) text += ", " + preparing_->text();
    return text;
}

void WorktreesStatusBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), kvColor(KVSystemColor::barMaterial));
    painter.fillRect(QRect(0, 0, width(), 1), kvColor(KVSystemColor::separator));
}

} // namespace korvane::desktop
