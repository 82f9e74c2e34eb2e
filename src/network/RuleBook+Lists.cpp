#include "network/RuleBook.h"

#include "network/BlocklistText.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/ServerAnswers.h"

#include <QDir>
#include <QFile>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QUrl>
#include <algorithm>
#include <memory>

namespace tavimo {

namespace {

// Letters, numbers and "-" only, so no id can name a path outside the folder.
QString fileStem(const QString& id) {
    QString stem;
    for (const char32_t c : id.toUcs4())
        if (c == U'-' || QChar::isLetterOrNumber(c)) stem += QString::fromUcs4(&c, 1);
    return stem;
}

void writeDomains(const QString& path, const QByteArray& lines) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(lines);
    file.commit();
}

} // namespace

QString RuleBook::listsFolder() const {
    QDir().mkpath(listsFolder_);
    return listsFolder_;
}

QString RuleBook::listFileURL(const QString& id) const {
    return QDir(listsFolder()).filePath(fileStem(id) + QStringLiteral(".txt"));
}

Blocklist* RuleBook::findList(const QString& id) {
    const auto list = std::find_if(blocklists_.begin(), blocklists_.end(), [&](const Blocklist& l) { return l.id == id; });
    return list == blocklists_.end() ? nullptr : &*list;
}

void RuleBook::setListEnabled(const QString& id, bool on) {
    if (!findList(id)) {
        const std::vector<Blocklist>& catalog = Blocklist::catalog();
        const auto entry = std::find_if(catalog.begin(), catalog.end(), [&](const Blocklist& l) { return l.id == id; });
        if (entry != catalog.end()) blocklists_.push_back(*entry);
    }
    Blocklist* list = findList(id);
    if (!list) return;
    list->enabled = on;
    const bool firstDownload = on && list->count == 0;
    saveChange();
    if (firstDownload) downloadList(id);
}

void RuleBook::downloadList(const QString& id) {
    const Blocklist* list = findList(id);
    if (!list) return;
    const QUrl url(list->url, QUrl::StrictMode);
    if (!url.isValid() || url.isEmpty() || downloading_.count(id)) return;
    downloading_.insert(id);
    emit changed();

    const QString path = listFileURL(id);
    const QString name = list->name;
    QPointer<RuleBook> self(this);
    // Read on the HTTP client's own thread, and cut off as soon as the list is longer
    // than any real list.
    http_.send({QNetworkRequest(url), std::nullopt, listByteLimit_}, [self, id, name, path](ServerAnswer answer) {
        const QByteArray body = answer.status == 200 ? std::move(answer.body) : QByteArray();
        // Parsing a large list and writing its file take a while; the client's thread
        // stays free for other answers.
        dispatch::background([self, body, id, name, path] {
            const BlocklistDomains domains = parseBlocklistBody(body);
            if (domains.count > 0) writeDomains(path, domains.lines);
            dispatch::onMain(nullptr, [self, id, name, count = domains.count] {
                if (self) self->finishDownload(id, name, count);
            });
        });
    });
}

void RuleBook::finishDownload(const QString& id, const QString& name, std::int64_t count) {
    downloading_.erase(id);
    Blocklist* list = findList(id);
    if (!list) {
        emit changed();
        return;
    }
    if (count == 0) {
        message_ = QStringLiteral("Couldn't download ") + name +
                   QStringLiteral(". Check the internet connection and try again.");
        messageFailed_ = true;
        emit changed();
        return;
    }
    list->count = count;
    list->updated = clock_.now();
    // New content of a list in force is a change to apply.
    appliedLists_.erase(id);
    save();
}

bool RuleBook::addCustomList(const QString& url, const QString& name) {
    const QString address = url.trimmed();
    const QUrl parsed(address, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.isEmpty()) return false;
    if ((parsed.scheme() != QLatin1String("https") && parsed.scheme() != QLatin1String("http")) ||
        parsed.host().isEmpty())
        return false;
    Blocklist list;
    list.id = QStringLiteral("custom-") + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toUpper();
    list.name = trimmedOfBlanks(name).isEmpty() ? parsed.host() : name;
    list.url = address;
    list.detail = QStringLiteral("Added by you");
    list.enabled = true;
    blocklists_.push_back(list);
    saveChange();
    downloadList(list.id);
    return true;
}

void RuleBook::removeList(const QString& id) {
    std::erase_if(blocklists_, [&](const Blocklist& list) { return list.id == id; });
    QFile::remove(listFileURL(id));
    saveChange();
}

QStringList RuleBook::readListDomains(QStringList ids) const {
    std::sort(ids.begin(), ids.end());
    QStringList domains;
    for (const QString& id : ids) {
        QFile file(listFileURL(id));
        if (!file.open(QIODevice::ReadOnly)) continue;
        // Line by line from the bytes: a list of a million domains as one decoded text
        // first would cost twice its size again.
        // Mapped rather than copied in: a list file can be tens of megabytes.
        const uchar* mapped = file.size() > 0 ? file.map(0, file.size()) : nullptr;
        const QByteArray bytes = mapped ? QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), file.size())
                                        : file.readAll();
        domains.reserve(domains.size() + bytes.count('\n') + 1);
        for (qsizetype from = 0; from < bytes.size();) {
            qsizetype end = bytes.indexOf('\n', from);
            if (end < 0) end = bytes.size();
            if (end > from) domains << QString::fromUtf8(bytes.constData() + from, end - from);
            from = end + 1;
        }
    }
    return domains;
}

} // namespace tavimo
