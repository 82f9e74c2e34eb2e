#pragma once

#include "FixturesFolder.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace tavimo::test {

// A golden file from tests/support/fixtures; empty when it is missing.
inline QByteArray fixture(const QString& relative) {
    QFile f(QStringLiteral(TAVIMO_TEST_FIXTURES "/") + relative);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace tavimo::test
