#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <iostream>

namespace tavimo::test {

// A test whose work changes what belongs to a whole process (its mount namespace, its
// root, its working folder) does that work in a child test program: the test program
// starts itself again for just that test, under a command that puts it where it must
// be, and reads the outcome. So the test program's own root, namespace and working
// folder never change, and a skip or a failure there cannot leave later tests
// elsewhere.

inline constexpr char kChildTestVariable[] = "TAVIMO_CHILD_TEST";

// How long a child test program may take: one test, well inside the test runner's own
// bound for the whole program, so a child that hangs is ended and reported here rather
// than outliving the run.
inline constexpr int kChildTestBoundMs = 120000;

inline QByteArray currentTestName() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info ? QByteArray(info->test_suite_name()) + '.' + info->name() : QByteArray();
}

// True in the child test program started for the current test.
inline bool inChildTestRun() {
    const QByteArray name = currentTestName();
    return !name.isEmpty() && qgetenv(kChildTestVariable) == name;
}

struct ChildTestOutcome {
    bool skipped = false;
};

// Runs the current test again in a child test program started through `wrapper` (a
// command with its arguments that ends by running the program it is given, such as
// `unshare --mount`; none runs it directly), in `folder` when one is given. Every
// failure of the child's becomes a failure of the current test, and its output is
// shown; the outcome says whether the child skipped (its reason is in that output).
inline ChildTestOutcome runInChildTest(const QStringList& wrapper = {}, const QString& folder = {},
                                       int boundMs = kChildTestBoundMs) {
    const QByteArray name = currentTestName();
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        ADD_FAILURE() << "no folder for the child test program's report";
        return {};
    }
    const QString report = scratch.filePath(QStringLiteral("report.json"));
    QStringList command = wrapper;
    command << QCoreApplication::applicationFilePath() << QStringLiteral("--gtest_filter=") + QString::fromLatin1(name)
            << QStringLiteral("--gtest_output=json:") + report;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildTestVariable), QString::fromLatin1(name));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    if (!folder.isEmpty()) child.setWorkingDirectory(folder);
    child.start(command.takeFirst(), command);
    // A child that passes its bound is ended, and its test fails.
    const bool ended = child.waitForFinished(boundMs);
    if (!ended && child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished(-1);
        ADD_FAILURE() << "the child test program did not end within " << boundMs << " ms and was ended";
    } else if (!ended) {
        ADD_FAILURE() << "the child test program did not start: " << child.errorString().toStdString();
    }
    const QByteArray output = child.readAll();
    std::cout << "---- the child test program (" << name.constData() << ") ----\n"
              << output.constData() << "---- end of the child test program ----\n";
    if (!ended) return {};
    if (child.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << "the child test program did not end normally: " << child.errorString().toStdString();
        return {};
    }
    QFile file(report);
    const QJsonObject all = file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    const QJsonArray suites = all.value(QStringLiteral("testsuites")).toArray();
    const QJsonArray tests = suites.size() == 1 ? suites.first().toObject().value(QStringLiteral("testsuite")).toArray()
                                                : QJsonArray();
    if (tests.size() != 1) {
        ADD_FAILURE() << "the child test program ran " << tests.size() << " tests, not just this one (exit code "
                      << child.exitCode() << ")";
        return {};
    }
    const QJsonObject test = tests.first().toObject();
    for (const QJsonValue failure : test.value(QStringLiteral("failures")).toArray())
        ADD_FAILURE() << "in the child test program: "
                      << failure.toObject().value(QStringLiteral("failure")).toString().toStdString();
    if (child.exitCode() != 0 && !::testing::Test::HasFailure())
        ADD_FAILURE() << "the child test program ended with exit code " << child.exitCode();
    return {test.value(QStringLiteral("result")).toString() == QLatin1String("SKIPPED")};
}

} // namespace tavimo::test
