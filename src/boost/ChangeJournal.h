#pragma once

#include "platform/ProcessControl.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tavimo {

// One change the app made to another process, with what was there before.
struct ProcessChange {
    enum class Kind { nice, background, stopped };
    std::int32_t pid = 0;
    std::uint64_t startTime = 0;
    Kind kind = Kind::nice;
    int earlierNice = 0;          // nice
    BackgroundChange background;  // background
    bool operator==(const ProcessChange&) const = default;
};

// The journal of every change the app has standing on other processes, kept in a small
// file so that a launch after a crash (or a kill) can undo what is left. An entry is
// written before its change is made and taken out when the change is undone; each
// write replaces the file whole. Entries belong to one boot of the machine. Any thread.
class ChangeJournal {
public:
    // `path`: the file; `bootID`: the machine's current boot.
    ChangeJournal(QString path, QString bootID);

    // The app's journal, in its data folder.
    static ChangeJournal& shared();

    ~ChangeJournal();
    ChangeJournal(const ChangeJournal&) = delete;
    ChangeJournal& operator=(const ChangeJournal&) = delete;

    // Adds an entry, unless one of the same process and kind stands: the earlier value
    // that entry keeps is the one to go back to. False when the file could not be written:
    // the entry is not kept, and the change must not be made.
    bool add(const ProcessChange& change);
    void remove(std::int32_t pid, std::uint64_t startTime, ProcessChange::Kind kind);
    // The same removal, for work that finishes later on another thread; it does nothing
    // once this journal has gone.
    std::function<void()> remover(std::int32_t pid, std::uint64_t startTime, ProcessChange::Kind kind);
    std::vector<ProcessChange> entries() const;
    // Replaces every entry (the launch keeps what it could not undo yet).
    void reset(std::vector<ProcessChange> entries);

    // What the file left by an earlier run holds. `readable` is false for a file that
    // exists but cannot be read as a journal (torn, or garbage); entries of another
    // boot are dropped, as their ids name other processes now.
    struct Left {
        std::vector<ProcessChange> entries;
        bool readable = true;
    };
    Left readLeft() const;

    static QByteArray encode(const std::vector<ProcessChange>& entries, const QString& bootID);
    static std::optional<std::vector<ProcessChange>> decode(const QByteArray& data, const QString& bootID);

private:
    bool write();

    const QString path_;
    const QString bootID_;
    mutable std::mutex lock_;
    std::vector<ProcessChange> entries_;
    // What a remover reaches this journal through, while it lives.
    struct Link {
        std::mutex lock;
        ChangeJournal* journal = nullptr;
    };
    std::shared_ptr<Link> link_;
};

} // namespace tavimo
