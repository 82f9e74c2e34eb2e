#pragma once

#include "platform/linux/LinuxVolumeSource.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tavimo::test {

// A machine laid out in fixture files: /proc/self/mountinfo, the sysfs block devices
// and the udev label links. The mount points of the volumes are real folders, so
// their capacities can be read.
struct FixtureMachine {
    TempDir dir;
    QString mounts;

    QString at(const QString& relative) const { return dir.file(relative); }
    void mount(const QString& line) { mounts += line + u'\n'; }
    // A block device under sysfs: `device` is its folder below devices/, linked from
    // dev/block/MAJOR:MINOR and class/block/NAME.
    void blockDevice(const QString& number, const QString& device, bool partition, const QByteArray& removable = "0") {
        QDir().mkpath(at("sys/devices/" + device));
        if (partition) {
            dir.write("sys/devices/" + device + "/partition", "1\n");
            dir.write("sys/devices/" + QFileInfo(device).path() + "/removable", removable + "\n");
        } else {
            dir.write("sys/devices/" + device + "/removable", removable + "\n");
        }
        QDir().mkpath(at("sys/dev/block"));
        QDir().mkpath(at("sys/class/block"));
        QFile::link(at("sys/devices/" + device), at("sys/dev/block/" + number));
        QFile::link(at("sys/devices/" + device), at("sys/class/block/" + QFileInfo(device).fileName()));
    }
    LinuxVolumeSource source() {
        dir.write("proc/self/mountinfo", mounts.toUtf8());
        return LinuxVolumeSource(at("proc"), at("sys"), at("dev"), QStringLiteral("al"));
    }
};

} // namespace tavimo::test
