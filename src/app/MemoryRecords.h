#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <optional>

namespace tavimo {

// Why the busy app or the local model is slow for lack of memory: a title, a sentence
// of advice and, at most, one action.
struct MemoryWarning {
    Q_GADGET
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString detail MEMBER detail CONSTANT)
    Q_PROPERTY(bool offersMoreGPUMemory READ offersMoreGPUMemory CONSTANT)
public:
    enum class Action { raiseGPUMemory };

    QString title;
    QString detail;
    std::optional<Action> action;

    bool offersMoreGPUMemory() const { return action == Action::raiseGPUMemory; }
    bool operator==(const MemoryWarning&) const = default;
};

// A regular app that sits idle while holding much memory; identity is `pid`.
struct MemoryHog {
    Q_GADGET
    Q_PROPERTY(int pid MEMBER pid CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(quint64 bytes MEMBER bytes CONSTANT)
public:
    std::int32_t pid = 0;
    QString name;  // the app's name, or "App"
    quint64 bytes = 0;  // the app's and its direct children's footprint
    bool operator==(const MemoryHog&) const = default;
};

// A regular app that uses the GPU; identity is `pid`. Views take its icon from the
// running app behind the pid, as every app row does.
struct GPUApp {
    Q_GADGET
    Q_PROPERTY(int pid MEMBER pid CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QVariant percent READ percentValue CONSTANT)
public:
    std::int32_t pid = 0;
    QString name;  // the app's name, or the GPU sample's name when the app gives none
    std::optional<double> percent;  // its first sample's share of GPU time
    QVariant percentValue() const { return percent ? QVariant(*percent) : QVariant(); }
    bool operator==(const GPUApp&) const = default;
};

} // namespace tavimo

Q_DECLARE_METATYPE(tavimo::MemoryWarning)
Q_DECLARE_METATYPE(tavimo::MemoryHog)
Q_DECLARE_METATYPE(tavimo::GPUApp)
