#pragma once

#include "platform/MountedVolumes.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace tavimo {

class ApplicationsFolder;
class BundleFiles;
class LoginItem;
class Trash;
class UnmountWatch;

// Where the running app lies (a USB stick, a read-only download, the Applications
// folder) and copies of it: one installed on this machine, others put on sticks.
// Keeps no state of its own: every question reads the system afresh. Main thread.
class Portable {
public:
    // One mounted volume that can take a copy.
    struct Stick {
        QString name;
        // The volume's root.
        QString url;
        bool operator==(const Stick&) const = default;
    };
    // A copy's location, or the system's reason it could not be made.
    struct Copy {
        QString path;
        std::optional<QString> error;
    };

    struct Services {
        MountedVolumes* volumes = nullptr;
        BundleFiles* files = nullptr;
        Trash* trash = nullptr;
        LoginItem* loginItem = nullptr;
        UnmountWatch* unmounts = nullptr;
        ApplicationsFolder* applications = nullptr;
        // The running app folder; empty when the program does not run from one.
        QString bundlePath;
        // Where the volume questions start when there is no app folder.
        QString executableFolder;
        // Starts the detached relaunch of the app at the path; false with the reason when it could not.
        std::function<bool(const QString& app, QString* error)> startRelaunch;
        // Asks the app to quit normally.
        std::function<void()> quit;
    };

    // The system's own services and the running app.
    Portable();
    explicit Portable(Services services);

    static Portable& shared();
    // Tests put a portable of their own in place of the shared one; null puts it back.
    static void setShared(Portable* replacement);

    // At launch: on a stick, turns the login item off and quits as soon as the system
    // announces that the stick is about to be unmounted. Once.
    void start();

    // The facts of a volume that can carry the app: not read-only, local and browsable
    // (unknown passes), and not internal, or else known to be removable.
    static bool isStickVolume(const MountedVolumes::Properties& facts);
    bool isRunningFromStick() const;
    bool isRunningFromReadOnlyVolume() const;
    std::optional<QString> runningVolumeURL() const;
    // The running volume's name, or "USB stick".
    QString runningVolumeName() const;
    // Mounted sticks other than the running volume and "/", in the system's order.
    QList<Stick> sticks() const;
    std::optional<Stick> stick(const QString& volume) const;
    // Where the installed copy goes: the applications folder plus the app folder's name.
    QString applicationsCopyURL() const;
    bool isInApplications() const;

    // Copies the running app into `folder` under its own name. An older copy there goes
    // to the Trash, but only once the new one is complete beside it.
    Copy copyApp(const QString& folder);
    // Installs the running app and relaunches the installed copy, then quits: none.
    // Otherwise the failure sentence, and the app keeps running.
    std::optional<QString> installToApplications();
    // The sentence for the user, success or failure.
    QString putOnStick(const Stick& stick);

    // A path with "." and ".." parts resolved, as text.
    static QString standardized(const QString& path);

private:
    std::optional<MountedVolumes::Properties> runningFacts() const;
    std::optional<MountedVolumes::Properties> facts(const QString& path) const;

    Services services_;
    bool started_ = false;
};

} // namespace tavimo
