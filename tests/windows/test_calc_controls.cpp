// The calculation window's controls as a user and a screen reader meet them: kind, caption,
// access key, tooltip, designed place and border of each, and the accessible names.
#include "CalculationFixture.h"

#include "AccessibleWalk.h"

#include "TextList.h"
#include "Twips.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QtTest>

using namespace Qt::StringLiterals;

// QtTest keeps table cells as meta-type values, so the part needs this declaration to serve as a
// column type and to be read back with QFETCH.
Q_DECLARE_METATYPE(CalculationPart)

namespace {

// What a control is, in the window's own terms.
QString kindOf(const QWidget* c)
{
    // The words returned here are the ones the "kind" column uses. The casts also accept
    // subclasses, so a control of a class derived from QPushButton still counts as a button.
    if (qobject_cast<const QCheckBox*>(c))
        return u"check box"_s;
    if (qobject_cast<const QPushButton*>(c))
        return u"button"_s;
    // One Qt class covers two kinds of control: a combo box the user can type into, and one that
    // only offers its entries. The table expects the second for cKFA and cVozr.
    if (const auto* box = qobject_cast<const QComboBox*>(c))
        return box->isEditable() ? u"combo box"_s : u"drop-down list"_s;
    if (qobject_cast<const QLineEdit*>(c))
        return u"text box"_s;
    if (const auto* list = qobject_cast<const QListView*>(c))
        return list->selectionMode() == QAbstractItemView::SingleSelection ? u"list box"_s
                                                                           : u"multi-list"_s;
    if (qobject_cast<const QLabel*>(c))
        return u"label"_s;
    // An unexpected widget yields its class name, which matches no kind in the table, so the
    // failed comparison prints what the control really is.
    return QString::fromLatin1(c->metaObject()->className());
}

// Text is returned raw, with the & that marks the access key still in it, because accessKeyOf()
// reads the key from this result. A line edit gives its contents; combo boxes and lists give an
// empty string.
QString captionOf(const QWidget* c)
{
    if (const auto* button = qobject_cast<const QAbstractButton*>(c))
        return button->text();
    if (const auto* label = qobject_cast<const QLabel*>(c))
        return label->text();
    if (const auto* line = qobject_cast<const QLineEdit*>(c))
        return line->text();
    return QString();
}

// The access key and the control it goes to: a button's own, a label's buddy.
QString accessKeyOf(const QWidget* c)
{
    // mnemonic() takes the letter after the & and returns an empty sequence if there is none.
    // "В&ыход" on lOut becomes "Alt+Ы", and its buddy completes it to "Alt+Ы -> tOut".
    const QKeySequence key = QKeySequence::mnemonic(captionOf(c));
    if (key.isEmpty())
        return QString();
    const QWidget* target = c;
    if (const auto* label = qobject_cast<const QLabel*>(c))
        target = label->buddy();
    // A label with a mnemonic but no buddy reads "-> nothing", so a forgotten setBuddy() fails the
    // comparison instead of dereferencing null.
    return key.toString(QKeySequence::PortableText) + u" -> "_s +
           (target ? target->objectName() : u"nothing"_s);
}

QString borderOf(const QWidget* c)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(c))
        return line->hasFrame() ? u"frame"_s : u"none"_s;
    if (const auto* box = qobject_cast<const QComboBox*>(c))
        return box->hasFrame() ? u"frame"_s : u"none"_s;
    // Labels have to be handled before the general QFrame case below: QLabel is itself a QFrame,
    // and there a thin border would be reported as plain "frame".
    if (const auto* label = qobject_cast<const QLabel*>(c)) {
        if (label->frameShape() == QFrame::NoFrame)
            return u"none"_s;
        if (label->frameShape() == QFrame::Box && label->frameShadow() == QFrame::Plain &&
            label->lineWidth() == 1)
            return u"thin"_s;
        // No row expects "other", so a sunken, raised or thicker label frame fails.
        return u"other"_s;
    }
    if (const auto* frame = qobject_cast<const QFrame*>(c))
        return frame->frameShape() == QFrame::NoFrame ? u"none"_s : u"frame"_s;
    return u"-"_s; // buttons and check boxes draw their own
}

} // namespace

// controlTable() checks the controls one row at a time, on a window that has not been shown.
// accessibleNames() needs a shown, active window holding data, because it types into the lists and
// reads what the labels then display.
class TestCalcControls : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void controlTable_data();
    void controlTable();
    void accessibleNames();
};

// A row's tag is more than a title: controlTable() finds the control by it and compares it with
// the design entry's name. The tags are the same 17 names as kControlNames, so a control added to
// the window belongs in both places.
void TestCalcControls::controlTable_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("accessKey");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<CalculationPart>("part"); // its entry in the design table
    QTest::addColumn<QString>("border");

    // The two search labels start with exactly 26 spaces, not with an empty caption, and the
    // comparison counts them.
    const QString blank(26, u' ');
    const QString none;
    QTest::newRow("cMan") << u"check box"_s << u"&М"_s << u"Alt+М -> cMan"_s << u"Мужчины"_s
                          << CalculationPart::MenBox << u"-"_s;
    QTest::newRow("cGirl") << u"check box"_s << u"&Ж"_s << u"Alt+Ж -> cGirl"_s << u"Женщины"_s
                           << CalculationPart::WomenBox << u"-"_s;
    QTest::newRow("lKFA") << u"label"_s << u"&КФА"_s << u"Alt+К -> cKFA"_s << none
                          << CalculationPart::ActivityLabel << u"none"_s;
    QTest::newRow("cKFA") << u"drop-down list"_s << none << none
                          << u"Коэффициент физической активности"_s << CalculationPart::ActivityBox
                          << u"frame"_s;
    QTest::newRow("lVozr") << u"label"_s << u"&Возраст"_s << u"Alt+В -> cVozr"_s << none
                           << CalculationPart::AgeLabel << u"none"_s;
    QTest::newRow("cVozr") << u"drop-down list"_s << none << none << u"Возраст"_s
                           << CalculationPart::AgeBox << u"frame"_s;
    QTest::newRow("lBases") << u"list box"_s << none << none << none << CalculationPart::BasesList
                            << u"frame"_s;
    QTest::newRow("lDishes") << u"list box"_s << none << none << none << CalculationPart::DishesList
                             << u"frame"_s;
    QTest::newRow("lFindBB") << u"label"_s << blank << none << none
                             << CalculationPart::BasesSearchLabel << u"none"_s;
    QTest::newRow("lFindD") << u"label"_s << blank << none << none
                            << CalculationPart::DishesSearchLabel << u"none"_s;
    // The key is the second letter because Alt+В already leads to cVozr. The access keys in this
    // table are all different; a new one has to avoid those in use.
    QTest::newRow("lOut") << u"label"_s << u"В&ыход"_s << u"Alt+Ы -> tOut"_s << none
                          << CalculationPart::WeightLabel << u"none"_s;
    QTest::newRow("tOut") << u"text box"_s << none << none << none << CalculationPart::WeightBox
                          << u"frame"_s;
    QTest::newRow("cClear") << u"button"_s << u"&Х"_s << u"Alt+Х -> cClear"_s << none
                            << CalculationPart::ClearWeightButton << u"-"_s;
    QTest::newRow("lHS") << u"label"_s << none << none << none << CalculationPart::CompositionLabel
                         << u"thin"_s;
    QTest::newRow("cAdd") << u"button"_s << u"&Добавить"_s << u"Alt+Д -> cAdd"_s << none
                          << CalculationPart::AddButton << u"-"_s;
    QTest::newRow("cClearall") << u"button"_s << u"&Очистить"_s << u"Alt+О -> cClearall"_s << none
                               << CalculationPart::ClearBasketButton << u"-"_s;
    QTest::newRow("cPrint") << u"button"_s << u"&Печать"_s << u"Alt+П -> cPrint"_s << none
                            << CalculationPart::PrintButton << u"-"_s;
}

// Each control as created, before the first layout moves it.
void TestCalcControls::controlTable()
{
    QFETCH(QString, kind);
    QFETCH(QString, caption);
    QFETCH(QString, accessKey);
    QFETCH(QString, toolTip);
    QFETCH(CalculationPart, part);
    QFETCH(QString, border);

    CalculationFixture f;
    CalculationWindow& w = f.window();
    // Searching direct children only also proves the control sits on the window itself, so pos()
    // below is in window coordinates, like the design rectangle.
    const auto* c = w.findChild<QWidget*>(QString::fromUtf8(QTest::currentDataTag()),
                                          Qt::FindDirectChildrenOnly);
    QVERIFY(c);
    QCOMPARE(kindOf(c), kind);
    QCOMPARE(captionOf(c), caption);
    QCOMPARE(accessKeyOf(c), accessKey);
    QCOMPARE(c->toolTip(), toolTip);
    QCOMPARE(borderOf(c), border);
    const CalculationPartDesign& design = designOf(part);
    // Guards the table itself: a row paired with the wrong part would otherwise compare the
    // control with another control's rectangle.
    QCOMPARE(design.name.toString(), QString::fromUtf8(QTest::currentDataTag()));
    const TwipRect& r = design.rect;
    // Horizontal and vertical lengths are converted separately, for this window. The position
    // comes from the design for each control, but the designed width and height hold only where
    // the part does not fit its caption; otherwise the size hint decides.
    QCOMPARE(c->pos(), QPoint(twips::toPixelsX(r.left, &w), twips::toPixelsY(r.top, &w)));
    if (design.fitsCaption)
        QCOMPARE(c->size(), c->sizeHint());
    else
        QCOMPARE(c->size(), QSize(twips::toPixelsX(r.width, &w), twips::toPixelsY(r.height, &w)));
}

void TestCalcControls::accessibleNames()
{
    CalculationFixture f;
    CalculationWindow& w = f.window();
    f.host.basesReceived(u"Супы<EB>Салаты"_s);
    f.host.dishesReceived(u"Щи<BL>Борщ"_s);
    // The typing further down depends on keyboard focus, which a widget has only in the active
    // window.
    QVERIFY(showActive(w));

    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(&w);
    QVERIFY(root);
    QCOMPARE(root->text(QAccessible::Name), w.windowTitle());
    // Taken before a composition arrives or anything is typed, so the window must have no unnamed
    // reachable node even while its data labels have nothing to show.
    const QStringList unnamed = unnamedReachableNodes(&w);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u", "_s)));

    // The labels that show data get some to show.
    f.host.compositionReceived(shchiComposition());
    // Giving a list the focus empties its search label, so the focus comes before the typing.
    // Moving on to the bases list leaves the dishes label as it is, and both texts are there when
    // the names are collected.
    w.dishesList()->setFocus();
    typeText(w.dishesList(), u"бо"_s);
    w.basesList()->setFocus();
    typeText(w.basesList(), u"са"_s);
    QMap<QString, QString> names;
    // Nodes with an empty name are left out, so the loop below fails with the control's name both
    // when it is missing from the tree and when it has nothing to say.
    for (const AccessibleNode& node : accessibleTree(&w))
        if (!node.objectName.isEmpty() && !node.name.isEmpty())
            names.insert(node.objectName, node.name);
    for (const QString& control : kControlNames)
        QVERIFY2(names.contains(control), qPrintable(control));

    // The gender boxes are spoken in full; their captions stay one letter.
    QCOMPARE(names[u"cMan"_s], u"Мужчины"_s);
    QCOMPARE(names[u"cGirl"_s], u"Женщины"_s);
    QCOMPARE(w.menBox()->text(), u"&М"_s);
    // Boxes take the names of the labels beside them.
    QCOMPARE(names[u"cKFA"_s], u"КФА"_s);
    QCOMPARE(names[u"cVozr"_s], u"Возраст"_s);
    QCOMPARE(names[u"tOut"_s], u"Выход"_s);
    // No caption in the control table reads "Базы" or "Блюда": the lists have names for assistive
    // tools without a visible label.
    QCOMPARE(names[u"lBases"_s], u"Базы"_s);
    QCOMPARE(names[u"lDishes"_s], u"Блюда"_s);

    // A label that shows data is named by it; what it stands for is its description.
    const auto description = [](QWidget* c) {
        return QAccessible::queryAccessibleInterface(c)->text(QAccessible::Description);
    };
    // The fixture's fields are 10, 5, 20 and 10,5. Protein and fat appear as they are, with one
    // decimal; carbohydrates are the last two together, 20 + 10,5 = 30,5.
    QCOMPARE(names[u"lHS"_s], u"Белки-10,0г, Жиры-5,0г, Углеводы-30,5г, Калорийность-204ккал"_s);
    QCOMPARE(description(w.compositionLabel()), u"Пищевая ценность"_s);
    QCOMPARE(names[u"lFindD"_s], u"Бо"_s);
    QCOMPARE(description(w.dishesSearchLabel()), u"Поиск в блюдах"_s);
    QCOMPARE(names[u"lFindBB"_s], u"Са"_s);
    QCOMPARE(description(w.basesSearchLabel()), u"Поиск в базах"_s);
}

// The controls need the QApplication that QTEST_MAIN creates. The moc file is included because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestCalcControls)
#include "test_calc_controls.moc"
