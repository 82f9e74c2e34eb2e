/*
 * Answers questions about processes from tables keyed by process id, and signature questions from
 * one keyed by path. Missing entries are ordinary answers: no value for a location or user, a
 * default-constructed signature for a path.
 */
#pragma once

#include "platform/ProcessIdentity.h"

#include <QStringList>
#include <map>

namespace tavimo::test {

// Answers from maps the test fills; records which paths were asked for a signature.
class FakeProcessIdentity final : public ProcessIdentity {
public:
    std::optional<QString> location(std::int32_t pid) const override { return find(locations, pid); }
    std::optional<QString> user(std::int32_t pid) const override { return find(users, pid); }
    CodeSignature signature(const QString& path) const override {
        // Logged before the lookup, so unknown paths and repeats appear too; a test can thus count
        // how often a signature was requested.
        signatureAsked.append(path);
        const auto it = signatures.find(path);
        return it == signatures.end() ? CodeSignature{} : it->second;
    }

    std::map<std::int32_t, QString> locations;
    std::map<std::int32_t, QString> users;
    std::map<QString, CodeSignature> signatures;
    mutable QStringList signatureAsked;

private:
    static std::optional<QString> find(const std::map<std::int32_t, QString>& map, std::int32_t pid) {
        const auto it = map.find(pid);
        return it == map.end() ? std::nullopt : std::optional<QString>(it->second);
    }
};

} // namespace tavimo::test
