#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace tavimo::test {

// The user's data folder ($XDG_DATA_HOME), and so the Trash, in `folder` while this
// lives; the earlier setting is put back afterwards.
class DataFolder {
public:
    explicit DataFolder(const QString& folder) { qputenv("XDG_DATA_HOME", QFile::encodeName(folder)); }
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;
    ~DataFolder() {
        if (had_)
            qputenv("XDG_DATA_HOME", old_);
        else
            qunsetenv("XDG_DATA_HOME");
    }

private:
    const QByteArray old_ = qgetenv("XDG_DATA_HOME");
    const bool had_ = qEnvironmentVariableIsSet("XDG_DATA_HOME");
};

} // namespace tavimo::test
