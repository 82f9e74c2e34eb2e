#pragma once

#include "platform/ProcessControl.h"

namespace tavimo {

// Scheduling changes through the kernel's own calls, applied to every thread of a
// process (Linux sets priorities per thread).
class LinuxProcessControl final : public ProcessControl {
public:
    explicit LinuxProcessControl(QString procRoot = QStringLiteral("/proc"));

    bool setNice(std::int32_t pid, int value) override;
    bool setBackground(std::int32_t pid, bool on) override;
    bool isAlive(std::int32_t pid) const override;
    bool terminate(std::int32_t pid) override;
    std::optional<std::int32_t> startDetached(const QString& program, const QStringList& arguments) override;
    std::unique_ptr<PinnedProcess> pin(std::int32_t pid) override;

private:
    // The process's threads, the main thread first; just the process id when the
    // thread list cannot be read.
    std::vector<std::int32_t> threads(std::int32_t pid) const;

    QString root_;
};

} // namespace tavimo
