#pragma once

#include "platform/FilePreview.h"

#include <QStringList>

namespace tavimo::test {

// Records the items shown.
class FakeFilePreview final : public FilePreview {
public:
    QStringList shown;

    void show(const QString& path) override { shown << path; }
};

} // namespace tavimo::test
