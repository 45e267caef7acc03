#pragma once
// The Save Project dialog. A package is one item: choosing it, by its name typed with or without
// the suffix or by a click, means saving over it, asked first; the dialog never goes into one,
// and no project is saved inside another's package, which a later save would replace whole.
#include <QPointer>

#include <functional>

#include "app/shell/SaveFileDialog.h"

namespace Quarvel {

class SaveProjectDialog final : public SaveFileDialog {
public:
    /// Offers `name` with the package suffix. `windowShowing` answers which other window of the
    /// program shows a package, if any: saving over that one is refused.
    SaveProjectDialog(QWidget* parent, const QString& name,
                      std::function<QWidget*(const QString& package)> windowShowing);

    /// The package to write, once accepted.
    const QString& chosen() const { return chosen_; }
    /// The window that shows the package chosen, where that refused the save.
    QWidget* refusedFor() const { return refusedFor_; }

private:
    void choosePackage(const QString& package) override;
    void chooseOutside(const QString& path) override;
    void refuseInside(const QString& path, const QString& package) override;

    std::function<QWidget*(const QString&)> windowShowing_;
    QString chosen_;
    QPointer<QWidget> refusedFor_;
};

} // namespace Quarvel
