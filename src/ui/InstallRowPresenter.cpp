/*
 * Works from a snapshot of what `Portable` reports: `refresh` fills it, the getters read only
 * stored values, and `install` and `putOnStick` keep the note that `Portable` returns. Each of
 * these three ends in `changed`, the one notify signal of all the properties, so bindings read
 * them again together.
 */
#include "ui/InstallRowPresenter.h"

namespace tavimo {

InstallRowPresenter::InstallRowPresenter(QObject* parent) : InstallRowPresenter(Portable::shared(), parent) {}

InstallRowPresenter::InstallRowPresenter(Portable& portable, QObject* parent) : QObject(parent), portable_(portable) {}

QString InstallRowPresenter::stickLine() const {
    return QStringLiteral("Running from USB stick “") + volumeName_ + QStringLiteral("”");
}

QStringList InstallRowPresenter::stickButtons() const {
    QStringList titles;
    for (const Portable::Stick& stick : sticks_) titles << QStringLiteral("Put on USB stick “") + stick.name + QStringLiteral("”");
    return titles;
}

bool InstallRowPresenter::anythingShown() const {
    return fromStick_ || readOnly_ || installShown_ || !sticks_.isEmpty() || note_.has_value();
}

void InstallRowPresenter::refresh() {
    fromStick_ = portable_.isRunningFromStick();
    readOnly_ = portable_.isRunningFromReadOnlyVolume();
    volumeName_ = fromStick_ ? portable_.runningVolumeName() : QString();
    installShown_ = !portable_.isInApplications();
    sticks_ = portable_.sticks();
    emit changed();
}

void InstallRowPresenter::install() {
    // Only the note is new here; the flags and the sticks stay as last read until the next
    // `refresh`.
    note_ = portable_.installToApplications();
    emit changed();
}

void InstallRowPresenter::putOnStick(int index) {
    // The index counts in `stickButtons`, which follows the order of `sticks_`; one out of range
    // leaves the old note and signals nothing.
    if (index < 0 || index >= sticks_.size()) return;
    note_ = portable_.putOnStick(sticks_[index]);
    emit changed();
}

} // namespace tavimo
