#pragma once

#include "platform/SystemSound.h"

#include <QStringList>

namespace tavimo::test {

// Keeps the names of the sounds played, in order.
class FakeSystemSound final : public SystemSound {
public:
    void play(const QString& name) override { played << name; }

    QStringList played;
};

} // namespace tavimo::test
