// The calculation window's controls as a user and a screen reader meet them: kind, caption,
// access key, tooltip, designed place and border of each, and the accessible names.
#include "CalculationFixture.h"

#include "AccessibleWalk.h"

#include "CalcList.h"
#include "Twips.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QtTest>

Q_DECLARE_METATYPE(CalcPart)

namespace {

// What a control is, in the window's own terms.
QString kindOf(const QWidget* c)
{
    if (qobject_cast<const QCheckBox*>(c))
        return u"check box"_qs;
    if (qobject_cast<const QPushButton*>(c))
        return u"button"_qs;
    if (const auto* box = qobject_cast<const QComboBox*>(c))
        return box->isEditable() ? u"combo box"_qs : u"drop-down list"_qs;
    if (qobject_cast<const QLineEdit*>(c))
        return u"text box"_qs;
    if (const auto* list = qobject_cast<const QListView*>(c))
        return list->selectionMode() == QAbstractItemView::SingleSelection ? u"list box"_qs
                                                                           : u"multi-list"_qs;
    if (qobject_cast<const QLabel*>(c))
        return u"label"_qs;
    return QString::fromLatin1(c->metaObject()->className());
}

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
    const QKeySequence key = QKeySequence::mnemonic(captionOf(c));
    if (key.isEmpty())
        return QString();
    const QWidget* target = c;
    if (const auto* label = qobject_cast<const QLabel*>(c))
        target = label->buddy();
    return key.toString(QKeySequence::PortableText) + u" -> "_qs +
           (target ? target->objectName() : u"nothing"_qs);
}

QString borderOf(const QWidget* c)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(c))
        return line->hasFrame() ? u"frame"_qs : u"none"_qs;
    if (const auto* box = qobject_cast<const QComboBox*>(c))
        return box->hasFrame() ? u"frame"_qs : u"none"_qs;
    if (const auto* label = qobject_cast<const QLabel*>(c)) {
        if (label->frameShape() == QFrame::NoFrame)
            return u"none"_qs;
        if (label->frameShape() == QFrame::Box && label->frameShadow() == QFrame::Plain &&
            label->lineWidth() == 1)
            return u"thin"_qs;
        return u"other"_qs;
    }
    if (const auto* frame = qobject_cast<const QFrame*>(c))
        return frame->frameShape() == QFrame::NoFrame ? u"none"_qs : u"frame"_qs;
    return u"-"_qs; // buttons and check boxes draw their own
}

} // namespace

class TestCalcControls : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void controlTable_data();
    void controlTable();
    void accessibleNames();
};

void TestCalcControls::controlTable_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("accessKey");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<CalcPart>("part"); // its entry in the design table
    QTest::addColumn<QString>("border");

    const QString blank(26, u' ');
    const QString none;
    QTest::newRow("cMan") << u"check box"_qs << u"&М"_qs << u"Alt+М -> cMan"_qs << u"Мужчины"_qs
                          << CalcPart::MenBox << u"-"_qs;
    QTest::newRow("cGirl") << u"check box"_qs << u"&Ж"_qs << u"Alt+Ж -> cGirl"_qs << u"Женщины"_qs
                           << CalcPart::WomenBox << u"-"_qs;
    QTest::newRow("lKFA") << u"label"_qs << u"&КФА"_qs << u"Alt+К -> cKFA"_qs << none
                          << CalcPart::ActivityLabel << u"none"_qs;
    QTest::newRow("cKFA") << u"drop-down list"_qs << none << none
                          << u"Коэффициент физической активности"_qs << CalcPart::ActivityBox
                          << u"frame"_qs;
    QTest::newRow("lVozr") << u"label"_qs << u"&Возраст"_qs << u"Alt+В -> cVozr"_qs << none
                           << CalcPart::AgeLabel << u"none"_qs;
    QTest::newRow("cVozr") << u"drop-down list"_qs << none << none << u"Возраст"_qs
                           << CalcPart::AgeBox << u"frame"_qs;
    QTest::newRow("lBases") << u"list box"_qs << none << none << none << CalcPart::BasesList
                            << u"frame"_qs;
    QTest::newRow("lDishes") << u"list box"_qs << none << none << none << CalcPart::DishesList
                             << u"frame"_qs;
    QTest::newRow("lFindBB") << u"label"_qs << blank << none << none << CalcPart::BasesSearchLabel
                             << u"none"_qs;
    QTest::newRow("lFindD") << u"label"_qs << blank << none << none << CalcPart::DishesSearchLabel
                            << u"none"_qs;
    QTest::newRow("lOut") << u"label"_qs << u"В&ыход"_qs << u"Alt+Ы -> tOut"_qs << none
                          << CalcPart::WeightLabel << u"none"_qs;
    QTest::newRow("tOut") << u"text box"_qs << none << none << none << CalcPart::WeightBox
                          << u"frame"_qs;
    QTest::newRow("cClear") << u"button"_qs << u"&Х"_qs << u"Alt+Х -> cClear"_qs << none
                            << CalcPart::ClearWeightButton << u"-"_qs;
    QTest::newRow("lHS") << u"label"_qs << none << none << none << CalcPart::CompositionLabel
                         << u"thin"_qs;
    QTest::newRow("cAdd") << u"button"_qs << u"&Добавить"_qs << u"Alt+Д -> cAdd"_qs << none
                          << CalcPart::AddButton << u"-"_qs;
    QTest::newRow("cClearall") << u"button"_qs << u"&Очистить"_qs << u"Alt+О -> cClearall"_qs
                               << none << CalcPart::ClearBasketButton << u"-"_qs;
    QTest::newRow("cPrint") << u"button"_qs << u"&Печать"_qs << u"Alt+П -> cPrint"_qs << none
                            << CalcPart::PrintButton << u"-"_qs;
}

// Each control as created, before the first layout moves it.
void TestCalcControls::controlTable()
{
    QFETCH(QString, kind);
    QFETCH(QString, caption);
    QFETCH(QString, accessKey);
    QFETCH(QString, toolTip);
    QFETCH(CalcPart, part);
    QFETCH(QString, border);

    CalcFixture f;
    CalculationWindow& w = f.window();
    const auto* c = w.findChild<QWidget*>(QString::fromUtf8(QTest::currentDataTag()),
                                          Qt::FindDirectChildrenOnly);
    QVERIFY(c);
    QCOMPARE(kindOf(c), kind);
    QCOMPARE(captionOf(c), caption);
    QCOMPARE(accessKeyOf(c), accessKey);
    QCOMPARE(c->toolTip(), toolTip);
    QCOMPARE(borderOf(c), border);
    const CalcPartDesign& design = designOf(part);
    QCOMPARE(design.name.toString(), QString::fromUtf8(QTest::currentDataTag()));
    const TwipRect& r = design.rect;
    QCOMPARE(c->pos(), QPoint(twips::toPixelsX(r.left, &w), twips::toPixelsY(r.top, &w)));
    if (design.fitsCaption)
        QCOMPARE(c->size(), c->sizeHint());
    else
        QCOMPARE(c->size(), QSize(twips::toPixelsX(r.width, &w), twips::toPixelsY(r.height, &w)));
}

void TestCalcControls::accessibleNames()
{
    CalcFixture f;
    CalculationWindow& w = f.window();
    f.host.basesReceived(u"Супы<EB>Салаты"_qs);
    f.host.dishesReceived(u"Щи<BL>Борщ"_qs);
    QVERIFY(showActive(w));

    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(&w);
    QVERIFY(root);
    QCOMPARE(root->text(QAccessible::Name), w.windowTitle());
    const QStringList unnamed = unnamedReachableNodes(&w);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u", "_qs)));

    // The labels that show data get some to show.
    f.host.compositionReceived(shchiComposition());
    w.dishesList()->setFocus();
    typeText(w.dishesList(), u"бо"_qs);
    w.basesList()->setFocus();
    typeText(w.basesList(), u"са"_qs);
    QMap<QString, QString> names;
    for (const AccessibleNode& node : accessibleTree(&w))
        if (!node.objectName.isEmpty() && !node.name.isEmpty())
            names.insert(node.objectName, node.name);
    for (const QString& control : kControlNames)
        QVERIFY2(names.contains(control), qPrintable(control));

    // The gender boxes are spoken in full; their captions stay one letter.
    QCOMPARE(names[u"cMan"_qs], u"Мужчины"_qs);
    QCOMPARE(names[u"cGirl"_qs], u"Женщины"_qs);
    QCOMPARE(w.menBox()->text(), u"&М"_qs);
    // Boxes take the names of the labels beside them.
    QCOMPARE(names[u"cKFA"_qs], u"КФА"_qs);
    QCOMPARE(names[u"cVozr"_qs], u"Возраст"_qs);
    QCOMPARE(names[u"tOut"_qs], u"Выход"_qs);
    QCOMPARE(names[u"lBases"_qs], u"Базы"_qs);
    QCOMPARE(names[u"lDishes"_qs], u"Блюда"_qs);

    // A label that shows data is named by it; what it stands for is its description.
    const auto description = [](QWidget* c) {
        return QAccessible::queryAccessibleInterface(c)->text(QAccessible::Description);
    };
    QCOMPARE(names[u"lHS"_qs], u"Белки-10,0г, Жиры-5,0г, Углеводы-30,5г, Калорийность-204ккал"_qs);
    QCOMPARE(description(w.compositionLabel()), u"Пищевая ценность"_qs);
    QCOMPARE(names[u"lFindD"_qs], u"Бо"_qs);
    QCOMPARE(description(w.dishesSearchLabel()), u"Поиск в блюдах"_qs);
    QCOMPARE(names[u"lFindBB"_qs], u"Са"_qs);
    QCOMPARE(description(w.basesSearchLabel()), u"Поиск в базах"_qs);
}

QTEST_MAIN(TestCalcControls)
#include "test_calc_controls.moc"
