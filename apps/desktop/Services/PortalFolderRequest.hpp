#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>

namespace korvane::desktop {

// One request to the desktop portal's file chooser: the OpenFile call, then the Response signal on
// the request's own object. Falls back when the portal does not answer or fails; deletes itself.
// Its state lives in the source file, which keeps this header plain enough for moc.
class PortalFolderRequest final : public QObject {
    Q_OBJECT
public:
    struct State;
    explicit PortalFolderRequest(std::unique_ptr<State> state);
    ~PortalFolderRequest() override;
    void start();

public slots:
    void response(uint code, const QVariantMap& results);

private:
    void listen(const QString& path);
    void stopListening();
    void finish(bool chosen, const QStringList& uris);
    void fallBack();

    std::unique_ptr<State> state_;
};

} // namespace korvane::desktop
