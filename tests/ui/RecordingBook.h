#pragma once

#include <QString>
#include <QStringList>

namespace tavimo::test {

// The calls a network view makes on the rule book, in order.
struct RecordingBook {
    QStringList calls;
    bool takesRules = true;  // false: the book refuses every rule, as it does a text it cannot read
    bool addRule(const QString& text, const QString& note, bool allow) {
        calls << QStringLiteral("addRule %1 | %2 | %3").arg(text, note, allow ? QStringLiteral("allow") : QStringLiteral("deny"));
        return takesRules;
    }
    void unblock(const QString& address) { calls << QStringLiteral("unblock %1").arg(address); }
    void apply(const QString& message) { calls << QStringLiteral("apply %1").arg(message); }
};

} // namespace tavimo::test
