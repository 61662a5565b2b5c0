/*
 * Holds the current alert and toast and passes spoken text to the announcer. Setters store the
 * value first and then signal, so a listener reads the new one.
 */
#include "App/FeedbackFeature.hpp"

namespace korvane::desktop {

FeedbackFeature::FeedbackFeature(Dependencies dependencies, QObject* parent)
    : QObject(parent), announcer_(std::move(dependencies.announcer))
{
}

void FeedbackFeature::setErrorMessage(OptionalText value, bool offersFreeSpace)
{
    // Without a message the offer is dropped too, so clearing the alert never leaves Free Space
    // Now behind.
    offersFreeSpace = offersFreeSpace && value;
    if (errorMessage_ == value && errorOffersFreeSpace_ == offersFreeSpace) return;
    errorMessage_ = std::move(value);
    errorOffersFreeSpace_ = offersFreeSpace;
    emit errorMessageChanged();
}

void FeedbackFeature::setToast(OptionalToast value)
{
    // Toasts compare by id, so a same-id toast replaces the stored one silently.
    const bool changed = toast_ != value;
    toast_ = std::move(value);
    if (changed) emit toastChanged();
}

void FeedbackFeature::dismissToast(const std::string& id)
{
    if (toast_ && toast_->id == id) setToast(std::nullopt);
}

void FeedbackFeature::announce(const std::string& text) { announcer_->announce(text); }

} // namespace korvane::desktop
