// A plain window for the focus tests: vexlo_test_window APP_ID TITLE shows one window with
// that Wayland application id and title until it is ended.
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>

namespace {
class PlainWindow : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), Qt::darkGray); }
};
} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return 2;
    QGuiApplication::setDesktopFileName(args[1]);
    PlainWindow window;
    window.setTitle(args[2]);
    window.resize(320, 200);
    window.show();
    return app.exec();
}
