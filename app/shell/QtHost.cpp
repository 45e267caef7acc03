/*
 * Runs queued work and one-shot timers on Qt's event loop, and turns typed settings into marked
 * text for QSettings and back. Each timer is a QTimer child of the loop, found by its id in a map
 * until it fires or is cancelled. Settings pass through encode() when written and decode() when
 * read.
 */
#include "app/shell/QtHost.h"

#include <QTimer>

#include <charconv>

namespace Quarvel {

void QtHostLoop::post(std::function<void()> work) {
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

HostLoop::TimerId QtHostLoop::startTimer(Duration delay, std::function<void()> fire) {
    const TimerId id = ++lastTimer_;
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, [this, id, fire = std::move(fire)] {
        // The entry goes first, so the id is already spent when `fire` runs. Deletion is deferred,
        // which keeps the QTimer, and this lambda with it, alive until the call is over.
        cancelTimer(id);
        fire();
    });
    timers_[id] = timer;
    // Rounded up so that the delay is not cut short: 1.2 ms becomes 2 ms.
    timer->start(int(std::chrono::ceil<std::chrono::milliseconds>(delay).count()));
    return id;
}

void QtHostLoop::cancelTimer(TimerId timer) {
    const auto found = timers_.find(timer);
    if (found == timers_.end()) return;
    found->second->stop();
    found->second->deleteLater();
    timers_.erase(found);
}

HostLoop::Duration QtHostLoop::now() const { return std::chrono::steady_clock::now().time_since_epoch(); }

std::string QtSettings::encode(const Value& value) {
    if (const bool* b = std::get_if<bool>(&value)) return *b ? "b:true" : "b:false";
    if (const int64_t* i = std::get_if<int64_t>(&value)) return "i:" + std::to_string(*i);
    if (const double* d = std::get_if<double>(&value)) {
        char text[32];
        // Gives the shortest text that parses back to the same double, at most 24 characters; 0.1
        // becomes `d:0.1`.
        const auto end = std::to_chars(text, text + sizeof text, *d).ptr;
        return "d:" + std::string(text, end);
    }
    return "s:" + std::get<std::string>(value);
}

Settings::Value QtSettings::decode(const std::string& text) {
    // substr(2) throws on text shorter than two characters, hence the empty body.
    const std::string_view body = text.size() >= 2 ? std::string_view(text).substr(2) : std::string_view();
    const std::string_view mark = std::string_view(text).substr(0, 2);
    if (mark == "b:" && (body == "true" || body == "false")) return body == "true";
    if (mark == "i:") {
        int64_t i = 0;
        const auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), i);
        // The whole body has to parse: `i:12x` stops at the x and falls through to the end, which
        // returns the full text as a string.
        if (error == std::errc() && end == body.data() + body.size()) return i;
    }
    if (mark == "d:") {
        double d = 0;
        const auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), d);
        if (error == std::errc() && end == body.data() + body.size()) return d;
    }
    if (mark == "s:") return std::string(body);
    return text;
}

std::optional<Settings::Value> QtSettings::value(std::string_view key) const {
    const QVariant stored = store_.value(QString::fromUtf8(key.data(), qsizetype(key.size())));
    if (!stored.isValid()) return std::nullopt;
    return decode(stored.toString().toStdString());
}

void QtSettings::set(std::string_view key, Value value) {
    store_.setValue(QString::fromUtf8(key.data(), qsizetype(key.size())), QString::fromStdString(encode(value)));
}

} // namespace Quarvel
