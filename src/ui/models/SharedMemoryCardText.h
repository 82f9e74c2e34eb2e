#pragma once

#include "models/OllamaSettings.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace tavimo {
struct OllamaModel;
}

namespace tavimo::shared_memory_card {

// The sentence under the header: the GPU shares the RAM (Apple silicon), or the
// built-in graphics do and models run on the CPU.
QString explanation(bool appleSilicon, double ramGB);
// The processor row of a machine without Apple silicon.
QString cpuRowText(int physicalCores);

// A wired limit of at least 1 MB is a raised one; none or 0 is the system's default.
bool gpuLimitRaised(const std::optional<std::int32_t>& wiredLimitMB);
QString gpuLimitText(double limitGB, bool raised);
// The raise button's title for this much physical memory: the same target the raise sets.
QString raiseLabel(std::uint64_t physicalMemoryBytes);

QString memoryText(std::uint64_t freeBytes, double usableModelMemoryGB);

// What "Tune Ollama" applies: kept loaded an hour, flash attention, the smaller cache,
// one model at a time, the server's own chat length.
OllamaSettings sharedMemoryTuning();
// Tuned means flash attention and the smaller cache are in force; the rest may differ.
bool tuned(const OllamaSettings& applied);
QString tuningText(bool tuned);
QString tuneButtonTitle(bool applying);
bool tuneButtonEnabled(bool applying, bool running);

// The model row: the model in memory, a preload running, or a model to preload.
enum class ModelRow { none, loaded, preloading, preloadable };
ModelRow modelRow(bool loaded, bool preloading, bool hasLastUsed, bool running);
QString loadedText(const OllamaModel& model);
QString preloadingText(const std::optional<QString>& lastUsedModel);
QString notLoadedText(const QString& lastUsedModel);

// One idle app's size, "1.2 GB", and its Quit button's help.
QString hogSizeText(std::uint64_t bytes);
QString quitHelp(const QString& name);

} // namespace tavimo::shared_memory_card
