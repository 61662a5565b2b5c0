/*
 * Hosts the clean sheet in a window-modal dialog and passes the sheet's signals on as its own. Its
 * close paths, reject() and closeEvent(), turn into a dismissRequested signal, so the owner
 * decides when the window goes. Plain Return, Enter and Escape are handed to the sheet, which ties
 * them to its footer.
 */
#include "Views/DeveloperData/DevDataCleanDialog.hpp"

#include "Views/DesignSystem/KVSheetFit.hpp"
#include "Views/DeveloperData/DevDataCleanSheet.hpp"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace korvane::desktop {

DevDataCleanDialog::DevDataCleanDialog(std::string cleaningID, const DevDataCleaningPlan& plan,
                                       const DevDataCleaningState& state, const QString& log, QWidget* parent)
    : KVReadingOrderDialog(parent), cleaningID_(std::move(cleaningID)), sheet_(new DevDataCleanSheet(plan, this))
{
    setObjectName("devdata-clean-dialog");
    setWindowTitle(QString::fromStdString(plan.title));
    setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(sheet_);
    setFixedWidth(600);
    setMinimumHeight(420);
    resize(600, 640);
    // Within the window less its margins, following it as it resizes; the sheet's log scrolls.
    kvFitSheetToWindow(this, 640);
    sheet_->setLog(log);
    sheet_->setState(state);
    connect(sheet_, &DevDataCleanSheet::runRequested, this, &DevDataCleanDialog::runRequested);
    connect(sheet_, &DevDataCleanSheet::dismissRequested, this, &DevDataCleanDialog::dismissRequested);
    connect(sheet_, &DevDataCleanSheet::freeSpaceRequested, this, &DevDataCleanDialog::freeSpaceRequested);
    connect(sheet_, &DevDataCleanSheet::checkAgainRequested, this, &DevDataCleanDialog::checkAgainRequested);
    sheet_->setFocus();
}

void DevDataCleanDialog::reject()
{
    // QDialog::reject() is not called, because it would hide the dialog at once; during a run the
    // request is simply dropped.
    if (sheet_->isDismissable()) emit dismissRequested();
}

void DevDataCleanDialog::closeEvent(QCloseEvent* event)
{
    // An accepted close event would hide the window, so it is refused before the request goes out.
    event->ignore();
    reject();
}

void DevDataCleanDialog::keyPressEvent(QKeyEvent* event)
{
    const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    const int key = event->key();
    // The sheet takes every plain one of these, so nothing comes back up here.
    if (plain && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) && !inForward_) {
        // Qt passes a key the child leaves unaccepted back up to its parent, which is this dialog;
        // the flag sends such a return to QDialog instead of round in a loop.
        inForward_ = true;
        QCoreApplication::sendEvent(sheet_, event);
        inForward_ = false;
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace korvane::desktop
