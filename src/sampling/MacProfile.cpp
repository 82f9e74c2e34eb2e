/*
 * Sorts a Mac into one of four classes from its hardware and derives the thresholds for boosting,
 * heat and sampling. detect first picks a class from the chip name, then lowers it for little
 * memory or a spinning disk, and only then looks up the thresholds, so they follow the final
 * class. summary and explanations turn the stored fields into text and measure nothing themselves.
 * No result is kept between calls.
 */
#include "sampling/MacProfile.h"

#include "platform/CFormat.h"

#include <QRegularExpression>
#include <algorithm>

namespace tavimo {

namespace {

using Generation = MacProfile::Generation;

// One class down; older and vintage both land on vintage, so the lowest class stays where it is.
Generation lowered(Generation g) {
    switch (g) {
    case Generation::latest: return Generation::modern;
    case Generation::modern: return Generation::older;
    default: return Generation::vintage;
    }
}

// "i7-8700" → 8, "i9-10900K" → 10; none without an i-model number.
std::optional<int> intelGeneration(const QString& cpuName) {
    static const QRegularExpression model(QStringLiteral("i[3579]-[0-9]{4,5}"));
    const QRegularExpressionMatch m = model.match(cpuName);
    if (!m.hasMatch()) return std::nullopt;
    const QStringList pieces = m.captured(0).split(QLatin1Char('-'), Qt::SkipEmptyParts);
    if (pieces.isEmpty()) return std::nullopt;
    const QString digits = pieces.last();
    bool ok = false;
    const int n = (digits.size() == 5 ? digits.left(2) : digits.left(1)).toInt(&ok, 10);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// The number in "Apple M3 Max" → 3; none without one.
std::optional<int> appleChipNumber(const QString& cpuName) {
    static const QRegularExpression chip(QStringLiteral("M[0-9]+"));
    const QRegularExpressionMatch m = chip.match(cpuName);
    if (!m.hasMatch()) return std::nullopt;
    bool ok = false;
    // A run of digits too long for an int clears ok, and the chip then counts as having no number.
    const int n = m.captured(0).mid(1).toInt(&ok, 10);
    return ok ? std::optional<int>(n) : std::nullopt;
}

QString wholeNumber(double v) { return QString::number(static_cast<long long>(v)); }

} // namespace

std::optional<MacProfile::Generation> MacProfile::generationFromRaw(int raw) {
    if (raw < 0 || raw > 3) return std::nullopt;
    return static_cast<Generation>(raw);
}

QString MacProfile::summaryLabel(Generation generation) {
    switch (generation) {
    case Generation::vintage: return QStringLiteral("Older Mac");
    case Generation::older: return QStringLiteral("Recent Intel Mac");
    case Generation::modern: return QStringLiteral("Apple Silicon Mac");
    case Generation::latest: return QStringLiteral("Latest Apple Silicon Mac");
    }
    return {};
}

double MacProfile::busySecondsFor(Generation generation) {
    switch (generation) {
    case Generation::vintage: return 3;
    case Generation::older: return 4;
    case Generation::modern: return 5;
    case Generation::latest: return 6;
    }
    return 5;
}

// Runs opposite to busySecondsFor: a vintage Mac is boosted after 3 busy seconds and let go after
// 45 quiet ones, the latest after 6 and 30.
double MacProfile::quietSecondsFor(Generation generation) {
    switch (generation) {
    case Generation::vintage: return 45;
    case Generation::older: return 40;
    case Generation::modern:
    case Generation::latest: return 30;
    }
    return 30;
}

QString MacProfile::ordinal(int n) {
    const int lastTwo = n % 100;
    QString suffix = QStringLiteral("th");
    // 11, 12 and 13 take "th" in every hundred, so 111 gives "111th" while 121 gives "121st".
    if (lastTwo != 11 && lastTwo != 12 && lastTwo != 13) {
        switch (n % 10) {
        case 1: suffix = QStringLiteral("st"); break;
        case 2: suffix = QStringLiteral("nd"); break;
        case 3: suffix = QStringLiteral("rd"); break;
        default: break;
        }
    }
    return QString::number(n) + suffix;
}

MacProfile MacProfile::detect(const HardwareInfo& hardware, bool isLaptop) {
    MacProfile p;
    p.isLaptop = isLaptop;
    p.cores = std::max(hardware.physicalCores, 1);

    const QString& name = hardware.cpuName;
    if (hardware.isAppleSilicon) {
        p.chipLabel = name.isEmpty() ? QStringLiteral("Apple Silicon") : name;
        const std::optional<int> chip = appleChipNumber(name);
        // M3 and up are latest; M1, M2 and a name without a number are modern.
        p.generation = chip && *chip >= 3 ? Generation::latest : Generation::modern;
    } else if (name.contains(QStringLiteral("Core2")) || name.contains(QStringLiteral("Core 2"))) {
        p.chipLabel = hardware.displayName();
        p.generation = Generation::vintage;
    } else if (const std::optional<int> gen = intelGeneration(name)) {
        p.chipLabel = QStringLiteral("Intel ") + ordinal(*gen) + QStringLiteral(" gen");
        // i7-8700 gives 8 and counts as older, i5-7500 gives 7 and counts as vintage.
        p.generation = *gen >= 8 ? Generation::older : Generation::vintage;
    } else {
        p.chipLabel = hardware.displayName();
        // Reached by any other non-Apple processor whose name has no i-model number, an empty name
        // included.
        p.generation = Generation::older;
    }

    p.reasons = {p.chipLabel};
    // 16 GB keeps the class, 8 GB turns latest into modern. A ramGB of 0, the value before a
    // probe, also lowers it.
    if (hardware.ramGB < 12) {
        p.generation = lowered(p.generation);
        p.reasons << cFormat("%.0f GB of memory", hardware.ramGB);
    }
    if (hardware.hasSpinningDisk) {
        // Sets the class outright, whatever the chip and memory gave, so it has to come after
        // both.
        p.generation = Generation::vintage;
        p.reasons << QStringLiteral("a spinning hard disk");
    }
    p.reasons << QString::number(p.cores) + QStringLiteral(" cores");
    p.reasons << (isLaptop ? QStringLiteral("laptop") : QStringLiteral("desktop"));

    p.busySeconds = busySecondsFor(p.generation);
    p.quietSeconds = quietSecondsFor(p.generation);

    // Chosen by isAppleSilicon rather than by class, so an Apple chip lowered for little memory
    // keeps its higher limit.
    if (hardware.isAppleSilicon) {
        p.heatLimitC = 100;
        p.heatSteps = {75, 60, 45};
    } else if (isLaptop) {
        p.heatLimitC = 85;
        p.heatSteps = p.generation == Generation::vintage ? QList<double>{50, 35, 25}
                                                          : QList<double>{60, 45, 30};
    } else {
        p.heatLimitC = 90;
        p.heatSteps = {60, 45, 30};
    }

    // A fifth of the cores, held between 1 and 4: 4 cores give 0.8 and so 1, 10 give 2, 32 give
    // 6.4 and so 4.
    p.busyCores = std::clamp(0.2 * p.cores, 1.0, 4.0);
    p.slowSampling = p.generation == Generation::vintage || hardware.physicalCores < 5;
    return p;
}

QString MacProfile::summary() const {
    return summaryLabel(generation) + QStringLiteral(" – ") + reasons.join(QStringLiteral(", "));
}

QStringList MacProfile::explanations() const {
    // The exact comparison works because clamp returns the bound 1.0 itself for small core counts.
    const QString coresText = busyCores == 1.0 ? QStringLiteral("1 core")
                                               : cFormat("%.1f cores", busyCores);
    QStringList lines;
    lines << QStringLiteral("Boosts an app once it keeps %1 busy for %2 seconds, and lets go after %3 quiet seconds.")
                 .arg(coresText, cFormat("%.0f", busySeconds), cFormat("%.0f", quietSeconds));
    QStringList steps;
    for (double step : heatSteps) steps << wholeNumber(step) + QLatin1Char('%');
    lines << QStringLiteral("Heat guard steps in at ") + wholeNumber(heatLimitC)
                 + QStringLiteral(" °C and holds the app to ") + steps.join(QStringLiteral(", then "))
                 + QStringLiteral(" until it cools.");
    if (slowSampling)
        lines << QStringLiteral("Checks every 2 seconds instead of every second while nothing is boosted, so Tavimo itself costs this Mac less.");
    return lines;
}

} // namespace tavimo
