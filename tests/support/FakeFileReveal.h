#pragma once

#include "platform/FileReveal.h"

#include <QList>
#include <QStringList>

namespace tavimo::test {

// Records each request; with `fails` set, reports that nothing could be shown.
class FakeFileReveal final : public FileReveal {
public:
    QList<QStringList> requests;
    bool fails = false;

    void reveal(const QStringList& paths, std::function<void()> failed) override {
        requests << paths;
        if (fails) failed();
    }
};

} // namespace tavimo::test
