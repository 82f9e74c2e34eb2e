#pragma once

#include "models/LocalModel.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tavimo {
enum class ModelFit;
struct OllamaModel;
struct OllamaSettings;
}

namespace tavimo::ai_models_section {

// Ollama's installed models (in the server's order, each with what the server told of
// it) and then LM Studio's files, largest first; equal sizes keep that order. A model
// the server gave no size sorts last with 0.
QList<LocalModel> allModels(const QStringList& installed, const QHash<QString, qint64>& sizes,
                            const QHash<QString, double>& params, const QHash<QString, QString>& quant,
                            const QList<LocalModel>& lmStudio);

// The memory a model needs in GB at the context length in force (the server's settings
// as applied, not the ones being edited), and that context length.
struct Need {
    double gb = 0;
    double context = 0;
};
Need memoryNeed(const LocalModel& model, const OllamaSettings& applied);

// The grey line under a model's name: source, size, quantization and need.
QString caption(const LocalModel& model, double needGB);

// The header's right side: what the GPU may use, or the RAM where models run on the CPU.
QString budgetLine(bool appleSilicon, double gpuMemoryLimitGB, double ramGB);
// What Autopilot tunes, and the note's label and help with Autopilot on or off.
QString tunedSummary(bool appleSilicon);
QString tuningLabel(bool autopilotOn);
QString tuningHelp(bool autopilotOn, bool appleSilicon);
// The last thing the AI-model automation did, shown only while Autopilot is on.
std::optional<QString> lastActionLine(bool autopilotOn, const std::optional<QString>& lastAction);

// A verdict's capsule; `colour` names the theme colour ("green", "orange", "blue", "red").
struct Badge {
    QString text;
    QString symbol;
    QString colour;
    QString help;
};
Badge fitBadge(ModelFit fit);

// The line under "Your models" when the list is empty.
QString emptyText(bool ollamaRunning);
// Rows shown: all of them, or six of a longer list until the user asks for all.
int shownCount(int total, bool showAll);
// The button under the rows; none for six models or fewer.
std::optional<QString> showAllButton(int total, bool showAll);

// "4.0 GB · 63% GPU" under a loaded model's name.
QString loadedCaption(const OllamaModel& model);
QString noneLoadedText();

} // namespace tavimo::ai_models_section
