#pragma once

#include "network/RuleBook.h"
#include "platform/Defaults.h"
#include "support/FakeClock.h"
#include "platform/ServerAnswers.h"
#include "support/LocalOnlyHttp.h"
#include "support/TempDir.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonDocument>
#include <gtest/gtest.h>
#include <memory>

namespace tavimo {

// Puts a state in force as a successful apply leaves it.
struct RuleBookTestAccess {
    static void putInForce(RuleBook& book, std::vector<NetRule> rules, std::set<QString> lists) {
        book.setApplied(std::move(rules));
        book.appliedLists_ = std::move(lists);
    }
    // The outcome sentence an apply or a download leaves.
    static void tell(RuleBook& book, const QString& message, bool failed) {
        book.message_ = message;
        book.messageFailed_ = failed;
        emit book.changed();
    }
};

namespace test {

// A store over defaults, a lists folder and an HTTP client of the test's own.
struct RuleBookFixture : ::testing::Test {
    TempDir dir;
    Defaults defaults{dir.file(QStringLiteral("defaults.ini"))};
    FakeClock clock;
    // Made on the answer client's thread at the first request; read here only once the
    // downloads it carried have ended.
    LocalOnlyHttp* local = nullptr;
    AnswerClient http{[this] { return local = new LocalOnlyHttp; }};
    // The addresses asked for that were not on this machine.
    QStringList held() const { return local ? local->held : QStringList(); }

    QString listsFolder() const { return dir.file(QStringLiteral("Blocklists")); }
    // Downloads stop past `listByteLimit` bytes.
    std::unique_ptr<RuleBook> makeBook(std::int64_t listByteLimit = RuleBook::maxListBytes) {
        return std::make_unique<RuleBook>(defaults, clock, http, listsFolder(), listByteLimit);
    }
    void store(const char* key, const QByteArray& json) { defaults.setData(QString::fromLatin1(key), json); }
    QJsonArray stored(const char* key) const {
        return QJsonDocument::fromJson(defaults.data(QString::fromLatin1(key)).value_or(QByteArray())).array();
    }
};

} // namespace test
} // namespace tavimo
