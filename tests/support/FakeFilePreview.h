#pragma once

#include "platform/FilePreview.h"

#include <QStringList>

namespace tavimo::test {

// Records the items shown; with `fails` set, reports that none could be shown.
class FakeFilePreview final : public FilePreview {
public:
    QStringList shown;
    bool fails = false;

    void show(const QString& path, std::function<void()> failed) override {
        shown << path;
        if (fails) failed();
    }
};

} // namespace tavimo::test
