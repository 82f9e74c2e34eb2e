/*
 * Keeps one failure sentence for a view: starting a reveal or a preview clears the old sentence
 * and hands out a callback that sets the new one when run.
 */
#include "ui/OpenFailure.h"

#include "platform/FileReveal.h"
#include "ui/DesktopWords.h"

namespace tavimo {

OpenFailure::OpenFailure(QObject* owner, std::function<void()> changed) : owner_(owner), changed_(std::move(changed)) {}

void OpenFailure::reveal(FileReveal& reveal, const QStringList& paths) {
    // Returns before `expecting`, so an earlier sentence stays.
    if (paths.isEmpty()) return;
    reveal.reveal(paths, expecting(DesktopWords::revealFailed()));
}

std::function<void()> OpenFailure::previewing() { return expecting(DesktopWords::previewFailed()); }

std::function<void()> OpenFailure::expecting(QString sentence) {
    set({});
    // The report may come after the view is gone.
    return [this, owner = owner_, sentence = std::move(sentence)] {
        // The check of `owner` also guards `this`, so this object must last as long as its owner.
        if (owner) set(sentence);
    };
}

void OpenFailure::set(QString text) {
    if (text == text_) return;
    text_ = std::move(text);
    changed_();
}

} // namespace tavimo
