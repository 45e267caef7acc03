#pragma once
// The editor's host services on Qt: the main thread's event loop and timers, and the user's
// settings kept in QSettings.
#include <QObject>
#include <QSettings>

#include <map>

#include "app/editor/HostLoop.h"
#include "app/editor/Settings.h"

class QTimer;

namespace Quarvel {

/// Work and timers on the Qt main thread; the clock is the steady clock.
class QtHostLoop final : public QObject, public HostLoop {
public:
    void post(std::function<void()> work) override;
    TimerId startTimer(Duration delay, std::function<void()> fire) override;
    void cancelTimer(TimerId timer) override;
    Duration now() const override;

private:
    std::map<TimerId, QTimer*> timers_;
    TimerId lastTimer_ = 0;
};

/// Typed settings in the application's QSettings store. Each value is kept as text that names its
/// type, with numbers in the C locale, so a value reads back as the type it was written with
/// whatever the user's locale.
class QtSettings final : public Settings {
public:
    std::optional<Value> value(std::string_view key) const override;
    void set(std::string_view key, Value value) override;

    /// The text a value is kept as, and back; text without a known type mark reads as a string.
    static std::string encode(const Value& value);
    static Value decode(const std::string& text);

private:
    mutable QSettings store_;
};

} // namespace Quarvel
