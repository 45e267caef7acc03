// The inspector's number field and result pickers under real key and mouse input.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QTest>

#include <gtest/gtest.h>

#include "app/inspector/NumberField.h"

namespace Quarvel {
namespace {

// Runs a test in `locale` and puts the default back afterwards.
struct LocaleScope {
    explicit LocaleScope(const QLocale& locale) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(QLocale::c()); }
};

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
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    QString shown() const { return field->field()->text(); }
    void type(const QString& text) {
        QTest::mouseClick(field->field(), Qt::LeftButton);
        field->field()->selectAll();
        QTest::keyClicks(field->field(), text);
    }
    void leave() { QTest::mouseClick(other, Qt::LeftButton); }
};

TEST(NumberField, LeavingAnUntouchedFieldWritesNothing) {
    LocaleScope english(QLocale(QLocale::English, QLocale::UnitedStates));
    FieldHost host(1.23456);
    EXPECT_EQ(host.shown(), "1.235");
    QTest::mouseClick(host.field->field(), Qt::LeftButton);
    QTest::keyClick(host.field->field(), Qt::Key_Return);
    host.leave();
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
    EXPECT_EQ(host.writes, 2);
}

TEST(NumberField, RefusedTextShowsTheValueAgain) {
    LocaleScope english(QLocale(QLocale::English, QLocale::UnitedStates));
    FieldHost host(7);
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
    host.type("1.234,5");
    QTest::keyClick(host.field->field(), Qt::Key_Return);
    EXPECT_EQ(host.value, 1234.5);
}

} // namespace
} // namespace Quarvel
