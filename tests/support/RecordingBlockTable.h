#pragma once

#include "platform/linux/LinuxCommandTable.h"

#include <QFile>
#include <QString>

#include <optional>
#include <vector>

namespace tavimo::test {

// The Linux block steps, keeping each apply and the bytes of the hosts copy and the
// filter that the app wrote for root, as the steps read them.
class RecordingBlockTable final : public LinuxCommandTable {
public:
    RecordingBlockTable() : LinuxCommandTable([] { return std::nullopt; }, tools()) {}
    static LinuxBlockTools tools() {
        LinuxBlockTools t;
        t.hostsFile = QStringLiteral("/etc/hosts");
        t.nft = QStringLiteral("/usr/sbin/nft");
        t.resolvedRuns = true;
        t.stagingParent = QStringLiteral("/run");
        return t;
    }
    std::vector<BlockStep> blockSteps(const BlockApply& apply) const override {
        applies.push_back(apply);
        hostsWritten = read(apply.hostsPath);
        filterWritten = read(apply.filterPath);
        return LinuxCommandTable::blockSteps(apply);
    }
    // Drops what earlier applies left, for a caller that applies without end.
    void forget() const {
        applies.clear();
        hostsWritten.reset();
        filterWritten.reset();
    }
    mutable std::vector<BlockApply> applies;
    mutable std::optional<QByteArray> hostsWritten;
    mutable std::optional<QByteArray> filterWritten;

private:
    static std::optional<QByteArray> read(const std::optional<QString>& path) {
        if (!path) return std::nullopt;
        QFile file(*path);
        return file.open(QIODevice::ReadOnly) ? std::optional(file.readAll()) : std::nullopt;
    }
};

} // namespace tavimo::test
