/*
 * Asks the user for folders through the desktop portal over D-Bus, or through a Qt dialog when the
 * portal cannot be used. Each portal request is an object of its own that subscribes to the
 * answer, makes the call, and deletes itself after finishing or falling back. Both routes take the
 * callback out of its holder before using it, so a second signal finds nothing to call. The
 * callback is dropped if the context it was given has been destroyed.
 */
#include "Services/FolderChooser.hpp"
#include "Services/PortalFolderRequest.hpp"

#include "korvane/platform/Paths.hpp"

#include <QAbstractItemView>
#include <QApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QTimer>

#include <memory>

namespace korvane::desktop {

using records::FileURL;

FolderChoice FolderChoice::root(std::optional<FileURL> startFolder)
{
    FolderChoice choice;
    choice.title = "Choose your projects folders";
    choice.startFolder = std::move(startFolder);
    return choice;
}

FolderChoice FolderChoice::additional(std::optional<FileURL> startFolder)
{
    FolderChoice choice;
    choice.title = "Add folders to scan";
    choice.acceptLabel = "Add";
    choice.startFolder = std::move(startFolder);
    return choice;
}

// Answers before returning and ignores the context. The request is recorded first, so the callback
// already sees it in requests().
void FakeFolderChooser::chooseFolders(const FolderChoice& choice, QObject*, Done done)
{
    requests_.push_back(choice);
    done(answer_);
}

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");

std::vector<FileURL> foldersFromUris(const QStringList& uris)
{
    std::vector<FileURL> folders;
    // A URI that does not parse is skipped, so the result can be shorter than the input, or empty
    // as after a dismissal.
    for (const auto& uri : uris) {
        // Parsed from the URL text itself, so a name that is not UTF-8 keeps its bytes.
        if (auto url = FileURL::parse(uri.toStdString())) folders.push_back(FileURL::directory(url->path()));
    }
    return folders;
}

} // namespace

// Holds its own copies of the bus, choice and fallback, so a request does not depend on the
// chooser that started it.
struct PortalFolderRequest::State {
    QDBusConnection bus;
    FolderChoice choice;
    QPointer<QObject> context;
    // An empty QPointer alone cannot tell a context that was never given from one that was
    // destroyed. The first still gets its answer, the second does not.
    bool hasContext;
    FolderChooser::Done done;
    DesktopFolderChooser::Fallback fallback;
    QString requestPath;

    bool alive() const { return !hasContext || context; }
};

PortalFolderRequest::PortalFolderRequest(std::unique_ptr<State> state) : state_(std::move(state)) {}

PortalFolderRequest::~PortalFolderRequest() = default;

void PortalFolderRequest::start()
{
    // Gives each request in this process its own token, and so its own object path.
    static int counter = 0;
    const QString token = QStringLiteral("korvane%1").arg(++counter);
    // Listening before the call, at the object the portal will use, so an early answer is not missed.
    QString sender = state_->bus.baseService().mid(1);
    // The portal builds the path from the caller's unique bus name without the colon and with dots
    // replaced: ":1.42" and the token "korvane1" give
    // "/org/freedesktop/portal/desktop/request/1_42/korvane1".
    sender.replace('.', '_');
    listen(QStringLiteral("%1/request/%2/%3").arg(portalPath, sender, token));

    const auto& choice = state_->choice;
    QVariantMap options{{"handle_token", token}, {"multiple", true}, {"directory", true}, {"modal", true}};
    if (choice.acceptLabel) options.insert("accept_label", QString::fromStdString(*choice.acceptLabel));
    if (choice.startFolder) {
        QByteArray folder = QByteArray::fromStdString(choice.startFolder->path());
        // The portal expects this option as a byte string ending in a null byte, not as text, so
        // the path's bytes pass through without conversion.
        folder.append('\0');
        options.insert("current_folder", folder);
    }
    auto call = QDBusMessage::createMethodCall(portalService, portalPath, "org.freedesktop.portal.FileChooser", "OpenFile");
    call << QString() << QString::fromStdString(choice.title) << options;
    auto* watcher = new QDBusPendingCallWatcher(state_->bus.asyncCall(call), this);
    // This reply only tells whether the request was accepted and under which path; the chosen
    // folders arrive later in response(). The watcher is a child of the request and cannot outlive
    // it.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        QDBusPendingReply<QDBusObjectPath> reply = *finished;
        if (reply.isError()) {
            fallBack();
            return;
        }
        // Older portals choose the object themselves.
        if (!state_->done || reply.value().path() == state_->requestPath) return;
        // Reached only while unanswered and when the path differs from the predicted one; listen()
        // replaces the earlier subscription.
        listen(reply.value().path());
    });
}

void PortalFolderRequest::response(uint code, const QVariantMap& results)
{
    // Code 0 is a choice and 1 a dismissal by the user, which must not open a second chooser.
    // Other codes mean the interaction ended some other way, so the fallback gets its turn.
    if (code == 0) {
        QStringList uris;
        const QVariant value = results.value("uris");
        // A string list nested in the results map may arrive still marshalled as a QDBusArgument,
        // or already as a plain list.
        if (value.canConvert<QDBusArgument>())
            value.value<QDBusArgument>() >> uris;
        else
            uris = value.toStringList();
        finish(true, uris);
    } else if (code == 1) {
        finish(false, {});
    } else {
        fallBack();
    }
}

void PortalFolderRequest::listen(const QString& path)
{
    if (!state_->requestPath.isEmpty()) stopListening();
    state_->requestPath = path;
    state_->bus.connect(portalService, path, requestInterface, "Response", this, SLOT(response(uint, QVariantMap)));
}

void PortalFolderRequest::stopListening()
{
    state_->bus.disconnect(portalService, state_->requestPath, requestInterface, "Response", this,
                           SLOT(response(uint, QVariantMap)));
}

void PortalFolderRequest::finish(bool chosen, const QStringList& uris)
{
    // Emptying done marks the request as answered, which finish(), fallBack() and the call's reply
    // handler check.
    auto done = std::exchange(state_->done, nullptr);
    if (!done) return;
    stopListening();
    if (state_->alive()) done(chosen ? foldersFromUris(uris) : std::vector<FileURL>{});
    // Deferred because this runs inside a slot of the object itself.
    deleteLater();
}

void PortalFolderRequest::fallBack()
{
    auto done = std::exchange(state_->done, nullptr);
    if (!done) return;
    stopListening();
    // The callback moves on to the fallback, which then has to answer it. With the context gone,
    // no dialog opens at all.
    if (state_->alive()) state_->fallback(state_->choice, state_->context, std::move(done));
    deleteLater();
}

DesktopFolderChooser::DesktopFolderChooser(QDBusConnection bus, Fallback fallback)
    : bus_(std::move(bus)), fallback_(fallback ? std::move(fallback) : Fallback(&DesktopFolderChooser::chooseWithDialog))
{
}

void DesktopFolderChooser::chooseFolders(const FolderChoice& choice, QObject* context, Done done)
{
    if (!bus_.isConnected()) {
        fallback_(choice, context, std::move(done));
        return;
    }
    // The values follow the field order of State. The request has no parent and owns itself from
    // start() on.
    auto state = std::unique_ptr<PortalFolderRequest::State>(new PortalFolderRequest::State{
        bus_, choice, context, context != nullptr, std::move(done), fallback_, {}});
    (new PortalFolderRequest(std::move(state)))->start();
}

QFileDialog* DesktopFolderChooser::makeDialog(const FolderChoice& choice, QWidget* parent)
{
    auto* dialog = new QFileDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName("folder-chooser");
    // Qt's own dialog, since only it can be told to take several folders.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setWindowTitle(QString::fromStdString(choice.title));
    if (choice.acceptLabel) dialog->setLabelText(QFileDialog::Accept, QString::fromStdString(*choice.acceptLabel));
    // Without a start folder Qt opens at the process's working folder, which means nothing to the user.
    const auto start = choice.startFolder ? choice.startFolder->path() : platform::homeDirectory();
    dialog->setDirectory(QFile::decodeName(QByteArray::fromStdString(start)));
    // Directory mode selects a single folder, so the dialog's two file views are found by Qt's
    // internal object names and switched to extended selection.
    for (auto* view : dialog->findChildren<QAbstractItemView*>()) {
        if (view->objectName() == "listView" || view->objectName() == "treeView")
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    // If the dialog's layout is not a grid, the message is left out and the rest still works.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout())) {
        auto* message = new QLabel(QString::fromStdString(choice.message), dialog);
        message->setObjectName("folder-chooser-message");
        message->setWordWrap(true);
        grid->addWidget(message, grid->rowCount(), 0, 1, grid->columnCount());
    }
    return dialog;
}

void DesktopFolderChooser::chooseWithDialog(const FolderChoice& choice, QObject* context, Done done)
{
    auto* dialog = makeDialog(choice, QApplication::activeWindow());
    QPointer<QObject> guard(context);
    const bool hasContext = context != nullptr;
    // Shared because each connection below holds its own copy of answer; emptying it through one
    // must empty it for the other.
    auto pending = std::make_shared<Done>(std::move(done));
    auto answer = [guard, hasContext, pending](std::vector<FileURL> folders) {
        auto done = std::exchange(*pending, nullptr);
        if (done && (!hasContext || guard)) done(std::move(folders));
    };
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog, [answer](const QStringList& paths) {
        std::vector<FileURL> folders;
        // encodeName reverses the decodeName used for the start folder, returning to the file
        // system's bytes.
        for (const auto& path : paths) folders.push_back(FileURL::directory(QFile::encodeName(path).toStdString()));
        answer(std::move(folders));
    });
    // Cancelling or closing the dialog reports an empty list, the same result as a dismissed
    // portal request.
    QObject::connect(dialog, &QDialog::rejected, dialog, [answer] { answer({}); });
    dialog->open();
}

} // namespace korvane::desktop
