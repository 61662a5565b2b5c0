#pragma once

#include "Models/SafetySignalDisplay.hpp"
#include "Models/KVColor.hpp"

#include <QString>
#include <QWidget>

namespace korvane::desktop {

class KVText;

QString systemImage(SafetyEvidence::Kind kind);
KVDynamicColor color(SafetyEvidence::Kind kind);

// One line of a project's safety evidence: the kind's symbol in its colour and the text,
// wrapped onto as many lines as it needs.
class EvidenceRow : public QWidget {
    Q_OBJECT

public:
    explicit EvidenceRow(const SafetyEvidence& evidence, QWidget* parent = nullptr);

    const SafetyEvidence& evidence() const { return evidence_; }
    // For evidence written for the screens: its backticks mark commands (see KVText).
    void setMarksCommands(bool marks);

private:
    SafetyEvidence evidence_;
    KVText* text_ = nullptr;
};

} // namespace korvane::desktop
