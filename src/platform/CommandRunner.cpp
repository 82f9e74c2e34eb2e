#include "platform/CommandRunner.h"

#include "platform/linux/LinuxCommandRunner.h"

#include <QStringDecoder>

namespace tavimo {

namespace {
CommandRunner* runnerOverride = nullptr;
}

CommandRunner& CommandRunner::current() {
    if (runnerOverride) return *runnerOverride;
    static LinuxCommandRunner platformRunner;
    return platformRunner;
}

void CommandRunner::setCurrent(CommandRunner* runner) { runnerOverride = runner; }

QString stringFromData(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    return decoder.decode(bytes);
}

QString shellQuote(const QString& value) {
    QString out = value;
    out.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

} // namespace tavimo
