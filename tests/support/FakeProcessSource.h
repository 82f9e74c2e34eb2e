#pragma once

#include "platform/ProcessSource.h"

#include <map>

namespace tavimo::test {

// A process table the test writes by hand.
class FakeProcessSource final : public ProcessSource {
public:
    struct Entry {
        std::optional<ProcessInfo> info;  // none = unreadable
        std::optional<QByteArray> path;
        std::optional<QByteArray> shortName;
        std::optional<std::uint32_t> owner;  // none = unreadable
    };

    // Adds or replaces a process; the listing keeps insertion order.
    Entry& add(std::int32_t pid, const QByteArray& path, std::uint64_t cpuNanos = 0, std::int32_t parent = 1) {
        if (!entries.count(pid)) order.push_back(pid);
        Entry& e = entries[pid];
        e.info = ProcessInfo{cpuNanos, parent, 1, 0, 0};
        e.path = path.isEmpty() ? std::nullopt : std::optional<QByteArray>(path);
        e.shortName = std::nullopt;
        e.owner = user;
        return e;
    }
    void remove(std::int32_t pid) {
        entries.erase(pid);
        std::erase(order, pid);
    }
    void setCPU(std::int32_t pid, std::uint64_t nanos) { entries.at(pid).info->cpuTimeNanos = nanos; }
    // The process runs another program: the same pid, start time, parent and CPU
    // time, a new executable and short name.
    void exec(std::int32_t pid, const QByteArray& path) {
        Entry& e = entries.at(pid);
        e.path = path;
        e.shortName = path.mid(path.lastIndexOf('/') + 1).left(15);
        ++e.info->programMark;
    }

    std::vector<std::int32_t> allPIDs() const override { return listingFails ? std::vector<std::int32_t>{} : order; }
    std::optional<ProcessInfo> info(std::int32_t pid) const override {
        auto it = entries.find(pid);
        return it == entries.end() ? std::nullopt : it->second.info;
    }
    std::optional<QByteArray> executablePath(std::int32_t pid) const override {
        ++pathLookups;
        auto it = entries.find(pid);
        return it == entries.end() ? std::nullopt : it->second.path;
    }
    std::optional<QByteArray> shortName(std::int32_t pid) const override {
        auto it = entries.find(pid);
        return it == entries.end() ? std::nullopt : it->second.shortName;
    }
    int activeProcessorCount() const override { return cores; }
    std::int32_t ownPID() const override { return own; }
    std::optional<std::uint32_t> ownerUID(std::int32_t pid) const override {
        auto it = entries.find(pid);
        return it == entries.end() ? std::nullopt : it->second.owner;
    }
    std::uint32_t ownUID() const override { return user; }

    std::map<std::int32_t, Entry> entries;
    std::vector<std::int32_t> order;
    int cores = 4;
    std::int32_t own = 4242;
    // The user the app runs as, and every added process's owner unless a test says otherwise.
    std::uint32_t user = 1000;
    bool listingFails = false;
    mutable int pathLookups = 0;
};

} // namespace tavimo::test
