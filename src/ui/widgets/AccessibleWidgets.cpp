// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/widgets/AccessibleWidgets.h"

#include "ui/widgets/ImageSlider.h"
#include "ui/widgets/KeyboardFocus.h"
#include "ui/widgets/PictureButton.h"

#include <QAccessibleWidget>
#include <QComboBox>
#include <QLabel>

namespace vexlo::ui {
namespace {

class AccessibleSlider : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit AccessibleSlider(ImageSlider* slider)
        : QAccessibleWidget(slider, QAccessible::Slider)
    {
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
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
    void setCurrentValue(const QVariant& value) override { Slider()->StepTo(value.toInt()); }
    QVariant maximumValue() const override { return ImageSlider::kMaximum; }
    QVariant minimumValue() const override { return ImageSlider::kMinimum; }
    QVariant minimumStepSize() const override { return 1; }

private:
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
        if (action == pressAction() && widget()->isEnabled())
            Picture()->Activate();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    PictureButton* Picture() const { return static_cast<PictureButton*>(widget()); }
};

QAccessibleInterface* MakeInterface(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className != QLatin1String(object->metaObject()->className()))
        return nullptr; // the most derived class decides
    if (IsDecorative(*widget))
        return new QAccessibleWidget(widget, QAccessible::Graphic);
    if (auto* slider = qobject_cast<ImageSlider*>(object))
        return new AccessibleSlider(slider);
    if (auto* picture = qobject_cast<PictureButton*>(object))
        return new AccessiblePicture(picture);
    return nullptr;
}

} // namespace

void SetAccessibleCaption(QWidget& control, const QString& caption)
{
    control.setAccessibleName(caption);
    if (!qobject_cast<QComboBox*>(&control) || !control.parentWidget())
        return;
    const QString captionName = control.objectName() + "_caption";
    auto* label = control.parentWidget()->findChild<QLabel*>(captionName, Qt::FindDirectChildrenOnly);
    if (!label) {
        label = new QLabel(control.parentWidget());
        label->setObjectName(captionName);
        label->hide();
        label->setBuddy(&control);
    }
    label->setText(caption);
}

void InstallAccessibleControls()
{
    static const bool installed = [] {
        QAccessible::installFactory(&MakeInterface);
        return true;
    }();
    (void)installed;
}

} // namespace vexlo::ui
