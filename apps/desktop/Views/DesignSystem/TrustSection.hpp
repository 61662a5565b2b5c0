#pragma once

#include <QString>
#include <QWidget>

#include <array>

namespace korvane::desktop {

// The four questions a cleanup review answers, in the order the review asks them.
enum class TrustQuestion { whatChanges, whySafe, untouched, restore };

inline constexpr std::array<TrustQuestion, 4> allTrustQuestions{TrustQuestion::whatChanges, TrustQuestion::whySafe,
                                                               TrustQuestion::untouched, TrustQuestion::restore};

QString headerText(TrustQuestion question);
QString systemImage(TrustQuestion question);

// A form section of the review: the question as its header, `content` as its body.
class TrustSection : public QWidget {
    Q_OBJECT

public:
    TrustSection(TrustQuestion question, QWidget* content, QWidget* parent = nullptr);

    TrustQuestion question() const { return question_; }
    QWidget* content() const { return content_; }

private:
    TrustQuestion question_;
    QWidget* content_;
};

} // namespace korvane::desktop
