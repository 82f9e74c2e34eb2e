#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <optional>

namespace tavimo {

class AppModel;
class Clock;
class Defaults;
class Ollama;

// The tick's management of the local Ollama server's models while Autopilot runs, at
// most every 5 s: models nobody used for a minute are unloaded when another app is
// busy or memory is tight, and while nothing is loaded the server gets the longest
// chat length that keeps the model used last within the memory budget, once per
// model, length and budget (remembered across launches under "autoContextDone").
// The server's run, the models' load times and its last busy moment are kept in
// every run. Each action is logged and published in the hub's `aiModelAutoLastAction`.
class AIModelAutomation {
public:
    AIModelAutomation(AppModel& hub, Ollama& ollama, Defaults& defaults, const Clock& clock);

    // The tick's step, after the automatic Boost-off.
    void manage();

    // The memory a model needs in GB with `tokens` of chat: its size, a fixed 0.6 GB and
    // the working memory, which grows with the parameter count (at least 0.5 billion).
    static double needGB(double sizeGB, double paramsB, int tokens, double cacheFactor);
    // The longest candidate length up to 32768 whose need fits `budgetGB`; 0 (the
    // server's default) when none does.
    static int chatLength(double sizeGB, double paramsB, double cacheFactor, double budgetGB);

private:
    void unloadIdle();
    void chooseChatLength();
    void act(const QString& icon, const QString& text);

    AppModel& hub_;
    Ollama& ollama_;
    Defaults& defaults_;
    const Clock& clock_;

    QDateTime lastCheck_;  // invalid: the distant past
    std::optional<QDateTime> runningSince_;
    QDateTime lastBusy_;
    QHash<QString, QDateTime> loadedSince_;
    QString autoContextDone_;
};

} // namespace tavimo
