#pragma once

#include "platform/ApplicationsFolder.h"

#include <QStringList>

namespace tavimo::test {

// An applications folder at a path of the test's; records the apps added to the menu.
class FakeApplicationsFolder final : public ApplicationsFolder {
public:
    QString folder;
    QStringList added;

    QString path() const override { return folder; }
    std::optional<QString> addToMenu(const QString& app) override {
        added << app;
        return std::nullopt;
    }
};

} // namespace tavimo::test
