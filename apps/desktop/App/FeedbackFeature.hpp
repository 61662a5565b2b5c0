#pragma once

// Qt first: moc parses the standard library's concepts only once Qt's headers have set it up.
#include <QObject>

#include "Presentation/CleanupToast.hpp"
#include "Services/Announcer.hpp"

#include <memory>
#include <optional>
#include <string>

namespace korvane::desktop {

// Property types, named so moc can read them.
using OptionalText = std::optional<std::string>;
using OptionalToast = std::optional<CleanupToast>;

// What the application tells the user: the one alert, the toast, and what a screen reader speaks.
// Main thread only.
class FeedbackFeature final : public QObject {
    Q_OBJECT
    Q_PROPERTY(korvane::desktop::OptionalText errorMessage READ errorMessage WRITE setErrorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(korvane::desktop::OptionalToast toast READ toast WRITE setToast NOTIFY toastChanged)

public:
    struct Dependencies {
        std::shared_ptr<Announcer> announcer;
    };

    explicit FeedbackFeature(Dependencies dependencies, QObject* parent = nullptr);

    const OptionalText& errorMessage() const { return errorMessage_; }
    // Notifies only on a real change. `offersFreeSpace`: the error is a disk too full to record a
    // cleanup, so the alert offers Free Space Now, whose Trash emptying needs no new record.
    void setErrorMessage(OptionalText value, bool offersFreeSpace = false);
    bool errorOffersFreeSpace() const { return errorOffersFreeSpace_; }
    const OptionalToast& toast() const { return toast_; }
    // Notifies only when presence or the toast's id changes; the value is stored either way.
    void setToast(OptionalToast value);
    // Hides the toast only while it is still the one with `id`.
    void dismissToast(const std::string& id);
    void announce(const std::string& text);

signals:
    void errorMessageChanged();
    void toastChanged();

private:
    std::shared_ptr<Announcer> announcer_;
    OptionalText errorMessage_;
    bool errorOffersFreeSpace_ = false;
    OptionalToast toast_;
};

} // namespace korvane::desktop
