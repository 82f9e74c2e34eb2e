#include "models/ModelLibrary.h"

#include "models/Ollama.h"
#include "platform/Dispatch.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>

namespace tavimo {

ModelLibrary::ModelLibrary(QString home, Ollama* ollama, QObject* parent)
    : QObject(parent), home_(home.isEmpty() ? QDir::homePath() : std::move(home)), ollama_(ollama) {}

ModelLibrary& ModelLibrary::shared() {
    static ModelLibrary* instance = new ModelLibrary();
    return *instance;
}

QVariantList ModelLibrary::lmStudioVariant() const {
    QVariantList list;
    for (const LocalModel& m : lmStudio_) list << QVariant::fromValue(m);
    return list;
}

std::optional<double> ModelLibrary::paramsFromName(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("(?<![0-9.])([0-9]+(?:\\.[0-9]+)?)[bB](?![a-zA-Z])"));
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch()) return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(match.captured(1), &ok);
    if (!ok) return std::nullopt;
    return value;
}

std::optional<QString> ModelLibrary::quantFromName(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("(I?Q[0-9]_[A-Z0-9_]+|I?Q[0-9]|BF16|F16|F32)"),
                                            QRegularExpression::CaseInsensitiveOption);
    std::optional<QString> last;
    auto it = pattern.globalMatch(name);
    while (it.hasNext()) last = it.next().captured(0).toUpper();
    return last;
}

QList<LocalModel> ModelLibrary::scan(const QString& home) {
    QList<LocalModel> found;
    for (const char* root : {"/.lmstudio/models", "/.cache/lm-studio/models"}) {
        const QString folder = home + QLatin1String(root);
        if (!QFileInfo(folder).isDir()) continue;
        // Hidden files and folders are left out, and so is everything inside a hidden folder.
        QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            if (!info.isFile()) continue;
            if (info.suffix().toLower() != QLatin1String("gguf")) continue;
            if (info.fileName().toLower().contains(QLatin1String("mmproj"))) continue;
            LocalModel m;
            m.name = info.completeBaseName();
            m.source = QStringLiteral("LM Studio");
            m.fileBytes = info.size();
            m.paramsB = paramsFromName(m.name);
            m.quant = quantFromName(m.name);
            found << m;
        }
    }
    return found;
}

void ModelLibrary::refresh() {
    if (isScanning_) return;
    isScanning_ = true;
    emit changed();
    Ollama& ollama = ollama_ ? *ollama_ : Ollama::shared();
    if (ollama.isRunning()) ollama.fetchInstalled();
    const QString home = home_;
    QPointer<ModelLibrary> self(this);
    dispatch::background([self, home] {
        QList<LocalModel> found = scan(home);
        dispatch::onMain(nullptr, [self, found = std::move(found)] {
            if (!self) return;
            self->lmStudio_ = found;
            self->isScanning_ = false;
            emit self->changed();
        });
    });
}

} // namespace tavimo
