#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <optional>

namespace tavimo {

// One process holding a GPU client, and its share of one GPU's time.
struct GPUClientSample {
    Q_GADGET
    Q_PROPERTY(int pid MEMBER pid CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QVariant percent READ percentValue CONSTANT)
public:
    std::int32_t pid = 0;
    QString name;                    // as the GPU driver records the client
    std::optional<double> percent;   // 0 to 100; none when it never used GPU time

    QVariant percentValue() const { return percent ? QVariant(*percent) : QVariant(); }

    bool operator==(const GPUClientSample&) const = default;
};

} // namespace tavimo

Q_DECLARE_METATYPE(tavimo::GPUClientSample)
