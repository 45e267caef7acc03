// The inspector's number field and result pickers under real key and mouse input.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTest>

#include <gtest/gtest.h>

#include "app/inspector/FitRowWidget.h"
#include "app/inspector/NumberField.h"
#include "app/shell/tests/WindowFixtures.h"

namespace Quarvel {
namespace {

using WindowFixtures::LocaleScope;

// A window with one NumberField bound to value, counting each write, and a second field to move
// the focus to. The field's callbacks hold this, so a host must stay where it was made. The window
// owns both fields and is destroyed before value and writes.
struct FieldHost {
    double value = 0;
    int writes = 0;
    QWidget window;
    NumberField* field = nullptr;
    QLineEdit* other = nullptr;

    explicit FieldHost(double start) : value(start) {
        field = new NumberField(QStringLiteral("Width"),
                                {[this] { return value; },
                                 [this](double v) {
                                     value = v;
                                     ++writes;
                                 }},
                                QStringLiteral("mm"), &window);
        other = new QLineEdit(&window);
        other->move(0, 60);
        window.resize(300, 120);
        window.show();
        // An EXPECT, since ASSERT returns from the function and cannot be used in a constructor.
        // Typing needs the active window.
        EXPECT_TRUE(WindowFixtures::waitUntilActive(window));
    }
    QString shown() const { return field->field()->text(); }
    // Selecting everything first makes the keys replace the old text. Nothing is committed here;
    // that takes Return or leave().
    void type(const QString& text) {
        QTest::mouseClick(field->field(), Qt::LeftButton);
        field->field()->selectAll();
        QTest::keyClicks(field->field(), text);
    }
    // Clicking the other field takes the focus away, which ends the editing.
    void leave() { QTest::mouseClick(other, Qt::LeftButton); }
};

TEST(NumberField, LeavingAnUntouchedFieldWritesNothing) {
    // Fixed before the field is made, as the decimal and grouping signs come from the locale.
    LocaleScope english(QLocale(QLocale::English, QLocale::UnitedStates));
    FieldHost host(1.23456);
    EXPECT_EQ(host.shown(), "1.235");
    QTest::mouseClick(host.field->field(), Qt::LeftButton);
    QTest::keyClick(host.field->field(), Qt::Key_Return);
    host.leave();
    // The text shows only three decimals, so writing it back would turn 1.23456 into 1.235.
    // Neither Return nor leaving may do that unless something was typed.
    EXPECT_EQ(host.writes, 0);
    EXPECT_EQ(host.value, 1.23456);
}

TEST(NumberField, CommitsWhatWasTypedOnReturnOrLeaving) {
    LocaleScope english(QLocale(QLocale::English, QLocale::UnitedStates));
    FieldHost host(0);
    host.type("1.23456");
    QTest::keyClick(host.field->field(), Qt::Key_Return);
    EXPECT_EQ(host.value, 1.23456);
    EXPECT_EQ(host.shown(), "1.235");
    host.type("1234.5");
    host.leave();
    EXPECT_EQ(host.value, 1234.5);
    EXPECT_EQ(host.shown(), "1,234.5");
    // One write for each entry: going back into the field after Return must not commit the first
    // number again.
    EXPECT_EQ(host.writes, 2);
}

TEST(NumberField, RefusedTextShowsTheValueAgain) {
    LocaleScope english(QLocale(QLocale::English, QLocale::UnitedStates));
    FieldHost host(7);
    // No number at all, one that is not finite, and one whose comma is not a decimal sign in this
    // locale.
    for (const QString text : {"abc", "inf", "1,5"}) {
        host.type(text);
        QTest::keyClick(host.field->field(), Qt::Key_Return);
        EXPECT_EQ(host.shown(), "7") << text.toStdString();
    }
    EXPECT_EQ(host.writes, 0);
}

TEST(NumberField, FollowsAGermanLocale) {
    LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    FieldHost host(2.5);
    EXPECT_EQ(host.shown(), "2,5");
    // Here the point groups and the comma is the decimal sign, so this is 1234.5.
    host.type("1.234,5");
    QTest::keyClick(host.field->field(), Qt::Key_Return);
    EXPECT_EQ(host.value, 1234.5);
}

TEST(FitRowWidget, ShowsTheCaptionOfAChosenFitOnlyAndReportsChoices) {
    QWidget window;
    auto* row = new FitRowWidget(&window);
    std::vector<int> chosen;
    // Builds a row whose handler only records the index chosen. The row is not updated by a
    // choice; the test calls showRow again for that.
    const auto make = [&](int selected, std::optional<std::string> caption) {
        return FitRow{{"Fit", {"Custom", "Exact", "Press"}, selected, false, [&](int i) { chosen.push_back(i); }},
                      std::move(caption)};
    };
    row->showRow(make(0, std::nullopt));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_FALSE(row->caption()->isVisible());
    EXPECT_EQ(row->picker()->currentText(), "Custom");
    row->picker()->setFocus();
    ASSERT_TRUE(WindowFixtures::waitForKeyboard(*row->picker()));
    QTest::keyClick(row->picker(), Qt::Key_Down);
    // Exactly one entry: the key moved from 0 to 1, and showing the row before it reported no
    // choice.
    EXPECT_EQ(chosen, std::vector<int>{1});
    row->showRow(make(1, "0 mm all round. Comes out at the size typed."));
    EXPECT_TRUE(row->caption()->isVisible());
    EXPECT_EQ(row->caption()->text(), "0 mm all round. Comes out at the size typed.");
    EXPECT_EQ(row->picker()->currentIndex(), 1);
}

} // namespace
} // namespace Quarvel
