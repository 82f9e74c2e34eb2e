#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace tavimo {

class AppModel;
class Clock;
class Defaults;
class Ollama;
struct OllamaModel;

// How much of a loaded model sits on the GPU: "all on the GPU", "on the CPU" or
// "N% on the GPU".
QString gpuShareText(const OllamaModel& model);

// Two steps of the tick around the local Ollama server. The watch narrates in the
// activity log which app the boost watches, which model the server loaded or
// unloaded, and when the system slows the machine down for heat. The tuning step
// (at most every 5 s) refreshes the idle memory hogs and, while Autopilot is on,
// tunes a server with default settings once per user and preloads the model used
// last once per server run when enough memory is free.
class OllamaWatch {
public:
    OllamaWatch(AppModel& hub, Ollama& ollama, Defaults& defaults, const Clock& clock);

    void watch();
    void tune();

private:
    void preload();

    AppModel& hub_;
    Ollama& ollama_;
    Defaults& defaults_;
    const Clock& clock_;

    std::optional<QString> lastLoggedTarget_;
    std::optional<QString> lastModel_;
    bool loggedThrottling_ = false;
    QDateTime lastCheck_;  // invalid: the distant past
    bool preloadedForRun_ = false;
};

} // namespace tavimo
