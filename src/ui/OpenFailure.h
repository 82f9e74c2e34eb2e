#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

namespace tavimo {

class FileReveal;

// The sentence a view shows where the user asked the desktop to show an item (in the
// file manager, in a preview) and nothing could: set when the desktop reports it,
// cleared at the next such click. Kept by the presenter of that view.
class OpenFailure {
public:
    // `changed` announces a change of the sentence.
    OpenFailure(QObject* owner, std::function<void()> changed);

    const QString& text() const { return text_; }
    // Shows the items at `paths` through `reveal`.
    void reveal(FileReveal& reveal, const QStringList& paths);
    // What a preview asked for now hands on as its failure.
    std::function<void()> previewing();

private:
    std::function<void()> expecting(QString sentence);
    void set(QString text);

    QPointer<QObject> owner_;
    std::function<void()> changed_;
    QString text_;
};

} // namespace tavimo
