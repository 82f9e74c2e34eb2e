#pragma once

#include <QObject>

namespace tavimo {

// Builds and installs newer verified source packages on the machine that holds the
// update signing key. Not built yet: start does nothing.
class AutoInstaller : public QObject {
    Q_OBJECT
public:
    explicit AutoInstaller(QObject* parent = nullptr);

    static AutoInstaller& shared();

    void start();
};

} // namespace tavimo
