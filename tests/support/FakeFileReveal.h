#pragma once

#include "platform/FileReveal.h"

#include <QList>
#include <QStringList>

namespace tavimo::test {

// Records each request.
class FakeFileReveal final : public FileReveal {
public:
    QList<QStringList> requests;

    void reveal(const QStringList& paths) override { requests << paths; }
};

} // namespace tavimo::test
