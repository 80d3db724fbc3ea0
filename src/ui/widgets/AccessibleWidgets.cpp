// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/widgets/AccessibleWidgets.h"

#include "ui/widgets/ImageSlider.h"
#include "ui/widgets/KeyboardFocus.h"
#include "ui/widgets/PictureButton.h"

#include <QAccessibleWidget>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <algorithm>
#include <vector>

namespace vexlo::ui {
namespace {

// Adds the value interface to the widget's accessibility object, so that tools can read and set
// the slider's position as a number.
class AccessibleSlider : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit AccessibleSlider(ImageSlider* slider)
        : QAccessibleWidget(slider, QAccessible::Slider)
    {
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast is needed because the result travels as void*: the value interface is the
        // second base and lies at another address than the object itself, so a plain `this` would
        // be read as the wrong type.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return QString::number(Slider()->position());
        return QAccessibleWidget::text(kind);
    }
    QVariant currentValue() const override { return Slider()->position(); }
    // A value that does not convert to a number arrives as 0.
    void setCurrentValue(const QVariant& value) override { Slider()->StepTo(value.toInt()); }
    QVariant maximumValue() const override { return ImageSlider::kMaximum; }
    QVariant minimumValue() const override { return ImageSlider::kMinimum; }
    QVariant minimumStepSize() const override { return 1; }

private:
    // The static cast holds because MakeInterface creates this class only for an object that
    // passed the qobject_cast to ImageSlider.
    ImageSlider* Slider() const { return static_cast<ImageSlider*>(widget()); }
};

class AccessiblePicture : public QAccessibleWidget {
public:
    explicit AccessiblePicture(PictureButton* picture)
        : QAccessibleWidget(picture, QAccessible::Button)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // Read at each query, so a button that becomes a switch later is reported rightly. With
        // Toggle::None it is neither checkable nor checked.
        const PictureButton::Toggle toggle = Picture()->toggle();
        state.checkable = toggle != PictureButton::Toggle::None;
        state.checked = toggle == PictureButton::Toggle::On;
        return state;
    }
    QStringList actionNames() const override
    {
        return QStringList(pressAction()) + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override
    {
        // The enabled test keeps tools from pressing a button that the user cannot press.
        if (action == pressAction() && widget()->isEnabled())
            Picture()->Activate();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    PictureButton* Picture() const { return static_cast<PictureButton*>(widget()); }
};

// The marks are dynamic properties, so any widget can carry them without a common base class.
constexpr const char* kCoverProperty = "vexloAccessibleCover";
constexpr const char* kAboveCoverProperty = "vexloAboveCover";

// The shown cover among the direct children of `parent`; null when none shows.
const QWidget* ShownCover(const QWidget& parent)
{
    // isVisible is also false while a parent is hidden, so a cover in a hidden window does not
    // count as shown. With several shown covers the first child wins.
    for (const QObject* child : parent.children())
        if (child->isWidgetType() && child->property(kCoverProperty).toBool()
            && static_cast<const QWidget*>(child)->isVisible())
            return static_cast<const QWidget*>(child);
    return nullptr;
}

// A widget with a cover among its children: while the cover shows, its children are the
// cover and the controls kept above it.
class AccessibleCoveredParent : public QAccessibleWidget {
public:
    AccessibleCoveredParent(QWidget* widget, QAccessible::Role role)
        : QAccessibleWidget(widget, role)
    {
    }
    // Without a shown cover the children are the widget's own, as Qt lists them.
    int childCount() const override
    {
        // childCount, child and indexOfChild all test the cover and use the same filtered list, so
        // that a count and the indexes below it agree. The list is built anew at each call and
        // follows the cover as it shows and hides.
        return ShownCover(*widget()) ? int(Children().size()) : QAccessibleWidget::childCount();
    }
    QAccessibleInterface* child(int index) const override
    {
        if (!ShownCover(*widget()))
            return QAccessibleWidget::child(index);
        const std::vector<QAccessibleInterface*> children = Children();
        return index >= 0 && index < int(children.size()) ? children[std::size_t(index)] : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!ShownCover(*widget()))
            return QAccessibleWidget::indexOfChild(child);
        const std::vector<QAccessibleInterface*> children = Children();
        // Comparing pointers works because Qt keeps one interface for each object and hands out
        // the same one again.
        const auto at = std::find(children.begin(), children.end(), child);
        return at == children.end() ? -1 : int(at - children.begin());
    }

private:
    // Filters Qt's own child list and keeps its order. With the children A, cover and B, where B
    // is marked to stay above, the result is cover at 0 and B at 1.
    std::vector<QAccessibleInterface*> Children() const
    {
        std::vector<QAccessibleInterface*> children;
        const QWidget* cover = ShownCover(*widget());
        // The calls name the base class on purpose: the overrides would call Children again
        // without end.
        for (int i = 0; i < QAccessibleWidget::childCount(); ++i) {
            QAccessibleInterface* child = QAccessibleWidget::child(i);
            const QObject* object = child ? child->object() : nullptr;
            if (child
                && (!cover || object == cover || (object && object->property(kAboveCoverProperty).toBool())))
                children.push_back(child);
        }
        return children;
    }
};

QAccessible::Role RoleOfParent(const QWidget& widget)
{
    if (!widget.isWindow())
        return QAccessible::Client;
    return qobject_cast<const QDialog*>(&widget) ? QAccessible::Dialog : QAccessible::Window;
}

// The factory Qt asks for an object's interface. Null means that this factory has none, and Qt
// goes on to look elsewhere. Qt takes ownership of a returned interface.
QAccessibleInterface* MakeInterface(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    // Qt asks first with the object's own class name and then with those of its base classes. Only
    // the first question gets past this line; subclasses of the controls are still recognised by
    // the qobject_casts below.
    if (className != QLatin1String(object->metaObject()->className()))
        return nullptr; // the most derived class decides
    // Tested before the control types, so a decorative PictureButton is a picture and not a
    // button.
    if (IsDecorative(*widget))
        return new QAccessibleWidget(widget, QAccessible::Graphic);
    if (auto* slider = qobject_cast<ImageSlider*>(object))
        return new AccessibleSlider(slider);
    if (auto* picture = qobject_cast<PictureButton*>(object))
        return new AccessiblePicture(picture);
    // The mark counts here, not whether the cover shows, because Qt keeps the interface it gets.
    // For the same reason a cover must be marked, and be a child of its parent, before Qt first
    // asks for the parent's interface.
    for (const QObject* child : object->children())
        if (child->property(kCoverProperty).toBool())
            return new AccessibleCoveredParent(widget, RoleOfParent(*widget));
    return nullptr;
}

} // namespace

void SetAccessibleCaption(QWidget& control, const QString& caption)
{
    control.setAccessibleName(caption);
    if (!qobject_cast<QComboBox*>(&control) || !control.parentWidget())
        return;
    // The label is found again by its name, "speed_caption" for a list named "speed", so a new
    // caption changes the existing label. Lists under one parent therefore need different object
    // names.
    const QString captionName = control.objectName() + "_caption";
    auto* label = control.parentWidget()->findChild<QLabel*>(captionName, Qt::FindDirectChildrenOnly);
    if (!label) {
        label = new QLabel(control.parentWidget());
        label->setObjectName(captionName);
        label->hide();
        // The buddy link is the relation that ties the hidden label to the list.
        label->setBuddy(&control);
    }
    label->setText(caption);
}

void SetAccessibleCover(QWidget& cover)
{
    // A covered parent may hold none of the program's own controls, so the factory is installed
    // from here too.
    InstallAccessibleControls();
    cover.setProperty(kCoverProperty, true);
}

void KeepAboveCover(QWidget& control)
{
    control.setProperty(kAboveCoverProperty, true);
}

void InstallAccessibleControls()
{
    // The initialiser of a static local runs once, so later calls do nothing.
    static const bool installed = [] {
        QAccessible::installFactory(&MakeInterface);
        return true;
    }();
    (void)installed;
}

} // namespace vexlo::ui
