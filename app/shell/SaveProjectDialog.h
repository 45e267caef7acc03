#pragma once
// The Save Project dialog. A package is one item: choosing it, by its name typed with or without
// the suffix or by a click, means saving over it, asked first; the dialog never goes into one,
// and no project is saved inside another's package, which a later save would replace whole.
#include <QFileDialog>
#include <QPointer>

#include <functional>

namespace Quarvel {

class SaveProjectDialog final : public QFileDialog {
public:
    /// Offers `name` with the package suffix. `windowShowing` answers which other window of the
    /// program shows a package, if any: saving over that one is refused.
    SaveProjectDialog(QWidget* parent, const QString& name,
                      std::function<QWidget*(const QString& package)> windowShowing);

    /// The package to write, once accepted.
    const QString& chosen() const { return chosen_; }
    /// The window that shows the package chosen, where that refused the save.
    QWidget* refusedFor() const { return refusedFor_; }

    void accept() override;

private:
    void choose(const QString& package);
    /// Where the dialog shows a package's inside, it goes to the folder holding the package.
    void leavePackages();
    /// The accept button says Save over a package, which Qt, seeing a folder, would name Open.
    void nameAcceptButton();

    std::function<QWidget*(const QString&)> windowShowing_;
    QString chosen_;
    QPointer<QWidget> refusedFor_;
};

} // namespace Quarvel
