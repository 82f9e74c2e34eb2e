#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace tavimo {

// One running copy of the app per user. A copy started while another runs hands
// over to it (the running one treats that as the user reopening the app) and ends.
// The socket lives in the user's private runtime folder and accepts only the user.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `socketPath` empty: "Tavimo.sock" in the user's runtime folder.
    explicit SingleInstance(QString socketPath = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when a running copy listens and was handed the request (it may take it
    // later, when it is busy): this process should end.
    bool handOverToRunningCopy(int timeoutMs = 1000);
    // Starts answering later copies. False when the socket cannot be made.
    bool listen();

    const QString& socketPath() const { return path_; }

signals:
    // A later copy was started.
    void reopenRequested();

private:
    QString path_;
    QLocalServer* server_ = nullptr;
};

} // namespace tavimo
